#pragma once

// Tray icons as StatusNotifierItems on the session bus, with their menus served over dbusmenu.
// The desktop's StatusNotifierWatcher collects the items and its host (the panel) draws them.
//
// A watcher finds an item's object at a fixed path under the bus name the item registers, and
// every name of one process leads to the same connection. So the tray serves that one object and
// answers each call as the item whose name the caller addressed; each item has a bus name of its
// own, and giving the name back takes the item out of the notification area.

#include <gio/gio.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gobject.hpp"
#include "platform/core/tray_icons.hpp"
#include "platform/tray.hpp"

namespace platform::gtk {

class AppImpl;
class Tray;

// What an item shows.
struct ItemLook {
    std::string title;
    std::string tooltip;
    std::optional<ImagePixels> icon;
    // A host opens the menu on a left click only for an item that is nothing but a menu.
    bool item_is_menu = false;
};

using ItemClicks = std::function<void(const TrayIconEvent& event)>;

// One item in the notification area, the program's or a page's.
class StatusItem final {
  public:
    StatusItem(Tray& tray, core::TrayIconOwner owner, std::string id, std::string item_id,
               ItemClicks clicks);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    core::TrayIconOwner owner() const { return owner_; }
    const std::string& service() const { return service_; }

    // Where the host finds the item's menu ("/": none).
    void set_menu_path(std::string path);
    // Takes the item's bus name. Does not register it.
    Result<void> publish();
    // Gives the bus name back: watchers drop the item.
    void withdraw();
    bool published() const { return name_owned_; }
    // Registers with the watcher now on the bus; fails when there is none or it refuses.
    Result<void> register_now();
    // From now on registers again with every watcher that takes the name (a panel that starts
    // later, or restarts).
    void follow_watcher();
    // Whether a watcher holds the item's registration.
    bool registered() const { return !watcher_.empty(); }
    // Shows the new look, telling the host what changed.
    void show(ItemLook look);
    // A call a host addressed to this item.
    void handle(const char* interface, const char* method, GVariant* parameters,
                GDBusMethodInvocation* invocation);

  private:
    GVariant* property(std::string_view key) const;
    void property_call(const char* method, GVariant* parameters,
                       GDBusMethodInvocation* invocation) const;
    void clicked(MouseButton button, int x, int y);
    void emit(const char* signal) const;

    static void on_watcher_appeared(GDBusConnection*, const char* name, const char* owner,
                                    gpointer self);
    static void on_watcher_vanished(GDBusConnection*, const char* name, gpointer self);
    static void on_registered(GObject* bus, GAsyncResult* result, gpointer data);

    Tray& tray_;
    core::TrayIconOwner owner_;
    std::string id_;
    // The item's Id property: stable, so that a panel can remember where it put the item.
    std::string item_id_;
    ItemLook look_;
    ItemClicks clicks_;
    std::string service_;
    std::string menu_path_;
    bool name_owned_ = false;
    guint watch_id_ = 0;
    // The unique name of the watcher that accepted the item; empty while unregistered.
    std::string watcher_;
    GRef<GCancellable> cancellable_;
    // When and where the last left click was, to tell a double click.
    std::int64_t last_click_us_ = 0;
    int last_click_x_ = 0;
    int last_click_y_ = 0;
};

class Tray {
  public:
    explicit Tray(AppImpl& app) : app_(app) {}
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // An icon, in the notification area (once shown) while it is visible and a watcher is there.
    // The program's first showing succeeds once a watcher has accepted it; an icon that no
    // watcher took yet is kept, and registers as soon as one appears.
    Result<std::unique_ptr<core::NativeTrayIcon>> add(core::TrayIconOwner owner,
                                                      std::string_view id,
                                                      core::TrayIconEvents events);
    // Writes out what is queued on the bus: the answer to a menu event that ended the loop.
    void flush();

    AppImpl& app() { return app_; }
    GDBusConnection* bus() { return bus_.get(); }
    // Bus names and menu paths for the tray's items, each new.
    std::string next_service();
    std::string next_menu_path();
    // Items come and go: the calls reach only those that are there.
    void remember(StatusItem& item);
    void forget(const StatusItem& item);

  private:
    Result<void> connect();
    static void on_method_call(GDBusConnection*, const char* sender, const char* path,
                               const char* interface, const char* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);

    AppImpl& app_;
    GRef<GDBusConnection> bus_;
    guint object_id_ = 0;
    int serial_ = 0;
    int menus_ = 0;
    // Every item, for the calls; each is owned by its icon.
    std::vector<StatusItem*> items_;
};

}  // namespace platform::gtk
