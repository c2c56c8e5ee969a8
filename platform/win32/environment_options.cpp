/*
 * Gives the web-view runtime a COM object with fixed settings. The string getters go through one
 * helper that copies the text into task memory, which the runtime frees, and the setters refuse
 * with E_NOTIMPL, so the values cannot change after construction.
 */
#include "environment_options.hpp"

#include <utility>

namespace platform::win32 {

namespace {

// The oldest runtime whose interfaces this backend relies on. The runtime must never be told
// null here.
constexpr std::wstring_view target_browser_version = L"86.0.616.0";

// On success the caller owns the copy. When the allocation fails, the caller's pointer is set to
// null and the error is returned.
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
    explicit EnvironmentOptions(std::wstring arguments) : arguments_(std::move(arguments)) {}
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return answer(value, arguments_);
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

  private:
    // The object's own copy, since the runtime may ask for it after make_environment_options has
    // returned.
    std::wstring arguments_;
};

}  // namespace

ComPtr<wv2::ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring arguments) {
    ComPtr<wv2::ICoreWebView2EnvironmentOptions> options;
    // A new ComObject already counts one reference. Attach takes that one over; an ordinary
    // assignment would add a second, and the object would never be deleted.
    options.Attach(new EnvironmentOptions(std::move(arguments)));
    return options;
}

}  // namespace platform::win32
