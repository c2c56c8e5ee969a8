#include "environment_options.hpp"

namespace platform::win32 {

namespace {

constexpr std::wstring_view browser_arguments =
    L"--autoplay-policy=no-user-gesture-required --disable-background-timer-throttling "
    L"--disable-renderer-backgrounding --disable-backgrounding-occluded-windows";

// The oldest runtime whose interfaces this backend relies on. The runtime must never be told
// null here.
constexpr std::wstring_view target_browser_version = L"86.0.616.0";

HRESULT answer(LPWSTR* value, std::wstring_view text) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = co_string(text);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Fixed options: the environment only reads them.
class EnvironmentOptions final
    : public ComObject<EnvironmentOptions, wv2::ICoreWebView2EnvironmentOptions> {
  public:
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return answer(value, browser_arguments);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return answer(value, L""); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return answer(value, target_browser_version);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (allow == nullptr) {
            return E_POINTER;
        }
        *allow = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
        return E_NOTIMPL;
    }
};

}  // namespace

ComPtr<wv2::ICoreWebView2EnvironmentOptions> make_environment_options() {
    ComPtr<wv2::ICoreWebView2EnvironmentOptions> options;
    options.Attach(new EnvironmentOptions());
    return options;
}

}  // namespace platform::win32
