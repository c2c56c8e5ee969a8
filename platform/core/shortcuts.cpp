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
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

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

Result<Key> parse_key(const std::string& name) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        return static_cast<Key>(static_cast<int>(Key::a) + (name[0] - 'a'));
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        return static_cast<Key>(static_cast<int>(Key::digit0) + (name[0] - '0'));
    }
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
    std::string_view rest = normalised;
    Shortcut shortcut;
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
        shortcut.modifiers |= found->second;
        rest.remove_prefix(plus + 1);
    }
    auto key = parse_key(std::string(rest));
    if (!key) {
        return fail("invalid shortcut \"" + std::string(text) + "\": " + key.error().message);
    }
    shortcut.key = *key;
    return shortcut;
}

Result<ShortcutService> build_shortcut_service(std::initializer_list<std::string_view> texts,
                                               ShortcutFn handler) {
    ShortcutService service{{}, handler};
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
