#pragma once

// Texts a page gives for a title that the desktop shows beside the program's own (a window's,
// a tray icon's).

#include <string>
#include <string_view>

namespace platform::core {

// The text without control characters (C0, DEL, C1) and without the bidirectional embeddings,
// overrides and isolates that would make a title read as something else. The text is UTF-8.
std::string title_text(std::string_view text);

}  // namespace platform::core
