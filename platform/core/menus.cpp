// The menu tree that pages build: which entries a menu may hold, lookups and the layout that
// backends show.
#include "platform/core/menus.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/core/services.hpp"

namespace platform::core {

namespace {

constexpr std::array<std::pair<std::string_view, MenuKind>, 6> kind_names{{
    {"menu", MenuKind::menu},
    {"submenu", MenuKind::submenu},
    {"entry", MenuKind::entry},
    {"check", MenuKind::check},
    {"separator", MenuKind::separator},
    {"icon", MenuKind::icon},
}};

// The text with the entry's handle in place of `placeholder`.
std::string about(const MenuNode& node, std::string_view text, std::string_view placeholder) {
    return filled(text, placeholder, std::to_string(node.rid));
}

}  // namespace

// Needs a row in kind_names for every MenuKind, since the result of the search is dereferenced
// directly.
std::string_view menu_kind_name(MenuKind kind) {
    return std::ranges::find(kind_names, kind, &std::pair<std::string_view, MenuKind>::second)
        ->first;
}

std::optional<MenuKind> menu_kind_of(std::string_view name) {
    const auto found =
        std::ranges::find(kind_names, name, &std::pair<std::string_view, MenuKind>::first);
    return found == kind_names.end() ? std::nullopt : std::optional(found->second);
}

// Nodes hold plain pointers to each other, so both sides are unlinked: the parent forgets this
// node, and the entries become roots instead of keeping a parent_ that is gone.
MenuNode::~MenuNode() {
    if (parent_ != nullptr) {
        parent_->remove(*this);
    }
    for (MenuNode* entry : entries_) {
        entry->parent_ = nullptr;
    }
}

MenuNode& MenuNode::root() {
    MenuNode* node = this;
    while (node->parent_ != nullptr) {
        node = node->parent_;
    }
    return *node;
}

std::size_t MenuNode::depth() const {
    std::size_t levels = 0;
    for (const MenuNode* node = parent_; node != nullptr; node = node->parent_) {
        ++levels;
    }
    return levels;
}

std::size_t MenuNode::height() const {
    std::size_t levels = 0;
    for (const MenuNode* entry : entries_) {
        levels = std::max(levels, entry->height() + 1);
    }
    return levels;
}

// Changes nothing and stops at the first entry that breaks a rule. insert() repeats none of these
// checks, so this has to succeed first.
Result<void> MenuNode::can_hold(std::span<MenuNode* const> entries) const {
    if (!holds_entries()) {
        return fail(about(*this, no_entries, "RID"));
    }
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        MenuNode& node = **entry;
        if (node.kind_ == MenuKind::menu) {
            return fail(std::string(menu_in_menu));
        }
        // The walk starts at this node, so a submenu can go neither into itself nor anywhere below
        // itself; a cycle would make the walks over parent_ and entries_ endless.
        for (const MenuNode* above = this; above != nullptr; above = above->parent_) {
            if (above == &node) {
                return fail(std::string(holds_itself));
            }
        }
        if (node.parent_ != nullptr) {
            return fail(about(node, in_a_menu_already, "N"));
        }
        // Searches only the entries before this one: in [a, b, a] the third finds the first.
        if (std::find(entries.begin(), entry, &node) != entry) {
            return fail(about(node, given_twice, "N"));
        }
        // The level the deepest entry would reach: with this node at depth 1, a submenu whose
        // entries hold nothing has height 1 and gives 1 + 1 + 1 = 3.
        if (depth() + 1 + node.height() > max_menu_depth) {
            return fail(std::string(nests_too_deep));
        }
    }
    return {};
}

// The position may be at most the present number of entries, which appends; the given order is
// kept.
void MenuNode::insert(std::size_t position, std::span<MenuNode* const> entries) {
    for (MenuNode* entry : entries) {
        entry->parent_ = this;
    }
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), entries.begin(),
                    entries.end());
}

void MenuNode::remove(MenuNode& entry) {
    if (std::erase(entries_, &entry) > 0) {
        entry.parent_ = nullptr;
    }
}

// Goes depth first: all that lies below an entry is searched before its next sibling, and the
// first match wins. This node's own id is not compared.
MenuNode* MenuNode::find(std::string_view id) {
    for (MenuNode* entry : entries_) {
        if (entry->id_ == id) {
            return entry;
        }
        if (MenuNode* below = entry->find(id)) {
            return below;
        }
    }
    return nullptr;
}

// The nearest callback wins: the entry's own, else that of the closest menu above it.
const PageCallback* MenuNode::click_target() const {
    for (const MenuNode* node = this; node != nullptr; node = node->parent_) {
        if (node->callback) {
            return &*node->callback;
        }
    }
    return nullptr;
}

// One disabled menu anywhere above is enough to block an entry that is itself enabled.
bool MenuNode::choosable() const {
    for (const MenuNode* node = this; node != nullptr; node = node->parent_) {
        if (!node->enabled) {
            return false;
        }
    }
    return kind_ != MenuKind::separator && !holds_entries();
}

MenuLayout MenuNode::layout() const {
    MenuLayout shown{rid, kind_, text, enabled, checked, accelerator, icon, {}, id_};
    shown.entries.reserve(entries_.size());
    for (const MenuNode* entry : entries_) {
        shown.entries.push_back(entry->layout());
    }
    return shown;
}

}  // namespace platform::core
