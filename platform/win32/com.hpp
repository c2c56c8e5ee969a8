#pragma once

// Small COM helpers: owning pointers, completion and event handlers made from lambdas, and the
// strings COM hands over in task memory.

#include <objbase.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace platform::win32 {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// IUnknown for an object of class `Derived` that implements one interface, which declares its
// `iid`; created with one reference, deleted with its last.
template <class Derived, class Interface>
class ComObject : public Interface {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (requested == __uuidof(IUnknown) || requested == Interface::iid) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete static_cast<Derived*>(this);
        }
        return left;
    }

  private:
    std::atomic<ULONG> references_{1};
};

// A COM object implementing one handler interface (a single Invoke method) with a function.
template <class Interface, class... Args>
class Handler final : public ComObject<Handler<Interface, Args...>, Interface> {
  public:
    explicit Handler(std::function<HRESULT(Args...)> invoke) : invoke_(std::move(invoke)) {}

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return invoke_(args...); }

  private:
    std::function<HRESULT(Args...)> invoke_;
};

namespace com_detail {
template <class Interface, class... Args>
Handler<Interface, Args...>* handler_type(HRESULT (STDMETHODCALLTYPE Interface::*)(Args...));
}  // namespace com_detail

// Makes a handler of `Interface` whose Invoke calls `invoke` with Invoke's own arguments.
template <class Interface, class F>
ComPtr<Interface> make_handler(F&& invoke) {
    using Object =
        std::remove_pointer_t<decltype(com_detail::handler_type<Interface>(&Interface::Invoke))>;
    ComPtr<Interface> handler;
    handler.Attach(new Object(std::forward<F>(invoke)));
    return handler;
}

// Takes a string that COM allocated in task memory and frees it.
inline std::wstring take_co_string(LPWSTR text) {
    std::wstring copy = text != nullptr ? std::wstring(text) : std::wstring();
    CoTaskMemFree(text);
    return copy;
}

// A copy of `text` in task memory, for a COM caller that frees it; null when out of memory.
inline LPWSTR co_string(std::wstring_view text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr) {
        text.copy(copy, text.size());
        copy[text.size()] = L'\0';
    }
    return copy;
}

}  // namespace platform::win32
