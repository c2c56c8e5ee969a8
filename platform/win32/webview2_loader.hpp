#pragma once

// Where the web-view environment comes from: WebView2Loader.dll beside the executable when it
// is there, otherwise the WebView2 runtime found as that loader documents it (the registered
// runtimes in channel order, and the loader's environment variables and policies, which the
// program honours on the loader's behalf).

#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "webview2.hpp"

namespace platform::win32 {

// Starts creating an environment with the program's options. On success `handler` is called
// later on this thread, which must run a message loop; no runtime at all gives
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), as the official loader does.
HRESULT create_environment(
    const std::wstring& user_data_folder,
    wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// The web view's profile folder: the program's own folder in the user's local application
// data. The runtime's default, beside the executable, is not writable under Program Files.
Result<std::wstring> user_data_folder(std::string_view identifier);

}  // namespace platform::win32
