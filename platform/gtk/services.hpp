#pragma once

// The GTK backend's side of the services (platform/core/services.hpp): what the shared services
// need of the platform, and the services whose commands are GTK's own, each in its own file
// (services_<service>.cpp). Every call is answered on the UI thread, now or later.

#include <memory>
#include <string>
#include <string_view>

#include "backend.hpp"
#include "platform/core/services.hpp"

namespace platform::gtk {

using core::Args;
using core::Call;
using core::not_available;

class PageHotkeys;
class PageNotifications;

class GtkServices final : public core::ServiceHost {
  public:
    GtkServices(AppImpl& app, core::Deliveries& deliveries);
    ~GtkServices();
    GtkServices(const GtkServices&) = delete;
    GtkServices& operator=(const GtkServices&) = delete;

    const Config& config() const override;
    bool has_plugin(PluginKind kind) const override;
    // WebKitGTK's version, major.minor.micro.
    std::string engine_version() const override;
    Result<void> open_address(std::string_view address) override;
    Result<void> place_window(std::string_view window_label, Position position) override;

    void windows(const Call& call, std::string_view command) override;
    void dialogs(const Call& call, std::string_view command) override;
    void hotkeys(const Call& call, std::string_view command) override;
    void notifications(const Call& call, std::string_view command) override;
    void paths(const Call& call, std::string_view command) override;

  private:
    // The window a window command is about: "label" in the arguments, else the caller's.
    WindowImpl* target_window(const Call& call);

    AppImpl& app_;
    core::Deliveries& deliveries_;
    std::unique_ptr<PageHotkeys> hotkeys_;
    std::unique_ptr<PageNotifications> notifications_;
};

}  // namespace platform::gtk
