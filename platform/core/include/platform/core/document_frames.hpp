#pragma once

// The tokens by which a page names its document (a resource's holder, a callback's target), bound
// to the window's top-level document. A page chooses its tokens itself, so a token counts for
// nothing more than a name: what a page may hold is counted per top-level document, and a
// document lives from the commit that brought it to the next commit in its window, never judged
// by how lately it was heard from.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_authority.hpp"

namespace platform::core {

// Whether two calls come from the same page (window, web view and origin).
bool same_page(const Caller& a, const Caller& b);

class DocumentFrames {
  public:
    using Document = std::uint64_t;
    // Room for a document's own token and those of its frames that speak for it.
    static constexpr std::size_t tokens_per_document = 16;

    // Binds a valid token to the page and the current document of its window when first seen;
    // false when another page holds it, when it is of a document that has gone, or when the
    // document has all the tokens it may have.
    bool claim(std::string_view frame, const Caller& caller);
    bool knows(std::string_view frame) const;
    std::optional<Document> document_of(std::string_view frame) const;
    // The page that holds the token; nullptr when none does.
    const Caller* page_of(std::string_view frame) const;
    // The window has committed another top-level document: the tokens of the one before go, and
    // are returned.
    std::vector<std::string> document_committed(std::string_view window);

  private:
    struct Token {
        Caller page;
        Document document;
    };
    Document current_of(std::string_view window);

    std::map<std::string, Token, std::less<>> tokens_;
    std::map<std::string, Document, std::less<>> current_;
    Document last_ = 0;
};

}  // namespace platform::core
