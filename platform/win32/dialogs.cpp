#include "dialogs.hpp"

// The common controls need <windows.h> first.
// clang-format off
#include "win.hpp"
#include <commctrl.h>
// clang-format on

#include "text.hpp"

namespace platform::win32 {

namespace {

// Button ids are the buttons' indexes from here on; below it are the dialog's own (IDCANCEL).
constexpr int first_button = 100;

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

// Keeps the box's window for its dismissal, which clicks its last button: the decline, or the
// only button of a box that has one. Wine's task dialogs ignore a cancel of a box with only
// buttons of its own, so the box is not cancelled.
struct Shown {
    HWND window = nullptr;
    int last_button = 0;
};

HRESULT CALLBACK on_task_event(HWND window, UINT event, WPARAM, LPARAM, LONG_PTR data) {
    auto* shown = reinterpret_cast<Shown*>(data);
    if (event == TDN_CREATED) {
        shown->window = window;
    } else if (event == TDN_DESTROYED) {
        shown->window = nullptr;
    }
    return S_OK;
}

}  // namespace

std::optional<std::size_t> show_task_box(const TaskBox& box, core::OpenBoxes& boxes) {
    const std::wstring text = widen(box.text);
    const std::wstring title = widen(box.title);
    std::vector<std::wstring> labels;
    std::vector<TASKDIALOG_BUTTON> buttons;
    labels.reserve(box.buttons.size());
    buttons.reserve(box.buttons.size());
    for (const std::string& label : box.buttons) {
        labels.push_back(widen(label));
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        buttons.push_back({first_button + static_cast<int>(i), labels[i].c_str()});
    }
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = box.owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION |
                     (box.owner != nullptr ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = kind_icon(box.kind);
    config.pszContent = text.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = first_button + static_cast<int>(box.default_button);
    Shown shown{nullptr, first_button + static_cast<int>(buttons.size()) - 1};
    config.pfCallback = on_task_event;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&shown);
    const core::OpenBox open(
        boxes,
        [&shown] {
            if (shown.window != nullptr) {
                PostMessageW(shown.window, TDM_CLICK_BUTTON, static_cast<WPARAM>(shown.last_button),
                             0);
            }
        },
        box.page_window);
    int pressed = 0;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)) || pressed < first_button ||
        pressed >= first_button + static_cast<int>(buttons.size())) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(pressed - first_button);
}

}  // namespace platform::win32
