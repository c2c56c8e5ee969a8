#include "platform/core/document_tokens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::core::DocumentTokens;

// A window's documents come and go ("start") while messages arrive ("T" names their token):
// each message belongs to the document that first showed its token, and is answered only while
// that document is the window's top-level one.
TEST(DocumentTokens, AMessageBelongsToTheDocumentItsTokenFirstCameFrom) {
    struct Step {
        std::string_view event;  // "start W", or "W TOKEN": a message in window W
        bool taken;              // the message's document is still there
    };
    struct Case {
        std::string_view what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the first document's token", {{"main A", true}, {"main A", true}}},
        {"a token of a gone document, arriving after the next has come",
         {{"main A", true}, {"start main", true}, {"main A", false}}},
        {"the next document's own token",
         {{"main A", true}, {"start main", true}, {"main B", true}}},
        {"a gone document's token after the next has spoken",
         {{"main A", true}, {"start main", true}, {"main B", true}, {"main A", false}}},
        {"two documents later",
         {{"main A", true}, {"start main", true}, {"start main", true}, {"main A", false}}},
        {"another window's documents leave this one's alone",
         {{"main A", true}, {"start other", true}, {"main A", true}, {"other A", true}}},
    };
    for (const Case& c : cases) {
        DocumentTokens tokens;
        for (const Step& step : c.steps) {
            const auto space = step.event.find(' ');
            const std::string_view first = step.event.substr(0, space);
            const std::string_view second = step.event.substr(space + 1);
            if (first == "start") {
                tokens.document_started(second);
                continue;
            }
            const auto document = tokens.document_of(first, second);
            EXPECT_EQ(document.has_value(), step.taken) << c.what << ": " << step.event;
            if (document) {
                EXPECT_TRUE(tokens.current(first, *document)) << c.what << ": " << step.event;
            }
        }
    }
}

// An answer is posted only while the caller's document is still there.
TEST(DocumentTokens, AnAnswerIsForTheCallersDocumentOnly) {
    DocumentTokens tokens;
    const auto caller = tokens.document_of("main", "A");
    ASSERT_TRUE(caller);
    tokens.document_started("other");
    EXPECT_TRUE(tokens.current("main", *caller));
    tokens.document_started("main");
    EXPECT_FALSE(tokens.current("main", *caller)) << "the page went while the call was on";
    const auto next = tokens.document_of("main", "B");
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *caller);
    EXPECT_TRUE(tokens.current("main", *next));
}

}  // namespace
