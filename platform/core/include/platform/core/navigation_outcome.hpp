#pragma once

// What the end of a window's top-level navigation means for its recovery, from what the Windows
// web view reports with it: whether it succeeded, its web error status
// (COREWEBVIEW2_WEB_ERROR_STATUS) and the HTTP status of the answer when there was one. A pure
// decision, so that it is checked anywhere.

#include "platform/core/recovery.hpp"

namespace platform::core {

struct NavigationReport {
    bool success = false;
    int web_error_status = 0;
    int http_status = 0;      // 0: no answer, or a runtime that does not tell
    bool start_page = false;  // the window's login page
    // Whether the navigation's document came (ContentLoading with its id), and whether that was
    // the engine's error page. A navigation that never committed (a download, a 204 answer, one
    // cancelled or replaced) left the page as it was.
    bool committed = true;
    bool error_page = false;
};

enum class NavigationEnd {
    loaded,   // a page of the server's is shown
    failed,   // the error page is due
    neither,  // stopped on purpose, a download, ...: what is shown stays
};

struct NavigationOutcome {
    NavigationEnd end = NavigationEnd::neither;
    LoadFailure cause = LoadFailure::other;  // when failed
};

NavigationOutcome navigation_outcome(const NavigationReport& report);

}  // namespace platform::core
