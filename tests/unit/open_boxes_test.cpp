/*
 * Checks where a key press goes while a message box may be open, and which box a dismissal
 * reaches. `OpenBoxes` holds the callbacks of the open boxes; `OpenBox` registers one for as long
 * as the object lives, while `open` and `close` do the same by hand through a returned handle.
 */
#include "platform/core/open_boxes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Key;
using platform::Shortcut;
using platform::core::KeyRoute;
using platform::core::OpenBox;
using platform::core::OpenBoxes;
using platform::core::route_key_press;
namespace modifier = platform::modifier;

TEST(OpenBoxes, EscapeAnswersAnOpenBoxAndEveryOtherKeyWaits) {
    struct Case {
        Shortcut shortcut;
        bool box_open;
        KeyRoute route;
    };
    // Without a box every key listed goes to the handler. With one, only Escape without modifiers
    // answers it; Shift+Escape and the function keys are dropped instead of reaching the handler
    // behind the box.
    const Case cases[] = {
        {{modifier::none, Key::escape}, false, KeyRoute::handler},
        {{modifier::none, Key::f11}, false, KeyRoute::handler},
        {{modifier::none, Key::escape}, true, KeyRoute::box},
        {{modifier::none, Key::f11}, true, KeyRoute::nowhere},
        {{modifier::shift, Key::escape}, true, KeyRoute::nowhere},
        {{modifier::control, Key::f9}, true, KeyRoute::nowhere},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(route_key_press(c.shortcut, c.box_open), c.route)
            << "key " << c.shortcut.id() << (c.box_open ? " with" : " without") << " a box";
    }
}

TEST(OpenBoxes, TheNewestBoxIsDismissedUntilItsAnswerClosesIt) {
    OpenBoxes boxes;
    std::vector<std::string> dismissed;
    EXPECT_FALSE(boxes.any());
    EXPECT_FALSE(boxes.dismiss_newest());
    std::optional<OpenBox> first(std::in_place, boxes, [&] { dismissed.push_back("first"); });
    {
        const OpenBox second(boxes, [&] { dismissed.push_back("second"); });
        EXPECT_TRUE(boxes.dismiss_newest());
        // Dismissing runs the callback but does not unregister the box, so a second call reaches
        // "second" again. Only the end of its scope uncovers "first".
        EXPECT_TRUE(boxes.dismiss_newest());
        EXPECT_EQ(dismissed, (std::vector<std::string>{"second", "second"}));
    }
    EXPECT_TRUE(boxes.any());
    EXPECT_TRUE(boxes.dismiss_newest());
    EXPECT_EQ(dismissed.back(), "first");
    // Destroying the `OpenBox` is what removes its entry.
    first.reset();
    EXPECT_FALSE(boxes.any());
    EXPECT_FALSE(boxes.dismiss_newest());
}

TEST(OpenBoxes, AnOlderBoxMayCloseFirst) {
    OpenBoxes boxes;
    std::vector<std::string> dismissed;
    const auto older = boxes.open([&] { dismissed.push_back("older"); });
    const auto newer = boxes.open([&] { dismissed.push_back("newer"); });
    // Closing by handle must remove exactly this entry and leave the newer one on top; "older" is
    // never called.
    boxes.close(older);
    EXPECT_TRUE(boxes.dismiss_newest());
    boxes.close(newer);
    EXPECT_FALSE(boxes.any());
    EXPECT_EQ(dismissed, (std::vector<std::string>{"newer"}));
}

}  // namespace
