// The keyboard-shortcut service's page commands: is registered, register, unregister.
#include "platform/core/page_hotkeys.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "platform/core/fixed_text.hpp"
#include "service_handlers.hpp"

namespace platform::core {

namespace {

// Used for asking only: is_registered() parses the text but does not apply the rules for what a
// page may take.
constexpr ArgSpec shortcut_arg{
    "shortcut",          "string",   required, "a shortcut such as \"Ctrl+Shift+K\" or \"F5\"",
    R"("Ctrl+Shift+K")", label_bytes};
constexpr ArgSpec register_arg{"shortcuts",
                               "string[]",
                               required,
                               "shortcuts with Ctrl, Alt or Super, or F1 to F24; they work while "
                               "other programs have the focus",
                               R"(["Ctrl+Shift+K"])",
                               label_bytes};
constexpr ArgSpec unregister_arg{
    "shortcuts",           "string[]", required, "shortcuts this document holds",
    R"(["Ctrl+Shift+K"])", label_bytes};

// The shortcuts the page names under `key`; the call is rejected at the first text that names
// no shortcut.
std::optional<std::vector<HotkeyRequest>> read_requests(const Args& args,
                                                        const std::vector<std::string>& texts,
                                                        const ArgSpec& key) {
    // The text is kept beside the parsed shortcut, because error messages and key events repeat it
    // as the page wrote it. One bad text discards the whole list.
    std::vector<HotkeyRequest> requests;
    for (const auto& text : texts) {
        auto shortcut = parse_shortcut(text);
        if (!shortcut) {
            return args.invalid(key, shortcut.error().message);
        }
        requests.push_back({text, *shortcut});
    }
    return requests;
}

// What the commands answer, TEXT standing for the shortcut as the page wrote it; the rows list
// them.
constexpr auto needs_chord =
    text("the shortcut TEXT needs Ctrl, Alt or Super, or must be one of F1 to F24");
// A fixed pattern: TEXT is filled in when the call is refused, while the error rows below list it
// as it stands.
constexpr auto desktop_chord =
    text("the shortcut TEXT belongs to editing or to the desktop, which pages cannot take");
constexpr std::string_view already_registered = "the shortcut TEXT is already registered";
constexpr std::string_view another_documents = "the shortcut TEXT is held by another document";
// The number comes from the limit that add() checks, so the message follows when it changes.
constexpr auto too_many_shortcuts = text("a page holds at most ") +
                                    number<PageHotkeys::per_document> +
                                    text(" shortcuts; unregister some first");

// Compares positions in the enum, so f1 to f24 have to stay next to each other and in order in
// Key.
bool is_function_key(Key key) {
    return static_cast<int>(key) >= static_cast<int>(Key::f1) &&
           static_cast<int>(key) <= static_cast<int>(Key::f24);
}

}  // namespace

namespace {

namespace mod = modifier;

// Chords of the desktop and of every program's editing, which a page never takes.
constexpr std::array reserved_chords{
    // editing: select all, copy, paste, cut, undo, redo, save
    Shortcut{mod::control, Key::a},
    Shortcut{mod::control, Key::c},
    Shortcut{mod::control, Key::v},
    Shortcut{mod::control, Key::x},
    Shortcut{mod::control, Key::z},
    Shortcut{mod::control | mod::shift, Key::z},
    Shortcut{mod::control, Key::y},
    Shortcut{mod::control, Key::s},
    Shortcut{mod::control | mod::shift, Key::s},
    Shortcut{mod::control, Key::insert},
    // windows: switch, close, window menu, run
    Shortcut{mod::alt, Key::tab},
    Shortcut{mod::alt | mod::shift, Key::tab},
    Shortcut{mod::control | mod::alt, Key::tab},
    Shortcut{mod::alt, Key::escape},
    Shortcut{mod::alt, Key::f4},
    Shortcut{mod::alt, Key::space},
    Shortcut{mod::alt, Key::f1},
    Shortcut{mod::alt, Key::f2},
    // the session: sign out, task manager, lock, terminal, start menu, ending the display server
    Shortcut{mod::control | mod::alt, Key::delete_key},
    Shortcut{mod::control | mod::shift, Key::escape},
    Shortcut{mod::control, Key::escape},
    Shortcut{mod::control | mod::alt, Key::l},
    Shortcut{mod::control | mod::alt, Key::t},
    Shortcut{mod::control | mod::alt, Key::backspace},
    // workspaces
    Shortcut{mod::control | mod::alt, Key::arrow_left},
    Shortcut{mod::control | mod::alt, Key::arrow_right},
    Shortcut{mod::control | mod::alt, Key::arrow_up},
    Shortcut{mod::control | mod::alt, Key::arrow_down},
};

// Joins two rules on ranges of keys with the list of single chords. Super+Shift+S falls under the
// first rule; Ctrl+Super+S does not, because Ctrl is held as well. The console rule wants exactly
// Ctrl+Alt.
bool reserved(const Shortcut& shortcut) {
    // Super, alone or with Shift, is the desktop's (Super+L locks the screen, Super+D shows it).
    const bool desktop = (shortcut.modifiers & mod::super) != 0 &&
                         (shortcut.modifiers & (mod::control | mod::alt)) == 0;
    // Ctrl+Alt+F1 to F12 switch to the system's consoles.
    const bool console = shortcut.modifiers == (mod::control | mod::alt) &&
                         static_cast<int>(shortcut.key) >= static_cast<int>(Key::f1) &&
                         static_cast<int>(shortcut.key) <= static_cast<int>(Key::f12);
    // The list is compared by modifiers and key together, so a chord with Shift needs an entry of
    // its own, as Ctrl+Z and Ctrl+Shift+Z have.
    return desktop || console ||
           std::ranges::find(reserved_chords, shortcut) != reserved_chords.end();
}

}  // namespace

// No value means that a page may take the shortcut. Shift+A is refused by the first test and
// Ctrl+C by the second. Ctrl+Shift+K passes both: it has Ctrl, and neither the rules nor the list
// in reserved() match it.
std::optional<std::string> page_refusal(const Shortcut& shortcut, std::string_view text) {
    // Shift is left out on purpose of the test: Shift with a letter is ordinary typing, so it does
    // not make a chord.
    constexpr std::uint8_t chord = mod::control | mod::alt | mod::super;
    if ((shortcut.modifiers & chord) == 0 && !is_function_key(shortcut.key)) {
        return filled(needs_chord, "TEXT", text);
    }
    if (reserved(shortcut)) {
        return filled(desktop_chord, "TEXT", text);
    }
    return std::nullopt;
}

namespace {

// A page must not take keys that are typed into other programs, nor the desktop's.
std::optional<std::vector<HotkeyRequest>> read_page_keys(const Args& args,
                                                         const std::vector<std::string>& texts) {
    // Every text is parsed before any is judged, so a text that names no shortcut is reported
    // ahead of a refused one, whatever their order in the list.
    auto requests = read_requests(args, texts, register_arg);
    if (!requests) {
        return std::nullopt;
    }
    for (const HotkeyRequest& request : *requests) {
        if (const auto refusal = page_refusal(request.shortcut, request.text)) {
            return args.invalid(register_arg, *refusal);
        }
    }
    return requests;
}

}  // namespace

// Answers for any shortcut that parses, also one a page may not take, and regardless of which
// document holds it.
void PageHotkeys::is_registered(const Call& call) {
    const Args args(call);
    const auto text = args.text(shortcut_arg);
    // The single text goes through the list reader as a list of one, so front() below has an
    // element whenever there is a result.
    const auto requests = text ? read_requests(args, {*text}, shortcut_arg) : std::nullopt;
    if (requests) {
        call->resolve(registered(requests->front().shortcut));
    }
}

// Reads and judges everything the page sent, the handler included, before add() touches the
// keyboard; a call with a bad argument therefore grabs nothing.
void PageHotkeys::register_keys(const Call& call) {
    const Args args(call);
    const auto texts = args.texts(register_arg);
    if (!texts) {
        return;
    }
    const auto requests = read_page_keys(args, *texts);
    if (!requests) {
        return;
    }
    if (const auto callback = read_callback(call, deliveries_)) {
        answer(call, add(*requests, *callback));
    }
}

// Works in two passes, first checking who holds each shortcut and then letting go, so a refused
// call leaves all of them in place. A shortcut that nobody holds is no error. The texts are only
// parsed, not judged by page_refusal().
void PageHotkeys::unregister(const Call& call) {
    const Args args(call);
    const auto texts = args.texts(unregister_arg);
    if (!texts) {
        return;
    }
    const auto requests = read_requests(args, *texts, unregister_arg);
    if (!requests) {
        return;
    }
    const auto frame = read_document(call, deliveries_);
    if (!frame) {
        return;
    }
    // A document lets go of its own keys only; nothing is let go when one is another's.
    for (const auto& request : *requests) {
        // At most one holder can match, because add() refuses a shortcut that is already held.
        const auto holder = std::ranges::find_if(holders_, [&](const Holder& candidate) {
            return candidate.request.shortcut == request.shortcut;
        });
        if (holder != holders_.end() && holder->callback.frame != *frame) {
            call->reject(filled(another_documents, "TEXT", request.text));
            return;
        }
    }
    for (const auto& request : *requests) {
        remove(request.shortcut);
    }
    call->resolve(nullptr);
}

// Takes all the shortcuts or none. The limit is checked first, then the backend is started, then
// the keys are grabbed one by one; holders_ changes only when the last grab has succeeded. Every
// failure after a grab has to go through undo(), or the key would stay grabbed with no holder to
// release it.
Result<void> PageHotkeys::add(const std::vector<HotkeyRequest>& requests,
                              const PageCallback& callback) {
    const auto document = deliveries_.document_of(callback.frame);
    // Counted by document rather than by frame handle, so handles that lead to the same document
    // share one allowance. With 3 held and 2 more asked for, the call passes if per_document is at
    // least 5.
    const auto held = std::ranges::count_if(holders_, [&](const Holder& holder) {
        return deliveries_.document_of(holder.callback.frame) == document;
    });
    if (static_cast<std::size_t>(held) + requests.size() > per_document) {
        return fail(std::string(too_many_shortcuts.view()));
    }
    if (auto started = start(); !started) {
        return started;
    }
    // The grabs made by this call, kept apart so that undo() releases these and leaves earlier
    // holders alone.
    std::vector<Holder> added;
    const auto undo = [&] {
        for (const Holder& holder : added) {
            release(holder.request.shortcut);
        }
    };
    for (const HotkeyRequest& request : requests) {
        // Looks in `added` too, since the shortcuts of this call are not in holders_ yet. For
        // ["F5", "F5"] the first is grabbed, the second is found in `added`, F5 is released again
        // and the call fails as already registered.
        if (registered(request.shortcut) || std::ranges::any_of(added, [&](const Holder& holder) {
                return holder.request.shortcut == request.shortcut;
            })) {
            undo();
            return fail(filled(already_registered, "TEXT", request.text));
        }
        // Added only after the grab succeeds, so undo() does not release a key that was never
        // obtained.
        if (auto grabbed = grab(request); !grabbed) {
            undo();
            return grabbed;
        }
        added.push_back({request, callback});
    }
    holders_.insert(holders_.end(), added.begin(), added.end());
    return {};
}

// Releases the key as its holder is erased, so the list and the grabs stay in step. Does nothing
// when the shortcut is not held. The release may sit in the predicate because each holder is
// tested once.
void PageHotkeys::remove(const Shortcut& shortcut) {
    std::erase_if(holders_, [&](const Holder& holder) {
        if (!(holder.request.shortcut == shortcut)) {
            return false;
        }
        release(shortcut);
        return true;
    });
}

bool PageHotkeys::registered(const Shortcut& shortcut) const {
    return std::ranges::any_of(
        holders_, [&](const Holder& holder) { return holder.request.shortcut == shortcut; });
}

// Frees the keys of holders whose frame deliveries_ no longer knows, so that another document can
// register them.
void PageHotkeys::drop_gone_documents() {
    std::erase_if(holders_, [&](const Holder& holder) {
        if (deliveries_.knows(holder.callback.frame)) {
            return false;
        }
        release(holder.request.shortcut);
        return true;
    });
}

// Passes on changes of state only and returns whether the page was sent an event. A key reported
// as pressed, pressed and released gives true, false, true, so repeats while it is held down do
// not reach the page. A shortcut without a holder gives false.
bool PageHotkeys::report(const Shortcut& shortcut, bool pressed) {
    const auto holder = std::ranges::find_if(
        holders_, [&](const Holder& candidate) { return candidate.request.shortcut == shortcut; });
    if (holder == holders_.end() || holder->held == pressed) {
        return false;
    }
    // Remembered before the event goes out, so the next report is compared with this state.
    holder->held = pressed;
    // "shortcut" is the text the page registered, which it can compare with its own; "id" comes
    // from the parsed shortcut and does not depend on how the text was written.
    deliveries_.push(holder->callback.frame, holder->callback.handler,
                     nlohmann::json{{"shortcut", holder->request.text},
                                    {"id", shortcut.id()},
                                    {"state", pressed ? "Pressed" : "Released"}});
    return true;
}

namespace {

// The commands over the backend's keys.
template <void (PageHotkeys::*command)(const Call&)>
void hotkey(ServiceState& state, const Call& call) {
    (state.host.hotkeys().*command)(call);
}

constexpr const ArgSpec* is_registered_args[] = {&shortcut_arg};
constexpr const ArgSpec* register_args[] = {&register_arg, &handler_arg, &frame_arg};
// Has no handler, unlike registering: the frame alone tells which document is letting go.
constexpr const ArgSpec* unregister_args[] = {&unregister_arg, &frame_arg};

constexpr CommandError is_registered_errors[] = {{shortcut_arg, "why the text names no shortcut"}};
// The entries paired with register_arg are refusals of that argument, made while the texts are
// judged; the plain ones reject the call later, when the shortcuts are added.
constexpr CommandError register_errors[] = {
    already_registered,          shortcut_held,
    {register_arg, needs_chord}, {register_arg, desktop_chord},
    too_many_shortcuts,          shortcuts_need_x11,
};
constexpr CommandError unregister_errors[] = {another_documents};

// The names are what pages call; each row leads to a method of the host's one PageHotkeys, so all
// pages share its list of holders.
constexpr CommandSpec rows[] = {
    {"hotkey:is_registered", "Ask whether a shortcut is registered", granted,
     hotkey<&PageHotkeys::is_registered>, is_registered_args, "boolean",
     "whether a page of this program holds the shortcut", is_registered_errors},
    {"hotkey:register", "Register a shortcut", granted, hotkey<&PageHotkeys::register_keys>,
     register_args, "null",
     "once every shortcut is held; each press and release then reaches the handler as a "
     "`VelmoriaShortcutItem`, until the document goes",
     register_errors},
    {"hotkey:unregister", "Unregister a shortcut", granted, hotkey<&PageHotkeys::unregister>,
     unregister_args, "null", "once the shortcuts are let go", unregister_errors},
};

}  // namespace

// Refers to the static table above, so the span stays valid for the whole run.
std::span<const CommandSpec> hotkey_commands() {
    return rows;
}

}  // namespace platform::core
