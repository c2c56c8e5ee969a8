// A stand-in for the shell's taskbar list (CLSID_TaskbarList), an in-process COM server that the
// tests register in their Wine prefix in place of Wine's own. It logs on stderr, which is the
// program's, what the program tells the taskbar: "taskbar: full screen on|off TITLE, maximized|
// restored" for ITaskbarList2::MarkFullscreenWindow (TITLE that of the window marked, then
// whether it is maximized, as the taskbar sees it), "taskbar: not ready" for a call before
// HrInit. Other calls succeed and do nothing.

// clang-format off
#include <windows.h>
#include <shobjidl.h>
// clang-format on

#include <cstdio>
#include <new>

namespace {

void log_window(const char* what, HWND window) {
    wchar_t title[512] = L"";
    GetWindowTextW(window, title, 512);
    char utf8[2048] = "";
    WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::fprintf(stderr, "taskbar: %s %s, %s\n", what, utf8,
                 IsZoomed(window) ? "maximized" : "restored");
    std::fflush(stderr);
}

class TaskbarList final : public ITaskbarList2 {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_ITaskbarList || iid == IID_ITaskbarList2) {
            AddRef();
            *out = static_cast<ITaskbarList2*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE HrInit() override {
        ready_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND window, BOOL fullscreen) override {
        if (!ready_) {
            std::fprintf(stderr, "taskbar: not ready\n");
            return E_UNEXPECTED;
        }
        log_window(fullscreen ? "full screen on" : "full screen off", window);
        return S_OK;
    }

  private:
    ULONG references_ = 1;
    bool ready_ = false;
};

class Factory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        *out = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        auto* list = new (std::nothrow) TaskbarList;
        if (list == nullptr) {
            return E_OUTOFMEMORY;
        }
        const HRESULT hr = list->QueryInterface(iid, out);
        list->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory factory;

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid,
                                                                          REFIID iid, void** out) {
    if (clsid != CLSID_TaskbarList) {
        *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(iid, out);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return S_FALSE;
}
