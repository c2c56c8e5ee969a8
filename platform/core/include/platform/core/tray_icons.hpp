#pragma once

// Tray icons that pages make: what one shows, what the backend does with it, and how its events
// reach the page. Each icon is a resource of the document that made it, so it leaves the
// notification area when the page releases it or the document goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/command_authority.hpp"
#include "platform/core/images.hpp"
#include "platform/core/menus.hpp"
#include "platform/core/resources.hpp"
#include "platform/error.hpp"
#include "platform/tray.hpp"

namespace platform::core {

// Larger pictures make no sense in a notification area and would be sent in full to the panel.
inline constexpr int max_tray_icon_side = 256;
// Page icons in the notification area at once, of every page together: a few beside the
// program's own, never a row of them.
inline constexpr std::size_t max_page_tray_icons = 4;

// What a page's icon shows and how it behaves, as the backend puts it in the notification area.
struct TrayIconLook {
    std::string tooltip;
    std::string title;
    std::optional<ImagePixels> icon;
    bool visible = true;
    bool menu_on_left_click = true;
    // The icon's menu as it is now, opened by a right click (and a left one, when asked).
    std::optional<MenuLayout> menu;

    friend bool operator==(const TrayIconLook&, const TrayIconLook&) = default;
};

// Whose icon it is: the program's own (one a run) or a page's.
enum class TrayIconOwner { program, page };

// An icon as the backend keeps it; it leaves the notification area when destroyed.
class NativeTrayIcon {
  public:
    virtual ~NativeTrayIcon() = default;
    // Shows the icon as the look says; a hidden icon leaves the notification area. `chosen`
    // hears each entry the player chooses in the look's menu.
    virtual Result<void> update(const TrayIconLook& look, MenuChosen chosen) = 0;
    // Whether a notification area shows it now.
    virtual bool shown() const = 0;
};

// What the backend reports of the pointer on a page's icon.
using TrayIconEvents = std::function<void(const TrayIconEvent& event)>;

// A page's tray icon resource: its settings and the backend's icon.
class PageTrayIcon final : public HostObject {
  public:
    PageTrayIcon(std::string icon_id, Caller holder)
        : id(std::move(icon_id)), page(std::move(holder)) {}

    std::string id;
    std::int64_t rid = 0;
    Caller page;
    // What it shows; the menu as it was last shown.
    TrayIconLook look;
    // The handle of its menu, a menu resource of the same page.
    std::optional<std::int64_t> menu;
    // Stored only: a rendering hint and a folder for other desktops' icon files.
    bool template_icon = false;
    std::optional<std::string> temp_dir;
    std::unique_ptr<NativeTrayIcon> native;
};

// Whether a page may name an icon so: 1 to 128 letters, digits, "-", "_", "." and ":".
bool valid_tray_icon_id(std::string_view id);

// What a page's event handler receives for an event on its icon.
nlohmann::json tray_event_json(const PageTrayIcon& icon, const TrayIconEvent& event);

}  // namespace platform::core
