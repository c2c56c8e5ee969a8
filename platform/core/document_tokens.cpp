/*
 * Numbers each window's documents and ties message tokens to those numbers. document_started moves
 * a window to its next number, document_of turns a token into its number, and current tests a
 * number obtained earlier.
 */
#include "platform/core/document_tokens.hpp"

namespace platform::core {

namespace {

// The tokens of this many gone documents are kept: no engine holds a message back for longer.
constexpr DocumentTokens::Document documents_remembered = 16;

}  // namespace

DocumentTokens::Window& DocumentTokens::state_of(std::string_view window) {
    auto found = windows_.find(window);
    if (found == windows_.end()) {
        found = windows_.emplace(std::string(window), Window{}).first;
    }
    return found->second;
}

void DocumentTokens::document_started(std::string_view window) {
    Window& state = state_of(window);
    ++state.current;
    // At document 20, tokens of document 4 stay (20 - 4 = 16) and those of 3 go. No token's number
    // exceeds current, so the unsigned difference cannot wrap.
    std::erase_if(state.tokens, [&state](const auto& entry) {
        return state.current - entry.second > documents_remembered;
    });
}

std::optional<DocumentTokens::Document> DocumentTokens::document_of(std::string_view window,
                                                                    std::string_view token) {
    Window& state = state_of(window);
    // try_emplace leaves a known token's number alone: one first seen in document 2 yields none
    // once document 3 has started.
    const auto [entry, first_seen] = state.tokens.try_emplace(std::string(token), state.current);
    if (!first_seen && entry->second != state.current) {
        return std::nullopt;
    }
    return entry->second;
}

bool DocumentTokens::current(std::string_view window, Document document) const {
    // An unknown window counts as being at document 0, the number state_of would give it, without
    // being added.
    const auto found = windows_.find(window);
    return document == (found == windows_.end() ? Document{0} : found->second.current);
}

}  // namespace platform::core
