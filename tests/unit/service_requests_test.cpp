// The dialog and shortcut commands' argument reading that every backend shares.
#include "platform/core/service_requests.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/page_hotkeys.hpp"
#include "platform/fake/fake_services.hpp"
#include "service_calls.hpp"

namespace {

using namespace service_calls;
namespace core = platform::core;
using core::BoxButtons;
using core::FileDialogRequest;
using core::MessageBoxRequest;
using platform::MessageKind;

// What a dialog command asks the backend to show.
using DialogRequest = std::variant<MessageBoxRequest, FileDialogRequest>;

// Gives the bare text, while the helper of the same name in service_calls gives a whole reply.
// This one hides the other inside this unnamed namespace, so a caller that needs the reply wraps
// the text in error().
std::string invalid(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

// The request a dialog command's arguments make.
std::optional<DialogRequest> read_request(const core::Call& call, std::string_view command) {
    // Both file dialogs share one reader, which is told whether it is a save. That flag decides
    // the default title and whether the folder and several-files flags are read.
    if (command == "open" || command == "save") {
        auto request = core::read_file_dialog(call, command == "save");
        // Empty means the reader refused the arguments, and in that case it has already answered
        // the call with the reason.
        return request ? std::optional<DialogRequest>(*request) : std::nullopt;
    }
    // Any command other than "ask" and "confirm" gets the single OK button, so a mistyped command
    // in the table would be read as "message".
    const BoxButtons buttons = command == "ask"       ? BoxButtons::yes_no
                               : command == "confirm" ? BoxButtons::ok_cancel
                                                      : BoxButtons::ok;
    // The last argument is the title used when the page gives none or gives null.
    auto request = core::read_message_box(call, buttons, "Velmoria");
    return request ? std::optional<DialogRequest>(*request) : std::nullopt;
}

TEST(DialogRequests, ArgumentsBecomeTheRequestOrRejectTheCallWithTheirReason) {
    struct Case {
        std::string_view what;
        std::string_view command;
        std::optional<json> args;  // none: the call carries raw bytes
        // Holding a request means the arguments must be accepted; holding a string means the call
        // must be rejected with exactly that text.
        std::variant<DialogRequest, std::string> outcome;
    };
    const std::string kind_reason = R"(expected "info", "warning" or "error")";
    const std::string filters_reason = "expected a list of {name, extensions: [strings]}";
    // In this JSON library's brace syntax a list of key and value pairs becomes an object, and the
    // extra level around it makes an array. This is thus a list with one filter, and images[0]
    // below is that filter.
    const json images = {{{"name", "Images"}, {"extensions", {"png", "jpg"}}}};
    // Rows with two bad arguments fix the order of reading: message comes before title, and kind
    // before the labels. Labels of buttons the box doesn't have are ignored. With raw bytes the
    // error names the first key the command reads, which is "directory" for open but "title" for
    // save, because save skips both flags.
    const Case cases[] = {
        {"message with its defaults", "message", json{{"message", "Saved"}},
         MessageBoxRequest{"Velmoria", "Saved", MessageKind::information, BoxButtons::ok, {"OK"}}},
        {"message with a null title and another box's labels", "message",
         json{{"message", "Saved"}, {"title", nullptr}, {"cancel_label", "Back"}},
         MessageBoxRequest{"Velmoria", "Saved", MessageKind::information, BoxButtons::ok, {"OK"}}},
        {"ask with everything given", "ask",
         json{{"message", "Quit?"},
              {"title", "Leaving"},
              {"kind", "warning"},
              {"yes_label", "Quit"},
              {"no_label", "Stay"},
              {"ok_label", "unused"}},
         MessageBoxRequest{
             "Leaving", "Quit?", MessageKind::warning, BoxButtons::yes_no, {"Quit", "Stay"}}},
        {"ask with its defaults", "ask", json{{"message", "Quit?"}},
         MessageBoxRequest{
             "Velmoria", "Quit?", MessageKind::information, BoxButtons::yes_no, {"Yes", "No"}}},
        {"confirm with one label given", "confirm",
         json{{"message", "Delete?"}, {"kind", "error"}, {"ok_label", "Delete"}},
         MessageBoxRequest{"Velmoria",
                           "Delete?",
                           MessageKind::error,
                           BoxButtons::ok_cancel,
                           {"Delete", "Cancel"}}},
        {"message missing", "message", json::object(),
         invalid("dialog:message", "message", "missing required key message")},
        {"message from raw bytes", "ask", std::nullopt,
         invalid("dialog:ask", "message", "expected an argument object, not raw bytes")},
        {"message before title", "message", json{{"message", 1}, {"title", 2}},
         invalid("dialog:message", "message", "expected a string, got number")},
        {"title of a number", "confirm", json{{"message", "m"}, {"title", 2}},
         invalid("dialog:confirm", "title", "expected a string, got number")},
        {"kind of a number", "message", json{{"message", "m"}, {"kind", 3}},
         invalid("dialog:message", "kind", "expected a string, got number")},
        {"unknown kind before the labels", "ask",
         json{{"message", "m"}, {"kind", "fatal"}, {"yes_label", 5}},
         invalid("dialog:ask", "kind", kind_reason)},
        {"yes label of a boolean", "ask", json{{"message", "m"}, {"yes_label", true}},
         invalid("dialog:ask", "yes_label", "expected a string, got boolean")},
        {"no label of an array", "ask", json{{"message", "m"}, {"no_label", json::array()}},
         invalid("dialog:ask", "no_label", "expected a string, got array")},
        {"cancel label of a number", "confirm", json{{"message", "m"}, {"cancel_label", 0}},
         invalid("dialog:confirm", "cancel_label", "expected a string, got number")},
        {"ok label of a number", "message", json{{"message", "m"}, {"ok_label", 0}},
         invalid("dialog:message", "ok_label", "expected a string, got number")},
        {"open with its defaults", "open", json::object(),
         FileDialogRequest{false, false, false, "Open", "", {}}},
        {"save with its defaults and null filters", "save", json{{"filters", nullptr}},
         FileDialogRequest{true, false, false, "Save", "", {}}},
        {"open with everything given", "open",
         json{{"title", "Pick"},
              {"directory", true},
              {"multiple", true},
              {"default_path", "/home/player/shots"},
              {"filters", images}},
         FileDialogRequest{
             false, true, true, "Pick", "/home/player/shots", {{"Images", {"png", "jpg"}}}}},
        {"save never takes a folder or several files", "save",
         json{{"directory", true}, {"multiple", true}, {"default_path", "/tmp/a.png"}},
         FileDialogRequest{true, false, false, "Save", "/tmp/a.png", {}}},
        {"a filter without extensions", "open",
         json{{"filters", {{{"name", "All"}, {"extensions", json::array()}}}}},
         FileDialogRequest{false, false, false, "Open", "", {{"All", {}}}}},
        {"file dialog from raw bytes", "open", std::nullopt,
         invalid("dialog:open", "directory", "expected an argument object")},
        // A save dialog declares neither flag, so it reads neither.
        {"save with flags of other types", "save", json{{"directory", "x"}, {"multiple", 1}},
         FileDialogRequest{true, false, false, "Save", "", {}}},
        {"save from raw bytes", "save", std::nullopt,
         invalid("dialog:save", "title", "expected an argument object")},
        {"title of a number before the flags", "save", json{{"title", 1}, {"directory", "x"}},
         invalid("dialog:save", "title", "expected a string, got number")},
        {"directory of a string", "open", json{{"directory", "yes"}},
         invalid("dialog:open", "directory", "expected a boolean, got string")},
        {"multiple of a number", "open", json{{"multiple", 1}},
         invalid("dialog:open", "multiple", "expected a boolean, got number")},
        {"default path of a number", "save", json{{"default_path", 7}},
         invalid("dialog:save", "default_path", "expected a string, got number")},
        {"filters of a string", "open", json{{"filters", "png"}},
         invalid("dialog:open", "filters", filters_reason)},
        {"a filter without a name", "open", json{{"filters", {{{"extensions", {"png"}}}}}},
         invalid("dialog:open", "filters", filters_reason)},
        {"a filter's extensions of a string", "save",
         json{{"filters", {{{"name", "Images"}, {"extensions", "png"}}}}},
         invalid("dialog:save", "filters", filters_reason)},
        {"an extension of a number", "open",
         json{{"filters", {images[0], {{"name", "Odd"}, {"extensions", {"txt", 1}}}}}},
         invalid("dialog:open", "filters", filters_reason)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sent = make_call("dialog:" + std::string(c.command), c.args);
        const auto request = read_request(sent->call, c.command);
        if (const auto* expected = std::get_if<DialogRequest>(&c.outcome)) {
            // Stops the test here on a refusal, since the next line reads the request.
            ASSERT_TRUE(request.has_value());
            EXPECT_TRUE(*request == *expected);
            // Reading the arguments must leave an accepted call open. A reply at this point would
            // use up the one answer the page gets, before any dialog was shown.
            EXPECT_FALSE(sent->reply.has_value()) << "the call is the backend's to answer";
        } else {
            EXPECT_FALSE(request.has_value());
            // The reader's refusal is the reply expected. Letting the call go afterwards must not
            // add a second one; the reply callback in make_call would report it.
            EXPECT_EQ(reply_of(std::move(sent)), error(std::get<std::string>(c.outcome)));
        }
    }
}

// A backend's keys: every grab is recorded, and a key can be made to refuse with a reason.
class TestKeys final : public core::PageHotkeys {
  public:
    using core::PageHotkeys::PageHotkeys;
    using core::PageHotkeys::report;

    std::vector<std::string> held;                // the texts of the keys grabbed now, in order
    // Looked up by the exact spelling the page used, so a refusal for "F7" does not apply to "f7".
    std::map<std::string, std::string> refusals;  // by the shortcut's text
    // When set, start() fails with this reason, like a system where no shortcut can be grabbed at
    // all.
    std::optional<std::string> unstartable;

  private:
    platform::Result<void> start() override {
        if (unstartable) {
            return platform::fail(*unstartable);
        }
        return {};
    }
    // A refused key returns before anything is recorded, so held lists only grabs that succeeded.
    platform::Result<void> grab(const core::HotkeyRequest& request) override {
        if (const auto refusal = refusals.find(request.text); refusal != refusals.end()) {
            return platform::fail(refusal->second);
        }
        held.push_back(request.text);
        // release() is given only the parsed shortcut, so the spelling is kept under its id to
        // find the right entry in held again.
        texts_[request.shortcut.id()] = request.text;
        return {};
    }
    void release(const platform::Shortcut& shortcut) override {
        // Only a key grabbed earlier may be released: at() throws for an id that was never
        // grabbed, which would expose a stray release from the base class.
        std::erase(held, texts_.at(shortcut.id()));
    }

    // Entries stay after a release and are overwritten by the next grab of the same key, so held
    // and not this map tells what is grabbed now.
    std::map<std::uint32_t, std::string> texts_;
};

platform::Shortcut shortcut(std::string_view text) {
    return platform::parse_shortcut(text).value();
}

// The message a document should receive for a key. The text must be spelled as it was registered,
// because that spelling is what the payload carries; the id comes from parsing and is the same for
// "F5" and "f5". The default frame and handler match those of register_keys().
json press(std::string_view text, bool pressed, const std::string& frame = frame_a,
           std::int64_t handler = 7) {
    return {{"frame", frame},
            {"handler", handler},
            {"payload",
             {{"shortcut", text},
              {"id", shortcut(text).id()},
              {"state", pressed ? "Pressed" : "Released"}}}};
}

// Sends hotkey commands through the real service dispatch down to the recording keys, so argument
// reading, the base class's bookkeeping and the replies are tested together. Member order matters:
// deliveries must exist before keys and host, and app before host, because each is handed to the
// next one's constructor.
class PageHotkeysTest : public testing::Test {
  protected:
    // Returns the page's one reply. The call is let go before the reply is read, so a command that
    // nobody answers still produces one.
    json call(std::string_view command, json args, const Caller& caller = built_in_page) {
        return dispatched(services, "hotkey:" + std::string(command), std::move(args), caller);
    }
    json register_keys(std::vector<std::string> texts, const std::string& frame = frame_a,
                       std::int64_t handler = 7, const Caller& caller = built_in_page) {
        return call("register", {{"shortcuts", texts}, {"handler", handler}, {"frame", frame}},
                    caller);
    }
    json is_registered(std::string_view text) {
        return call("is_registered", {{"shortcut", text}});
    }

    TestDeliveries deliveries;
    TestKeys keys{deliveries};
    platform::fake::FakeApp app{platform::fake::test_context({})};
    platform::fake::FakeServiceHost host{app, deliveries};
    core::Services services{host, deliveries};

    // The services were built before this runs, so they can't have kept the key service from their
    // constructor; it has to be in place before the first command.
    void SetUp() override { host.hotkey_service = &keys; }
};

TEST_F(PageHotkeysTest, BadArgumentsRejectTheCallWithTheirReasonAndGrabNothing) {
    struct Case {
        std::string_view what;
        std::string_view command;
        json args;
        std::string error;
    };
    // A braced list passed here becomes a JSON array, even with one element, while a plain "F5"
    // stays a string. The row "register of a text" relies on that difference.
    const auto register_args = [](json shortcuts) {
        return json{{"shortcuts", std::move(shortcuts)}, {"handler", 7}, {"frame", frame_a}};
    };
    // Several rows put a good "F5" before the bad entry, so a command that grabbed or released
    // while still checking would be caught. Errors quote the shortcut as the page wrote it but the
    // unknown key in lower case: "F99" is reported with key "f99".
    const Case cases[] = {
        {"is_registered without a shortcut", "is_registered", json::object(),
         invalid("hotkey:is_registered", "shortcut", "missing required key shortcut")},
        {"is_registered of a list",
         "is_registered",
         {{"shortcut", {"F5"}}},
         invalid("hotkey:is_registered", "shortcut", "expected a string, got array")},
        {"is_registered of no key",
         "is_registered",
         {{"shortcut", "ctrl+nope"}},
         invalid("hotkey:is_registered", "shortcut",
                 R"(invalid shortcut "ctrl+nope": unknown key "nope")")},
        {"register of a text", "register", register_args("F5"),
         invalid("hotkey:register", "shortcuts", "expected an array of strings, got string")},
        {"register with an unknown modifier", "register", register_args({"F5", "hyper+a"}),
         invalid("hotkey:register", "shortcuts",
                 R"(invalid shortcut "hyper+a": unknown modifier "hyper")")},
        {"register without a handler",
         "register",
         {{"shortcuts", {"F5"}}, {"frame", frame_a}},
         invalid("hotkey:register", "handler", "missing required key handler")},
        {"register without a frame",
         "register",
         {{"shortcuts", {"F5"}}, {"handler", 7}},
         invalid("hotkey:register", "frame", "missing required key frame")},
        {"register with a frame that is no token",
         "register",
         {{"shortcuts", {"F5"}}, {"handler", 7}, {"frame", "ABC"}},
         invalid("hotkey:register", "frame", "not a document of this page")},
        {"unregister without shortcuts", "unregister", json::object(),
         invalid("hotkey:unregister", "shortcuts", "missing required key shortcuts")},
        {"unregister without a frame",
         "unregister",
         {{"shortcuts", {"F5"}}},
         invalid("hotkey:unregister", "frame", "missing required key frame")},
        {"register of a plain letter", "register", register_args({"F5", "a"}),
         invalid("hotkey:register", "shortcuts",
                 "the shortcut a needs Ctrl, Alt or Super, or must be one of F1 to F24")},
        {"register of Shift and a letter", "register", register_args({"shift+S"}),
         invalid("hotkey:register", "shortcuts",
                 "the shortcut shift+S needs Ctrl, Alt or Super, or must be one of F1 to F24")},
        {"unregister of no key",
         "unregister",
         {{"shortcuts", {"F5", "F99"}}, {"frame", frame_a}},
         invalid("hotkey:unregister", "shortcuts", R"(invalid shortcut "F99": unknown key "f99")")},
        {"a command the service lacks", "bind", json::object(), "Command hotkey:bind not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call(c.command, c.args), error(c.error));
    }
    // All rows share the same keys object, so one check after the loop covers every rejected call.
    EXPECT_TRUE(keys.held.empty());
}

TEST_F(PageHotkeysTest, RegisterGrabsEveryShortcutOrNone) {
    ASSERT_EQ(register_keys({"ctrl+shift+A", "F5"}), ok(nullptr));
    EXPECT_EQ(keys.held, (std::vector<std::string>{"ctrl+shift+A", "F5"}));
    // Neither the order of the modifiers nor the case of the letters matters: this is the key
    // registered as "ctrl+shift+A".
    EXPECT_EQ(is_registered("Shift+Ctrl+a"), ok(true));
    EXPECT_EQ(is_registered("F6"), ok(false));

    keys.refusals["F7"] = "the shortcut F7 is held by another program";
    // F6 is grabbed before F7 is refused, so it has to be released again. The check of held below
    // would otherwise list it.
    EXPECT_EQ(register_keys({"F6", "F7"}), error("the shortcut F7 is held by another program"));
    // "f5" is the key already held as "F5", so F8 must not stay grabbed either.
    EXPECT_EQ(register_keys({"F8", "f5"}), error("the shortcut f5 is already registered"));
    // The duplicate lies within the list itself: "F9" and "f9" are one key. Nothing was held under
    // it before the call, so comparing with earlier registrations alone would miss it.
    EXPECT_EQ(register_keys({"F9", "F10", "f9"}), error("the shortcut f9 is already registered"));
    EXPECT_EQ(keys.held, (std::vector<std::string>{"ctrl+shift+A", "F5"}));
    EXPECT_EQ(is_registered("F6"), ok(false));

    keys.unstartable = "system-wide shortcuts need an X11 display";
    // Even an empty list reports that shortcuts can't work here. start() is thus asked again on
    // this call, although the earlier registrations in this test succeeded.
    EXPECT_EQ(register_keys({}), error("system-wide shortcuts need an X11 display"));
}

TEST_F(PageHotkeysTest, ADocumentOfAnotherPageCannotRegister) {
    ASSERT_EQ(register_keys({"F5"}, frame_a), ok(nullptr));
    // The token is well formed and already belongs to a document of the main window, so it is the
    // calling window that causes the refusal. Without this check one window could register keys in
    // the name of another's document.
    EXPECT_EQ(register_keys({"F6"}, frame_a, 7, second_window),
              error(invalid("hotkey:register", "frame", "not a document of this page")));
    EXPECT_EQ(keys.held, std::vector<std::string>{"F5"});
}

TEST_F(PageHotkeysTest, PressesReachTheHoldingDocumentOnceUntilReleased) {
    ASSERT_EQ(register_keys({"F5"}, frame_a, 7), ok(nullptr));
    ASSERT_EQ(register_keys({"ctrl+B"}, frame_b, 9, second_window), ok(nullptr));

    EXPECT_TRUE(keys.report(shortcut("F5"), true));
    // A held key may be reported again and again; only the first press is passed on, and the
    // result says whether this report was.
    EXPECT_FALSE(keys.report(shortcut("F5"), true));  // a repeat while held
    // Reported in lower case but registered as "ctrl+B". Keys are matched by what they parse to,
    // and the delivered text below keeps the registered spelling.
    EXPECT_TRUE(keys.report(shortcut("ctrl+b"), true));
    EXPECT_TRUE(keys.report(shortcut("F5"), false));
    // The key is already up, so a second release is dropped just as a repeated press is.
    EXPECT_FALSE(keys.report(shortcut("F5"), false));
    EXPECT_FALSE(keys.report(shortcut("F6"), true));  // nobody's
    // Six reports give three messages, in the order they happened. Each carries the frame and
    // handler of its own registration: 7 in frame_a for F5, 9 in frame_b for ctrl+B.
    EXPECT_EQ(deliveries.pushed, (std::vector{press("F5", true), press("ctrl+B", true, frame_b, 9),
                                              press("F5", false)}));

    // F6 was never registered, and naming it is no error. F5 is released although it is spelled
    // "f5" here.
    ASSERT_EQ(call("unregister", {{"shortcuts", {"f5", "F6"}}, {"frame", frame_a}}), ok(nullptr));
    EXPECT_EQ(keys.held, std::vector<std::string>{"ctrl+B"});
    EXPECT_FALSE(keys.report(shortcut("F5"), true));
    EXPECT_EQ(is_registered("F5"), ok(false));
}

// Keys that are typed into other programs are never a page's: a page's shortcut needs Ctrl, Alt
// or Super, or is a function key; and the chords of editing and of the desktop stay theirs.
TEST(PageShortcutRule, OnlyChordsAndFunctionKeysOutsideEditingAndTheDesktopArePagesToTake) {
    // The three possible answers: the page may have the shortcut, it is ordinary typing, or it
    // belongs to editing or the desktop.
    enum Verdict { taken, typed, reserved };
    // Close pairs show how narrow the rules are. Shift alone does not turn typing into a chord, so
    // "shift+a" is refused. "ctrl+c" is reserved but "ctrl+shift+c" is free, while "ctrl+z" is
    // reserved with and without Shift. "alt+F4" is reserved, yet "alt+F3" and "ctrl+F4" are not.
    // With Ctrl and Alt together F1 and F12 are reserved but F13 is free.
    const std::pair<std::string_view, Verdict> cases[] = {
        {"a", typed},
        {"S", typed},
        {"enter", typed},
        {"space", typed},
        {"tab", typed},
        {"escape", typed},
        {"backspace", typed},
        {"up", typed},
        {"5", typed},
        {"shift+a", typed},
        {"shift+enter", typed},
        {"shift+insert", typed},
        {"Ctrl+Shift+K", taken},
        {"ctrl+b", taken},
        {"ctrl+shift+c", taken},
        {"alt+a", taken},
        {"ctrl+alt+F13", taken},
        {"ctrl+super+l", taken},
        {"F1", taken},
        {"f12", taken},
        {"F13", taken},
        {"F24", taken},
        {"shift+F5", taken},
        {"alt+F3", taken},
        {"ctrl+F4", taken},
        {"ctrl+a", reserved},
        {"ctrl+c", reserved},
        {"Ctrl+V", reserved},
        {"ctrl+x", reserved},
        {"ctrl+z", reserved},
        {"ctrl+shift+z", reserved},
        {"ctrl+y", reserved},
        {"ctrl+s", reserved},
        {"ctrl+insert", reserved},
        {"super+l", reserved},
        {"super+d", reserved},
        {"super+shift+s", reserved},
        {"cmd+q", reserved},
        {"alt+tab", reserved},
        {"alt+shift+tab", reserved},
        {"alt+F4", reserved},
        {"alt+space", reserved},
        {"ctrl+alt+delete", reserved},
        {"ctrl+alt+F1", reserved},
        {"ctrl+alt+f12", reserved},
        {"ctrl+alt+backspace", reserved},
        {"ctrl+alt+left", reserved},
        {"ctrl+alt+l", reserved},
        {"ctrl+shift+escape", reserved},
    };
    for (const auto& [text, verdict] : cases) {
        const auto refusal = core::page_refusal(shortcut(text), text);
        const std::string why = refusal.value_or("taken");
        // page_refusal() gives only a text, or nothing when the page may take the key. The two
        // refusals are told apart by the words "needs Ctrl", so rewording that message means
        // changing this check too.
        const Verdict got = !refusal                                      ? taken
                            : why.find("needs Ctrl") != std::string::npos ? typed
                                                                          : reserved;
        EXPECT_EQ(got, verdict) << text << ": " << why;
    }
    EXPECT_EQ(core::page_refusal(shortcut("ctrl+c"), "Ctrl+C"),
              "the shortcut Ctrl+C belongs to editing or to the desktop, which pages cannot take");
}

// A page holds a few shortcuts, counted over its top-level document whatever tokens it names.
TEST_F(PageHotkeysTest, APageHoldsABoundedNumberOfShortcuts) {
    std::vector<std::string> first;
    // One fewer than the limit: with a limit of 16 this registers F1 to F15 and leaves room for a
    // single key.
    for (int n = 1; n <= static_cast<int>(core::PageHotkeys::per_document) - 1; ++n) {
        first.push_back("F" + std::to_string(n));
    }
    ASSERT_EQ(register_keys(first, frame_a), ok(nullptr));
    const std::string refusal = "a page holds at most 16 shortcuts; unregister some first";
    // 15 held and 2 asked for make 17, so the whole call is refused although one key would fit. It
    // comes from the other frame, so both frames are counted together.
    EXPECT_EQ(register_keys({"ctrl+F1", "ctrl+F2"}, frame_b), error(refusal));
    // Works only because the refused call above kept nothing: ctrl+F1 is still free, and it is the
    // sixteenth key.
    ASSERT_EQ(register_keys({"ctrl+F1"}, frame_b), ok(nullptr));
    EXPECT_EQ(register_keys({"ctrl+F2"}, frame_a), error(refusal));
    EXPECT_EQ(keys.held.size(), core::PageHotkeys::per_document);

    // Puts frame_b under a different top-level document. Its keys are no longer counted with those
    // of frame_a, so the call refused above for frame_a now succeeds here.
    deliveries.documents[frame_b] = 2;
    EXPECT_EQ(register_keys({"ctrl+F2"}, frame_b), ok(nullptr)) << "another document's own bound";
}

TEST_F(PageHotkeysTest, ADocumentLetsGoOfItsOwnKeysOnly) {
    ASSERT_EQ(register_keys({"F5"}, frame_a), ok(nullptr));
    ASSERT_EQ(register_keys({"F6"}, frame_b), ok(nullptr));
    // F6 belongs to this frame and comes first in the list, but F5 belongs to frame_a. Ownership
    // of the whole list must be checked before any release, or F6 would already be gone when the
    // error is found.
    EXPECT_EQ(call("unregister", {{"shortcuts", {"F6", "F5"}}, {"frame", frame_b}}),
              error("the shortcut F5 is held by another document"));
    EXPECT_EQ(keys.held, (std::vector<std::string>{"F5", "F6"}));
    // F7 is held by nobody and is passed over; only a key held by another document is an error.
    EXPECT_EQ(call("unregister", {{"shortcuts", {"F6", "F7"}}, {"frame", frame_b}}), ok(nullptr));
    EXPECT_EQ(keys.held, std::vector<std::string>{"F5"});
}

TEST_F(PageHotkeysTest, GoneDocumentsLetTheirKeysGo) {
    ASSERT_EQ(register_keys({"F5", "F6"}, frame_a), ok(nullptr));
    ASSERT_EQ(register_keys({"F7"}, frame_b, 9, second_window), ok(nullptr));
    // Only marks the document as gone. Its keys stay grabbed until drop_gone_documents() asks
    // about each holder.
    deliveries.gone.insert(frame_a);

    keys.drop_gone_documents();

    // Both keys of the gone document are released, and the second window's key stays.
    EXPECT_EQ(keys.held, std::vector<std::string>{"F7"});
    EXPECT_EQ(is_registered("F5"), ok(false));
    EXPECT_EQ(is_registered("F7"), ok(true));
}

// The engine's alert and confirm texts, where no page script cuts them, fit a box.
TEST(BoxMessage, ALongerTextIsCutAtACharacterToTheBoxsLimit) {
    // Exactly at the limit of 4096 bytes, so the text comes back unchanged and without an
    // ellipsis.
    const std::string fits(4096, 'x');
    EXPECT_EQ(platform::core::box_message(fits), fits);
    const std::string cut = platform::core::box_message(std::string(8 << 20, 'y'));
    // The ellipsis takes three bytes in UTF-8 and counts towards the limit: 4093 + 3 = 4096.
    EXPECT_EQ(cut, std::string(4093, 'y') + "\u2026");
    // Three-byte characters: the cut falls between them, never inside one.
    std::string wide;
    // 2000 characters of three bytes each make 6000 bytes, well over the limit.
    for (int i = 0; i < 2000; ++i) {
        wide += "\u6e38";
    }
    const std::string wide_cut = platform::core::box_message(wide);
    EXPECT_LE(wide_cut.size(), 4096u);
    // The ellipsis leaves 4093 bytes, which hold 1364 whole characters, or 4092 bytes. The result
    // is 4095 bytes: one byte stays unused so that no character is split.
    EXPECT_EQ(wide_cut, wide.substr(0, 4092) + "\u2026");
}

}  // namespace
