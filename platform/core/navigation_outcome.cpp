/*
 * Sorts the engine's report of an ended navigation into loaded, failed with a cause, or neither.
 * The order of the checks decides: a navigation that was not committed counts as neither, a server
 * error on the start page fails even when the engine reports success, and only what is left and
 * unsuccessful is sorted by its error status.
 */
#include "platform/core/navigation_outcome.hpp"

namespace platform::core {

namespace {

// COREWEBVIEW2_WEB_ERROR_STATUS values.
enum WebErrorStatus : int {
    unknown = 0,
    certificate_common_name_is_incorrect = 1,
    certificate_expired = 2,
    client_certificate_contains_errors = 3,
    certificate_revoked = 4,
    certificate_is_invalid = 5,
    server_unreachable = 6,
    timeout = 7,
    error_http_invalid_server_response = 8,
    connection_aborted = 9,
    connection_reset = 10,
    disconnected = 11,
    cannot_connect = 12,
    host_name_not_resolved = 13,
    operation_canceled = 14,
    redirect_failed = 15,
    unexpected_error = 16,
    valid_authentication_credentials_required = 17,
    valid_proxy_authentication_required = 18,
};

NavigationOutcome failure(LoadFailure cause) {
    return {NavigationEnd::failed, cause};
}

}  // namespace

NavigationOutcome navigation_outcome(const NavigationReport& report) {
    if (!report.committed) {
        return {NavigationEnd::neither};
    }
    // Limited to the start page: on other pages a server's error answer goes on to the checks
    // below.
    if (report.start_page && is_server_error(report.http_status)) {
        return failure(LoadFailure::server_error);
    }
    if (report.success) {
        return {NavigationEnd::loaded};
    }
    switch (report.web_error_status) {
    case certificate_common_name_is_incorrect:
    case certificate_expired:
    case client_certificate_contains_errors:
    case certificate_revoked:
    case certificate_is_invalid:
        return failure(LoadFailure::tls);
    case server_unreachable:
    case connection_aborted:
    case connection_reset:
    case disconnected:
    case cannot_connect:
        return failure(LoadFailure::no_connection);
    case timeout:
        return failure(LoadFailure::timed_out);
    case host_name_not_resolved:
        return failure(LoadFailure::name_not_resolved);
    // The engine also ends unsuccessfully what is not a failure: a navigation replaced or
    // stopped, a download, a sign-in the server asks for. An answer of the server's (a 404) is
    // its page.
    case operation_canceled:
    case valid_authentication_credentials_required:
    case valid_proxy_authentication_required:
        return {NavigationEnd::neither};
    // Without a cause from the engine, its own error page means failure; otherwise a nonzero HTTP
    // status shows that a server answered, so 404 gives loaded and 0 gives neither.
    case unknown:
        if (report.error_page) {
            return failure(LoadFailure::other);
        }
        return {report.http_status != 0 ? NavigationEnd::loaded : NavigationEnd::neither};
    // Takes the statuses without a case above, such as redirect_failed, and numbers the enum does
    // not list.
    default:
        return failure(LoadFailure::other);
    }
}

}  // namespace platform::core
