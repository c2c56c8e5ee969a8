#pragma once

// Which top-level document of a window a page message comes from, where the engine reports
// messages without naming their document. The page script names its document by a random token
// in every message, and posts the first (asking for the document's features) as the document
// starts. The engine may hand over a message of a document that has gone after the next one has
// come, so the time a message arrives does not tell its document; its token does: a token
// belongs to the document that was current when it was first seen, for good.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::core {

class DocumentTokens {
  public:
    using Document = std::uint64_t;

    // A new top-level document has come in the window.
    void document_started(std::string_view window);
    // The document a message carrying `token` comes from: the token's own, or the current
    // document for a token first seen now; none when that document has gone.
    std::optional<Document> document_of(std::string_view window, std::string_view token);
    // Whether `document` is still the window's top-level document.
    bool current(std::string_view window, Document document) const;

  private:
    struct Window {
        Document current = 0;
        std::map<std::string, Document, std::less<>> tokens;
    };
    Window& state_of(std::string_view window);

    std::map<std::string, Window, std::less<>> windows_;
};

}  // namespace platform::core
