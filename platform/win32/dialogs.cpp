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

}  // namespace

std::optional<std::size_t> show_task_box(const TaskBox& box) {
    const std::wstring text = widen(box.text);
    const std::wstring title = widen(box.title);
    std::vector<std::wstring> labels;
    std::vector<TASKDIALOG_BUTTON> buttons;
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
    config.nDefaultButton = first_button;
    int pressed = 0;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)) || pressed < first_button ||
        pressed >= first_button + static_cast<int>(buttons.size())) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(pressed - first_button);
}

// Without an owner the box does not block the program's windows. Escape and the box's close
// button cancel it, which counts as the decline button.
bool DialogsImpl::ask(const MessageBox& box) {
    ++open_boxes_;
    const auto chosen = show_task_box(
        {nullptr, box.caption, box.text, box.kind, {box.accept_label, box.decline_label}});
    --open_boxes_;
    return chosen == 0;
}

}  // namespace platform::win32
