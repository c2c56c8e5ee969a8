// Page menus as GTK menu items: labels without mnemonics, check marks, icons, submenus and
// accelerators.
#include "menus.hpp"

#include <memory>
#include <utility>

#include "x11_keymap.hpp"

namespace platform::gtk {

namespace {

constexpr int icon_pixels = 16;

// Tests each of the four flags on its own, so combinations add up: shift with control gives
// GDK_SHIFT_MASK | GDK_CONTROL_MASK, which is 1 | 4 = 5. Alt is GDK_MOD1_MASK. Bits outside these
// four are dropped.
GdkModifierType gdk_modifiers(std::uint8_t modifiers) {
    unsigned mask = 0;
    for (const auto& [ours, gdk] : {std::pair{modifier::shift, GDK_SHIFT_MASK},
                                   std::pair{modifier::control, GDK_CONTROL_MASK},
                                   std::pair{modifier::alt, GDK_MOD1_MASK},
                                   std::pair{modifier::super, GDK_SUPER_MASK}}) {
        if ((modifiers & ours) != 0) {
            mask |= static_cast<unsigned>(gdk);
        }
    }
    return static_cast<GdkModifierType>(mask);
}

GRef<GdkPixbuf> icon_pixbuf(const ImagePixels& pixels) {
    const auto full = pixbuf_view(pixels);
    if (!full) {
        return {};
    }
    return GRef<GdkPixbuf>::adopt(
        gdk_pixbuf_scale_simple(full.get(), icon_pixels, icon_pixels, GDK_INTERP_BILINEAR));
}

// An item with an icon before its text; the text is an accelerator label like a plain item's.
GtkWidget* icon_item(const MenuLayout& entry) {
    GtkWidget* item = gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    if (entry.icon) {
        if (auto pixbuf = icon_pixbuf(*entry.icon)) {
            gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(pixbuf.get()), FALSE,
                               FALSE, 0);
        }
    }
    GtkWidget* label = gtk_accel_label_new(entry.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
    return item;
}

GtkAccelLabel* accel_label_of(GtkWidget* item) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    if (GTK_IS_BOX(child)) {
        const GOwned<GList, g_list_free> children(gtk_container_get_children(GTK_CONTAINER(child)));
        child = GTK_WIDGET(g_list_last(children.get())->data);
    }
    return GTK_IS_ACCEL_LABEL(child) ? GTK_ACCEL_LABEL(child) : nullptr;
}

void add_accelerator(GtkWidget* item, const Shortcut& shortcut, GtkAccelGroup* accelerators) {
    const auto key = static_cast<guint>(keysym(shortcut.key));
    const GdkModifierType modifiers = gdk_modifiers(shortcut.modifiers);
    // With a group, GTK binds the key and the item's label shows it by itself. Without one nothing
    // is bound, and the key is only written into the label.
    if (accelerators != nullptr) {
        gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers,
                                   GTK_ACCEL_VISIBLE);
    } else if (GtkAccelLabel* label = accel_label_of(item)) {
        gtk_accel_label_set_accel(label, key, modifiers);
    }
}

// The data of one item's handler. Sharing the callback keeps it alive for as long as an item can
// still be activated, long after fill_menu has returned.
struct Choice {
    std::shared_ptr<const core::MenuChosen> chosen;
    std::int64_t rid;
};

// GTK is still inside the menu's handling here (a popup is being taken down).
void on_activate(GtkMenuItem*, gpointer data) {
    const auto* choice = static_cast<const Choice*>(data);
    choose_later(*choice->chosen, choice->rid);
}

GtkWidget* item_of(const MenuLayout& entry, GtkAccelGroup* accelerators,
                   const std::shared_ptr<const core::MenuChosen>& chosen) {
    GtkWidget* item = nullptr;
    switch (entry.kind) {
        case MenuKind::separator:
            return gtk_separator_menu_item_new();
        case MenuKind::check:
            item = gtk_check_menu_item_new_with_label(entry.text.c_str());
            // Before the handler is connected: setting the mark activates the item.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
            break;
        case MenuKind::icon:
            item = icon_item(entry);
            break;
        case MenuKind::submenu: {
            item = gtk_menu_item_new_with_label(entry.text.c_str());
            GtkWidget* submenu = gtk_menu_new();
            if (accelerators != nullptr) {
                gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
            }
            fill_menu(GTK_MENU_SHELL(submenu), entry, accelerators, *chosen);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
            break;
        }
        case MenuKind::menu:  // never an entry
        case MenuKind::entry:
            item = gtk_menu_item_new_with_label(entry.text.c_str());
            break;
    }
    gtk_widget_set_sensitive(item, entry.enabled);
    if (entry.accelerator) {
        add_accelerator(item, *entry.accelerator, accelerators);
    }
    if (entry.kind != MenuKind::submenu) {
        g_signal_connect_data(item, "activate", G_CALLBACK(on_activate),
                              new Choice{chosen, entry.rid},
                              [](gpointer data, GClosure*) { delete static_cast<Choice*>(data); },
                              GConnectFlags{});
    }
    return item;
}

}  // namespace

GRef<GdkPixbuf> pixbuf_view(const ImagePixels& pixels) {
    return GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        pixels.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, pixels.width, pixels.height,
        pixels.width * 4, nullptr, nullptr));
}

// Copies the callback into the pending call, so the menu and its items may be destroyed before the
// loop gets to it. The default priority runs it ahead of ordinary idle work. The copy is deleted
// only after the callback returns, so the callback may drop the menu it came from.
void choose_later(const core::MenuChosen& chosen, std::int64_t rid) {
    struct Pending {
        core::MenuChosen chosen;
        std::int64_t rid;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            const auto* pending = static_cast<const Pending*>(data);
            pending->chosen(pending->rid);
            return G_SOURCE_REMOVE;
        },
        new Pending{chosen, rid}, [](gpointer data) { delete static_cast<Pending*>(data); });
}

void fill_menu(GtkMenuShell* shell, const MenuLayout& layout, GtkAccelGroup* accelerators,
               const core::MenuChosen& chosen) {
    const auto shared = std::make_shared<const core::MenuChosen>(chosen);
    for (const auto& entry : layout.entries) {
        gtk_menu_shell_append(shell, item_of(entry, accelerators, shared));
    }
}

}  // namespace platform::gtk
