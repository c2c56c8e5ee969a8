#pragma once

// Tray icons as StatusNotifierItems on the session bus, with their menus served over dbusmenu.
// The desktop's StatusNotifierWatcher collects the items and its host (the panel) draws them.

#include <gio/gio.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gobject.hpp"
#include "platform/app.hpp"

namespace platform::gtk {

class AppImpl;

class StatusItem final : public TrayIcon {
  public:
    StatusItem(AppImpl& app, TrayIconOptions config, GDBusConnection* bus, std::string service);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    std::string_view id() const override { return config_.id; }
    App& app() override;

    // Puts the item and its menu on the bus under its own name. Does not register it.
    Result<void> publish();
    // Registers with the watcher now on the bus; fails when there is none or it refuses.
    Result<void> register_now();
    // From now on registers again with every watcher that takes the name (a panel that starts
    // later, or restarts).
    void follow_watcher();
    // Whether a watcher holds the item's registration.
    bool registered() const { return !watcher_.empty(); }

  private:
    struct MenuItem {
        GRef<DbusmenuMenuitem> item;
        std::size_t entry;
        SignalConnection activated;
    };

    void build_menu(const std::vector<MenuEntry>& entries);
    GVariant* property(const char* name) const;
    void clicked(MouseButton button, int x, int y);

    static void on_method_call(GDBusConnection*, const char* sender, const char* path,
                               const char* interface, const char* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection*, const char* sender, const char* path,
                                     const char* interface, const char* name, GError** error,
                                     gpointer self);
    static void on_item_activated(DbusmenuMenuitem* activated, guint timestamp, gpointer self);
    static void on_watcher_appeared(GDBusConnection*, const char* name, const char* owner,
                                    gpointer self);
    static void on_watcher_vanished(GDBusConnection*, const char* name, gpointer self);
    static void on_registered(GObject* bus, GAsyncResult* result, gpointer data);

    AppImpl& app_;
    TrayIconOptions config_;
    GRef<GDBusConnection> bus_;
    std::string service_;
    std::string menu_path_;
    guint object_id_ = 0;
    bool name_owned_ = false;
    guint watch_id_ = 0;
    // The unique name of the watcher that accepted the item; empty while unregistered.
    std::string watcher_;
    GRef<GCancellable> cancellable_;
    GRef<DbusmenuServer> menu_server_;
    GRef<DbusmenuMenuitem> menu_root_;
    std::vector<MenuItem> menu_items_;
};

// The application's tray icon. A watcher finds an item's object at a fixed path under the
// item's bus name, and every name of one process leads to the same connection, so a process
// shows one icon.
class Tray {
  public:
    explicit Tray(AppImpl& app) : app_(app) {}
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Succeeds once a watcher has accepted the icon. An icon that no watcher took yet is kept,
    // and registers as soon as one appears.
    Result<void> add(TrayIconOptions config);
    // The icon with this id while a watcher holds it, or null.
    TrayIcon* registered(std::string_view id);
    // Writes out what is queued on the bus: the answer to a menu event that ended the loop.
    void flush();

  private:
    AppImpl& app_;
    GRef<GDBusConnection> bus_;
    std::unique_ptr<StatusItem> item_;
};

}  // namespace platform::gtk
