/*
 * Turns a menu layout into a tree of dbusmenu items that a server object publishes at the menu's
 * path. Each showing builds a whole new tree recursively and swaps it in as the server's root.
 * Beside the tree runs a flat list that pairs every item, at whatever depth, with the layout's rid
 * and its signal connection. An activation is looked up in that list by pointer, and its rid goes
 * to the current callback later, outside the signal.
 */
#include "tray_menu.hpp"

#include <utility>

#include "menus.hpp"

namespace platform::gtk {

namespace {

// dbusmenu carries an entry's picture as PNG bytes.
void set_picture(DbusmenuMenuitem* item, const ImagePixels& pixels) {
    const auto image = pixbuf_view(pixels);
    GCharsPtr png;
    gsize size = 0;
    // No GError is asked for: an icon that can't be encoded leaves the entry without a picture,
    // and the menu is still shown.
    if (image && gdk_pixbuf_save_to_buffer(image.get(), out(png), &size, "png", nullptr, nullptr)) {
        dbusmenu_menuitem_property_set_byte_array(item, DBUSMENU_MENUITEM_PROP_ICON_DATA,
                                                  reinterpret_cast<const guchar*>(png.get()), size);
    }
}

}  // namespace

std::string dbusmenu_label(std::string_view label) {
    std::string escaped;
    for (char c : label) {
        escaped += c;
        // Doubling makes the host draw one literal underscore: "save_1" becomes "save__1" instead
        // of marking the 1 as an access key.
        if (c == '_') {
            escaped += '_';
        }
    }
    return escaped;
}

TrayMenu::TrayMenu(std::string path)
    : path_(std::move(path)),
      server_(GRef<DbusmenuServer>::adopt(dbusmenu_server_new(path_.c_str()))) {}

void TrayMenu::show(const MenuLayout& layout, core::MenuChosen chosen) {
    chosen_ = std::move(chosen);
    // Dropping the list also drops its signal connections, so an entry of the old tree can't
    // report its old rid to the new callback.
    items_.clear();
    auto root = GRef<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
    for (const MenuLayout& entry : layout.entries) {
        add(root.get(), entry);
    }
    dbusmenu_server_set_root(server_.get(), root.get());
    // The old root is let go only after the server has the new one.
    root_ = std::move(root);
}

void TrayMenu::add(DbusmenuMenuitem* parent, const MenuLayout& entry) {
    // The creation reference stays with this function until the list adopts it at the end; the
    // parent takes a reference of its own when the item is appended.
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    if (entry.kind == MenuKind::separator) {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                       DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL,
                                       dbusmenu_label(entry.text).c_str());
        dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED,
                                            entry.enabled ? TRUE : FALSE);
    }
    if (entry.kind == MenuKind::check) {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                       DBUSMENU_MENUITEM_TOGGLE_CHECK);
        dbusmenu_menuitem_property_set_int(item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                           entry.checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                         : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
    }
    if (entry.icon) {
        set_picture(item, *entry.icon);
    }
    if (entry.kind == MenuKind::submenu) {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                       DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
        // Children are listed before their submenu. The order doesn't matter, since lookup goes by
        // item pointer.
        for (const MenuLayout& child : entry.entries) {
            add(item, child);
        }
    }
    dbusmenu_menuitem_child_append(parent, item);
    items_.push_back({GRef<DbusmenuMenuitem>::adopt(item), entry.rid,
                      connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, on_activated, this)});
}

// The choice would change the menu, taking the activated item away inside its own signal.
void TrayMenu::on_activated(DbusmenuMenuitem* activated, guint, gpointer self) {
    auto& menu = *static_cast<TrayMenu*>(self);
    for (const Item& known : menu.items_) {
        // An empty callback makes the activation a no-op.
        if (known.item.get() == activated && menu.chosen_) {
            choose_later(menu.chosen_, known.rid);
            return;
        }
    }
}

}  // namespace platform::gtk
