/*
 * Turns shortcut text such as "Ctrl+Shift+F5" into a set of modifier bits plus one key, and back
 * into text. Parsing lowercases the input, looks up each part before a plus sign as a modifier and
 * hands what remains to the key parser; errors travel back as results that quote the text as it
 * was written. Letters, digits and function keys are converted by arithmetic in both directions,
 * so each of those runs must stay consecutive in Key. A service is built from several texts
 * sharing one handler, and only if all of them parse.
 */
#include "platform/shortcuts.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace platform {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Names must be lowercase here, since they are compared with lowercased text. Several spellings
// map to one bit, so "cmd+a" and "super+a" give equal modifiers.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 9> modifier_names{{
    {"shift", modifier::shift},
    {"ctrl", modifier::control},
    {"control", modifier::control},
    {"alt", modifier::alt},
    {"option", modifier::alt},
    {"super", modifier::super},
    {"meta", modifier::super},
    {"cmd", modifier::super},
    {"command", modifier::super},
}};

constexpr std::array<std::pair<std::string_view, Key>, 17> named_keys{{
    {"escape", Key::escape},
    {"esc", Key::escape},
    {"enter", Key::enter},
    {"return", Key::enter},
    {"space", Key::space},
    {"tab", Key::tab},
    {"backspace", Key::backspace},
    {"delete", Key::delete_key},
    {"insert", Key::insert},
    {"home", Key::home},
    {"end", Key::end},
    {"pageup", Key::page_up},
    {"pagedown", Key::page_down},
    {"up", Key::arrow_up},
    {"down", Key::arrow_down},
    {"left", Key::arrow_left},
    {"right", Key::arrow_right},
}};

// Expects a name already in lowercase: "c" becomes Key::a + 2, while "C" would be an unknown key.
Result<Key> parse_key(const std::string& name) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        return static_cast<Key>(static_cast<int>(Key::a) + (name[0] - 'a'));
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        return static_cast<Key>(static_cast<int>(Key::digit0) + (name[0] - '0'));
    }
    // The length limit leaves one or two digits, so std::stoi can neither throw nor overflow. A
    // leading zero is refused, making "f5" the sole spelling of that key; "f25" passes this test
    // but not the range below and ends as an unknown key. A lone "f" was already taken as a
    // letter.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        name[1] != '0') {
        const int number = std::stoi(name.substr(1));
        if (number >= 1 && number <= 24) {
            return static_cast<Key>(static_cast<int>(Key::f1) + number - 1);
        }
    }
    for (const auto& [text, key] : named_keys) {
        if (name == text) {
            return key;
        }
    }
    return fail("unknown key \"" + name + "\"");
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
    const std::string normalised = lower(text);
    // A view into `normalised`, which therefore has to stay alive and unchanged while the loop
    // shortens `rest`.
    std::string_view rest = normalised;
    Shortcut shortcut;
    // Each round cuts one modifier off the front: "ctrl+shift+f5" leaves "shift+f5", then "f5",
    // where no plus is left. A plus is always a separator, so "ctrl++" fails on an empty modifier
    // name.
    while (true) {
        const auto plus = rest.find('+');
        if (plus == std::string_view::npos) {
            break;
        }
        const auto name = rest.substr(0, plus);
        const auto found = std::ranges::find(modifier_names, name,
                                             &std::pair<std::string_view, std::uint8_t>::first);
        if (found == modifier_names.end()) {
            return fail("invalid shortcut \"" + std::string(text) + "\": unknown modifier \"" +
                        std::string(name) + "\"");
        }
        // Or-ing makes order and repeats irrelevant: "ctrl+control+a" equals "ctrl+a".
        shortcut.modifiers |= found->second;
        rest.remove_prefix(plus + 1);
    }
    // Empty text, or text ending in a plus, arrives here as an empty name and is refused as an
    // unknown key.
    auto key = parse_key(std::string(rest));
    if (!key) {
        return fail("invalid shortcut \"" + std::string(text) + "\": " + key.error().message);
    }
    shortcut.key = *key;
    return shortcut;
}

std::string shortcut_text(const Shortcut& shortcut) {
    std::string text;
    // The order of this list fixes the order in the output, so "shift+ctrl+a" is shown as
    // "Ctrl+Shift+A" however it was typed.
    for (const auto& [mask, name] : {std::pair{modifier::control, "Ctrl+"},
                                     std::pair{modifier::alt, "Alt+"},
                                     std::pair{modifier::shift, "Shift+"},
                                     std::pair{modifier::super, "Super+"}}) {
        if ((shortcut.modifiers & mask) != 0) {
            text += name;
        }
    }
    const int k = static_cast<int>(shortcut.key);
    if (shortcut.key >= Key::a && shortcut.key <= Key::z) {
        return text + static_cast<char>('A' + (k - static_cast<int>(Key::a)));
    }
    if (shortcut.key >= Key::digit0 && shortcut.key <= Key::digit9) {
        return text + static_cast<char>('0' + (k - static_cast<int>(Key::digit0)));
    }
    if (shortcut.key >= Key::f1 && shortcut.key <= Key::f24) {
        return text + "F" + std::to_string(k - static_cast<int>(Key::f1) + 1);
    }
    // Keys outside the three ranges above need a row here, because the lookup below uses the row
    // it finds directly. A key added to the enumeration needs one too.
    constexpr std::array<std::pair<Key, std::string_view>, 15> shown{{
        {Key::escape, "Esc"}, {Key::enter, "Enter"}, {Key::space, "Space"}, {Key::tab, "Tab"},
        {Key::backspace, "Backspace"}, {Key::delete_key, "Delete"}, {Key::insert, "Insert"},
        {Key::home, "Home"}, {Key::end, "End"}, {Key::page_up, "PageUp"},
        {Key::page_down, "PageDown"}, {Key::arrow_up, "Up"}, {Key::arrow_down, "Down"},
        {Key::arrow_left, "Left"}, {Key::arrow_right, "Right"},
    }};
    return text + std::string(std::ranges::find(shown, shortcut.key,
                                                &std::pair<Key, std::string_view>::first)
                                  ->second);
}

Result<ShortcutService> build_shortcut_service(std::initializer_list<std::string_view> texts,
                                               ShortcutFn handler) {
    ShortcutService service{{}, handler};
    // The first text that fails ends the build with its error, and the shortcuts gathered so far
    // are dropped with the local service.
    for (std::string_view text : texts) {
        auto shortcut = parse_shortcut(text);
        if (!shortcut) {
            return std::unexpected(shortcut.error());
        }
        service.shortcuts.push_back(*shortcut);
    }
    return service;
}

}  // namespace platform
