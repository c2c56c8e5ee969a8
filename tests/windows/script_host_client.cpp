// The stand-in engine's line to the script host: loopback TCP, one JSON object a line each way
// (script_host.js describes the words). The socket is read from the message loop through
// WSAAsyncSelect on a message-only window, so the page's doings reach the program on later
// turns of its loop, as a real engine's events do.
#include "script_host_client.hpp"

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace script_host {

namespace {

using nlohmann::json;

void log(const char* what, const std::string& text = {}) {
    std::fprintf(stderr, "engine: %s%s%s\n", what, text.empty() ? "" : " ", text.c_str());
    std::fflush(stderr);
}

// Private window message that WSAAsyncSelect posts for socket activity; socket_window answers this
// number and passes the others to DefWindowProcW.
constexpr UINT socket_event = WM_APP + 1;

// Kept per view address. The scripts outlive each document and are sent again with the next one.
struct View {
    std::vector<std::string> scripts;  // in effect, in the order added
    std::int64_t document = 0;         // current; 0: none
};

struct Link {
    SOCKET socket = INVALID_SOCKET;
    // Bytes read but not yet handled; the start of an unfinished line waits here for its newline.
    std::string received;
    std::map<const void*, View> views;
    std::map<std::int64_t, Page> pages;  // the documents still current
    // Completions of scripts still running in the host, by call number, until the "result" message
    // takes them out.
    std::map<std::int64_t, std::function<void(const std::string&)>> calls;
    // Raised before use, so the first document is 1 and 0 stays free to mean none.
    std::int64_t last_document = 0;
    std::int64_t last_call = 0;
};

// Declared ahead because send and the readers use it, while its definition needs connect_to_host,
// which needs them in turn.
Link& link();

const char* host_port() {
    return std::getenv("FAKE_WEBVIEW2_SCRIPT_HOST");
}

void send(const json& message) {
    Link& state = link();
    if (state.socket == INVALID_SOCKET) {
        return;
    }
    // Invalid UTF-8 is replaced instead of throwing. Newlines inside strings are escaped by dump,
    // so the one appended here is the only raw one and ends the message.
    const std::string line = message.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
        // The socket is non-blocking and may take part of the line: if 6 of 10 bytes go out, the
        // next turn sends 4 from offset 6.
        const int now = ::send(state.socket, line.data() + sent, static_cast<int>(line.size() - sent), 0);
        if (now > 0) {
            sent += static_cast<std::size_t>(now);
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            log("script host cannot be written to", std::to_string(WSAGetLastError()));
            return;
        }
        // The send buffer is full, so wait without a time limit until there is room. No window
        // messages are handled meanwhile.
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(state.socket, &writable);
        select(0, nullptr, &writable, nullptr, nullptr);
    }
}

// The page behind a message of the host, when its document is still current.
Page* page_of(const json& message) {
    // A message without a number looks up 0, which is never a key, and so finds no page.
    const auto found = link().pages.find(message.value("document", std::int64_t{0}));
    return found == link().pages.end() ? nullptr : &found->second;
}

void take(const json& message) {
    const std::string what = message.value("do", "");
    // Handled before the page lookup: a result is matched by call number alone and is delivered
    // even when its document has gone.
    if (what == "result") {
        auto& calls = link().calls;
        if (const auto found = calls.find(message.value("call", std::int64_t{0}));
            found != calls.end()) {
            // Taken out of the map before it runs, so each completion runs at most once and may
            // itself call execute.
            auto done = std::move(found->second);
            calls.erase(found);
            done(message.value("json", "null"));
        }
        return;
    }
    Page* page = page_of(message);
    if (page == nullptr) {
        log("script host: from a gone document", message.dump());
        return;
    }
    if (what == "post" && message.contains("text")) {
        page->post(message["text"].get<std::string>());
    } else if (what == "post") {
        page->post_other(message.value("json", ""));
    } else if (what == "navigate" && message.contains("url") && message["url"].is_string()) {
        const std::string url = message["url"].get<std::string>();
        page->navigate(&url);
    } else if (what == "navigate") {
        // A missing or non-string url arrives as null, which means a reload.
        page->navigate(nullptr);
    } else {
        log("script host: unknown message", message.dump());
    }
}

// Takes each whole line received so far. A handler may run a modal loop that reads on, so each
// line leaves the buffer before it is handled.
void take_lines() {
    std::string& received = link().received;
    for (std::size_t end; (end = received.find('\n')) != std::string::npos;) {
        // With exceptions off, bad JSON yields a discarded value, which is not an object and is
        // logged below.
        const json message = json::parse(received.substr(0, end), nullptr, false);
        received.erase(0, end + 1);
        if (message.is_object()) {
            take(message);
        } else {
            log("script host: unreadable line");
        }
    }
}

void read_socket() {
    Link& state = link();
    char buffer[65536];
    int read = 0;
    // Drains the socket until recv would block; 0 means the host closed the connection.
    while ((read = recv(state.socket, buffer, sizeof buffer, 0)) > 0) {
        state.received.append(buffer, static_cast<std::size_t>(read));
    }
    if (read == 0 || (read < 0 && WSAGetLastError() != WSAEWOULDBLOCK)) {
        log("script host gone");
        closesocket(std::exchange(state.socket, INVALID_SOCKET));
    }
    // Also runs after a close, so whole lines that arrived before it are still handled.
    take_lines();
}

LRESULT CALLBACK socket_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == socket_event) {
        read_socket();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Connects on first use, from the UI thread, whose message loop then reads the socket.
SOCKET connect_to_host() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return INVALID_SOCKET;
    }
    SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::strtoul(host_port(), nullptr, 10)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket is still blocking here, so success or failure is known when connect returns.
    if (socket == INVALID_SOCKET ||
        connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        log("script host cannot be reached", std::to_string(WSAGetLastError()));
        if (socket != INVALID_SOCKET) {
            closesocket(socket);
        }
        return INVALID_SOCKET;
    }
    WNDCLASSW type{};
    type.lpfnWndProc = socket_window;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"FakeEngineScriptHost";
    RegisterClassW(&type);
    HWND window = CreateWindowW(type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                type.hInstance, nullptr);
    // This also makes the socket non-blocking, which the WSAEWOULDBLOCK checks in send and
    // read_socket rely on.
    WSAAsyncSelect(socket, window, socket_event, FD_READ | FD_CLOSE);
    log("script host connected");
    return socket;
}

Link& link() {
    // Connects once, on the first call. After a failure the socket stays INVALID_SOCKET and send
    // drops each message. connect_to_host must not call link or send, as this static is not yet
    // initialized then.
    static Link state{.socket = connect_to_host()};
    return state;
}

}  // namespace

// Tells whether a host is configured, not whether the connection succeeded.
bool active() {
    return host_port() != nullptr;
}

void add_script(const void* view, const std::string& script) {
    if (active()) {
        // Nothing is sent now; the script reaches the host with the view's next document_created.
        link().views[view].scripts.push_back(script);
    }
}

void document_gone(const void* view) {
    if (!active()) {
        return;
    }
    View& state = link().views[view];
    if (state.document != 0) {
        // The number is reset to 0 as the page is erased, so a second call sends nothing.
        link().pages.erase(std::exchange(state.document, 0));
        send({{"do", "gone"}, {"view", reinterpret_cast<std::uintptr_t>(view)}});
    }
}

void document_created(const void* view, const std::string& url, bool error_page, Page page) {
    if (!active()) {
        return;
    }
    Link& state = link();
    View& shown = state.views[view];
    // Messages still on their way from the old document then find no page and are only logged. For
    // a first document this erases key 0, which does nothing.
    state.pages.erase(shown.document);
    shown.document = ++state.last_document;
    state.pages.emplace(shown.document, std::move(page));
    send({{"do", "document"},
          {"view", reinterpret_cast<std::uintptr_t>(view)},
          {"document", shown.document},
          {"url", url},
          {"scripts", error_page ? std::vector<std::string>() : shown.scripts}});
}

void deliver(const void* view, const std::string& text) {
    if (active()) {
        send({{"do", "deliver"}, {"document", link().views[view].document}, {"text", text}});
    }
}

void execute(const void* view, const std::string& script,
             std::function<void(const std::string& json)> done) {
    Link& state = link();
    const std::int64_t call = ++state.last_call;
    // Stored under its number before sending; take calls it from the message loop when the result
    // with that number arrives.
    state.calls.emplace(call, std::move(done));
    send({{"do", "execute"},
          {"document", state.views[view].document},
          {"call", call},
          {"script", script}});
}

}  // namespace script_host
