// A stand-in web engine behind the stand-in runtime library: an environment whose controllers
// hold a web view that "loads" pages without showing anything. It logs on stderr, one line
// each, what the program asks of it ("engine: navigate URL", "engine: script TEXT", "engine:
// bounds L T R B", "engine: focus", "engine: muted 0|1", "engine: closed"), and raises the
// navigation events a real engine would, later, from the program's own message loop, in the
// documented order, each logged "engine: event NAME URI": NavigationStarting (a handler may
// cancel it: "engine: navigation cancelled URI", then NavigationCompleted unsuccessful with
// OPERATION_CANCELED; a navigation still in flight is replaced by it: "engine: navigation
// replaced URI", and the replaced one ends unsuccessfully with CONNECTION_ABORTED, its document
// never coming if it had not yet), then once the answer has come (at once, or
// FAKE_WEBVIEW2_COMMIT_AFTER later, the old document alive and answering until then)
// SourceChanged, ContentLoading (IsErrorPage true for a failed navigation,
// which shows the engine's error page), HistoryChanged, then on a later turn DOMContentLoaded
// (through ICoreWebView2_2; not for a failed navigation) and NavigationCompleted (IsSuccess,
// WebErrorStatus, and through ICoreWebView2NavigationCompletedEventArgs2 the HTTP status: 200
// for a web page that loads). A document that a resource filter covers is asked of it first,
// as a request of context 1, logged as the page's requests are (below). Every event and
// completion of a navigation carries its NavigationId. A navigation whose answer is a file or
// empty never commits: it ends unsuccessfully with CONNECTION_ABORTED (HTTP status 200 or 204),
// logged "engine: download URI" (then DownloadStarting) or "engine: no content URI", and the
// document stays as it was.
//
// Page commands: "engine: document script N chars" for a script added to run at document
// creation (N in UTF-16 units; its completion handler gets S_OK and an id later), "engine:
// post TEXT" for a string posted to the page, "engine: filter URI CONTEXT" for a resource
// filter. After the first page load the page's traffic follows, one item per turn of the
// message loop: the messages, each logged "engine: message SOURCE TEXT" and handed to the
// WebMessageReceived handler, then the requests, raised through WebResourceRequested when a
// filter matches (* is a wildcard; context 0 matches any). A request answers get_Uri and
// get_Method; its event arguments get_Request, get_ResourceContext and put_Response, which
// takes only responses made by the environment's CreateWebResourceResponse (no deferral: the
// answer is due when the handler returns). Then the engine logs "engine: response URI STATUS
// REASON HEADERS LENGTH SHA256" (HEADERS with each CR LF shown as |; LENGTH and the lowercase
// hex SHA-256 of the body, read through IStream::Read from the stream's position), or "engine:
// response URI none" when the request was not answered or not filtered. The environment's
// browser version is 120.0.2210.91.
//
// The page shows in a child window of the engine's own, run by a thread of its own (the runtime's
// is another process's), with its input attached to the program's thread: MoveFocus gives it the
// keyboard focus ("engine: page window has the focus"), its keys never pass the program's message
// loop, and those that may be accelerators (with Ctrl or Alt, or typing no character) are raised
// through the controller's AcceleratorKeyPressed, each key press logged "engine: key 0xVK
// handled|to the page"; Alt+F4 nobody handled closes the window. While a menu of the program's
// is open, its menu loop gets the keys.
//
// Its objects are laid out from the interface table of the published IDL (webview2_slots.hpp,
// generated from webview2_interfaces.py), never from the backend's declarations, so a slot the
// backend gets wrong calls the wrong function here.
//
// Settings (environment):
//   FAKE_WEBVIEW2_NEXT_PAGE=URL   after the first page, the engine goes on to URL, as a login
//                                 form would
//   FAKE_WEBVIEW2_NO_MUTE=1       the web view lacks ICoreWebView2_8, as before runtime 97
//   FAKE_WEBVIEW2_SCRIPT_HOST=PORT the page scripts run for real, in the script host listening
//                                 on 127.0.0.1:PORT (script_host.js, script_host_client.cpp):
//                                 each document a fresh context running the document scripts in
//                                 effect, ExecuteScript run there (its result handed back), what
//                                 the program posts delivered to the page's listeners, and what
//                                 the page posts handed to the program as any page message (a
//                                 value that is not a string logged "engine: message not a
//                                 string JSON"); the page's navigations (location.reload()) are
//                                 navigations of the view
//   FAKE_WEBVIEW2_SCRIPT_OUT=FILE the document scripts go to FILE, as added (the first of the
//                                 run replaces it, later ones are appended)
//   FAKE_WEBVIEW2_MESSAGES=FILE   the messages the page posts: a line "SOURCE<TAB>TEXT" each
//                                 (SOURCE is what get_Source answers, TEXT what
//                                 TryGetWebMessageAsString answers, and get_WebMessageAsJson
//                                 gives TEXT as a JSON string); "frame SOURCE<TAB>TEXT" is posted
//                                 by the page's frame at SOURCE (made on its first message and
//                                 raised through FrameCreated, logged "engine: frame created
//                                 SOURCE"), to the frame's own WebMessageReceived only, as the
//                                 engine does: "engine: frame message SOURCE TEXT", or "engine:
//                                 frame message nobody hears SOURCE TEXT"; what the program posts
//                                 to the frame is logged "engine: frame post SOURCE TEXT";
//                                 "held SOURCE<TAB>TEXT" is posted by the current document but
//                                 handed to the program only after the next document has come
//                                 (logged "engine: message held SOURCE TEXT", then as any
//                                 message); "go URI" navigates the page there
//   FAKE_WEBVIEW2_REQUESTS=FILE   the requests the page makes: a line "METHOD URI [CONTEXT]"
//                                 each (CONTEXT is a COREWEBVIEW2_WEB_RESOURCE_CONTEXT number,
//                                 1 (document) when not given)
//   FAKE_WEBVIEW2_NEW_WINDOWS=FILE the new windows the page asks for (after the requests): a
//                                 line "URI [gesture]" each, raised through NewWindowRequested
//                                 (IsUserInitiated true with "gesture") and logged "engine: new
//                                 window URI handled" or "... opened as a popup"
//   FAKE_WEBVIEW2_DIALOGS=FILE    the page's script boxes, played once the first page has loaded
//                                 and the program has shown its window (as a player meets them),
//                                 one at a time, each once the one before is answered: a line
//                                 "alert|confirm|prompt|beforeunload TEXT" each, or "go URI" (the
//                                 page navigates there), "reload" (the page reloads itself, as
//                                 location.reload() does) or "await TEXT" (the next line waits
//                                 until a page whose address holds TEXT has finished loading,
//                                 as a player waits to see it); they start once the
//                                 first navigation has ended, loaded or not. A document loaded
//                                 with default script
//                                 dialogs on logs "engine: dialog shown by the engine KIND URI
//                                 TEXT"; off, the box goes to ScriptDialogOpening, logged "engine:
//                                 dialog KIND URI TEXT", and its answer, once the handler has
//                                 returned or the deferral it took is completed, "engine: dialog
//                                 accepted" or "engine: dialog dismissed" (Accept called or not;
//                                 an accepted prompt adds the result text, its default empty).
//                                 put_AreDefaultScriptDialogsEnabled logs "engine: default script
//                                 dialogs 0|1" and applies from the next navigation on.
// In these files a line "wait MS" holds the next item back MS milliseconds, a line "until FILE"
// holds it back until FILE exists (a test lets the page go on once it has seen what it wanted);
// a line that is neither is logged as unreadable. Files are UTF-8; a host path (/...) is taken on drive Z:,
// as Wine maps it.
//
// How the engine behaves; by default each completion and event comes on the next turn of the
// message loop, in call order. These modes show what a real engine does:
//   FAKE_WEBVIEW2_LATE=MS         completions (environment, controller, document script, script
//                                 run) and the end of each navigation come late, on timers of
//                                 their own, MS, MS/2 or MS/4 milliseconds after the call in turn,
//                                 so that one asked for later often comes first
//   FAKE_WEBVIEW2_STREAMS=later   response bodies are read after the handler has returned, on
//                                 another thread
//   FAKE_WEBVIEW2_CONTROLLER_FAILURES=N[:HRESULT]
//                                 the first N controller creations of the run fail with HRESULT
//                                 (E_FAIL when not given), logged "engine: controller fails CODE"
//   FAKE_WEBVIEW2_FAIL_STEP=STEP[:HRESULT]
//                                 one step of making the web view fails with HRESULT (E_FAIL when
//                                 not given), logged "engine: STEP fails CODE": "environment"
//                                 (the environment's completion), "web_view" (the controller's
//                                 get_CoreWebView2), "document_script" (the completion of
//                                 AddScriptToExecuteOnDocumentCreated) or "navigate" (the first
//                                 Navigate call)
//   FAKE_WEBVIEW2_FAILURES=FILE   navigations that fail: a line "URI STATUS [TIMES]" each
//                                 (STATUS a COREWEBVIEW2_WEB_ERROR_STATUS number, such as 12 for a
//                                 refused connection or 5 for an invalid certificate, or
//                                 http=CODE for a server that answers with that HTTP status: the
//                                 page loads, unsuccessfully, with the web error status 0; or
//                                 "download" for an answer that is a file, "no-content" for a 204
//                                 answer, neither of which commits; the first TIMES navigations
//                                 to URI end so, every one when not given)
//   FAKE_WEBVIEW2_COMMIT_AFTER=MS every navigation's answer (and so its document) comes MS
//                                 milliseconds after NavigationStarting
//   FAKE_WEBVIEW2_PROCESS_FAILED=KIND[@MS][xN]
//                                 MS milliseconds (0 when not given) after a page has loaded, a
//                                 process fails, N times in the run (1 when not given), each
//                                 once a page has loaded after the one before: KIND is a
//                                 COREWEBVIEW2_PROCESS_FAILED_KIND number (0 the browser process,
//                                 1 the page's render process, 2 it hangs, 3 a frame's render
//                                 process, ...). The engine logs
//                                 "engine: process failed KIND", and after the browser process's
//                                 end its web views and environment are gone ("engine: gone");
//                                 its processes go FAKE_WEBVIEW2_BROWSER_EXIT_AFTER milliseconds
//                                 later (3000 when not given), when the environment raises
//                                 BrowserProcessExited (ICoreWebView2Environment5, logged "engine:
//                                 event BrowserProcessExited"); until then every controller
//                                 creation fails with E_FAIL ("engine: the ended browser process
//                                 is still exiting"), and with FAKE_WEBVIEW2_NO_RESTART=1 it always
//                                 does ("engine: the browser process cannot start again"). A page
//                                 that hangs is reported (2) again every
//                                 FAKE_WEBVIEW2_UNRESPONSIVE_EVERY milliseconds (2000 when not
//                                 given) until it answers: once FAKE_WEBVIEW2_BUSY_FOR
//                                 milliseconds have passed (never when not given), or a new
//                                 document has come ("engine: page answers again")
// A navigation raises NavigationStarting, then its new document comes (ContentLoading, and the
// frames of the document before are gone), then later it ends (NavigationCompleted); or it
// never commits and only ends.
// The page script really applies only as the documentation says: to documents created after
// its completion has been delivered. Each document is logged "engine: document URI with|without
// the page API": with it when a document script in effect speaks over the web view's message
// channel. A page without it cannot post: its messages are logged "engine: no page API for
// TEXT" and never reach the program. A navigation ends "engine: loaded URI" or "engine: failed
// URI STATUS" ("engine: failed URI http=CODE" for a server's error answer). Strings the engine
// hands to the program are watched through a malloc spy: after each request, "engine: request
// URI left N strings" counts those the program has not freed; a request line with the method
// "-" has get_Method fail.

#include "fake_engine.hpp"
#include "script_host_client.hpp"

#include <bcrypt.h>

#include <atomic>
#include <mutex>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "webview2_slots.hpp"

namespace {

// --- Log and deferred work ------------------------------------------------------------------

std::string narrow(const std::wstring& text) {
    std::string utf8(text.size() * 4 + 1, '\0');
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(),
                            static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(length));
    return utf8;
}

std::wstring widen(const std::string& utf8) {
    std::wstring text(utf8.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()),
                                           text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void log(const char* what, const std::wstring& text = {}) {
    std::string line;
    for (char c : narrow(text)) {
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

std::map<UINT_PTR, std::function<void()>> timed_tasks;
std::mutex timed_tasks_mutex;

void CALLBACK run_timed_task(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    const auto found = timed_tasks.find(timer);
    if (found == timed_tasks.end()) {
        return;
    }
    auto task = std::move(found->second);
    timed_tasks.erase(found);
    task();
}

UINT setting_number(const char* name);

// Runs `task` from the message loop after `delay` milliseconds, on a turn of its own: what the
// program posted to itself in the meantime comes first.
void after(UINT delay, std::function<void()> task) {
    timed_tasks[SetTimer(nullptr, 0, delay, run_timed_task)] = std::move(task);
}

const UINT late = setting_number("FAKE_WEBVIEW2_LATE");

// The delay of the next completion: none, or in late mode MS, MS/2, MS/4 in turn.
UINT next_delay() {
    static unsigned completions = 0;
    return late >> (completions++ % 3);
}

// Runs a completion or an event's end: on the next turn, or late and out of order.
void complete(std::function<void()> task) {
    if (late == 0) {
        later(std::move(task));
    } else {
        after(next_delay(), std::move(task));
    }
}

// --- COM objects with table-made vtables ----------------------------------------------------

constexpr int vtable_size = 96;

HRESULT STDMETHODCALLTYPE not_implemented() {
    return E_NOTIMPL;
}

struct Object {
    void* const* vtable;
    std::atomic<ULONG> references{1};
    const GUID* answers[4] = {};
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

template <class T>
T* make(const Vtable& vtable, const GUID& iid) {
    auto* object = new T;
    object->vtable = vtable.slots;
    object->answers[0] = &iid;
    object->destroy = &destroy<T>;
    return object;
}

// --- Strings handed to the program, watched until it frees them -----------------------------

std::mutex strings_mutex;
std::set<void*> strings_held;  // handed out and not yet freed

class StringWatch final : public IMallocSpy {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown || iid == IID_IMallocSpy ? this : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void* STDMETHODCALLTYPE PostAlloc(void* actual) override { return actual; }
    void* STDMETHODCALLTYPE PreFree(void* request, BOOL) override {
        const std::lock_guard lock(strings_mutex);
        strings_held.erase(request);
        return request;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** new_request,
                                        BOOL) override {
        *new_request = request;
        return size;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override { return actual; }
    void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

void watch_strings() {
    static StringWatch watch;
    static const HRESULT registered = CoRegisterMallocSpy(&watch);
    if (FAILED(registered)) {
        log("cannot watch strings");
    }
}

LPWSTR co_string(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    const std::lock_guard lock(strings_mutex);
    strings_held.insert(copy);
    return copy;
}

// How many of the strings handed out since `before` (a copy of strings_held) are still held.
std::size_t strings_left_since(const std::set<void*>& before) {
    const std::lock_guard lock(strings_mutex);
    std::size_t left = 0;
    for (void* held : strings_held) {
        left += before.contains(held) ? 0 : 1;
    }
    return left;
}

std::set<void*> strings_now() {
    const std::lock_guard lock(strings_mutex);
    return strings_held;
}

std::wstring setting(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::wstring() : std::wstring(value, value + std::strlen(value));
}

UINT setting_number(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : static_cast<UINT>(std::strtoul(value, nullptr, 0));
}

// The file a setting names; a host path (/...) is taken on drive Z:, as Wine maps it.
std::wstring setting_path(const char* name) {
    std::wstring path = setting(name);
    return path.starts_with(L'/') ? L"Z:" + path : path;
}

// The failure FAKE_WEBVIEW2_FAIL_STEP asks of `step`, the first time it is taken; logged.
std::optional<HRESULT> step_failure(const std::wstring& step) {
    static std::wstring how = setting("FAKE_WEBVIEW2_FAIL_STEP");
    const std::size_t colon = how.find(L':');
    if (how.empty() || how.substr(0, colon) != step) {
        return std::nullopt;
    }
    const HRESULT failure =
        colon == std::wstring::npos
            ? E_FAIL
            : static_cast<HRESULT>(std::wcstoul(how.c_str() + colon + 1, nullptr, 0));
    how.clear();
    wchar_t code[16];
    std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(failure));
    log((narrow(step) + " fails").c_str(), code);
    return failure;
}

// The non-empty lines of the UTF-8 file a setting names, without their line ends.
std::vector<std::wstring> setting_lines(const char* name) {
    const std::wstring path = setting_path(name);
    if (path.empty()) {
        return {};
    }
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        log("cannot read", path);
        return {};
    }
    std::string text;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, read);
    }
    std::fclose(file);
    std::vector<std::wstring> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(widen(line));
        }
        start = end + 1;
    }
    return lines;
}

// The text as a JSON string literal, escaped as JSON.stringify escapes it.
std::wstring json_string(const std::wstring& text) {
    std::wstring json = L"\"";
    for (wchar_t c : text) {
        const wchar_t* short_form = c == L'"'    ? L"\\\""
                                    : c == L'\\' ? L"\\\\"
                                    : c == L'\b' ? L"\\b"
                                    : c == L'\f' ? L"\\f"
                                    : c == L'\n' ? L"\\n"
                                    : c == L'\r' ? L"\\r"
                                    : c == L'\t' ? L"\\t"
                                                 : nullptr;
        if (short_form != nullptr) {
            json += short_form;
        } else if (c < 0x20) {
            wchar_t escaped[8];
            std::swprintf(escaped, 8, L"\\u%04x", static_cast<unsigned>(c));
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + L"\"";
}

// Whether `uri` matches a resource filter's pattern, in which * stands for any text.
bool matches(const wchar_t* pattern, const wchar_t* uri) {
    if (*pattern == L'*') {
        return matches(pattern + 1, uri) || (*uri != L'\0' && matches(pattern, uri + 1));
    }
    if (*pattern == L'\0' || *pattern != *uri) {
        return *pattern == L'\0' && *uri == L'\0';
    }
    return matches(pattern + 1, uri + 1);
}

std::wstring sha256_hex(const std::string& bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    UCHAR digest[32] = {};
    BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                   static_cast<ULONG>(bytes.size()), 0);
    BCryptFinishHash(hash, digest, sizeof digest, 0);
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    std::wstring hex;
    for (UCHAR byte : digest) {
        wchar_t digits[3];
        std::swprintf(digits, 3, L"%02x", byte);
        hex += digits;
    }
    return hex;
}

// Everything left to read in `stream` (none when null).
std::string read_all(IStream* stream) {
    std::string bytes;
    char buffer[4096];
    ULONG read = 0;
    while (stream != nullptr && SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) {
        bytes.append(buffer, read);
    }
    return bytes;
}

// --- The web view ---------------------------------------------------------------------------

struct StartingArgs : Object {
    std::wstring uri;
    BOOL cancel = FALSE;
    std::uint64_t id = 0;
};

HRESULT STDMETHODCALLTYPE starting_uri(StartingArgs* self, LPWSTR* uri) {
    *uri = co_string(self->uri);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE starting_cancel(StartingArgs* self, BOOL* cancel) {
    *cancel = self->cancel;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE put_starting_cancel(StartingArgs* self, BOOL cancel) {
    self->cancel = cancel;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE starting_id(StartingArgs* self, std::uint64_t* id) {
    *id = self->id;
    return S_OK;
}

const Vtable starting_args_vtable =
    Vtable()
        .set(idl::ICoreWebView2NavigationStartingEventArgs::get_Uri, &starting_uri)
        .set(idl::ICoreWebView2NavigationStartingEventArgs::get_Cancel, &starting_cancel)
        .set(idl::ICoreWebView2NavigationStartingEventArgs::put_Cancel, &put_starting_cancel)
        .set(idl::ICoreWebView2NavigationStartingEventArgs::get_NavigationId, &starting_id);

// SourceChanged, ContentLoading and DOMContentLoaded: each answers one thing of its own.
struct IntermediateArgs : Object {
    BOOL flag = FALSE;  // IsNewDocument, IsErrorPage
    std::uint64_t id = 0;
};

HRESULT STDMETHODCALLTYPE intermediate_flag(IntermediateArgs* self, BOOL* flag) {
    *flag = self->flag;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE intermediate_id(IntermediateArgs* self, std::uint64_t* id) {
    *id = self->id;
    return S_OK;
}

const Vtable source_changed_args_vtable = Vtable().set(
    idl::ICoreWebView2SourceChangedEventArgs::get_IsNewDocument, &intermediate_flag);
const Vtable content_loading_args_vtable =
    Vtable()
        .set(idl::ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage, &intermediate_flag)
        .set(idl::ICoreWebView2ContentLoadingEventArgs::get_NavigationId, &intermediate_id);
const Vtable dom_content_loaded_args_vtable = Vtable().set(
    idl::ICoreWebView2DOMContentLoadedEventArgs::get_NavigationId, &intermediate_id);

struct Settings : Object {
    BOOL default_dialogs = TRUE;
};

struct CompletedArgs : Object {
    BOOL success = TRUE;
    int status = 0;
    std::uint64_t id = 0;
    int http_status = 0;
};

HRESULT STDMETHODCALLTYPE completed_success(CompletedArgs* self, BOOL* success) {
    *success = self->success;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE completed_status(CompletedArgs* self, int* status) {
    *status = self->status;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE completed_id(CompletedArgs* self, std::uint64_t* id) {
    *id = self->id;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE completed_http_status(CompletedArgs* self, int* status) {
    *status = self->http_status;
    return S_OK;
}

const Vtable completed_args_vtable =
    Vtable()
        .set(idl::ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess, &completed_success)
        .set(idl::ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus,
             &completed_status)
        .set(idl::ICoreWebView2NavigationCompletedEventArgs::get_NavigationId, &completed_id)
        .set(idl::ICoreWebView2NavigationCompletedEventArgs2::get_HttpStatusCode,
             &completed_http_status);

// Navigations whose answer never commits: a file (a download) or a 204 answer.
enum class Uncommitted { no, download, no_content };

// Navigations that fail: URI, the web error status or the HTTP status the server answers with,
// and how many more times (-1: always).
struct Failure {
    int status;
    bool http;
    int times;
    Uncommitted uncommitted = Uncommitted::no;
};

// How a navigation ends: loaded, failed with a web error status, answered by the server with
// an HTTP error status, or never committed (a download, a 204 answer).
struct Ending {
    int status = -1;  // -1: loaded
    bool http = false;
    Uncommitted uncommitted = Uncommitted::no;
};

std::map<std::wstring, Failure> failing_navigations();

struct Frame;
struct Environment;

struct WebView : Object {
    std::wstring source;
    HWND parent = nullptr;
    Settings* settings = nullptr;
    BOOL document_default_dialogs = TRUE;  // as the settings were when the document loaded
    IUnknown* on_dialog = nullptr;
    std::map<std::wstring, Failure> failures = failing_navigations();
    std::uint64_t navigation_id = 0;
    // Document scripts whose completion has been delivered and that speak over the message
    // channel; whether the current document got them.
    int api_scripts = 0;
    bool page_api = false;
    IUnknown* on_process_failed = nullptr;
    std::wstring next_page;
    IUnknown* on_starting = nullptr;
    IUnknown* on_source_changed = nullptr;
    IUnknown* on_content_loading = nullptr;
    IUnknown* on_history_changed = nullptr;
    IUnknown* on_dom_content_loaded = nullptr;
    IUnknown* on_completed = nullptr;
    IUnknown* on_message = nullptr;
    IUnknown* on_resource = nullptr;
    IUnknown* on_new_window = nullptr;
    IUnknown* on_frame_created = nullptr;
    std::vector<Frame*> frames;  // the current document's
    // Messages of the current document that reach the program once the next one has come.
    std::vector<std::pair<std::wstring, std::wstring>> held;
    std::vector<std::pair<std::wstring, int>> filters;
    bool loading = false;  // a navigation has started and not ended
    std::uint64_t documents = 0;  // how many have come
    Environment* environment = nullptr;
    std::wstring pending_uri;  // where the last navigation started goes
    bool loaded_once = false;
    bool ended_once = false;
    bool closed = false;
};

void start_traffic(WebView* view);
void start_dialogs(WebView* view);
void document_came(WebView* view, bool error_page, std::uint64_t navigation_id);
void fail_process_later(WebView* view);
void navigation(WebView* view, std::wstring uri);
script_host::Page page_in_host(WebView* view);
void execute_in_host(WebView* view, const std::wstring& script, IUnknown* handler);

// How this navigation to `uri` ends, as FAKE_WEBVIEW2_FAILURES says.
Ending ending_of(WebView* view, const std::wstring& uri) {
    const auto found = view->failures.find(uri);
    if (found == view->failures.end() || found->second.times == 0) {
        return {};
    }
    if (found->second.times > 0) {
        --found->second.times;
    }
    return {found->second.status, found->second.http, found->second.uncommitted};
}

bool is_web_address(const std::wstring& uri) {
    return uri.starts_with(L"http://") || uri.starts_with(L"https://");
}

// Logs an event of the navigation to `uri` and raises it to the program's handler, if any, with
// `args` (released after).
void raise(WebView* view, IUnknown* handler, const char* name, const std::wstring& uri,
           Object* args = nullptr) {
    log("event", widen(name) + L" " + uri);
    if (handler != nullptr) {
        invoke(handler, static_cast<void*>(view), static_cast<void*>(args));
    }
    if (args != nullptr) {
        release(args);
    }
}

IntermediateArgs* intermediate_args(const Vtable& vtable, const GUID& iid, BOOL flag,
                                    std::uint64_t id) {
    auto* args = make<IntermediateArgs>(vtable, iid);
    args->flag = flag;
    args->id = id;
    return args;
}

constexpr int web_resource_context_document = 1;  // COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT

bool filtered(const WebView* view, const std::wstring& uri, int context);
void request_resource(WebView* view, const std::wstring& method, const std::wstring& uri,
                      int context);

// The rest of the navigation, on a later turn of the loop: DOMContentLoaded (not on an error
// page), then NavigationCompleted.
void finish_navigation(WebView* view, std::uint64_t id, Ending ending) {
    if (view->closed || id != view->navigation_id) {
        return;  // replaced by a later navigation
    }
    view->loading = false;
    const bool failed = ending.status >= 0 && !ending.http;
    if (!failed) {
        raise(view, view->on_dom_content_loaded, "DOMContentLoaded", view->source,
              intermediate_args(dom_content_loaded_args_vtable,
                                idl::ICoreWebView2DOMContentLoadedEventArgs::iid, FALSE, id));
    }
    auto* completed = make<CompletedArgs>(completed_args_vtable,
                                          idl::ICoreWebView2NavigationCompletedEventArgs::iid);
    completed->answers[1] = &idl::ICoreWebView2NavigationCompletedEventArgs2::iid;
    completed->success = ending.status < 0 ? TRUE : FALSE;
    completed->status = failed ? ending.status : 0;
    const bool web_page = !failed && is_web_address(view->source);
    completed->http_status = ending.http ? ending.status : web_page ? 200 : 0;
    completed->id = id;
    log(ending.status < 0 ? "loaded" : "failed",
        view->source + (ending.status < 0 ? L""
                        : ending.http     ? L" http=" + std::to_wstring(ending.status)
                                          : L" " + std::to_wstring(ending.status)));
    if (view->on_completed != nullptr) {
        invoke(view->on_completed, static_cast<void*>(view), static_cast<void*>(completed));
    }
    release(completed);
    if (!std::exchange(view->ended_once, true)) {
        start_dialogs(view);
    }
    if (failed) {
        return;
    }
    fail_process_later(view);
    if (!std::exchange(view->loaded_once, true)) {
        start_traffic(view);
    }
    if (!view->next_page.empty()) {
        later([view, next = std::exchange(view->next_page, {})] { navigation(view, next); });
    }
}

// Raises NavigationCompleted for a navigation that ended without loading: `status` is its
// COREWEBVIEW2_WEB_ERROR_STATUS, `http_status` the answer's, if any.
void raise_unsuccessful(WebView* view, std::uint64_t id, int status, int http_status) {
    auto* completed = make<CompletedArgs>(completed_args_vtable,
                                          idl::ICoreWebView2NavigationCompletedEventArgs::iid);
    completed->answers[1] = &idl::ICoreWebView2NavigationCompletedEventArgs2::iid;
    completed->success = FALSE;
    completed->status = status;
    completed->http_status = http_status;
    completed->id = id;
    if (view->on_completed != nullptr) {
        invoke(view->on_completed, static_cast<void*>(view), static_cast<void*>(completed));
    }
    release(completed);
}

constexpr int operation_canceled = 14;  // COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED
constexpr int connection_aborted = 9;   // COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED

// A cancelled navigation ends at once, unsuccessfully, and leaves the document as it was.
void cancel_navigation(WebView* view, const std::wstring& uri, std::uint64_t id) {
    log("navigation cancelled", uri);
    raise_unsuccessful(view, id, operation_canceled, 0);
}

// A newer navigation replaces the one in flight, which the engine gives up, as it reports a
// navigation it aborted, on a later turn; its document never comes if it had not yet.
void abandon_navigation(WebView* view) {
    const std::uint64_t id = view->navigation_id;
    log("navigation replaced", view->pending_uri);
    later([view, id] {
        if (!view->closed) {
            raise_unsuccessful(view, id, connection_aborted, 0);
        }
    });
}

// A navigation whose answer is a file or has no content never commits: it ends unsuccessfully,
// as aborted, and a download starts; the document stays as it was.
void end_uncommitted(WebView* view, std::uint64_t id, const std::wstring& uri,
                     Uncommitted uncommitted) {
    if (view->closed || id != view->navigation_id) {
        return;  // replaced by a later navigation
    }
    view->loading = false;
    const bool download = uncommitted == Uncommitted::download;
    log(download ? "download" : "no content", uri);
    raise_unsuccessful(view, id, connection_aborted, download ? 200 : 204);
    if (download) {
        raise(view, nullptr, "DownloadStarting", uri);
    }
}

void commit_navigation(WebView* view, std::uint64_t id, const std::wstring& uri, Ending ending);

const UINT commit_after = setting_number("FAKE_WEBVIEW2_COMMIT_AFTER");

// The events in the documented order: NavigationStarting (which may cancel, and which replaces
// a navigation still in flight), then, once the answer has come, the new document (below), or
// for an answer that is a file or empty, an unsuccessful end with the document unchanged.
void navigation(WebView* view, std::wstring uri) {
    if (view->closed) {
        return;
    }
    static std::uint64_t navigations = 0;
    const std::uint64_t id = ++navigations;
    auto* args = new StartingArgs{{starting_args_vtable.slots}, {}};
    args->destroy = &destroy<StartingArgs>;
    args->uri = uri;
    args->id = id;
    add_ref(args);
    raise(view, view->on_starting, "NavigationStarting", uri, args);
    const bool cancelled = args->cancel != FALSE;
    release(args);
    if (cancelled) {
        cancel_navigation(view, uri, id);
        return;
    }
    if (view->loading) {
        abandon_navigation(view);
    }
    view->navigation_id = id;
    view->pending_uri = uri;
    view->loading = true;
    const Ending ending = ending_of(view, uri);
    if (ending.uncommitted != Uncommitted::no) {
        complete([view, id, uri, ending] { end_uncommitted(view, id, uri, ending.uncommitted); });
    } else if (commit_after == 0) {
        commit_navigation(view, id, uri, ending);
    } else {
        // Until the answer comes, the old document stays, and answers.
        after(commit_after, [view, id, uri, ending] { commit_navigation(view, id, uri, ending); });
    }
}

// SourceChanged, the document (asked of the resource filters when one matches; the document
// scripts in effect now apply to it) and ContentLoading, HistoryChanged; then on a later turn of
// the loop the navigation's end. A failed navigation shows the engine's error page.
void commit_navigation(WebView* view, std::uint64_t id, const std::wstring& uri, Ending ending) {
    if (view->closed || id != view->navigation_id) {
        return;  // replaced before its answer came
    }
    const bool failed = ending.status >= 0 && !ending.http;
    view->source = uri;
    raise(view, view->on_source_changed, "SourceChanged", uri,
          intermediate_args(source_changed_args_vtable,
                            idl::ICoreWebView2SourceChangedEventArgs::iid, TRUE, id));
    if (!failed && filtered(view, uri, web_resource_context_document)) {
        request_resource(view, L"GET", uri, web_resource_context_document);
    }
    view->document_default_dialogs = view->settings->default_dialogs;
    view->page_api = view->api_scripts > 0;
    log("document", uri + (view->page_api ? L" with the page API" : L" without the page API"));
    script_host::document_created(view, narrow(uri), failed, page_in_host(view));
    document_came(view, failed, id);
    raise(view, view->on_history_changed, "HistoryChanged", uri);
    complete([view, id, ending] { finish_navigation(view, id, ending); });
}

HRESULT STDMETHODCALLTYPE get_source(WebView* self, LPWSTR* uri) {
    *uri = co_string(self->source);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE navigate(WebView* self, LPCWSTR uri) {
    log("navigate", uri);
    if (const auto failure = step_failure(L"navigate")) {
        return *failure;
    }
    if (self->closed) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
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

HRESULT STDMETHODCALLTYPE add_source_changed(WebView* self, IUnknown* handler,
                                             std::int64_t* token) {
    return add_handler(self->on_source_changed, handler, token);
}

HRESULT STDMETHODCALLTYPE add_content_loading(WebView* self, IUnknown* handler,
                                              std::int64_t* token) {
    return add_handler(self->on_content_loading, handler, token);
}

HRESULT STDMETHODCALLTYPE add_history_changed(WebView* self, IUnknown* handler,
                                              std::int64_t* token) {
    return add_handler(self->on_history_changed, handler, token);
}

HRESULT STDMETHODCALLTYPE add_dom_content_loaded(WebView* self, IUnknown* handler,
                                                 std::int64_t* token) {
    return add_handler(self->on_dom_content_loaded, handler, token);
}

HRESULT STDMETHODCALLTYPE add_frame_created(WebView* self, IUnknown* handler, std::int64_t* token) {
    return add_handler(self->on_frame_created, handler, token);
}

HRESULT STDMETHODCALLTYPE add_message_received(WebView* self, IUnknown* handler,
                                               std::int64_t* token) {
    return add_handler(self->on_message, handler, token);
}

HRESULT STDMETHODCALLTYPE add_resource_requested(WebView* self, IUnknown* handler,
                                                 std::int64_t* token) {
    return add_handler(self->on_resource, handler, token);
}

HRESULT STDMETHODCALLTYPE add_new_window_requested(WebView* self, IUnknown* handler,
                                                   std::int64_t* token) {
    return add_handler(self->on_new_window, handler, token);
}

HRESULT STDMETHODCALLTYPE reload(WebView* self) {
    log("reload");
    if (self->closed) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    later([self] { navigation(self, self->source); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE add_process_failed(WebView* self, IUnknown* handler,
                                             std::int64_t* token) {
    return add_handler(self->on_process_failed, handler, token);
}

HRESULT STDMETHODCALLTYPE execute_script(WebView* self, LPCWSTR script, IUnknown* handler) {
    log("script", script);
    if (self->closed) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    if (script_host::active()) {
        execute_in_host(self, script, handler);
        return S_OK;
    }
    if (handler != nullptr) {
        handler->AddRef();
        complete([handler] {
            invoke(handler, S_OK, static_cast<LPCWSTR>(L"null"));
            handler->Release();
        });
    }
    if (std::wstring(script) == L"window.location.reload();") {
        later([self] { navigation(self, self->source); });
    }
    return S_OK;
}

int document_scripts = 0;

void save_document_script(const std::wstring& script) {
    const std::wstring path = setting_path("FAKE_WEBVIEW2_SCRIPT_OUT");
    if (path.empty()) {
        return;
    }
    FILE* file = _wfopen(path.c_str(), document_scripts == 1 ? L"wb" : L"ab");
    if (file == nullptr) {
        log("cannot write", path);
        return;
    }
    const std::string utf8 = narrow(script);
    std::fwrite(utf8.data(), 1, utf8.size(), file);
    std::fclose(file);
}

// The script applies to the documents created after its completion has been delivered.
HRESULT STDMETHODCALLTYPE add_document_script(WebView* self, LPCWSTR script, IUnknown* handler) {
    const std::wstring text(script);
    log("document script", std::to_wstring(text.size()) + L" chars");
    ++document_scripts;
    save_document_script(text);
    const bool speaks = text.find(L"window.chrome.webview") != std::wstring::npos;
    if (handler != nullptr) {
        handler->AddRef();
    }
    const HRESULT outcome = step_failure(L"document_script").value_or(S_OK);
    complete([self, handler, speaks, text, outcome,
              id = L"script-" + std::to_wstring(document_scripts)] {
        self->api_scripts += speaks && SUCCEEDED(outcome) ? 1 : 0;
        if (SUCCEEDED(outcome)) {
            script_host::add_script(self, narrow(text));
        }
        if (handler != nullptr) {
            invoke(handler, outcome, SUCCEEDED(outcome) ? id.c_str() : nullptr);
            handler->Release();
        }
    });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE post_string(WebView* self, LPCWSTR message) {
    log("post", message);
    script_host::deliver(self, narrow(message));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE add_resource_filter(WebView* self, LPCWSTR uri, int context) {
    log("filter", std::wstring(uri) + L" " + std::to_wstring(context));
    self->filters.emplace_back(uri, context);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE get_settings(WebView* self, Settings** settings) {
    add_ref(self->settings);
    *settings = self->settings;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE put_default_dialogs(Settings* self, BOOL enabled) {
    log(enabled ? "default script dialogs 1" : "default script dialogs 0");
    self->default_dialogs = enabled;
    return S_OK;
}

const Vtable settings_vtable = Vtable().set(
    idl::ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled, &put_default_dialogs);

HRESULT STDMETHODCALLTYPE add_dialog_opening(WebView* self, IUnknown* handler,
                                             std::int64_t* token) {
    return add_handler(self->on_dialog, handler, token);
}

HRESULT STDMETHODCALLTYPE put_muted(WebView*, BOOL muted) {
    log(muted ? "muted 1" : "muted 0");
    return S_OK;
}

const Vtable web_view_vtable =
    Vtable()
        .set(idl::ICoreWebView2::get_Settings, &get_settings)
        .set(idl::ICoreWebView2::add_ScriptDialogOpening, &add_dialog_opening)
        .set(idl::ICoreWebView2::get_Source, &get_source)
        .set(idl::ICoreWebView2::Navigate, &navigate)
        .set(idl::ICoreWebView2::add_NavigationStarting, &add_starting)
        .set(idl::ICoreWebView2::add_NavigationCompleted, &add_completed)
        .set(idl::ICoreWebView2::add_SourceChanged, &add_source_changed)
        .set(idl::ICoreWebView2::add_ContentLoading, &add_content_loading)
        .set(idl::ICoreWebView2::add_HistoryChanged, &add_history_changed)
        .set(idl::ICoreWebView2_2::add_DOMContentLoaded, &add_dom_content_loaded)
        .set(idl::ICoreWebView2_4::add_FrameCreated, &add_frame_created)
        .set(idl::ICoreWebView2::AddScriptToExecuteOnDocumentCreated, &add_document_script)
        .set(idl::ICoreWebView2::ExecuteScript, &execute_script)
        .set(idl::ICoreWebView2::PostWebMessageAsString, &post_string)
        .set(idl::ICoreWebView2::add_WebMessageReceived, &add_message_received)
        .set(idl::ICoreWebView2::add_WebResourceRequested, &add_resource_requested)
        .set(idl::ICoreWebView2::AddWebResourceRequestedFilter, &add_resource_filter)
        .set(idl::ICoreWebView2::add_NewWindowRequested, &add_new_window_requested)
        .set(idl::ICoreWebView2::Reload, &reload)
        .set(idl::ICoreWebView2::add_ProcessFailed, &add_process_failed)
        .set(idl::ICoreWebView2_8::put_IsMuted, &put_muted);

// --- Messages from the page -----------------------------------------------------------------

struct MessageArgs : Object {
    std::wstring source;
    std::wstring text;
};

HRESULT STDMETHODCALLTYPE message_source(MessageArgs* self, LPWSTR* source) {
    *source = co_string(self->source);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE message_json(MessageArgs* self, LPWSTR* json) {
    *json = co_string(json_string(self->text));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE message_string(MessageArgs* self, LPWSTR* text) {
    *text = co_string(self->text);
    return S_OK;
}

const Vtable message_args_vtable =
    Vtable()
        .set(idl::ICoreWebView2WebMessageReceivedEventArgs::get_Source, &message_source)
        .set(idl::ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson, &message_json)
        .set(idl::ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString,
             &message_string);

void post_message(WebView* view, const std::wstring& source, const std::wstring& text) {
    if (!view->page_api) {
        log("no page API for", text);
        return;
    }
    log("message", source + L" " + text);
    if (view->on_message == nullptr) {
        return;
    }
    auto* args =
        make<MessageArgs>(message_args_vtable, idl::ICoreWebView2WebMessageReceivedEventArgs::iid);
    args->source = source;
    args->text = text;
    invoke(view->on_message, static_cast<void*>(view), static_cast<void*>(args));
    release(args);
}

// --- The page scripts run by the script host -----------------------------------------------

// What the host's document does in the view: its messages come as any page's, a value other than
// a string as one TryGetWebMessageAsString refuses (the program ignores it), and its navigations
// start on a later turn, as location.reload() and location.href do.
script_host::Page page_in_host(WebView* view) {
    return {
        [view](const std::string& text) { post_message(view, view->source, widen(text)); },
        [](const std::string& json) { log("message not a string", widen(json)); },
        [view](const std::string* url) {
            later([view, uri = url != nullptr ? widen(*url) : view->source] {
                navigation(view, uri);
            });
        },
    };
}

void execute_in_host(WebView* view, const std::wstring& script, IUnknown* handler) {
    if (handler != nullptr) {
        handler->AddRef();
    }
    script_host::execute(view, narrow(script), [handler](const std::string& json) {
        if (handler != nullptr) {
            invoke(handler, S_OK, widen(json).c_str());
            handler->Release();
        }
    });
}

// --- The page's frames ----------------------------------------------------------------------

struct Frame : Object {
    std::wstring source;
    IUnknown* on_message = nullptr;
    ~Frame() {
        if (on_message != nullptr) {
            on_message->Release();
        }
    }
};

HRESULT STDMETHODCALLTYPE frame_post_string(Frame* self, LPCWSTR message) {
    log("frame post", self->source + L" " + message);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE add_frame_message_received(Frame* self, IUnknown* handler,
                                                     std::int64_t* token) {
    return add_handler(self->on_message, handler, token);
}

const Vtable frame_vtable =
    Vtable()
        .set(idl::ICoreWebView2Frame2::PostWebMessageAsString, &frame_post_string)
        .set(idl::ICoreWebView2Frame2::add_WebMessageReceived, &add_frame_message_received);

struct FrameCreatedArgs : Object {
    Frame* frame = nullptr;
};

HRESULT STDMETHODCALLTYPE created_frame(FrameCreatedArgs* self, Frame** frame) {
    add_ref(self->frame);
    *frame = self->frame;
    return S_OK;
}

const Vtable frame_created_args_vtable =
    Vtable().set(idl::ICoreWebView2FrameCreatedEventArgs::get_Frame, &created_frame);

// The current document's frame at `source`, made (and reported) on first use.
Frame* frame_at(WebView* view, const std::wstring& source) {
    for (Frame* frame : view->frames) {
        if (frame->source == source) {
            return frame;
        }
    }
    auto* frame = make<Frame>(frame_vtable, idl::ICoreWebView2Frame::iid);
    frame->answers[1] = &idl::ICoreWebView2Frame2::iid;
    frame->source = source;
    view->frames.push_back(frame);
    log("frame created", source);
    if (view->on_frame_created != nullptr) {
        auto* args = make<FrameCreatedArgs>(frame_created_args_vtable,
                                            idl::ICoreWebView2FrameCreatedEventArgs::iid);
        args->frame = frame;
        invoke(view->on_frame_created, static_cast<void*>(view), static_cast<void*>(args));
        release(args);
    }
    return frame;
}

// A frame's message goes to the frame's own event, never to the web view's.
void post_frame_message(WebView* view, const std::wstring& source, const std::wstring& text) {
    if (!view->page_api) {
        log("no page API for", text);
        return;
    }
    Frame* frame = frame_at(view, source);
    if (frame->on_message == nullptr) {
        log("frame message nobody hears", source + L" " + text);
        return;
    }
    log("frame message", source + L" " + text);
    auto* args =
        make<MessageArgs>(message_args_vtable, idl::ICoreWebView2WebMessageReceivedEventArgs::iid);
    args->source = source;
    args->text = text;
    invoke(frame->on_message, static_cast<void*>(frame), static_cast<void*>(args));
    release(args);
}

// Event arguments the program has no use for: they answer nothing.
const Vtable no_methods_vtable;

// The new document has come: the frames of the one before go, its held messages come now.
void document_came(WebView* view, bool error_page, std::uint64_t navigation_id) {
    ++view->documents;
    for (Frame* frame : std::exchange(view->frames, {})) {
        release(frame);
    }
    raise(view, view->on_content_loading, "ContentLoading", view->source,
          intermediate_args(content_loading_args_vtable,
                            idl::ICoreWebView2ContentLoadingEventArgs::iid,
                            error_page ? TRUE : FALSE, navigation_id));
    for (auto& [source, text] : std::exchange(view->held, {})) {
        later([view, source, text] { post_message(view, source, text); });
    }
}

// --- Requests from the page -----------------------------------------------------------------

struct Response : Object {
    IStream* content = nullptr;
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    ~Response() {
        if (content != nullptr) {
            content->Release();
        }
    }
};

HRESULT STDMETHODCALLTYPE response_content(Response* self, IStream** content) {
    if (self->content != nullptr) {
        self->content->AddRef();
    }
    *content = self->content;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE put_response_content(Response* self, IStream* content) {
    if (content != nullptr) {
        content->AddRef();
    }
    if (self->content != nullptr) {
        self->content->Release();
    }
    self->content = content;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE response_status(Response* self, int* status) {
    *status = self->status;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE put_response_status(Response* self, int status) {
    self->status = status;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE response_reason(Response* self, LPWSTR* reason) {
    *reason = co_string(self->reason);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE put_response_reason(Response* self, LPCWSTR reason) {
    self->reason = reason != nullptr ? reason : L"";
    return S_OK;
}

const Vtable response_vtable =
    Vtable()
        .set(idl::ICoreWebView2WebResourceResponse::get_Content, &response_content)
        .set(idl::ICoreWebView2WebResourceResponse::put_Content, &put_response_content)
        .set(idl::ICoreWebView2WebResourceResponse::get_StatusCode, &response_status)
        .set(idl::ICoreWebView2WebResourceResponse::put_StatusCode, &put_response_status)
        .set(idl::ICoreWebView2WebResourceResponse::get_ReasonPhrase, &response_reason)
        .set(idl::ICoreWebView2WebResourceResponse::put_ReasonPhrase, &put_response_reason);

struct Request : Object {
    std::wstring method;
    std::wstring uri;
};

HRESULT STDMETHODCALLTYPE request_uri(Request* self, LPWSTR* uri) {
    *uri = co_string(self->uri);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE request_method(Request* self, LPWSTR* method) {
    if (self->method == L"-") {
        return E_FAIL;
    }
    *method = co_string(self->method);
    return S_OK;
}

const Vtable request_vtable =
    Vtable()
        .set(idl::ICoreWebView2WebResourceRequest::get_Uri, &request_uri)
        .set(idl::ICoreWebView2WebResourceRequest::get_Method, &request_method);

struct RequestArgs : Object {
    Request* request = nullptr;
    Response* response = nullptr;
    int context = 0;
    ~RequestArgs() {
        release(request);
        if (response != nullptr) {
            release(response);
        }
    }
};

HRESULT STDMETHODCALLTYPE args_request(RequestArgs* self, Request** request) {
    add_ref(self->request);
    *request = self->request;
    return S_OK;
}

// Takes a response made by the environment; the program cannot make its own.
HRESULT STDMETHODCALLTYPE put_args_response(RequestArgs* self, Response* response) {
    if (response != nullptr && response->vtable != response_vtable.slots) {
        return E_INVALIDARG;
    }
    if (response != nullptr) {
        add_ref(response);
    }
    if (self->response != nullptr) {
        release(self->response);
    }
    self->response = response;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE args_context(RequestArgs* self, int* context) {
    *context = self->context;
    return S_OK;
}

const Vtable request_args_vtable =
    Vtable()
        .set(idl::ICoreWebView2WebResourceRequestedEventArgs::get_Request, &args_request)
        .set(idl::ICoreWebView2WebResourceRequestedEventArgs::put_Response, &put_args_response)
        .set(idl::ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext, &args_context);

bool filtered(const WebView* view, const std::wstring& uri, int context) {
    for (const auto& [pattern, filter_context] : view->filters) {
        if ((filter_context == 0 || filter_context == context) &&
            matches(pattern.c_str(), uri.c_str())) {
            return true;
        }
    }
    return false;
}

// The headers as one line: each CR LF shown as |, a CR alone as \r.
std::wstring header_line(const std::wstring& headers) {
    std::wstring line;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (headers.compare(i, 2, L"\r\n") == 0) {
            line += L'|';
            ++i;
        } else {
            line += headers[i] == L'\r' ? std::wstring(L"\\r") : std::wstring(1, headers[i]);
        }
    }
    return line;
}

void log_response(const std::wstring& uri, Response* response) {
    if (response == nullptr) {
        log("response", uri + L" none");
        return;
    }
    const std::string body = read_all(response->content);
    log("response", uri + L" " + std::to_wstring(response->status) + L" " + response->reason +
                        L" " + header_line(response->headers) + L" " +
                        std::to_wstring(body.size()) + L" " + sha256_hex(body));
}

struct LaterRead {
    std::wstring uri;
    Response* response;
};

DWORD WINAPI read_later(void* parameter) {
    std::unique_ptr<LaterRead> read(static_cast<LaterRead*>(parameter));
    Sleep(late);
    log_response(read->uri, read->response);
    release(read->response);
    return 0;
}

// The body is read as the real engine reads it: after the handler has returned, on a thread
// of its own.
void log_response_later(const std::wstring& uri, Response* response) {
    if (response == nullptr) {
        log_response(uri, response);
        return;
    }
    add_ref(response);
    auto* read = new LaterRead{uri, response};
    if (HANDLE thread = CreateThread(nullptr, 0, read_later, read, 0, nullptr)) {
        CloseHandle(thread);
    } else {
        read_later(read);
    }
}

void request_resource(WebView* view, const std::wstring& method, const std::wstring& uri,
                      int context) {
    if (view->on_resource == nullptr || !filtered(view, uri, context)) {
        log_response(uri, nullptr);
        return;
    }
    auto* args = make<RequestArgs>(request_args_vtable,
                                   idl::ICoreWebView2WebResourceRequestedEventArgs::iid);
    args->request = make<Request>(request_vtable, idl::ICoreWebView2WebResourceRequest::iid);
    args->request->method = method;
    args->request->uri = uri;
    args->context = context;
    const std::set<void*> before = strings_now();
    invoke(view->on_resource, static_cast<void*>(view), static_cast<void*>(args));
    log("request", uri + L" left " + std::to_wstring(strings_left_since(before)) + L" strings");
    if (setting("FAKE_WEBVIEW2_STREAMS") == L"later") {
        log_response_later(uri, args->response);
    } else {
        log_response(uri, args->response);
    }
    release(args);
}

// --- New windows the page asks for ---------------------------------------------------------

struct NewWindowArgs : Object {
    std::wstring uri;
    BOOL user_initiated = FALSE;
    BOOL handled = FALSE;
};

HRESULT STDMETHODCALLTYPE new_window_uri(NewWindowArgs* self, LPWSTR* uri) {
    *uri = co_string(self->uri);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE put_new_window_handled(NewWindowArgs* self, BOOL handled) {
    self->handled = handled;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE new_window_handled(NewWindowArgs* self, BOOL* handled) {
    *handled = self->handled;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE new_window_user_initiated(NewWindowArgs* self, BOOL* user_initiated) {
    *user_initiated = self->user_initiated;
    return S_OK;
}

const Vtable new_window_args_vtable =
    Vtable()
        .set(idl::ICoreWebView2NewWindowRequestedEventArgs::get_Uri, &new_window_uri)
        .set(idl::ICoreWebView2NewWindowRequestedEventArgs::put_Handled, &put_new_window_handled)
        .set(idl::ICoreWebView2NewWindowRequestedEventArgs::get_Handled, &new_window_handled)
        .set(idl::ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated,
             &new_window_user_initiated);

void request_new_window(WebView* view, const std::wstring& uri, bool user_initiated) {
    auto* args = make<NewWindowArgs>(new_window_args_vtable,
                                     idl::ICoreWebView2NewWindowRequestedEventArgs::iid);
    args->uri = uri;
    args->user_initiated = user_initiated ? TRUE : FALSE;
    if (view->on_new_window != nullptr) {
        invoke(view->on_new_window, static_cast<void*>(view), static_cast<void*>(args));
    }
    log("new window", uri + (args->handled ? L" handled" : L" opened as a popup"));
    release(args);
}

// --- The page's traffic after its first load ------------------------------------------------

using Step = std::function<void(WebView*)>;

struct TimedStep {
    UINT delay;
    Step step;
    // The file whose existence the step waits for, after the delay; none when empty.
    std::wstring until;
};

// "SOURCE<TAB>TEXT", "frame SOURCE<TAB>TEXT", "held SOURCE<TAB>TEXT" or "go URI"
Step message_step(const std::wstring& line) {
    if (line.starts_with(L"go ")) {
        return [uri = line.substr(3)](WebView* view) { navigation(view, uri); };
    }
    const std::size_t space = line.find(L' ');
    const std::size_t tab = line.find(L'\t');
    if (tab == std::wstring::npos) {
        return {};
    }
    const std::wstring word = space < tab ? line.substr(0, space) : std::wstring();
    const std::size_t start = word == L"frame" || word == L"held" ? space + 1 : 0;
    std::wstring source = line.substr(start, tab - start);
    std::wstring text = line.substr(tab + 1);
    if (word == L"frame") {
        return [source, text](WebView* view) { post_frame_message(view, source, text); };
    }
    if (word == L"held") {
        return [source, text](WebView* view) {
            log("message held", source + L" " + text);
            view->held.emplace_back(source, text);
        };
    }
    return [source, text](WebView* view) { post_message(view, source, text); };
}

// "METHOD URI [CONTEXT]"
Step request_step(const std::wstring& line) {
    std::wistringstream fields(line);
    std::wstring method;
    std::wstring uri;
    if (!(fields >> method >> uri)) {
        return {};
    }
    int context = 1;
    if (int given = 0; fields >> given) {
        context = given;
    }
    return [method, uri, context](WebView* view) { request_resource(view, method, uri, context); };
}

// "URI [gesture]"
Step new_window_step(const std::wstring& line) {
    std::wistringstream fields(line);
    std::wstring uri;
    std::wstring gesture;
    if (!(fields >> uri)) {
        return {};
    }
    const bool user_initiated = fields >> gesture && gesture == L"gesture";
    return [uri, user_initiated](WebView* view) { request_new_window(view, uri, user_initiated); };
}

void add_steps(const char* setting_name, Step (*step_of)(const std::wstring&),
               std::vector<TimedStep>& steps, UINT& delay) {
    std::wstring until;
    for (const std::wstring& line : setting_lines(setting_name)) {
        if (line.starts_with(L"wait ")) {
            delay += static_cast<UINT>(std::wcstoul(line.c_str() + 5, nullptr, 10));
        } else if (line.starts_with(L"until ")) {
            until = line.substr(6);
            if (until.starts_with(L'/')) {
                until = L"Z:" + until;
            }
        } else if (Step step = step_of(line)) {
            steps.push_back({std::exchange(delay, 0), std::move(step), std::exchange(until, {})});
        } else {
            log("unreadable line in", widen(setting_name) + L": " + line);
        }
    }
}

void play_when_due(WebView* view, std::shared_ptr<const std::vector<TimedStep>> steps,
                   std::size_t next);

void play(WebView* view, std::shared_ptr<const std::vector<TimedStep>> steps, std::size_t next) {
    if (next == steps->size()) {
        return;
    }
    after((*steps)[next].delay, [view, steps, next] { play_when_due(view, steps, next); });
}

void play_when_due(WebView* view, std::shared_ptr<const std::vector<TimedStep>> steps,
                   std::size_t next) {
    if (view->closed) {
        return;
    }
    const std::wstring& until = (*steps)[next].until;
    if (!until.empty() && GetFileAttributesW(until.c_str()) == INVALID_FILE_ATTRIBUTES) {
        constexpr UINT poll_ms = 50;
        after(poll_ms, [view, steps, next] { play_when_due(view, steps, next); });
        return;
    }
    (*steps)[next].step(view);
    play(view, steps, next + 1);
}

void start_traffic(WebView* view) {
    auto steps = std::make_shared<std::vector<TimedStep>>();
    UINT delay = 0;
    add_steps("FAKE_WEBVIEW2_MESSAGES", &message_step, *steps, delay);
    add_steps("FAKE_WEBVIEW2_REQUESTS", &request_step, *steps, delay);
    add_steps("FAKE_WEBVIEW2_NEW_WINDOWS", &new_window_step, *steps, delay);
    play(view, steps, 0);
}

// --- The page's script boxes ----------------------------------------------------------------

struct DialogArgs;

struct Deferral : Object {
    DialogArgs* args = nullptr;
};

struct DialogArgs : Object {
    std::wstring uri;
    int kind = 0;
    std::wstring message;
    std::wstring result_text;
    bool accepted = false;
    bool deferred = false;
    std::function<void()> next;  // the page goes on once the box is answered

    void answered() {
        log(accepted ? "dialog accepted" : "dialog dismissed",
            accepted && kind == 2 ? result_text : std::wstring());
        later(std::move(next));
    }
};

HRESULT STDMETHODCALLTYPE dialog_uri(DialogArgs* self, LPWSTR* uri) {
    *uri = co_string(self->uri);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE dialog_kind(DialogArgs* self, int* kind) {
    *kind = self->kind;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE dialog_message(DialogArgs* self, LPWSTR* message) {
    *message = co_string(self->message);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE dialog_default_text(DialogArgs*, LPWSTR* text) {
    *text = co_string(L"");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE put_result_text(DialogArgs* self, LPCWSTR text) {
    self->result_text = text != nullptr ? text : L"";
    return S_OK;
}

HRESULT STDMETHODCALLTYPE dialog_accept(DialogArgs* self) {
    self->accepted = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE complete_deferral(Deferral* self) {
    if (self->args == nullptr) {
        return E_UNEXPECTED;
    }
    self->args->answered();
    release(std::exchange(self->args, nullptr));
    return S_OK;
}

const Vtable deferral_vtable = Vtable().set(idl::ICoreWebView2Deferral::Complete, &complete_deferral);

HRESULT STDMETHODCALLTYPE dialog_deferral(DialogArgs* self, Deferral** deferral) {
    auto* taken = make<Deferral>(deferral_vtable, idl::ICoreWebView2Deferral::iid);
    add_ref(self);
    taken->args = self;
    self->deferred = true;
    *deferral = taken;
    return S_OK;
}

const Vtable dialog_args_vtable =
    Vtable()
        .set(idl::ICoreWebView2ScriptDialogOpeningEventArgs::get_Uri, &dialog_uri)
        .set(idl::ICoreWebView2ScriptDialogOpeningEventArgs::get_Kind, &dialog_kind)
        .set(idl::ICoreWebView2ScriptDialogOpeningEventArgs::get_Message, &dialog_message)
        .set(idl::ICoreWebView2ScriptDialogOpeningEventArgs::Accept, &dialog_accept)
        .set(idl::ICoreWebView2ScriptDialogOpeningEventArgs::get_DefaultText, &dialog_default_text)
        .set(idl::ICoreWebView2ScriptDialogOpeningEventArgs::put_ResultText, &put_result_text)
        .set(idl::ICoreWebView2ScriptDialogOpeningEventArgs::GetDeferral, &dialog_deferral);

const wchar_t* const dialog_kinds[] = {L"alert", L"confirm", L"prompt", L"beforeunload"};

void open_dialog(WebView* view, int kind, const std::wstring& message, std::function<void()> next) {
    const std::wstring what =
        std::wstring(dialog_kinds[kind]) + L" " + view->source + L" " + message;
    if (view->document_default_dialogs || view->on_dialog == nullptr) {
        log("dialog shown by the engine", what);
        later(std::move(next));
        return;
    }
    log("dialog", what);
    auto* args =
        make<DialogArgs>(dialog_args_vtable, idl::ICoreWebView2ScriptDialogOpeningEventArgs::iid);
    args->uri = view->source;
    args->kind = kind;
    args->message = message;
    args->next = std::move(next);
    invoke(view->on_dialog, static_cast<void*>(view), static_cast<void*>(args));
    if (!args->deferred) {
        args->answered();
    }
    release(args);
}

void play_dialogs(WebView* view, std::shared_ptr<const std::vector<std::wstring>> lines,
                  std::size_t next) {
    if (next == lines->size() || view->closed) {
        return;
    }
    const std::wstring& line = (*lines)[next];
    const std::size_t space = line.find(L' ');
    const std::wstring word = line.substr(0, space);
    const std::wstring rest = space == std::wstring::npos ? L"" : line.substr(space + 1);
    auto go_on = [view, lines, next] { play_dialogs(view, lines, next + 1); };
    if (word == L"go" || word == L"reload") {
        navigation(view, word == L"go" ? rest : view->source);
        later(go_on);
        return;
    }
    if (word == L"await") {
        if (view->loading || view->source.find(rest) == std::wstring::npos) {
            after(100, [view, lines, next] { play_dialogs(view, lines, next); });
        } else {
            later(go_on);
        }
        return;
    }
    for (int kind = 0; kind < 4; ++kind) {
        if (word == dialog_kinds[kind]) {
            open_dialog(view, kind, rest, go_on);
            return;
        }
    }
    log("unreadable line in", L"FAKE_WEBVIEW2_DIALOGS: " + line);
    later(go_on);
}

void start_dialogs(WebView* view) {
    if (!IsWindowVisible(view->parent)) {
        after(100, [view] { start_dialogs(view); });
        return;
    }
    auto lines =
        std::make_shared<const std::vector<std::wstring>>(setting_lines("FAKE_WEBVIEW2_DIALOGS"));
    later([view, lines] { play_dialogs(view, lines, 0); });
}

// --- Processes that fail --------------------------------------------------------------------

struct ProcessFailedArgs : Object {
    int kind = 0;
};

HRESULT STDMETHODCALLTYPE process_failed_kind(ProcessFailedArgs* self, int* kind) {
    *kind = self->kind;
    return S_OK;
}

const Vtable process_failed_args_vtable = Vtable().set(
    idl::ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind, &process_failed_kind);

constexpr int browser_process_exited = 0;
constexpr int render_process_exited = 1;
constexpr int render_process_unresponsive = 2;

// The runtime's processes of one user-data folder: a new environment's web views cannot be
// made while the ended browser process's are still going away.
struct Environment : Object {
    IUnknown* on_browser_exited = nullptr;
};

int browser_processes_exiting = 0;
void browser_process_exited_later(Environment* environment);

// A render process's end leaves the page blank until it is loaded again; the browser process's
// takes the web view and its environment with it. A page that hangs keeps its document, and so
// does a page whose frame's render process ended (3) or whose other processes did.
void fail_process(WebView* view, int kind) {
    log("process failed", std::to_wstring(kind) +
                              (view->on_process_failed != nullptr ? L"" : L" (nobody listens)"));
    if (kind == browser_process_exited || kind == render_process_exited) {
        view->page_api = false;
        view->loading = false;
        ++view->navigation_id;
        script_host::document_gone(view);
    }
    if (kind == browser_process_exited) {
        view->closed = true;
        log("gone");
        browser_process_exited_later(view->environment);
    }
    if (view->on_process_failed != nullptr) {
        auto* args = make<ProcessFailedArgs>(process_failed_args_vtable,
                                             idl::ICoreWebView2ProcessFailedEventArgs::iid);
        args->kind = kind;
        invoke(view->on_process_failed, static_cast<void*>(view), static_cast<void*>(args));
        release(args);
    }
}

const UINT unresponsive_every = [] {
    const UINT given = setting_number("FAKE_WEBVIEW2_UNRESPONSIVE_EVERY");
    return given != 0 ? given : 2000;
}();

// A busy page is reported unresponsive again and again, until it answers: when its busy spell
// (FAKE_WEBVIEW2_BUSY_FOR, for good when not given) is over, or a new document has come.
void hang(WebView* view, std::uint64_t document, ULONGLONG until) {
    if (view->closed) {
        return;
    }
    if (view->documents != document || (until != 0 && GetTickCount64() >= until)) {
        log("page answers again");
        return;
    }
    fail_process(view, render_process_unresponsive);
    after(unresponsive_every, [view, document, until] { hang(view, document, until); });
}

void start_hang(WebView* view) {
    const UINT busy_for = setting_number("FAKE_WEBVIEW2_BUSY_FOR");
    hang(view, view->documents, busy_for != 0 ? GetTickCount64() + busy_for : 0);
}

// FAKE_WEBVIEW2_PROCESS_FAILED=KIND[@MS][xN]: N failures (one when not given) in the run, each
// MS after a page has loaded while none is due.
struct ProcessFailures {
    int kind = 0;
    UINT delay = 0;
    int left = 0;
    bool due = false;
};

ProcessFailures& process_failures() {
    static ProcessFailures failures = [] {
        ProcessFailures read;
        const std::wstring how = setting("FAKE_WEBVIEW2_PROCESS_FAILED");
        if (how.empty()) {
            return read;
        }
        read.kind = std::stoi(how);
        const std::size_t at = how.find(L'@');
        read.delay = at == std::wstring::npos ? 0 : std::stoul(how.substr(at + 1));
        const std::size_t times = how.find(L'x');
        read.left = times == std::wstring::npos ? 1 : std::stoi(how.substr(times + 1));
        return read;
    }();
    return failures;
}

void fail_process_later(WebView* view) {
    ProcessFailures& failures = process_failures();
    if (failures.left == 0 || failures.due) {
        return;
    }
    --failures.left;
    failures.due = true;
    after(failures.delay, [view, &failures] {
        failures.due = false;
        if (view->closed) {
            return;
        }
        if (failures.kind == render_process_unresponsive) {
            start_hang(view);
        } else {
            fail_process(view, failures.kind);
        }
    });
}

std::map<std::wstring, Failure> failing_navigations() {
    std::map<std::wstring, Failure> failures;
    for (const std::wstring& line : setting_lines("FAKE_WEBVIEW2_FAILURES")) {
        std::wistringstream fields(line);
        std::wstring uri;
        std::wstring status;
        Failure failure{0, false, -1};
        if (!(fields >> uri >> status)) {
            log("unreadable line in FAKE_WEBVIEW2_FAILURES:", line);
            continue;
        }
        if (status == L"download" || status == L"no-content") {
            failure.uncommitted =
                status == L"download" ? Uncommitted::download : Uncommitted::no_content;
        } else {
            failure.http = status.starts_with(L"http=");
            failure.status = std::stoi(failure.http ? status.substr(5) : status);
        }
        fields >> failure.times;
        failures[uri] = failure;
    }
    return failures;
}

// --- The engine's window in the page's place ------------------------------------------------

// The runtime shows the page in a child window of its own, run by another process: it takes the
// keyboard focus, its keys never pass the program's message loop, and the host hears of keys that
// may be accelerators only through the controller's AcceleratorKeyPressed. Here a thread of its
// own runs the window, its input attached to the program's thread as Windows attaches a child
// window's; the events are raised on the program's (UI) thread.

// Work for the UI thread from the page window's thread, run from the program's message loop.
std::mutex ui_tasks_mutex;
std::deque<std::function<void()>> ui_tasks;
HWND ui_tasks_window = nullptr;
constexpr UINT ui_task_message = WM_APP + 1;
constexpr UINT take_focus_message = WM_APP + 2;

LRESULT CALLBACK ui_tasks_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != ui_task_message) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    std::deque<std::function<void()>> due;
    {
        const std::lock_guard lock(ui_tasks_mutex);
        due.swap(ui_tasks);
    }
    for (auto& task : due) {
        task();
    }
    return 0;
}

// On the UI thread: the window that runs the tasks.
void make_ui_tasks_window() {
    WNDCLASSW tasks{};
    tasks.lpfnWndProc = ui_tasks_procedure;
    tasks.hInstance = GetModuleHandleW(nullptr);
    tasks.lpszClassName = L"FakeWebView2Tasks";
    RegisterClassW(&tasks);
    ui_tasks_window = CreateWindowExW(0, tasks.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, tasks.hInstance, nullptr);
}

void on_ui_thread(std::function<void()> task) {
    {
        const std::lock_guard lock(ui_tasks_mutex);
        ui_tasks.push_back(std::move(task));
    }
    PostMessageW(ui_tasks_window, ui_task_message, 0, 0);
}

struct AcceleratorArgs : Object {
    int kind = 0;  // COREWEBVIEW2_KEY_EVENT_KIND
    UINT key = 0;
    INT lparam = 0;
    BOOL handled = FALSE;
};

HRESULT STDMETHODCALLTYPE accelerator_kind(AcceleratorArgs* self, int* kind) {
    *kind = self->kind;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE accelerator_key(AcceleratorArgs* self, UINT* key) {
    *key = self->key;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE accelerator_lparam(AcceleratorArgs* self, INT* lparam) {
    *lparam = self->lparam;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE accelerator_handled(AcceleratorArgs* self, BOOL* handled) {
    *handled = self->handled;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE put_accelerator_handled(AcceleratorArgs* self, BOOL handled) {
    self->handled = handled;
    return S_OK;
}

const Vtable accelerator_args_vtable =
    Vtable()
        .set(idl::ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventKind, &accelerator_kind)
        .set(idl::ICoreWebView2AcceleratorKeyPressedEventArgs::get_VirtualKey, &accelerator_key)
        .set(idl::ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventLParam,
             &accelerator_lparam)
        .set(idl::ICoreWebView2AcceleratorKeyPressedEventArgs::get_Handled, &accelerator_handled)
        .set(idl::ICoreWebView2AcceleratorKeyPressedEventArgs::put_Handled,
             &put_accelerator_handled);

struct Controller;

// The page window of a controller; shared with its thread, which may outlive the controller.
struct PageWindow {
    HWND parent = nullptr;
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> focus_wanted{false};
    Controller* controller = nullptr;  // on the UI thread only; null once closed
};

void raise_accelerator(const std::shared_ptr<PageWindow>& page, UINT message, WPARAM key,
                       LPARAM lparam);

// Keys that may be accelerators: with Ctrl or Alt, or keys that type no character.
bool may_be_accelerator(UINT message, WPARAM key) {
    return message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || GetKeyState(VK_CONTROL) < 0 ||
           GetKeyState(VK_MENU) < 0 || MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_CHAR) == 0;
}

// While one of the program's menus is open, its menu loop takes the keyboard, as on Windows.
bool to_open_menu(const PageWindow& page, UINT message, WPARAM key, LPARAM lparam) {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(page.parent, nullptr), &gui) ||
        (gui.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) == 0) {
        return false;
    }
    PostMessageW(gui.hwndMenuOwner != nullptr ? gui.hwndMenuOwner : page.parent, message, key,
                 lparam);
    return true;
}

LRESULT CALLBACK page_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* page = static_cast<std::shared_ptr<PageWindow>*>(
            reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(page));
    }
    auto* page = reinterpret_cast<std::shared_ptr<PageWindow>*>(
        GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case take_focus_message:
        SetFocus(window);
        return 0;
    case WM_SETFOCUS:
        log("page window has the focus");
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (page != nullptr && !to_open_menu(**page, message, wparam, lparam) &&
            may_be_accelerator(message, wparam)) {
            raise_accelerator(*page, message, wparam, lparam);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

DWORD WINAPI run_page_window(void* parameter) {
    std::unique_ptr<std::shared_ptr<PageWindow>> page(
        static_cast<std::shared_ptr<PageWindow>*>(parameter));
    WNDCLASSW pages{};
    pages.lpfnWndProc = page_window_procedure;
    pages.hInstance = GetModuleHandleW(nullptr);
    pages.lpszClassName = L"FakeWebView2Page";
    RegisterClassW(&pages);
    RECT client{};
    GetClientRect((*page)->parent, &client);
    // No WM_PARENTNOTIFY: the parent's thread may be busy.
    HWND window = CreateWindowExW(WS_EX_NOPARENTNOTIFY, pages.lpszClassName, L"",
                                  WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                                  (*page)->parent, nullptr, pages.hInstance, page.get());
    AttachThreadInput(GetCurrentThreadId(), GetWindowThreadProcessId((*page)->parent, nullptr),
                      TRUE);
    (*page)->window = window;
    if ((*page)->focus_wanted) {
        SetFocus(window);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

struct Controller : Object {
    WebView* view = nullptr;
    IUnknown* on_accelerator = nullptr;
    std::shared_ptr<PageWindow> page = std::make_shared<PageWindow>();
};

// On the UI thread, as the runtime raises it; a key nobody handled goes on as it would in a
// browser: Alt+F4 closes the window, the rest reach the page.
void raise_accelerator(const std::shared_ptr<PageWindow>& page, UINT message, WPARAM key,
                       LPARAM lparam) {
    on_ui_thread([page, message, key, lparam] {
        Controller* controller = page->controller;
        if (controller == nullptr) {
            return;
        }
        auto* args = make<AcceleratorArgs>(accelerator_args_vtable,
                                           idl::ICoreWebView2AcceleratorKeyPressedEventArgs::iid);
        args->kind = message == WM_KEYDOWN   ? 0
                     : message == WM_KEYUP   ? 1
                     : message == WM_SYSKEYDOWN ? 2
                                                : 3;
        args->key = static_cast<UINT>(key);
        args->lparam = static_cast<INT>(lparam);
        if (controller->on_accelerator != nullptr) {
            invoke(controller->on_accelerator, static_cast<void*>(controller),
                   static_cast<void*>(args));
        }
        const bool key_down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        if (key_down) {
            wchar_t text[32];
            std::swprintf(text, 32, L"0x%02X %ls", static_cast<unsigned>(key),
                          args->handled ? L"handled" : L"to the page");
            log("key", text);
        }
        if (!args->handled && message == WM_SYSKEYDOWN && key == VK_F4) {
            PostMessageW(GetAncestor(page->parent, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        release(args);
    });
}

void open_page_window(Controller* controller, HWND parent) {
    controller->page->parent = parent;
    controller->page->controller = controller;
    auto* shared = new std::shared_ptr<PageWindow>(controller->page);
    if (HANDLE thread = CreateThread(nullptr, 0, run_page_window, shared, 0, nullptr)) {
        CloseHandle(thread);
    } else {
        delete shared;
    }
}

// --- The controller and the environment -----------------------------------------------------

HRESULT STDMETHODCALLTYPE put_bounds(Controller* self, RECT bounds) {
    log("bounds", std::to_wstring(bounds.left) + L" " + std::to_wstring(bounds.top) + L" " +
                      std::to_wstring(bounds.right) + L" " + std::to_wstring(bounds.bottom));
    if (HWND window = self->page->window) {
        SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                     bounds.bottom - bounds.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    }
    return S_OK;
}

// The page's window takes the keyboard focus.
HRESULT STDMETHODCALLTYPE move_focus(Controller* self, int reason) {
    log("focus", std::to_wstring(reason));
    self->page->focus_wanted = true;
    if (HWND window = self->page->window) {
        PostMessageW(window, take_focus_message, 0, 0);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE add_accelerator_key_pressed(Controller* self, IUnknown* handler,
                                                      std::int64_t* token) {
    return add_handler(self->on_accelerator, handler, token);
}

HRESULT STDMETHODCALLTYPE parent_moved(Controller*) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE close(Controller* self) {
    log("closed");
    self->view->closed = true;
    self->page->controller = nullptr;
    if (HWND window = self->page->window) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    script_host::document_gone(self->view);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE get_web_view(Controller* self, Object** view) {
    if (const auto failure = step_failure(L"web_view")) {
        *view = nullptr;
        return *failure;
    }
    add_ref(self->view);
    *view = self->view;
    return S_OK;
}

const Vtable controller_vtable =
    Vtable()
        .set(idl::ICoreWebView2Controller::put_Bounds, &put_bounds)
        .set(idl::ICoreWebView2Controller::MoveFocus, &move_focus)
        .set(idl::ICoreWebView2Controller::add_AcceleratorKeyPressed,
             &add_accelerator_key_pressed)
        .set(idl::ICoreWebView2Controller::NotifyParentWindowPositionChanged, &parent_moved)
        .set(idl::ICoreWebView2Controller::Close, &close)
        .set(idl::ICoreWebView2Controller::get_CoreWebView2, &get_web_view);

// The first N controller creations fail, as FAKE_WEBVIEW2_CONTROLLER_FAILURES says.
std::optional<HRESULT> controller_failure() {
    static const std::wstring how = setting("FAKE_WEBVIEW2_CONTROLLER_FAILURES");
    static int left = how.empty() ? 0 : std::stoi(how);
    if (left == 0) {
        return std::nullopt;
    }
    --left;
    const std::size_t colon = how.find(L':');
    return colon == std::wstring::npos
               ? E_FAIL
               : static_cast<HRESULT>(std::wcstoul(how.c_str() + colon + 1, nullptr, 0));
}

// After the browser process's end, until its processes have gone (BrowserProcessExited), a new
// environment's controller cannot be made; with FAKE_WEBVIEW2_NO_RESTART=1 it never can again.
bool browser_ended_for_good = false;

std::optional<HRESULT> restart_failure() {
    if (browser_processes_exiting > 0 || browser_ended_for_good) {
        log(browser_ended_for_good ? "the browser process cannot start again"
                                   : "the ended browser process is still exiting");
        return E_FAIL;
    }
    return std::nullopt;
}

const UINT browser_exit_ms = [] {
    const UINT given = setting_number("FAKE_WEBVIEW2_BROWSER_EXIT_AFTER");
    return given != 0 ? given : 3000;
}();

void browser_process_exited_later(Environment* environment) {
    ++browser_processes_exiting;
    browser_ended_for_good = !setting("FAKE_WEBVIEW2_NO_RESTART").empty();
    add_ref(environment);
    after(browser_exit_ms, [environment] {
        --browser_processes_exiting;
        log("event BrowserProcessExited");
        if (environment->on_browser_exited != nullptr) {
            auto* args = new Object{no_methods_vtable.slots};
            invoke(environment->on_browser_exited, static_cast<void*>(environment),
                   static_cast<void*>(args));
            release(args);
        }
        release(environment);
    });
}

HRESULT STDMETHODCALLTYPE add_browser_process_exited(Environment* self, IUnknown* handler,
                                                     std::int64_t* token) {
    return add_handler(self->on_browser_exited, handler, token);
}

HRESULT STDMETHODCALLTYPE create_controller(Environment* environment, HWND parent,
                                            IUnknown* handler) {
    if (!IsWindow(parent)) {
        return E_INVALIDARG;
    }
    std::optional<HRESULT> failure = restart_failure();
    if (!failure) {
        failure = controller_failure();
    }
    if (failure) {
        wchar_t code[16];
        std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(*failure));
        log("controller fails", code);
        handler->AddRef();
        complete([handler, error = *failure] {
            invoke(handler, error, static_cast<void*>(nullptr));
            handler->Release();
        });
        return S_OK;
    }
    auto* view = new WebView{{web_view_vtable.slots}};
    static bool first_view = true;
    if (std::exchange(first_view, false)) {
        view->next_page = setting("FAKE_WEBVIEW2_NEXT_PAGE");  // as a login form would, once
    }
    view->answers[0] = &idl::ICoreWebView2::iid;
    view->settings = make<Settings>(settings_vtable, idl::ICoreWebView2Settings::iid);
    view->parent = parent;
    view->answers[1] =
        setting("FAKE_WEBVIEW2_NO_MUTE").empty() ? &idl::ICoreWebView2_8::iid : nullptr;
    view->answers[2] = &idl::ICoreWebView2_2::iid;
    view->answers[3] = &idl::ICoreWebView2_4::iid;
    view->environment = environment;
    auto* controller = new Controller{{controller_vtable.slots}};
    controller->answers[0] = &idl::ICoreWebView2Controller::iid;
    controller->view = view;
    open_page_window(controller, parent);
    handler->AddRef();
    complete([handler, controller] {
        invoke(handler, S_OK, static_cast<void*>(controller));
        handler->Release();
    });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE create_response(Object*, IStream* content, int status, LPCWSTR reason,
                                          LPCWSTR headers, Response** created) {
    auto* response = make<Response>(response_vtable, idl::ICoreWebView2WebResourceResponse::iid);
    put_response_content(response, content);
    response->status = status;
    response->reason = reason != nullptr ? reason : L"";
    response->headers = headers != nullptr ? headers : L"";
    *created = response;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE browser_version(Object*, LPWSTR* version) {
    *version = co_string(L"120.0.2210.91");
    return S_OK;
}

const Vtable environment_vtable =
    Vtable()
        .set(idl::ICoreWebView2Environment::CreateCoreWebView2Controller, &create_controller)
        .set(idl::ICoreWebView2Environment::CreateWebResourceResponse, &create_response)
        .set(idl::ICoreWebView2Environment::get_BrowserVersionString, &browser_version)
        .set(idl::ICoreWebView2Environment5::add_BrowserProcessExited,
             &add_browser_process_exited);

}  // namespace

void start_fake_engine(IUnknown* created_handler) {
    watch_strings();
    if (ui_tasks_window == nullptr) {
        make_ui_tasks_window();
    }
    auto* environment = new Environment{{environment_vtable.slots}};
    environment->answers[0] = &idl::ICoreWebView2Environment::iid;
    environment->answers[1] = &idl::ICoreWebView2Environment5::iid;
    log("environment");
    created_handler->AddRef();
    const auto failure = step_failure(L"environment");
    complete([created_handler, environment, failure] {
        invoke(created_handler, failure.value_or(S_OK),
               failure ? nullptr : static_cast<void*>(environment));
        created_handler->Release();
    });
}
