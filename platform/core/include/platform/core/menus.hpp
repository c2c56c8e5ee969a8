#pragma once

// Menus that pages make: menus, submenus and their entries, each a resource of the document that
// made it (resources.hpp). An entry sits in one menu at most; a released entry leaves its menu and
// a released menu leaves its entries without one. Backends build native menus from a MenuLayout
// (platform/menu.hpp), a copy of a menu's state, and report the entry the player chose by its
// handle.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/fixed_text.hpp"
#include "platform/core/images.hpp"
#include "platform/core/resources.hpp"
#include "platform/error.hpp"
#include "platform/menu.hpp"
#include "platform/shortcuts.hpp"

namespace platform::core {

// Levels below a top-level menu, so that no backend builds an endless cascade.
inline constexpr std::size_t max_menu_depth = 16;

// Why a menu cannot take the entries it is given, as the menu and tray commands answer and list
// them (N and RID: the entry's handle).
inline constexpr std::string_view no_entries = "menu entry RID holds no entries";
inline constexpr auto menu_in_menu = text("a menu cannot be an entry of another; make a submenu");
inline constexpr auto holds_itself = text("a submenu cannot hold itself");
inline constexpr auto in_a_menu_already =
    text("menu entry N is in a menu already; remove it first");
inline constexpr auto given_twice = text("menu entry N is given twice");
inline constexpr auto nests_too_deep =
    text("menus nest at most ") + number<max_menu_depth> + text(" deep");

// An entry's icon is kept at most this large (menus draw 16 pixels a side, four times that on
// the densest screens), so a menu of large images is as quick to build as any.
inline constexpr int max_menu_icon_side = 64;

// The handle of the entry the player chose in a shown menu.
using MenuChosen = std::function<void(std::int64_t rid)>;

class MenuNode final : public HostObject {
  public:
    MenuNode(MenuKind kind, std::string id) : kind_(kind), id_(std::move(id)) {}
    ~MenuNode() override;
    MenuNode(const MenuNode&) = delete;
    MenuNode& operator=(const MenuNode&) = delete;

    // Which properties a kind has.
    static bool holds_entries(MenuKind kind) {
        return kind == MenuKind::menu || kind == MenuKind::submenu;
    }
    static bool has_text(MenuKind kind) {
        return kind != MenuKind::menu && kind != MenuKind::separator;
    }
    static bool takes_accelerator(MenuKind kind) {
        return kind == MenuKind::entry || kind == MenuKind::check || kind == MenuKind::icon;
    }
    static bool has_mark(MenuKind kind) { return kind == MenuKind::check; }
    static bool has_icon(MenuKind kind) { return kind == MenuKind::icon; }

    MenuKind kind() const { return kind_; }
    const std::string& id() const { return id_; }
    bool holds_entries() const { return holds_entries(kind_); }
    MenuNode* parent() const { return parent_; }
    const std::vector<MenuNode*>& entries() const { return entries_; }
    MenuNode& root();

    // Fails, saying why, when the entries cannot all be added here.
    Result<void> can_hold(std::span<MenuNode* const> entries) const;
    // Adds entries that can_hold accepted, from `position` on.
    void insert(std::size_t position, std::span<MenuNode* const> entries);
    void remove(MenuNode& entry);
    // The first entry below this one with the id, depth first.
    MenuNode* find(std::string_view id);
    // Where a click on this entry goes: its own callback, else the nearest one above it.
    const PageCallback* click_target() const;
    // Whether the player can choose it: it and every menu above it are enabled.
    bool choosable() const;
    MenuLayout layout() const;

    std::int64_t rid = 0;  // its handle, once the resource table gave one
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<Shortcut> accelerator;
    std::shared_ptr<const ImagePixels> icon;
    std::optional<PageCallback> callback;

  private:
    std::size_t depth() const;   // menus above it
    std::size_t height() const;  // levels of entries below it

    MenuKind kind_;
    std::string id_;
    MenuNode* parent_ = nullptr;
    std::vector<MenuNode*> entries_;
};

// The menus installed as menu bars: the application's (every window's), each window's own (which
// wins over the application's), and what each window shows now.
struct MenuBars {
    struct Installed {
        std::int64_t rid;
        Caller page;
    };
    std::optional<Installed> app;
    std::map<std::string, Installed, std::less<>> windows;
    std::map<std::string, MenuLayout, std::less<>> shown;
};

// A kind's name as pages write it, and back.
std::string_view menu_kind_name(MenuKind kind);
std::optional<MenuKind> menu_kind_of(std::string_view name);

}  // namespace platform::core
