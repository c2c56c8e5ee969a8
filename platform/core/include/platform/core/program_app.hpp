#pragma once

// The program's API (platform/app.hpp) over a backend's host: the program's tray icon and its
// menu, its blocking boxes, its system-wide keys and window placement, written once for every
// backend. A backend makes one for the run and hands it to the program's handlers.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.hpp"
#include "platform/core/services.hpp"
#include "platform/core/tray_icons.hpp"

namespace platform::core {

// What the program's icon shows: the product's name as its title, the options' tooltip, picture
// and menu.
TrayIconLook program_tray_look(const Config& config, const TrayIconOptions& options);

class ProgramApp final : public App {
  public:
    explicit ProgramApp(ServiceHost& host) : host_(host), positioner_(host), dialogs_(host) {}
    ProgramApp(const ProgramApp&) = delete;
    ProgramApp& operator=(const ProgramApp&) = delete;

    const Context& context() const override { return host_.context(); }
    Window* window(std::string_view label) override { return host_.window(label); }
    Positioner* positioner() override;
    Dialogs* dialogs() override;
    void exit(int code) override { host_.exit(code); }
    Result<void> add_shortcut_service(ShortcutService service) override;
    void wait(std::chrono::milliseconds duration) override { host_.wait(duration); }
    Result<MenuLayout> create_menu_entry(std::string_view id, std::string_view label,
                                         bool enabled) override;
    Result<MenuLayout> create_check_entry(std::string_view id, std::string_view label, bool enabled,
                                          bool checked) override;
    Result<MenuLayout> create_menu(std::vector<MenuLayout> entries) override;
    // The program shows one icon; it is there from the first update the host accepts.
    Result<void> add_tray_icon(TrayIconOptions options) override;
    // The icon while a notification area shows it, or null: a hidden window could not be
    // brought back through an icon that is not on the screen.
    TrayIcon* tray_icon(std::string_view id) override;
    Result<void> open_address(std::string_view address) override {
        return host_.open_address(address);
    }

  private:
    class Placement final : public Positioner {
      public:
        explicit Placement(ServiceHost& host) : host_(host) {}
        Result<void> move_window(Window& window, Position position) override {
            return host_.move_window(window, position);
        }

      private:
        ServiceHost& host_;
    };

    // The program's boxes wait for their answer in a wait of the host's own.
    class Boxes final : public Dialogs {
      public:
        explicit Boxes(ServiceHost& host) : host_(host) {}
        bool ask(const MessageBox& box) override;

      private:
        ServiceHost& host_;
    };

    class Icon final : public TrayIcon {
      public:
        Icon(ProgramApp& app, TrayIconOptions options) : app_(app), options_(std::move(options)) {}
        std::string_view id() const override { return options_.id; }
        App& app() override { return app_; }
        bool shown() const { return native_ && native_->shown(); }
        Result<void> show(std::unique_ptr<NativeTrayIcon> native);
        void clicked(const TrayIconEvent& event);

      private:
        Result<void> update();
        void chosen(std::int64_t rid);

        ProgramApp& app_;
        TrayIconOptions options_;
        std::unique_ptr<NativeTrayIcon> native_;
    };

    struct KeyService {
        explicit KeyService(ShortcutService keys)
            : service(std::move(keys)), swallowed(service.shortcuts.size()) {}
        ShortcutService service;
        // Per shortcut, whether its press went to a box or nowhere: its release goes there too.
        // A release may come off the UI thread.
        std::vector<std::atomic<bool>> swallowed;
    };

    void key_event(KeyService& keys, const Shortcut& shortcut, bool pressed);

    ServiceHost& host_;
    Placement positioner_;
    Boxes dialogs_;
    std::unique_ptr<Icon> icon_;
    std::vector<std::unique_ptr<KeyService>> keys_;
};

}  // namespace platform::core
