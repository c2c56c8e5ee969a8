// The notification service's page commands. A notification shows at once (none is scheduled) as
// the balloon of the service's icon; permission is the desktop's to give, and it has no
// question to ask.
#include "services_notification.hpp"

#include <shellapi.h>

#include "app.hpp"
#include "services.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

// Far from the ids of the program's own tray icons, which count from 1.
constexpr UINT notification_icon = 0xB000;

NOTIFYICONDATAW icon_data(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = notification_icon;
    return data;
}

// Copies as much of the text as fits the field, ending it there.
template <std::size_t N>
void copy_into(wchar_t (&field)[N], const std::string& text) {
    const std::wstring wide = widen(text).substr(0, N - 1);
    wide.copy(field, wide.size());
    field[wide.size()] = L'\0';
}

}  // namespace

PageNotifications::~PageNotifications() {
    if (icon_added_) {
        NOTIFYICONDATAW data = icon_data(window_);
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
}

// Shows the balloon on the icon, putting the icon into the notification area first when it is
// not there (yet, or any more).
bool PageNotifications::show(const std::string& title, const std::string& body) {
    NOTIFYICONDATAW data = icon_data(window_);
    data.uFlags = NIF_INFO;
    copy_into(data.szInfoTitle, title);
    copy_into(data.szInfo, body);
    data.dwInfoFlags = NIIF_INFO;
    if (icon_added_ && Shell_NotifyIconW(NIM_MODIFY, &data)) {
        return true;
    }
    if (!icon_) {
        const Icon& icon = app_.context().default_window_icon;
        icon_ = make_icon(icon.rgba, icon.width, icon.height);
    }
    data.uFlags |= NIF_TIP | (icon_ ? NIF_ICON : 0);
    data.hIcon = icon_.get();
    copy_into(data.szTip, app_.context().config.product_name);
    icon_added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return icon_added_;
}

void PageNotifications::handle(const core::Call& call, std::string_view command) {
    const core::Args args(call);
    if (command == "show" || command == "post") {
        const auto title = args.text("title");
        const auto body = title ? args.text_or("body", "") : std::nullopt;
        if (!body) {
            return;
        }
        if (!show(*title, *body)) {
            call->reject("the notification was not shown: the notification area refused it");
            return;
        }
        call->resolve(++last_id_);
    } else if (command == "is_permission_granted") {
        call->resolve(true);
    } else if (command == "check_permissions" || command == "permission_state" ||
               command == "request_permission") {
        call->resolve("granted");
    } else {
        core::not_available(call);
    }
}

void WinServiceHost::notifications(const core::Call& call, std::string_view command) {
    page_notifications_.handle(call, command);
}

}  // namespace platform::win32
