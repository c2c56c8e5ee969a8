// Stand-ins for the two libraries the backend can start the WebView2 runtime through, built as
// WebView2Loader.dll (the loader beside the program) and EmbeddedBrowserWebView.dll (the
// installed runtime's engine). Each reports on stderr where it was loaded from, how it was
// called (the user-data folder, and whether it is there already) and what the options object
// answers. FAKE_WEBVIEW2_ANSWER says what comes next:
//   return       (the default) the call fails at once with E_ABORT
//   handler      the call succeeds and the completion handler gets E_FAIL
//   environment  the completion handler gets the stand-in engine of fake_engine.cpp
// Like the engine, it reaches the program's objects through the slots of the published IDL.

#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_engine.hpp"
#include "webview2_slots.hpp"

namespace {

void print_utf8(const char* label, const wchar_t* text) {
    char utf8[1024] = "(null)";
    if (text != nullptr) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    }
    std::fprintf(stderr, "%s=%s\n", label, utf8);
}

void print_own_path() {
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&print_own_path), &self);
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(self, path, MAX_PATH);
    print_utf8("library", path);
}

// Asks the options object for a string property by its slot.
void print_option(const char* label, IUnknown* options, int slot) {
    using Get = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, LPWSTR*);
    LPWSTR value = nullptr;
    if (FAILED(
            reinterpret_cast<Get>((*reinterpret_cast<void***>(options))[slot])(options, &value))) {
        std::fprintf(stderr, "%s failed\n", label);
        return;
    }
    print_utf8(label, value);
    CoTaskMemFree(value);
}

void print_options(IUnknown* given) {
    IUnknown* options = nullptr;
    if (given == nullptr || FAILED(given->QueryInterface(idl::ICoreWebView2EnvironmentOptions::iid,
                                                         reinterpret_cast<void**>(&options)))) {
        std::fprintf(stderr, "no options\n");
        return;
    }
    print_option("browser arguments", options,
                 idl::ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
    print_option("target version", options,
                 idl::ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
    options->Release();
}

HRESULT answer(const char* library, PCWSTR user_data_folder, IUnknown* options, IUnknown* handler) {
    std::fprintf(stderr, "fake %s called\n", library);
    print_own_path();
    print_utf8("user data folder", user_data_folder);
    std::fprintf(stderr, "user data folder exists=%d\n",
                 user_data_folder != nullptr &&
                         GetFileAttributesW(user_data_folder) != INVALID_FILE_ATTRIBUTES
                     ? 1
                     : 0);
    print_options(options);
    std::fflush(stderr);
    const char* how = std::getenv("FAKE_WEBVIEW2_ANSWER");
    const std::string answer = how != nullptr ? how : "return";
    if (answer == "environment") {
        start_fake_engine(handler);
        return S_OK;
    }
    if (answer == "handler") {
        using Invoke = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, HRESULT, IUnknown*);
        reinterpret_cast<Invoke>((*reinterpret_cast<void***>(handler))[3])(handler, E_FAIL,
                                                                           nullptr);
        return S_OK;
    }
    return E_ABORT;
}

}  // namespace

extern "C" {

#ifdef FAKE_LOADER
__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder, PCWSTR user_data_folder,
                                             IUnknown* options, IUnknown* handler) {
    print_utf8("browser folder", browser_folder);
    return answer("loader", user_data_folder, options, handler);
}
#else
__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_kind,
                                                PCWSTR user_data_folder, IUnknown* options,
                                                IUnknown* handler) {
    std::fprintf(stderr, "check running instance=%d runtime kind=%d\n",
                 check_running_instance ? 1 : 0, runtime_kind);
    return answer("runtime", user_data_folder, options, handler);
}
#endif
}
