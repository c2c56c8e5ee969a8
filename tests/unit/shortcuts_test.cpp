/*
 * Checks how shortcut texts are parsed into modifiers plus a key, how a list of texts becomes a
 * service, and how identifiers differ between shortcuts. The tests share no state: each builds its
 * own inputs and compares the results by value.
 */
#include "platform/shortcuts.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using platform::Key;
using platform::Shortcut;
namespace modifier = platform::modifier;

TEST(Shortcuts, ReadKeyTextsWithoutRegardToCase) {
    const std::pair<std::string_view, Shortcut> cases[] = {
        {"f11", {modifier::none, Key::f11}},
        {"F11", {modifier::none, Key::f11}},
        {"escape", {modifier::none, Key::escape}},
        {"ESC", {modifier::none, Key::escape}},
        {"a", {modifier::none, Key::a}},
        {"7", {modifier::none, Key::digit7}},
        {"f1", {modifier::none, Key::f1}},
        {"F24", {modifier::none, Key::f24}},
        {"Ctrl+R", {modifier::control, Key::r}},
        {"shift+alt+f11", {modifier::shift | modifier::alt, Key::f11}},
        {"super+PageUp", {modifier::super, Key::page_up}},
    };
    for (const auto& [text, expected] : cases) {
        const auto shortcut = platform::parse_shortcut(text);
        // ASSERT, because the next line dereferences the result. The streamed error() is evaluated
        // only when the assertion fails, so it is not read from a successful parse.
        ASSERT_TRUE(shortcut) << text << ": " << shortcut.error().message;
        EXPECT_EQ(*shortcut, expected) << text;
    }
}

TEST(Shortcuts, RejectTextsThatNameNoKey) {
    // Mostly near misses: f0 and f25 lie just outside f1 to f24, f011 has a leading zero,
    // ctrl+shift names modifiers but no key, and the blank after f11 is not trimmed.
    for (std::string_view text : {"", "f0", "f25", "f011", "ff", "escape2", "hyper+a", "ctrl+",
                                  "+a", "ctrl+shift", "f11 "}) {
        const auto shortcut = platform::parse_shortcut(text);
        ASSERT_FALSE(shortcut) << text;
        EXPECT_NE(shortcut.error().message.find("invalid shortcut"), std::string::npos);
    }
}

TEST(Shortcuts, ServiceKeepsTheOrderAndFailsOnTheFirstBadText) {
    const auto service = platform::build_shortcut_service({"f11", "escape"}, nullptr);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->shortcuts,
              (std::vector<Shortcut>{{modifier::none, Key::f11}, {modifier::none, Key::escape}}));
    // The valid f11 in front does not help: one bad text fails the whole build.
    EXPECT_FALSE(platform::build_shortcut_service({"f11", "nokey"}, nullptr));
}

TEST(Shortcuts, IdentifiersTellShortcutsApart) {
    EXPECT_NE((Shortcut{modifier::none, Key::f11}).id(),
              (Shortcut{modifier::shift, Key::f11}).id());
    EXPECT_NE((Shortcut{modifier::none, Key::f11}).id(),
              (Shortcut{modifier::none, Key::escape}).id());
}

}  // namespace
