#include "platform/core/document_frames.hpp"

#include <algorithm>

#include "platform/core/services.hpp"

namespace platform::core {

bool same_page(const Caller& a, const Caller& b) {
    return a.window == b.window && a.webview == b.webview && a.origin == b.origin && a.url == b.url;
}

DocumentFrames::Document DocumentFrames::current_of(std::string_view window) {
    auto found = current_.find(window);
    if (found == current_.end()) {
        found = current_.emplace(std::string(window), ++last_).first;
    }
    return found->second;
}

bool DocumentFrames::claim(std::string_view frame, const Caller& caller) {
    if (!Deliveries::valid_frame(frame)) {
        return false;
    }
    if (const auto found = tokens_.find(frame); found != tokens_.end()) {
        return same_page(found->second.page, caller);
    }
    const Document document = current_of(caller.window);
    const auto held = std::ranges::count_if(
        tokens_, [document](const auto& entry) { return entry.second.document == document; });
    if (static_cast<std::size_t>(held) >= tokens_per_document) {
        return false;
    }
    tokens_.emplace(std::string(frame), Token{caller, document});
    return true;
}

bool DocumentFrames::knows(std::string_view frame) const {
    return tokens_.contains(frame);
}

std::optional<DocumentFrames::Document> DocumentFrames::document_of(std::string_view frame) const {
    const auto found = tokens_.find(frame);
    return found == tokens_.end() ? std::nullopt : std::optional(found->second.document);
}

const Caller* DocumentFrames::page_of(std::string_view frame) const {
    const auto found = tokens_.find(frame);
    return found == tokens_.end() ? nullptr : &found->second.page;
}

std::vector<std::string> DocumentFrames::document_committed(std::string_view window) {
    current_.insert_or_assign(std::string(window), ++last_);
    std::vector<std::string> gone;
    std::erase_if(tokens_, [&](const auto& entry) {
        if (entry.second.page.window != window) {
            return false;
        }
        gone.push_back(entry.first);
        return true;
    });
    return gone;
}

}  // namespace platform::core
