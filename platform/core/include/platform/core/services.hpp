#pragma once

// The services' page commands that every backend shares, and what they need of the backend.
// The router has already let each call through the command authority; a service checks only its
// arguments and its own state. Every call is answered on the thread the backend dispatches on,
// now or later.
//
// Every command is declared once, in the command table (command_table.hpp). A backend supplies a
// ServiceHost (typed primitives: window facts, monitors, boxes, file dialogs, folders, ...) and
// Deliveries (how items reach a page's callbacks).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/command_router.hpp"
#include "platform/context.hpp"
#include "platform/core/delivery_queue.hpp"
#include "platform/core/document_frames.hpp"
#include "platform/core/geometry.hpp"
#include "platform/core/images.hpp"
#include "platform/core/menus.hpp"
#include "platform/core/open_boxes.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/tray_icons.hpp"
#include "platform/error.hpp"
#include "platform/plugins.hpp"
#include "platform/shortcuts.hpp"

namespace platform {
class Window;
}  // namespace platform

namespace platform::core {

using Call = std::shared_ptr<RoutedCommand>;

// An argument a command reads, declared once in its row (command_table.hpp): the handler reads it
// through this declaration (Args), and the page-API reference and the TypeScript declarations
// are written from it. `max_bytes` is the most bytes (UTF-8) it may hold: the argument itself when
// it is a text, or every text inside it (a list, an object); checked before the handler runs, so
// that no text a page sends reaches a box, a title, a menu or a notification server unbounded.
struct ArgSpec {
    std::string_view name;
    std::string_view type;  // TypeScript
    bool required;
    std::string_view meaning;
    // A value the command accepts, as JSON: the reference's example call, and what the unit
    // tests call the command with.
    std::string_view example;
    std::optional<std::size_t> max_bytes{};
};

inline constexpr bool required = true;
inline constexpr bool may_omit = false;

// Text limits, in bytes (ArgSpec::max_bytes). Box, notification and title texts stay a few KB: a
// toolkit lays a text out whole on the UI thread, and megabytes of it hold the window for
// minutes.
inline constexpr std::size_t name_bytes = 256;      // ids, names, titles, a box's title
inline constexpr std::size_t label_bytes = 64;      // a button's label, a shortcut, a channel id
inline constexpr std::size_t line_bytes = 1024;     // a menu entry's text, a tooltip, a title
inline constexpr std::size_t text_bytes = 4096;     // a box's message, a notification's body
inline constexpr std::size_t path_bytes = 32768;    // a path of the system (Windows' longest)
inline constexpr std::size_t address_bytes = 8192;  // an address to open

// Reading a call's arguments, each through the declaration its command's row holds
// (command_table.hpp) so that the reference says what the handler reads. A failed read rejects the
// call with the command layer's invalid-argument error ("invalid args `key` for command `cmd`:
// reason") and gives nullopt, so a handler returns as soon as a read fails; so does reading an
// argument the row does not declare.
class Args {
  public:
    explicit Args(const Call& call) : call_(call) {}

    std::optional<std::string> text(const ArgSpec& arg) const;
    std::optional<std::string> text_or(const ArgSpec& arg, std::string fallback) const;
    std::optional<bool> flag(const ArgSpec& arg) const;
    std::optional<bool> flag_or(const ArgSpec& arg, bool fallback) const;
    std::optional<std::int64_t> integer(const ArgSpec& arg) const;
    std::optional<double> number(const ArgSpec& arg) const;
    // Any JSON value (null when absent).
    nlohmann::json value(const ArgSpec& arg) const;
    std::optional<std::vector<std::string>> texts(const ArgSpec& arg) const;
    // Whether the argument is there and not null; given: there, null or not.
    bool present(const ArgSpec& arg) const;
    bool given(const ArgSpec& arg) const { return find(arg) != nullptr; }
    // The argument as sent, not copied; nullptr when absent (and when not declared, the call
    // rejected).
    const nlohmann::json* find(const ArgSpec& arg) const;
    // Rejects the call as invalid for `arg`; always nullopt.
    std::nullopt_t invalid(const ArgSpec& arg, std::string_view reason) const;

  private:
    // Whether the call's row declares the argument; rejects the call when it does not.
    bool declared(const ArgSpec& arg) const;
    // The argument as sent, by name; nullptr when absent.
    const nlohmann::json* value_of(std::string_view name) const;
    // The declared argument the call must carry; nullptr once the call is rejected (with
    // `if_raw` when given and the call carries raw bytes).
    const nlohmann::json* required(const ArgSpec& arg, std::string_view if_raw = {}) const;

    const Call& call_;
};

// A row's error text (CommandSpec::errors) with its placeholder, a word in capitals such as RID,
// filled in: the text the call is answered with.
std::string filled(std::string_view text, std::string_view placeholder, std::string_view value);

// Answers a call with an operation's outcome: its value (null when it has none) or its error.
template <class T>
void answer(const Call& call, const Result<T>& result) {
    if (!result) {
        call->reject(result.error().message);
    } else if constexpr (std::is_void_v<T>) {
        call->resolve(nullptr);
    } else {
        call->resolve(*result);
    }
}

// The shapes the window commands answer with, in physical pixels.
nlohmann::json point_json(int x, int y);
nlohmann::json size_json(int width, int height);

struct MonitorFacts {
    std::optional<std::string> name;  // null where the platform knows none
    Rect area;
    Rect work_area;
    double scale_factor = 1;
};
nlohmann::json monitor_json(const MonitorFacts& monitor);

// What the host has to deliver to a page's callbacks (event listeners, shortcut handlers), each
// to the document that registered it. How the items travel (the page asking for them, or the
// host sending them) is the backend's.
class Deliveries {
  public:
    // A document's token as its page script sends it: 32 lower-case hex digits.
    static bool valid_frame(std::string_view frame);

    // Binds a document's token to the page that first used it; false when the token is not
    // valid or another page (origin, window) already holds it.
    virtual bool claim(std::string_view frame, const Caller& caller) = 0;
    // Whether the document is still known (it has not gone).
    virtual bool knows(std::string_view frame) = 0;
    // The top-level document a known token belongs to; what a page may hold is counted per
    // top-level document, whatever tokens it names.
    virtual std::optional<std::uint64_t> document_of(std::string_view frame) = 0;
    // Queues an item for the document's handler; nothing when the document is not known.
    virtual void push(const std::string& frame, std::int64_t handler, DeliveryPayload payload) = 0;

  protected:
    ~Deliveries() = default;
};

// The arguments that commands of several services share.
inline constexpr ArgSpec frame_arg{"frame", "string", required,
                                   "the calling document's token, `velmoriaHost.frame`: the "
                                   "document that holds what the command makes",
                                   R"("0123456789abcdef0123456789abcdef")"};
inline constexpr ArgSpec handler_arg{
    "handler", "number", required,
    "the page's callback id; the helpers of `velmoriaHost` fill it in", "1"};

// Deliveries held in the one bounded queue until they reach the page, with the documents'
// tokens. The backend says how what waits reaches the page.
class QueuedDeliveries : public Deliveries {
  public:
    QueuedDeliveries() = default;
    QueuedDeliveries(const QueuedDeliveries&) = delete;
    QueuedDeliveries& operator=(const QueuedDeliveries&) = delete;

    bool claim(std::string_view frame, const Caller& caller) override;
    bool knows(std::string_view frame) override;
    std::optional<std::uint64_t> document_of(std::string_view frame) override;
    void push(const std::string& frame, std::int64_t handler, DeliveryPayload payload) override;

  protected:
    ~QueuedDeliveries() = default;

    // Something waits for the token, held by `page`.
    virtual void arrived(const std::string& frame, const Caller& page) = 0;
    // The window has committed another top-level document: the tokens of the ones before go,
    // with what waits for them, and are returned.
    std::vector<std::string> document_committed(std::string_view window);
    DeliveryQueue& queue() { return queue_; }

  private:
    DocumentFrames documents_;
    DeliveryQueue queue_;
};

// Reads the "frame" of the calling page's document (a resource's holder, a callback's target),
// and binds the document to that page.
std::optional<std::string> read_document(const Call& call, Deliveries& deliveries,
                                         const ArgSpec& frame = frame_arg);

// Reads the "handler" and "frame" of a callback the calling page registers, and binds the
// document to that page.
std::optional<PageCallback> read_callback(const Call& call, Deliveries& deliveries);

// Reads the handler a page may give for a resource of its document `frame` (the command's own
// optional "handler"); none when it gives none. The outer nullopt means the call has been
// rejected.
std::optional<std::optional<PageCallback>> read_optional_handler(const Call& call,
                                                                 const ArgSpec& handler,
                                                                 const std::string& frame);

// What a page may read of a window's state, as the user sees it.
struct WindowFlags {
    bool closable = false;
    bool decorated = false;
    bool focused = false;
    bool maximized = false;  // a hidden window is not
    bool minimizable = false;
    bool minimized = false;
    bool visible = false;
};

// Where a window is, in physical pixels: its client area and its outer frame.
struct WindowGeometry {
    Rect inner;
    Rect outer;
};

// The system's folders that the paths service names; the application's own are these with the
// application's identifier below them.
enum class SystemDirectory {
    home,
    config,
    data,
    local_data,
    cache,
    runtime,
    temp,
    desktop,
    document,
    download,
    audio,
    picture,
    public_share,
    templates,
    video,
};

struct MessageBoxRequest;
struct FileDialogRequest;
class PageHotkeys;
class NotificationService;

// What the services need of the platform: typed primitives only; reading the calls and shaping
// the answers is the services' own. Every operation runs on the UI thread.
class ServiceHost {
  public:
    // The application's life: what it was started with, its end, and the UI thread's waits.
    virtual const Context& context() const = 0;
    const Config& config() const { return context().config; }
    // Ends the event loop; the process then exits with `code`.
    virtual void exit(int code) = 0;
    // Blocks the UI thread for the duration, handling nothing meanwhile.
    virtual void wait(std::chrono::milliseconds duration) = 0;
    // Handles events on the UI thread until `answered` holds: how a blocking box waits for the
    // player, since its caller is the event loop's own thread.
    virtual void wait_until(const std::function<bool()>& answered) = 0;
    virtual bool has_plugin(PluginKind kind) const = 0;
    // The version of the platform the application runs on: the web engine's.
    virtual std::string engine_version() const = 0;
    // Opens the address with the system's default handler.
    virtual Result<void> open_address(std::string_view address) = 0;

    // The open window of a label; nullptr when there is none. The other window primitives take
    // only windows it gave.
    virtual Window* window(std::string_view label) = 0;
    // "dark" or "light".
    virtual std::string theme(Window& window) = 0;
    virtual double scale_factor(Window& window) = 0;
    virtual Result<WindowGeometry> geometry(Window& window) = 0;
    virtual WindowFlags flags(Window& window) = 0;
    virtual Result<void> unmaximize(Window& window) = 0;
    // Moves the window's outer frame to a place on the full area of its monitor.
    virtual Result<void> move_window(Window& window, Position position) = 0;
    // In physical pixels, as the window's screen counts them.
    virtual Result<Point> cursor_position(Window& window) = 0;
    virtual std::vector<MonitorFacts> monitors() = 0;
    virtual std::optional<MonitorFacts> current_monitor(Window& window) = 0;
    virtual std::optional<MonitorFacts> primary_monitor() = 0;
    // The monitor holding a point given in the window's physical pixels.
    virtual std::optional<MonitorFacts> monitor_at(Window& window, double x, double y) = 0;

    // The boxes open now. A page's box and file dialog are listed under its window's label, so
    // that they go when the page's document goes; the core shows a page one at a time.
    virtual OpenBoxes& open_boxes() = 0;
    // Shows a box over the window of the label (when it is on screen), with the kind's icon, and
    // lists it among the open boxes until it has its answer; `done` hears, once, whether the
    // accept button was chosen. A page's box comes up only while its window has the focus (the
    // window asks for attention until then). With no label it is the program's own box: no
    // owner, shown at once, not listed under a page, its accept button the default.
    using BoxDone = std::function<void(bool accepted)>;
    virtual void show_box(std::string_view window_label, const MessageBoxRequest& box,
                          BoxDone done) = 0;
    // Shows a file dialog; `done` hears, once, the paths chosen (none when cancelled) or why the
    // dialog could not be shown.
    using FilesDone = std::function<void(Result<std::optional<std::vector<std::string>>> chosen)>;
    virtual void show_file_dialog(std::string_view window_label, const FileDialogRequest& request,
                                  FilesDone done) = 0;

    // The program's system-wide keys, for the rest of the run: every one grabbed, or none when
    // one cannot be had (another program holds it). `events` hears each held key once when
    // pressed and once when released (a release may come off the UI thread); once they are
    // grabbed the keyboard-shortcut service counts as registered.
    using KeyEvents = std::function<void(const Shortcut& shortcut, bool pressed)>;
    virtual Result<void> grab_keys(std::span<const Shortcut> shortcuts, KeyEvents events) = 0;
    // The shortcut and notification services over the backend's keys and notifications.
    virtual PageHotkeys& hotkeys() = 0;
    virtual NotificationService& notifications() = 0;

    // Decodes an encoded image of that format (read_image_header told it, and its size passed
    // check_image_size) with the platform's decoder for that format alone, off the UI thread;
    // `done` hears, once and on the UI thread, the pixels or why not: damaged data, or an image
    // beyond check_image_size (images.hpp), which is checked again before the pixels are decoded.
    using ImageDone = std::function<void(Result<ImagePixels> pixels)>;
    virtual void decode_image(ImageFormat format, std::vector<std::uint8_t> bytes,
                              ImageDone done) = 0;

    // An icon (`id` is its owner's name for it) for the notification area, shown by its first
    // update; `events` hears the pointer on it until the icon is destroyed. An icon that no
    // notification area takes yet is kept, and appears once one does. The program's own icon
    // goes by the program's identifier, and its first update fails while no area has taken it.
    virtual Result<std::unique_ptr<NativeTrayIcon>> add_tray_icon(TrayIconOwner owner,
                                                                  std::string_view id,
                                                                  TrayIconEvents events) = 0;

    // Menus (menus.hpp). The window's menu bar: shown (in place of the one it has) or removed;
    // `chosen` hears each entry the player chooses in it, its accelerators included.
    virtual Result<void> show_menu_bar(Window& window, const MenuLayout& bar,
                                       MenuChosen chosen) = 0;
    virtual void remove_menu_bar(Window& window) = 0;
    // Pops the menu up at the pointer over the window; returns once it is shown.
    virtual Result<void> popup_menu(Window& window, const MenuLayout& menu, MenuChosen chosen) = 0;
    // How long ago the player last pressed a pointer button, or the menu key, in the window's
    // page (real input, which a page's script cannot make); nullopt when never.
    virtual std::optional<std::chrono::milliseconds> since_page_input(Window& window) = 0;

    // The system's folder; nullopt where the system has none.
    virtual std::optional<std::string> system_directory(SystemDirectory which) = 0;
    // The current directory of a drive ("C:") or, with none, the process's.
    virtual std::string current_directory(std::string_view device) = 0;

  protected:
    ~ServiceHost() = default;
};

// What the command handlers work over: the platform, the deliveries and the state the services
// keep between calls.
struct ServiceState {
    ServiceState(ServiceHost& platform, Deliveries& items) : host(platform), deliveries(items) {}
    ServiceState(const ServiceState&) = delete;
    ServiceState& operator=(const ServiceState&) = delete;

    struct Listener {
        std::int64_t id;
        std::string event;
        std::string frame;
        std::int64_t handler;
        Caller caller;
    };

    ServiceHost& host;
    Deliveries& deliveries;
    std::vector<Listener> listeners;
    std::int64_t last_listener = 0;
    // Host objects that pages hold by handle.
    ResourceTable resources;
    // The last number given to a tray icon that its page did not name.
    std::int64_t last_tray_icon = 0;
    // The files the player chose in file-open dialogs during this run, links followed.
    std::vector<std::filesystem::path> chosen_files;
    MenuBars menu_bars;
};

class Services {
  public:
    Services(ServiceHost& host, Deliveries& deliveries) : state_(host, deliveries) {}
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Runs the call's command from the command table, or rejects it.
    void dispatch(const Call& call);
    // Which of the dialog, shell and notification services the calling page may use, decided by
    // the authority from the same facts as its calls.
    nlohmann::json features(const CommandAuthority& authority, const Caller& caller) const;
    // Whether the page may register anything the host calls back (a listener, a shortcut).
    bool may_poll(const CommandAuthority& authority, const Caller& caller) const;
    // The window has another top-level document: the old one's boxes and file dialogs are
    // answered as cancelled, and the resources of gone documents are released.
    void documents_gone(std::string_view window);

  private:
    ServiceState state_;
};

}  // namespace platform::core
