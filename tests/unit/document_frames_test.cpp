/*
 * Checks how tokens are tied to the document a window shows and let go when that window commits
 * another. claim ties a token to the caller's document, document_of and page_of look it up, and
 * document_committed ends the window's document together with its tokens.
 */
#include "platform/core/document_frames.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using platform::Caller;
using platform::PageOrigin;
using platform::core::DocumentFrames;

// page and other_page differ only in their address, and that alone makes a claim on the other's
// token fail.
const Caller page{"main", "main", PageOrigin::remote, "https://www.korvessa.example/"};
const Caller other_page{"main", "main", PageOrigin::remote, "https://www.korvessa.example/b"};
const Caller second_window{"second", "second", PageOrigin::local, ""};

// %032x pads to 32 hex digits and the 33rd byte takes the closing zero, so token(1) is 31 zeros
// and a 1.
std::string token(int n) {
    char text[33];
    std::snprintf(text, sizeof text, "%032x", n);
    return text;
}

TEST(DocumentFrames, TokensBelongToTheTopLevelDocumentUntilItsWindowCommitsAnother) {
    DocumentFrames frames;
    ASSERT_TRUE(frames.claim(token(1), page));
    ASSERT_TRUE(frames.claim(token(2), page));
    ASSERT_TRUE(frames.claim(token(3), second_window));
    EXPECT_EQ(frames.document_of(token(1)), frames.document_of(token(2)));
    EXPECT_NE(frames.document_of(token(1)), frames.document_of(token(3)));
    EXPECT_TRUE(frames.claim(token(1), page)) << "the holder again";
    EXPECT_FALSE(frames.claim(token(1), other_page)) << "another page's token";
    EXPECT_FALSE(frames.claim("not a token", page));
    EXPECT_EQ(frames.page_of(token(3))->window, "second");

    const auto before = frames.document_of(token(1));
    EXPECT_EQ(frames.document_committed("main").size(), 2U);
    EXPECT_FALSE(frames.knows(token(1)));
    EXPECT_FALSE(frames.knows(token(2)));
    EXPECT_EQ(frames.page_of(token(2)), nullptr);
    EXPECT_TRUE(frames.knows(token(3))) << "another window's document stays";
    ASSERT_TRUE(frames.claim(token(4), page));
    EXPECT_NE(frames.document_of(token(4)), before) << "the committed document is a new one";
}

TEST(DocumentFrames, ADocumentNamesABoundedNumberOfTokens) {
    DocumentFrames frames;
    // Fills the document exactly to its bound. token(100) below is a new token only as long as the
    // bound is at most 100.
    for (int n = 0; n < static_cast<int>(DocumentFrames::tokens_per_document); ++n) {
        ASSERT_TRUE(frames.claim(token(n), page)) << n;
    }
    EXPECT_FALSE(frames.claim(token(100), page));
    EXPECT_TRUE(frames.claim(token(101), second_window)) << "each document has its own bound";
    frames.document_committed("main");
    EXPECT_TRUE(frames.claim(token(100), page)) << "the next document starts afresh";
}

}  // namespace
