#pragma once

// What the platform's own services are asked to do, read from a call's arguments once for every
// backend: each backend shows the request with its own toolkit. A failed read has rejected the
// call with the same texts on every platform, and gives nullopt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/services.hpp"
#include "platform/dialog.hpp"

namespace platform::core {

// The buttons of the message, ask and confirm boxes.
enum class BoxButtons { ok, yes_no, ok_cancel };

// Whether Enter picks the accept button: only where there is nothing to agree to, so that a key
// the player meant for something else never answers a question with yes or OK.
inline bool accept_is_default(BoxButtons buttons) {
    return buttons == BoxButtons::ok;
}

// A message box. Its call is answered when the player does: with null for an ok box, else with
// whether the accept button was chosen.
struct MessageBoxRequest {
    std::string title;
    std::string message;
    MessageKind kind = MessageKind::information;
    BoxButtons buttons = BoxButtons::ok;
    // The accept button's label first, then the decline button's where the box has one.
    std::vector<std::string> labels;

    friend bool operator==(const MessageBoxRequest&, const MessageBoxRequest&) = default;
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot

    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// An open or save dialog. Its call is answered with the path chosen (a list of them when several
// may be), or null when the player cancels.
struct FileDialogRequest {
    bool save = false;
    bool directory = false;  // choose a folder; never in a save dialog
    bool multiple = false;   // several may be chosen; never in a save dialog
    std::string title;
    std::string default_path;  // empty when the page names none
    std::vector<FileFilter> filters;

    friend bool operator==(const FileDialogRequest&, const FileDialogRequest&) = default;
};

// A text for a box that the engine hands over (a page's alert or confirm where no page script
// can cut it): at most as long as a box's message may be, cut at a character and ended with an
// ellipsis when it is longer. The text is UTF-8.
std::string box_message(std::string_view text);

// Read a dialog command's arguments; a box's title defaults to `default_title`.
std::optional<MessageBoxRequest> read_message_box(const Call& call, BoxButtons buttons,
                                                  const std::string& default_title);
std::optional<FileDialogRequest> read_file_dialog(const Call& call, bool save);

}  // namespace platform::core
