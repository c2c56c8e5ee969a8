/*
 * Gives the backend typed access to the WebView2 runtime through vtable layouts alone, with no
 * code of its own. Control starts at one of the two creation function types at the end, whose
 * handler receives an environment; the environment makes a controller for a window, and the
 * controller hands out the core web view. From there the host registers handler interfaces, and
 * the runtime calls their Invoke with an event-args interface. Later abilities sit in derived
 * interfaces reached through QueryInterface. Inserting, removing or reordering a virtual method
 * shifts the slots after it, in derived interfaces too.
 */
#pragma once

// The WebView2 COM interfaces this backend uses, declared by hand because no SDK is available
// to the build. Each interface lists its methods in the exact order of the published WebView2
// IDL, since a COM call goes through the slot of that position; the order is checked against a
// table in tests/windows. Methods the backend calls carry their real signatures. Methods it
// never calls still hold their slots, with a generic signature (`void*` for each argument).
// Interfaces that are only handed to us and never called are declared incomplete.

#include <objidl.h>
#include <unknwn.h>

#include <cstdint>

#include "win.hpp"

namespace platform::win32::wv2 {

// EventRegistrationToken of the IDL.
struct EventToken {
    // Opaque to the host: an add_ method writes it, and the matching remove_ method takes it back
    // to name the registration. The IDL passes it to remove_ by value as a 64-bit struct, so a
    // remove_ slot declared with `void*` needs its real signature before its first call.
    std::int64_t value;
};

// COREWEBVIEW2_MOVE_FOCUS_REASON.
enum MoveFocusReason : int { move_focus_programmatic = 0 };

// COREWEBVIEW2_SCRIPT_DIALOG_KIND.
enum ScriptDialogKind : int {
    // The fixed underlying type `int` matches the 32-bit enum of the COM interface, so get_Kind
    // writes exactly the size of the caller's variable.
    script_dialog_alert = 0,
    // Accepting makes the page's confirm() return true; leaving the dialog unaccepted makes it
    // return false.
    script_dialog_confirm = 1,
    // The one kind for which the default and result texts matter. Unaccepted, the page's prompt()
    // returns null, which differs from accepting with an empty text.
    script_dialog_prompt = 2,
    // Raised when the page asks to be kept while it is being left: accepting lets the navigation
    // go on, and not accepting stays on the page.
    script_dialog_beforeunload = 3,
};

// COREWEBVIEW2_PROCESS_FAILED_KIND: the kinds the backend tells apart.
enum ProcessFailedKind : int {
    // Ends every web view of the environment at once, so reloading is no use: a new environment
    // and controller are needed.
    browser_process_exited = 0,
    // The process behind the top-level document is gone but the browser process lives on, so the
    // same core web view can load a page again.
    render_process_exited = 1,
    // The process still exists and may answer again, so this is not yet a loss of the page as the
    // exit kinds are.
    render_process_unresponsive = 2,
    // Only frames lost their process; the top-level document keeps running. The runtime may also
    // report kinds beyond these four: with the fixed underlying type such a value is well defined,
    // so a switch over this enum needs a path for unlisted numbers.
    frame_render_process_exited = 3,
};

// COREWEBVIEW2_WEB_RESOURCE_CONTEXT.
enum WebResourceContext : int { web_resource_context_all = 0, web_resource_context_document = 1 };

// COREWEBVIEW2_KEY_EVENT_KIND.
enum KeyEventKind : int {
    // Ctrl combinations come with this kind: Ctrl+T gives key_down with the virtual key 'T'.
    key_down = 0,
    key_up = 1,
    // The counterpart of WM_SYSKEYDOWN, for keys pressed with Alt held: Alt+F4 gives
    // system_key_down with VK_F4. Code that tests for key_down alone misses the Alt combinations.
    system_key_down = 2,
    system_key_up = 3,
};

// Named ahead of their definitions because the event args and handlers below take pointers to
// them, and a pointer needs no complete type.
struct ICoreWebView2;
struct ICoreWebView2Controller;

// The navigation's new document has come (it committed), or the engine's error page for it.
struct ICoreWebView2ContentLoadingEventArgs : IUnknown {
    // A nonzero BOOL means the engine's own error page is what committed, so a document having
    // come does not by itself mean the wanted page did.
    virtual HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* error_page) = 0;
    // The same number NavigationStarting gave for this navigation, which lets the host tie the
    // commit to the navigation it recorded.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;
};

// The environment is completed further down. The two header collections stay incomplete: their
// pointers can be passed along, but calling a method on one, even Release, does not compile until
// it is defined here.
struct ICoreWebView2Environment;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2HttpResponseHeaders;

// Keeps an event open after its handler has returned, for answers that come later from the message
// loop.
struct ICoreWebView2Deferral : IUnknown {
    // Ends the wait that GetDeferral began. The event's outcome is read from its args at this
    // point, so the answer must be set first; a deferral that is not completed leaves the page
    // waiting.
    virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

// Implemented by the host and called once the environment exists or has failed. On failure
// `created` is null, so `error` is tested first. As with COM arguments in general, the pointer is
// borrowed for the call: a host that keeps it must AddRef it.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // The id QueryInterface uses for this interface. A static data member takes no vtable slot and
    // no space in the object, so it can stand in the interface without disturbing the layout; a
    // virtual destructor could not.
    static constexpr GUID iid{
        0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment* created) = 0;
};

// The second step of creation: tells the host that the controller it asked the environment for is
// ready, or why it is not. Since the call comes later, from the message loop, the window or its
// owner may have gone in the meantime, and an implementation has to check for that.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    static constexpr GUID iid{
        0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller* created) = 0;
};

// Receives the value of the script's last expression as JSON, not as plain text: a script ending
// in 'ab' yields the four characters "ab" with their quotes, and undefined yields null.
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    static constexpr GUID iid{
        0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
    // `error` tells whether the script could be run at all; a script that throws still ends with
    // success and the result null.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR result_as_json) = 0;
};

// Tells that the script is registered. A document that starts loading before this call may run
// without the script, so the first navigation has to wait for it.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    static constexpr GUID iid{
        0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
    // `id` names the script for RemoveScriptToExecuteOnDocumentCreated; it is borrowed, so it has
    // to be copied to outlive the call.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR id) = 0;
};

// Describes a navigation before its document comes, while it can still be stopped. The unused
// getters hold their places: after IUnknown's slots 0 to 2, get_Uri is slot 3 and put_Cancel slot
// 8, and leaving out one `void*` line would send put_Cancel to the method before it.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    // The runtime allocates the string and the caller frees it with CoTaskMemFree; the same holds
    // for the other `LPWSTR*` results the runtime gives in these interfaces.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(void*) = 0;
    // TRUE ends the navigation before it commits, so no ContentLoading follows for its id. It has
    // to be set before the handler returns, as these args offer no deferral.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    // A redirect raises NavigationStarting again with the same id, so an id already seen is a
    // further hop and not a new navigation.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;
};

// Describes the end of a navigation, good or bad. It also comes for a navigation that was
// cancelled or replaced by a newer one.
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    // FALSE does not prove that no document came: a page that calls window.stop() while loading
    // also ends this way. That is why the commit seen in ContentLoading is worth remembering.
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;
    // A COREWEBVIEW2_WEB_ERROR_STATUS.
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int* status) = 0;
    // To be compared with the last started id. If navigation 7 is replaced by 8, the end of 7 can
    // still arrive after 8 has begun and must not be taken for the end of 8.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;
};

// Newer runtimes: the HTTP status of the navigation's answer (0 when there was none).
struct ICoreWebView2NavigationCompletedEventArgs2 : ICoreWebView2NavigationCompletedEventArgs {
    // Asked of the plain args through QueryInterface; a runtime without it answers E_NOINTERFACE,
    // and the host then has only the success flag and the web error status.
    static constexpr GUID iid{
        0xfdf8b738, 0xee1e, 0x4db2, {0xa3, 0x29, 0x8d, 0x7d, 0x7b, 0x74, 0xd7, 0x92}};
    // Slot 6, right after the base's three getters in slots 3 to 5; a method added to the base
    // would move it.
    virtual HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) = 0;
};

// Called for top-level navigations; those of frames have their own event. The runtime waits for
// Invoke to return before it goes on, so the decision to cancel is made inside it.
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    static constexpr GUID iid{
        0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// The last of the events for one navigation id, after NavigationStarting and, where a document
// committed, ContentLoading.
struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    static constexpr GUID iid{
        0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// Carries one script dialog and its answer. The page's script stands still until the answer is
// known, and returning from the handler with neither Accept nor a deferral dismisses the dialog.
struct ICoreWebView2ScriptDialogOpeningEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // Decides which other members matter, since the result text is used for a prompt only.
    virtual HRESULT STDMETHODCALLTYPE get_Kind(ScriptDialogKind* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) = 0;
    // The page's confirm answers true, its prompt the result text (its alert returns either way).
    virtual HRESULT STDMETHODCALLTYPE Accept() = 0;
    // The second argument of the page's prompt(), to be shown as the initial text; empty for the
    // other kinds.
    virtual HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResultText(void*) = 0;
    // What an accepted prompt returns.
    virtual HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR text) = 0;
    // Needed when the dialog is answered after Invoke has returned. The args must then be kept
    // with AddRef as well, since Accept and put_ResultText are still to be called on them;
    // Complete comes last.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

// Called only while the default script dialogs are switched off in the settings; otherwise the
// engine shows its own boxes and this stays silent.
struct ICoreWebView2ScriptDialogOpeningEventHandler : IUnknown {
    static constexpr GUID iid{
        0xef381bf9, 0xafa8, 0x4e37, {0x91, 0xc4, 0x8a, 0xc4, 0x85, 0x24, 0xbd, 0xfb}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ScriptDialogOpeningEventArgs* args) = 0;
};

// A change made in NavigationStarting applies to the document being navigated to.
struct ICoreWebView2Settings : IUnknown {
    // This and the other `void*` entries stand where the IDL has BOOL or `BOOL*`. Only
    // put_AreDefaultScriptDialogsEnabled, slot 8 after five such entries, is typed; another
    // setting needs its real argument type before it is called.
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(void*) = 0;
    // Off: the page's alert, confirm, prompt and beforeunload boxes come to ScriptDialogOpening.
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(void*) = 0;
};

// Tells which process failed; one event covers both exits and hangs, so the kind has to be read
// before choosing how to recover.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;
};

// Invoke runs inside the engine's own callback, so replacing the web view is work to post to the
// message loop and not to do here.
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    static constexpr GUID iid{
        0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// One message from the page, readable either as JSON or, if the page posted a string, as that
// string.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    // The address of the document that sent the message, which can differ from the web view's
    // present address if a navigation has happened since.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    // Works for whatever the page posted; a posted string comes as a JSON literal, with quotes and
    // escapes.
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
    // Fails when the page posted something other than a string, for instance an object or a
    // number, so the HRESULT must be tested before the text is used.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};

// Hears the top-level document alone; messages from frames need the frame handler below,
// registered on each frame.
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    static constexpr GUID iid{
        0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// A new top-level document has come: raised before anything of it runs, not for navigations
// within the same document.
struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
    static constexpr GUID iid{
        0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ContentLoadingEventArgs* args) = 0;
};

// A frame of the top-level document. Its document's web messages come to its own
// WebMessageReceived, never to the web view's.
struct ICoreWebView2Frame : IUnknown {
    // Nothing on this base is called by its real signature: its eight entries fill slots 3 to 10,
    // so that ICoreWebView2Frame2 starts at slot 11.
    virtual HRESULT STDMETHODCALLTYPE get_Name(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NameChanged(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NameChanged(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScriptWithOrigins(void*, void*, void*,
                                                                       void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Destroyed(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Destroyed(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDestroyed(void*) = 0;
};

// Differs from the web view's message handler in its sender, which is the frame itself: a reply
// can go to the very frame that spoke. The args type is shared.
struct ICoreWebView2FrameWebMessageReceivedEventHandler : IUnknown {
    static constexpr GUID iid{
        0xe371e005, 0x6d1d, 0x4517, {0x93, 0x4b, 0xa8, 0xf1, 0x62, 0x9c, 0x62, 0xa5}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// Reached by QueryInterface from the frame that FrameCreated delivers. On a runtime that lacks it,
// frames can be seen but not exchange messages with the host.
struct ICoreWebView2Frame2 : ICoreWebView2Frame {
    static constexpr GUID iid{
        0x7a6a5834, 0xd185, 0x4dbf, {0xb6, 0x3f, 0x4a, 0x9b, 0xc4, 0x31, 0x07, 0xd4}};
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(void*) = 0;
    // Slot 21: arrives in this frame's document alone, as a message event of window.chrome.webview
    // whose data is the string.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) = 0;
    // Has to be registered for each new frame, in its FrameCreated event, so that messages from
    // the frame's first script are heard.
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2FrameWebMessageReceivedEventHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(void*) = 0;
};

struct ICoreWebView2FrameCreatedEventArgs : IUnknown {
    // Gives the caller a reference of its own, to be released; a frame that is to keep its
    // handlers or be answered later needs the host to hold on to it.
    virtual HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) = 0;
};

// Raised before the frame's content is loaded, which leaves time to register its message handler.
struct ICoreWebView2FrameCreatedEventHandler : IUnknown {
    static constexpr GUID iid{
        0x38059770, 0x9baa, 0x11eb, {0xa8, 0xb3, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2FrameCreatedEventArgs* args) = 0;
};

// Describes a window the page wants to open, through window.open or a link with a target. The host
// may supply a web view, take the request over, or leave it to the engine.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // Names the web view that is to become the new window; the page's script then gets a reference
    // to it.
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) = 0;
    // TRUE without a window from put_NewWindow means the engine opens none, which lets the host
    // send the address elsewhere. Left FALSE with no window given, the engine opens a popup of its
    // own.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    // Tells a click or key press from a script acting by itself, the usual ground for refusing a
    // popup.
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;
    // Lets the host create the new web view, itself asynchronous, before it answers with
    // put_NewWindow and put_Handled.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(void* features) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    static constexpr GUID iid{
        0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// The request as the engine is about to send it. Changes made through the put_ methods apply to
// what is sent if no response is supplied.
struct ICoreWebView2WebResourceRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};

// An answer made by the host through the environment's CreateWebResourceResponse, or filled in
// afterwards with these setters.
struct ICoreWebView2WebResourceResponse : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) = 0;
};

// Joins a request to the response the host may give it.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
    // A response set here answers the request without going to the network; with none set, the
    // request goes on as usual.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
    // Allows the response to be produced after Invoke returns; the load stays pending until
    // Complete.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(WebResourceContext* context) = 0;
};

// Registering this handler is not enough: Invoke comes only for requests that match a filter added
// with AddWebResourceRequestedFilter.
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    static constexpr GUID iid{
        0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

// The direction is reversed here: the host implements the object and the runtime reads it while
// creating the environment. Every slot therefore has to be present and answer properly, including
// ones the host has no use for.
struct ICoreWebView2EnvironmentOptions : IUnknown {
    static constexpr GUID iid{
        0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
    // As the runtime frees what it gets, an implementation must return a fresh CoTaskMemAlloc copy
    // from the string getters, not a pointer to its own storage.
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
    // The lowest runtime version the host accepts; creation fails if the installed runtime is
    // older.
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// The shared root of its web views, bound to one user-data folder and one browser process. Its
// five methods take slots 3 to 7, and the numbered versions below continue from slot 8.
struct ICoreWebView2Environment : IUnknown {
    static constexpr GUID iid{
        0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
    // The returned HRESULT only says whether creation began; the controller or a later error comes
    // through `handler`. Both paths have to be handled, or a failure at either point goes
    // unnoticed.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // `headers` are "Name: value" lines separated by CR LF.
    virtual HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(void*) = 0;
};

// Present to hold slot 8, so that the interfaces derived from it keep their positions.
struct ICoreWebView2Environment2 : ICoreWebView2Environment {
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(void*, void*, void*, void*,
                                                               void*) = 0;
};

// Holds slots 9 and 10 on the way to ICoreWebView2Environment5.
struct ICoreWebView2Environment3 : ICoreWebView2Environment2 {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(void*) = 0;
};

// Holds slot 11, the last one before add_BrowserProcessExited.
struct ICoreWebView2Environment4 : ICoreWebView2Environment3 {
    virtual HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(void*, void*) = 0;
};

// Left incomplete because the event itself is the message: the handler can be notified without
// reading its args.
struct ICoreWebView2BrowserProcessExitedEventArgs;

// Raised once every process of the environment's browser process has gone, the user-data folder
// released: only then may a new environment use the same folder.
struct ICoreWebView2BrowserProcessExitedEventHandler : IUnknown {
    static constexpr GUID iid{
        0xfa504257, 0xa216, 0x4911, {0xa8, 0x60, 0xfe, 0x88, 0x25, 0x71, 0x28, 0x61}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Environment* sender,
                                             ICoreWebView2BrowserProcessExitedEventArgs* args) = 0;
};

// Runtimes from 1.0.992 on.
struct ICoreWebView2Environment5 : ICoreWebView2Environment4 {
    // Obtained by QueryInterface from the plain environment; where that fails, the host gets no
    // notice of the folder's release and needs another way to decide when to start anew.
    static constexpr GUID iid{
        0x319e423d, 0xe0d7, 0x4b8d, {0x92, 0x54, 0xae, 0x94, 0x75, 0xde, 0x9b, 0x17}};
    // Slot 12: five methods of the first environment interface, then one, two and one from the
    // versions between, counted from slot 3. To catch the exit, it must be registered before the
    // browser process ends.
    virtual HRESULT STDMETHODCALLTYPE
    add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                             EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(void*) = 0;
};

// A key typed into the page that may be an accelerator (with Ctrl or Alt, or one that types no
// character): the page's window is the engine's, so the host hears of it only here.
struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    // Key releases come through the same event, so a shortcut has to test the kind or it fires
    // twice for one key stroke.
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(KeyEventKind* kind) = 0;
    // Gives the key alone, without modifiers: Ctrl+W and Ctrl+Shift+W both yield 'W', and the
    // state of Ctrl and Shift has to be asked of the system, as with GetKeyState.
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) = 0;
    // Laid out like the LPARAM of WM_KEYDOWN: bit 30 is set if the key was already down, which
    // tells the repeats of a held key from its first press.
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(void*) = 0;
    // Handled keys go no further: neither the page nor the engine's own keys see them.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// Its sender is the controller, unlike the other web view events. The engine waits for Invoke and
// there is no deferral, so put_Handled has to be called before returning, and lengthy work belongs
// on the message loop.
struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
    static constexpr GUID iid{
        0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};

// The tie between a web view and its host window: place, focus, keys and lifetime, while the page
// itself is reached through get_CoreWebView2.
struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(void*) = 0;
    // Takes the RECT by value, in coordinates of the parent's client area: for a client area of
    // 800 by 600, {0, 0, 800, 600} fills it. The web view does not follow the parent's size by
    // itself, so this is due after each resize.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(void*, void*) = 0;
    // Giving the host window the focus is not enough for typing to reach the page; this passes it
    // on to the engine's window.
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(void*) = 0;
    // Registered on the controller and not on the core web view, so a controller made anew needs
    // it registered again.
    virtual HRESULT STDMETHODCALLTYPE
    add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                              EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(void*) = 0;
    // To be called when the window moves without changing size; otherwise things the engine places
    // on the screen, such as drop-down lists, can appear at the old position.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    // Ends the web view for good, without running the page's beforeunload handlers; later calls on
    // the controller or its core fail. Releasing the references is still up to their holders.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // Slot 25, the last here. It gives the caller a reference to release, and that reference does
    // not keep the web view working after Close.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** core) = 0;
};

// The page side of the web view: navigation, scripts, messages and events. Its 58 methods fill
// slots 3 to 60, and the versions below continue at 61, so one line too many or too few here would
// misdirect the later mute call as well.
struct ICoreWebView2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    // Only starts the navigation; its fate comes through the navigation events. The address needs
    // its scheme, as in about:blank; without one the call fails.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(void*) = 0;
    // Registered before the first Navigate, or that navigation goes by unseen.
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(void*) = 0;
    // Works together with the settings: the default dialogs must be off for this event to be
    // raised.
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(
        ICoreWebView2ScriptDialogOpeningEventHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(void*) = 0;
    // Belongs to this web view object, so one made after a browser exit starts without the
    // handler.
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
        ICoreWebView2ProcessFailedEventHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(void*) = 0;
    // Runs the script in each new document before the page's own scripts, in frames as well as at
    // the top level, so a script meant for one of them has to test where it is. It does not touch
    // a document already loaded.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(void*) = 0;
    // Runs in the top-level document present at the moment, once; unlike a registered script it is
    // gone after the next navigation.
    virtual HRESULT STDMETHODCALLTYPE
    ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(void*) = 0;
    // Reaches the top-level document only, and whatever document is there at that time: a message
    // posted before the page listens is lost.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    // Without a handler that answers, a page's request for a new window ends in a popup made by
    // the engine, outside the host's windows.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(void*) = 0;
    // One handler serves all filters, so it has to look at the request's address to tell them
    // apart.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(void*) = 0;
    // `uri` may hold * wildcards.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                    WebResourceContext context) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(void*) = 0;
};

// ICoreWebView2_2, _3, _5 to _7 only lie between the interfaces the backend uses.
struct ICoreWebView2_2 : ICoreWebView2 {
    // Slots 61 to 67 belong to this version; add_DOMContentLoaded, for instance, is 64.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CookieManager(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Environment(void*) = 0;
};

// Adds five entries, slots 68 to 72, which puts add_FrameCreated of the next version at slot 73.
struct ICoreWebView2_3 : ICoreWebView2_2 {
    virtual HRESULT STDMETHODCALLTYPE TrySuspend(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(void*) = 0;
};

// Runtimes from 90 on: the frames of the top-level document.
struct ICoreWebView2_4 : ICoreWebView2_3 {
    // A failed QueryInterface for this id means that the runtime cannot report frames; the rest of
    // the core web view still works.
    static constexpr GUID iid{
        0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
    // Reports frames created from now on, so it is registered before the first page loads.
    virtual HRESULT STDMETHODCALLTYPE
    add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(void*) = 0;
};

// Its two entries are slots 77 and 78, after the four of ICoreWebView2_4.
struct ICoreWebView2_5 : ICoreWebView2_4 {
    virtual HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(void*) = 0;
};

// A single entry, slot 79.
struct ICoreWebView2_6 : ICoreWebView2_5 {
    virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() = 0;
};

// A single entry, slot 80, the last before the mute interface.
struct ICoreWebView2_7 : ICoreWebView2_6 {
    virtual HRESULT STDMETHODCALLTYPE PrintToPdf(void*, void*, void*) = 0;
};

// Runtimes from 97.0.1072.54 on: the audio-muted property.
struct ICoreWebView2_8 : ICoreWebView2_7 {
    // Used to ask the core web view for muting; on an older runtime the query fails and the page's
    // sound stays as it is.
    static constexpr GUID iid{
        0xe9632730, 0x6e1e, 0x43ab, {0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62, 0xe0, 0x94}};
    virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* muted) = 0;
    // Slot 84, reached through the whole chain above: 60 ends the first interface, then 7, 5, 4,
    // 2, 1 and 1 entries lead to 80, and this is the fourth after them. The setting belongs to
    // this web view, so a replacement has to be muted again.
    virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL muted) = 0;
};

// CreateCoreWebView2EnvironmentWithOptions, exported by WebView2Loader.dll.
using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// CreateWebViewEnvironmentWithOptionsInternal, exported by the installed runtime's
// EmbeddedBrowserWebView.dll; runtime kind 0 is the installed (Evergreen) runtime.
using CreateRuntimeEnvironment = HRESULT(STDAPICALLTYPE*)(
    bool check_running_instance, int runtime_kind, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace platform::win32::wv2
