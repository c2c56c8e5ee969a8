#include "services_notification.hpp"

#include <shellapi.h>

#include "app.hpp"
#include "services.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

// Far from the ids of the program's own tray icons, which count from 1.
constexpr UINT notification_icon = 0xB000;

NOTIFYICONDATAW icon_data(HWND window, UINT icon) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = icon;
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
        NOTIFYICONDATAW data = icon_data(window_, notification_icon);
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
}

// Shows the balloon on the program's icon, or on the service's own, putting that into the
// notification area first when it is not there (yet, or any more).
bool PageNotifications::show_balloon(const std::string& title, const std::string& body) {
    const std::optional<UINT> program_icon = app_.tray().program_icon();
    balloon_icon_ = program_icon.value_or(notification_icon);
    NOTIFYICONDATAW data = icon_data(window_, balloon_icon_);
    data.uFlags = NIF_INFO;
    copy_into(data.szInfoTitle, title);
    copy_into(data.szInfo, body);
    data.dwInfoFlags = NIIF_INFO;
    if ((program_icon || icon_added_) && Shell_NotifyIconW(NIM_MODIFY, &data)) {
        return true;
    }
    if (program_icon) {
        return false;
    }
    if (!icon_) {
        icon_ = make_icon(app_.context().default_window_icon);
    }
    data.uFlags |= NIF_TIP | NIF_MESSAGE | (icon_ ? NIF_ICON : 0);
    data.uCallbackMessage = notification_message;
    data.hIcon = icon_.get();
    copy_into(data.szTip, app_.context().config.product_name);
    icon_added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return icon_added_;
}

void PageNotifications::show(const std::string& title, const std::string& body, Shown done) {
    if (!show_balloon(title, body)) {
        done(std::nullopt, "the notification was not shown: the notification area refused it");
        return;
    }
    if (const std::uint32_t replaced = std::exchange(showing_, ++last_id_); replaced != 0) {
        service_.closed(replaced);
    }
    done(showing_, {});
}

void PageNotifications::close(std::uint32_t id) {
    if (id != showing_) {
        return;
    }
    showing_ = 0;
    NOTIFYICONDATAW data = icon_data(window_, balloon_icon_);
    data.uFlags = NIF_INFO;  // an empty text takes the balloon down
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void PageNotifications::on_icon_event(LPARAM event) {
    const UINT kind = LOWORD(event);
    if (showing_ == 0 ||
        (kind != NIN_BALLOONUSERCLICK && kind != NIN_BALLOONTIMEOUT && kind != NIN_BALLOONHIDE)) {
        return;
    }
    const std::uint32_t id = std::exchange(showing_, 0);
    if (kind == NIN_BALLOONUSERCLICK) {
        service_.action_invoked(id, "default");
    }
    service_.closed(id);
}

}  // namespace platform::win32
