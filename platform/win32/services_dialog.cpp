// The boxes (the program's and the pages') as task dialogs and the file dialogs as the common item
// dialogs; a page's come up only while the player is in the program.
// Each runs modally on the UI thread, owned by the calling window while it is on screen, and the
// call is answered when the player does. The
// message loop goes on inside the box, so the page's later calls are still handled: a second box
// opens over the first, and the first's answer follows once the second is closed.
#include <shobjidl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "com.hpp"
#include "dialogs.hpp"
#include "platform/core/service_requests.hpp"
#include "services.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

using core::FileDialogRequest;
using core::FileFilter;
using core::MessageBoxRequest;

// The calling window's handle while it is on screen, so that the box comes up over it.
HWND owner_of(const WindowImpl* window) {
    return window != nullptr ? window->box_owner() : nullptr;
}

bool is_folder(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void set_folder(IFileDialog* dialog, const std::filesystem::path& folder) {
    ComPtr<IShellItem> item;
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr,
                                              IID_PPV_ARGS(item.GetAddressOf())))) {
        dialog->SetFolder(item.Get());
    }
}

// A folder opens the dialog there; a file's name is filled in, in its folder.
void start_at(IFileDialog* dialog, const std::filesystem::path& path) {
    if (path.empty()) {
        return;
    }
    if (is_folder(path)) {
        set_folder(dialog, path);
        return;
    }
    if (is_folder(path.parent_path())) {
        set_folder(dialog, path.parent_path());
    }
    dialog->SetFileName(path.filename().c_str());
}

// "*.png;*.jpg" for {png, jpg}.
std::wstring filter_pattern(const FileFilter& filter) {
    std::wstring pattern;
    for (const std::string& extension : filter.extensions) {
        pattern += (pattern.empty() ? L"*." : L";*.") + widen(extension);
    }
    return pattern;
}

HRESULT set_filters(IFileDialog* dialog, const std::vector<FileFilter>& filters) {
    if (filters.empty()) {
        return S_OK;
    }
    std::vector<std::wstring> texts;
    for (const FileFilter& filter : filters) {
        texts.push_back(widen(filter.name));
        texts.push_back(filter_pattern(filter));
    }
    std::vector<COMDLG_FILTERSPEC> file_types;
    for (std::size_t i = 0; i < texts.size(); i += 2) {
        file_types.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    }
    return dialog->SetFileTypes(static_cast<UINT>(file_types.size()), file_types.data());
}

std::optional<std::string> file_path(IShellItem* item) {
    LPWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        return std::nullopt;
    }
    return narrow(take_co_string(path));
}

// The paths chosen in a dialog that took several.
std::vector<std::string> chosen_paths(IFileDialog* dialog) {
    std::vector<std::string> paths;
    ComPtr<IFileOpenDialog> open;
    ComPtr<IShellItemArray> items;
    DWORD count = 0;
    if (FAILED(dialog->QueryInterface(IID_PPV_ARGS(open.GetAddressOf()))) ||
        FAILED(open->GetResults(items.GetAddressOf())) || FAILED(items->GetCount(&count))) {
        return paths;
    }
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        if (SUCCEEDED(items->GetItemAt(i, item.GetAddressOf()))) {
            if (auto path = file_path(item.Get())) {
                paths.push_back(std::move(*path));
            }
        }
    }
    return paths;
}

std::vector<std::string> chosen_path(IFileDialog* dialog) {
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.GetAddressOf()))) {
        return {};
    }
    auto path = file_path(item.Get());
    return path ? std::vector{std::move(*path)} : std::vector<std::string>{};
}

// Runs the dialog: the paths chosen, none when cancelled.
Result<std::optional<std::vector<std::string>>> run_file_dialog(const FileDialogRequest& request,
                                                                HWND owner, core::OpenBoxes& boxes,
                                                                std::string_view page_window) {
    ComPtr<IFileDialog> dialog;
    HRESULT hr =
        CoCreateInstance(request.save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                         CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.GetAddressOf()));
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(hr)) {
        hr = dialog->GetOptions(&options);
    }
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    if (request.save) {
        options |= FOS_OVERWRITEPROMPT;
    } else {
        options |= request.directory ? FOS_PICKFOLDERS : FOS_FILEMUSTEXIST;
        if (request.multiple) {
            options |= FOS_ALLOWMULTISELECT;
        }
    }
    if (SUCCEEDED(hr)) {
        hr = dialog->SetOptions(options);
    }
    if (SUCCEEDED(hr)) {
        hr = dialog->SetTitle(widen(request.title).c_str());
    }
    if (SUCCEEDED(hr)) {
        hr = set_filters(dialog.Get(), request.filters);
    }
    if (FAILED(hr)) {
        return fail("cannot open the file dialog: " + hresult_code(hr));
    }
    start_at(dialog.Get(), std::filesystem::path(widen(request.default_path)));
    {
        const core::OpenBox open(
            boxes, [&dialog] { dialog->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED)); },
            std::string(page_window));
        hr = dialog->Show(owner);
    }
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return std::nullopt;
    }
    if (FAILED(hr)) {
        return fail("the file dialog failed: " + hresult_code(hr));
    }
    return request.multiple ? chosen_paths(dialog.Get()) : chosen_path(dialog.Get());
}

// Whether the player is in this program: the foreground window is one of its own.
bool in_foreground() {
    DWORD process = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &process);
    return process == GetCurrentProcessId();
}

void flash(HWND window, DWORD flags) {
    FLASHWINFO info{};
    info.cbSize = sizeof info;
    info.hwnd = window;
    info.dwFlags = flags;
    FlashWindowEx(&info);
}

// A page's box or dialog comes up only while the player is in the program: one that came up
// while the player types in another program would take the keys meant for it. Until then the
// window asks for the player's attention, and messages are handled as the box's own loop would.
// The wait is listed under the page's window, so that it ends (false) when the page goes.
bool wait_for_focus(HWND window, core::OpenBoxes& boxes, std::string_view page_window) {
    if (window == nullptr || in_foreground()) {
        return true;
    }
    flash(window, FLASHW_ALL | FLASHW_TIMERNOFG);
    bool gone = false;
    const core::OpenBox waiting(
        boxes, [&gone] { gone = true; }, std::string(page_window));
    // Another program's window taking the foreground sends us nothing: look again now and then.
    constexpr DWORD look_again_ms = 100;
    MSG message;
    while (!gone && !in_foreground()) {
        MsgWaitForMultipleObjectsEx(0, nullptr, look_again_ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                gone = true;
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    flash(window, FLASHW_STOP);
    return !gone;
}

}  // namespace

core::OpenBoxes& WinServiceHost::open_boxes() {
    return app_.open_boxes();
}

// The program's own box (no label) has no owner, so that it blocks none of the program's windows,
// and its accept button is the default; a close request that comes while it is open is its to
// answer. Escape and a box's close button count as its decline.
void WinServiceHost::show_box(std::string_view window_label, const MessageBoxRequest& box,
                              BoxDone done) {
    const bool program = window_label.empty();
    const HWND owner = program ? nullptr : owner_of(app_.win_window(window_label));
    if (!wait_for_focus(owner, app_.open_boxes(), window_label)) {
        done(false);
        return;
    }
    const std::size_t preset =
        program || core::accept_is_default(box.buttons) ? 0 : box.labels.size() - 1;
    if (program) {
        app_.ask_begins();
    }
    const auto chosen = show_task_box(
        {owner, box.title, box.message, box.kind, box.labels, preset, std::string(window_label)},
        app_.open_boxes());
    if (program) {
        app_.ask_ends();
    }
    done(chosen == 0);
}

void WinServiceHost::show_file_dialog(std::string_view window_label,
                                      const FileDialogRequest& request, FilesDone done) {
    const HWND owner = owner_of(app_.win_window(window_label));
    if (!wait_for_focus(owner, app_.open_boxes(), window_label)) {
        done(std::nullopt);
        return;
    }
    done(run_file_dialog(request, owner, app_.open_boxes(), window_label));
}

}  // namespace platform::win32
