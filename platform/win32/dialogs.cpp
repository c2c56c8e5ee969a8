#include "dialogs.hpp"

// The common controls need <windows.h> first.
// clang-format off
#include "win.hpp"
#include <commctrl.h>
// clang-format on

#include <array>

#include "text.hpp"

namespace platform::win32 {

namespace {

constexpr int accept_button = 100;
constexpr int decline_button = 101;

PCWSTR kind_icon(MessageKind kind) {
    switch (kind) {
        case MessageKind::information:
            return TD_INFORMATION_ICON;
        case MessageKind::warning:
            return TD_WARNING_ICON;
        case MessageKind::error:
            return TD_ERROR_ICON;
    }
    return TD_INFORMATION_ICON;
}

}  // namespace

// Runs the box modally right here: the caller is the UI thread itself. Without an owner the
// box does not block the program's windows. Escape and the box's close button cancel it, which
// counts as the decline button.
bool DialogsImpl::ask(const MessageBox& box) {
    const std::wstring text = widen(box.text);
    const std::wstring caption = widen(box.caption);
    const std::wstring accept = widen(box.accept_label);
    const std::wstring decline = widen(box.decline_label);
    const std::array<TASKDIALOG_BUTTON, 2> buttons{{
        {accept_button, accept.c_str()},
        {decline_button, decline.c_str()},
    }};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = caption.c_str();
    config.pszMainIcon = kind_icon(box.kind);
    config.pszContent = text.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = accept_button;
    int pressed = 0;
    ++open_boxes_;
    const HRESULT shown = TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
    --open_boxes_;
    return SUCCEEDED(shown) && pressed == accept_button;
}

}  // namespace platform::win32
