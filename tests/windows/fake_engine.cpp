// A stand-in web engine behind the stand-in runtime library: an environment whose controllers
// hold a web view that "loads" pages without showing anything. It logs on stderr, one line
// each, what the program asks of it ("engine: navigate URL", "engine: script TEXT", "engine:
// bounds L T R B", "engine: focus", "engine: muted 0|1", "engine: closed"), and raises the
// navigation events a real engine would, later, from the program's own message loop.
//
// Its objects are laid out from the interface table of the published IDL (webview2_slots.hpp,
// generated from webview2_interfaces.py), never from the backend's declarations, so a slot the
// backend gets wrong calls the wrong function here.
//
// Settings (environment):
//   FAKE_WEBVIEW2_NEXT_PAGE=URL   after the first page, the engine goes on to URL, as a login
//                                 form would
//   FAKE_WEBVIEW2_NO_MUTE=1       the web view lacks ICoreWebView2_8, as before runtime 97

#include "fake_engine.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "webview2_slots.hpp"

namespace {

// --- Log and deferred work ------------------------------------------------------------------

void log(const char* what, const std::wstring& text = {}) {
    std::string utf8(text.size() * 4 + 1, '\0');
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(),
                            static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(length));
    std::string line;
    for (char c : utf8) {
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    std::fprintf(stderr, "engine: %s%s%s\n", what, line.empty() ? "" : " ", line.c_str());
    std::fflush(stderr);
}

std::deque<std::function<void()>> tasks;

void CALLBACK run_tasks(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    while (!tasks.empty()) {
        auto task = std::move(tasks.front());
        tasks.pop_front();
        task();
    }
}

// Runs `task` from the message loop of this (the UI) thread, as the engine's callbacks come.
void later(std::function<void()> task) {
    tasks.push_back(std::move(task));
    SetTimer(nullptr, 0, 0, run_tasks);
}

// --- COM objects with table-made vtables ----------------------------------------------------

constexpr int vtable_size = 96;

HRESULT STDMETHODCALLTYPE not_implemented() {
    return E_NOTIMPL;
}

struct Object {
    void* const* vtable;
    std::atomic<ULONG> references{1};
    const GUID* answers[3] = {};
    void (*destroy)(Object*) = nullptr;
};

HRESULT STDMETHODCALLTYPE query(Object* self, REFIID iid, void** out) {
    *out = nullptr;
    bool known = iid == __uuidof(IUnknown);
    for (const GUID* answer : self->answers) {
        known = known || (answer != nullptr && iid == *answer);
    }
    if (!known) {
        return E_NOINTERFACE;
    }
    ++self->references;
    *out = self;
    return S_OK;
}

ULONG STDMETHODCALLTYPE add_ref(Object* self) {
    return ++self->references;
}

ULONG STDMETHODCALLTYPE release(Object* self) {
    const ULONG left = --self->references;
    if (left == 0 && self->destroy != nullptr) {
        self->destroy(self);
    }
    return left;
}

struct Vtable {
    void* slots[vtable_size];
    Vtable() {
        for (void*& slot : slots) {
            slot = reinterpret_cast<void*>(&not_implemented);
        }
        set(0, &query);
        set(1, &add_ref);
        set(2, &release);
    }
    template <class Function>
    Vtable& set(int slot, Function function) {
        slots[slot] = reinterpret_cast<void*>(function);
        return *this;
    }
};

template <class T>
void destroy(Object* self) {
    delete static_cast<T*>(self);
}

// Calls Invoke (slot 3) of one of the program's handlers.
template <class... Args>
void invoke(IUnknown* handler, Args... args) {
    using Invoke = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Args...);
    reinterpret_cast<Invoke>((*reinterpret_cast<void***>(handler))[3])(handler, args...);
}

LPWSTR co_string(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return copy;
}

std::wstring setting(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::wstring() : std::wstring(value, value + std::strlen(value));
}

// --- The web view ---------------------------------------------------------------------------

struct StartingArgs : Object {
    std::wstring uri;
};

HRESULT STDMETHODCALLTYPE starting_uri(StartingArgs* self, LPWSTR* uri) {
    *uri = co_string(self->uri);
    return S_OK;
}

const Vtable plain_vtable;

const Vtable starting_args_vtable =
    Vtable().set(idl::ICoreWebView2NavigationStartingEventArgs::get_Uri, &starting_uri);

struct WebView : Object {
    std::wstring source;
    std::wstring next_page = setting("FAKE_WEBVIEW2_NEXT_PAGE");
    IUnknown* on_starting = nullptr;
    IUnknown* on_completed = nullptr;
};

void navigation(WebView* view, std::wstring uri) {
    auto* args = new StartingArgs{{starting_args_vtable.slots}, {}};
    args->destroy = &destroy<StartingArgs>;
    args->uri = uri;
    if (view->on_starting != nullptr) {
        invoke(view->on_starting, static_cast<void*>(view), static_cast<void*>(args));
    }
    release(args);
    view->source = uri;
    auto* completed = new Object{plain_vtable.slots};
    completed->destroy = &destroy<Object>;
    if (view->on_completed != nullptr) {
        invoke(view->on_completed, static_cast<void*>(view), static_cast<void*>(completed));
    }
    release(completed);
    if (!view->next_page.empty()) {
        later([view, next = std::exchange(view->next_page, {})] { navigation(view, next); });
    }
}

HRESULT STDMETHODCALLTYPE get_source(WebView* self, LPWSTR* uri) {
    *uri = co_string(self->source);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE navigate(WebView* self, LPCWSTR uri) {
    log("navigate", uri);
    later([self, page = std::wstring(uri)] { navigation(self, page); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE add_handler(IUnknown*& slot, IUnknown* handler, std::int64_t* token) {
    handler->AddRef();
    slot = handler;
    *token = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE add_starting(WebView* self, IUnknown* handler, std::int64_t* token) {
    return add_handler(self->on_starting, handler, token);
}

HRESULT STDMETHODCALLTYPE add_completed(WebView* self, IUnknown* handler, std::int64_t* token) {
    return add_handler(self->on_completed, handler, token);
}

HRESULT STDMETHODCALLTYPE execute_script(WebView* self, LPCWSTR script, IUnknown* handler) {
    log("script", script);
    if (handler != nullptr) {
        handler->AddRef();
        later([handler] {
            invoke(handler, S_OK, static_cast<LPCWSTR>(L"null"));
            handler->Release();
        });
    }
    if (std::wstring(script) == L"window.location.reload();") {
        later([self] { navigation(self, self->source); });
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE put_muted(WebView*, BOOL muted) {
    log(muted ? "muted 1" : "muted 0");
    return S_OK;
}

const Vtable web_view_vtable = Vtable()
                                   .set(idl::ICoreWebView2::get_Source, &get_source)
                                   .set(idl::ICoreWebView2::Navigate, &navigate)
                                   .set(idl::ICoreWebView2::add_NavigationStarting, &add_starting)
                                   .set(idl::ICoreWebView2::add_NavigationCompleted, &add_completed)
                                   .set(idl::ICoreWebView2::ExecuteScript, &execute_script)
                                   .set(idl::ICoreWebView2_8::put_IsMuted, &put_muted);

// --- The controller and the environment -----------------------------------------------------

struct Controller : Object {
    WebView* view = nullptr;
};

HRESULT STDMETHODCALLTYPE put_bounds(Controller*, RECT bounds) {
    log("bounds", std::to_wstring(bounds.left) + L" " + std::to_wstring(bounds.top) + L" " +
                      std::to_wstring(bounds.right) + L" " + std::to_wstring(bounds.bottom));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE move_focus(Controller*, int reason) {
    log("focus", std::to_wstring(reason));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE parent_moved(Controller*) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE close(Controller*) {
    log("closed");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE get_web_view(Controller* self, Object** view) {
    add_ref(self->view);
    *view = self->view;
    return S_OK;
}

const Vtable controller_vtable =
    Vtable()
        .set(idl::ICoreWebView2Controller::put_Bounds, &put_bounds)
        .set(idl::ICoreWebView2Controller::MoveFocus, &move_focus)
        .set(idl::ICoreWebView2Controller::NotifyParentWindowPositionChanged, &parent_moved)
        .set(idl::ICoreWebView2Controller::Close, &close)
        .set(idl::ICoreWebView2Controller::get_CoreWebView2, &get_web_view);

HRESULT STDMETHODCALLTYPE create_controller(Object*, HWND parent, IUnknown* handler) {
    if (!IsWindow(parent)) {
        return E_INVALIDARG;
    }
    auto* view = new WebView{{web_view_vtable.slots}};
    view->answers[0] = &idl::ICoreWebView2::iid;
    view->answers[1] =
        setting("FAKE_WEBVIEW2_NO_MUTE").empty() ? &idl::ICoreWebView2_8::iid : nullptr;
    auto* controller = new Controller{{controller_vtable.slots}};
    controller->answers[0] = &idl::ICoreWebView2Controller::iid;
    controller->view = view;
    handler->AddRef();
    later([handler, controller] {
        invoke(handler, S_OK, static_cast<void*>(controller));
        handler->Release();
    });
    return S_OK;
}

const Vtable environment_vtable =
    Vtable().set(idl::ICoreWebView2Environment::CreateCoreWebView2Controller, &create_controller);

}  // namespace

void start_fake_engine(IUnknown* created_handler) {
    auto* environment = new Object{environment_vtable.slots};
    environment->answers[0] = &idl::ICoreWebView2Environment::iid;
    created_handler->AddRef();
    later([created_handler, environment] {
        invoke(created_handler, S_OK, static_cast<void*>(environment));
        created_handler->Release();
    });
}
