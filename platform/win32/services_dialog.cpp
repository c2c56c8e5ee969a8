// The dialog service's page commands: message boxes (message, ask, confirm) as task dialogs and
// the file dialogs as the common item dialogs. Each runs modally on the UI thread, owned by the
// calling window while it is on screen, and the call is answered when the player does. The
// message loop goes on inside the box, so the page's later calls are still handled: a second box
// opens over the first, and the first's answer follows once the second is closed.
#include <shobjidl.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "app.hpp"
#include "com.hpp"
#include "dialogs.hpp"
#include "services.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

using core::Args;
using core::Call;

enum class Buttons { ok, yes_no, ok_cancel };

std::optional<MessageKind> message_kind(std::string_view kind) {
    if (kind == "info") return MessageKind::information;
    if (kind == "warning") return MessageKind::warning;
    if (kind == "error") return MessageKind::error;
    return std::nullopt;
}

// The calling window while it is on screen, so that the box comes up over it.
HWND owner_of(WindowImpl* window) {
    if (window == nullptr || window->handle() == nullptr || !IsWindowVisible(window->handle())) {
        return nullptr;
    }
    return window->handle();
}

// The box's labels as the page gives them, accept first; nullopt when one is not a text.
std::optional<std::vector<std::string>> button_labels(const Args& args, Buttons buttons) {
    switch (buttons) {
        case Buttons::ok: {
            const auto ok = args.text_or("ok_label", "OK");
            return ok ? std::optional(std::vector{*ok}) : std::nullopt;
        }
        case Buttons::yes_no: {
            const auto yes = args.text_or("yes_label", "Yes");
            const auto no = yes ? args.text_or("no_label", "No") : std::nullopt;
            return no ? std::optional(std::vector{*yes, *no}) : std::nullopt;
        }
        case Buttons::ok_cancel: {
            const auto ok = args.text_or("ok_label", "OK");
            const auto cancel = ok ? args.text_or("cancel_label", "Cancel") : std::nullopt;
            return cancel ? std::optional(std::vector{*ok, *cancel}) : std::nullopt;
        }
    }
    return std::nullopt;
}

void show_box(const Call& call, HWND owner, Buttons buttons, const std::string& default_title) {
    const Args args(call);
    const auto message = args.text("message");
    const auto title = message ? args.text_or("title", default_title) : std::nullopt;
    const auto kind_name = title ? args.text_or("kind", "info") : std::nullopt;
    if (!kind_name) {
        return;
    }
    const auto kind = message_kind(*kind_name);
    if (!kind) {
        args.invalid("kind", "expected \"info\", \"warning\" or \"error\"");
        return;
    }
    auto labels = button_labels(args, buttons);
    if (!labels) {
        return;
    }
    const auto chosen = show_task_box({owner, *title, *message, *kind, std::move(*labels)});
    if (buttons == Buttons::ok) {
        call->resolve(nullptr);
    } else {
        call->resolve(chosen == 0);
    }
}

struct Filter {
    std::string name;
    std::vector<std::string> extensions;
};

std::optional<std::vector<Filter>> filters_of(const Args& args) {
    const nlohmann::json value = args.value("filters");
    std::vector<Filter> filters;
    if (value.is_null()) {
        return filters;
    }
    const auto bad = [&] {
        return args.invalid("filters", "expected a list of {name, extensions: [strings]}");
    };
    if (!value.is_array()) {
        return bad();
    }
    for (const auto& item : value) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
            !item.contains("extensions") || !item["extensions"].is_array()) {
            return bad();
        }
        Filter filter{item["name"].get<std::string>(), {}};
        for (const auto& extension : item["extensions"]) {
            if (!extension.is_string()) {
                return bad();
            }
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

struct FileRequest {
    bool save;
    bool directory;
    bool multiple;
    std::wstring title;
    std::filesystem::path default_path;
    std::vector<Filter> filters;
};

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
std::wstring filter_pattern(const Filter& filter) {
    std::wstring pattern;
    for (const std::string& extension : filter.extensions) {
        pattern += (pattern.empty() ? L"*." : L";*.") + widen(extension);
    }
    return pattern;
}

HRESULT set_filters(IFileDialog* dialog, const std::vector<Filter>& filters) {
    if (filters.empty()) {
        return S_OK;
    }
    std::vector<std::wstring> texts;
    for (const Filter& filter : filters) {
        texts.push_back(widen(filter.name));
        texts.push_back(filter_pattern(filter));
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i < texts.size(); i += 2) {
        specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    }
    return dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
}

std::optional<std::string> file_path(IShellItem* item) {
    LPWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        return std::nullopt;
    }
    return narrow(take_co_string(path));
}

// The paths chosen in a dialog that took several.
nlohmann::json chosen_paths(IFileDialog* dialog) {
    nlohmann::json paths = nlohmann::json::array();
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

nlohmann::json chosen_path(IFileDialog* dialog) {
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.GetAddressOf()))) {
        return nullptr;
    }
    const auto path = file_path(item.Get());
    return path ? nlohmann::json(*path) : nlohmann::json(nullptr);
}

// Runs the dialog: the path chosen (a list of them when several may be), null when cancelled.
Result<nlohmann::json> run_file_dialog(const FileRequest& request, HWND owner) {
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
        hr = dialog->SetTitle(request.title.c_str());
    }
    if (SUCCEEDED(hr)) {
        hr = set_filters(dialog.Get(), request.filters);
    }
    if (FAILED(hr)) {
        return fail("cannot open the file dialog: " + hresult_code(hr));
    }
    start_at(dialog.Get(), request.default_path);
    hr = dialog->Show(owner);
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return nullptr;
    }
    if (FAILED(hr)) {
        return fail("the file dialog failed: " + hresult_code(hr));
    }
    return !request.save && request.multiple ? chosen_paths(dialog.Get())
                                             : chosen_path(dialog.Get());
}

void show_file_dialog(const Call& call, HWND owner, bool save) {
    const Args args(call);
    const auto title = args.text_or("title", save ? "Save" : "Open");
    const auto directory = title ? args.flag_or("directory", false) : std::nullopt;
    const auto multiple = directory ? args.flag_or("multiple", false) : std::nullopt;
    const auto default_path = multiple ? args.text_or("default_path", "") : std::nullopt;
    auto filters = default_path ? filters_of(args) : std::nullopt;
    if (!filters) {
        return;
    }
    const FileRequest request{save,
                              *directory,
                              *multiple,
                              widen(*title),
                              std::filesystem::path(widen(*default_path)),
                              std::move(*filters)};
    auto chosen = run_file_dialog(request, owner);
    if (!chosen) {
        call->reject(chosen.error().message);
        return;
    }
    call->resolve(std::move(*chosen));
}

}  // namespace

void WinServiceHost::dialogs(const Call& call, std::string_view command) {
    const HWND owner = owner_of(app_.win_window(call->caller().window));
    const std::string& product = app_.context().config.product_name;
    if (command == "message") {
        show_box(call, owner, Buttons::ok, product);
    } else if (command == "ask") {
        show_box(call, owner, Buttons::yes_no, product);
    } else if (command == "confirm") {
        show_box(call, owner, Buttons::ok_cancel, product);
    } else if (command == "open") {
        show_file_dialog(call, owner, false);
    } else if (command == "save") {
        show_file_dialog(call, owner, true);
    } else {
        core::not_available(call);
    }
}

}  // namespace platform::win32
