// The page API's helpers and shapes for every service but menus and tray icons
// (command_docs_menu.cpp, command_docs_tray.cpp), and the parts put together.
#include "platform/core/command_docs.hpp"

#include <algorithm>

#include "platform/core/delivery_queue.hpp"
#include "platform/core/fixed_text.hpp"

namespace platform::core {

namespace {

std::vector<HelperDoc> common_helpers() {
    return {
        {"event.listen",
         "(event: string, handler: (item: VelmoriaEventItem) => void) => Promise<() => "
         "Promise<null>>",
         "`event:listen`; resolves to a function that stops listening"},
        {"event.emit", "(event: string, payload?: unknown) => Promise<null>", "`event:emit`"},
        {"event.emitTo", "(target: string, event: string, payload?: unknown) => Promise<null>",
         "`event:emit_to`"},
        {"hotkey.register",
         "(shortcuts: string | string[], handler: (item: VelmoriaShortcutItem) => void) => "
         "Promise<null>",
         "`hotkey:register`"},
        {"hotkey.unregister", "(shortcuts: string | string[]) => Promise<null>",
         "`hotkey:unregister`"},
        {"hotkey.isRegistered", "(shortcut: string) => Promise<boolean>", "`hotkey:is_registered`"},
        {"dialog.message",
         "(message: string, options?: Omit<VelmoriaCommands[\"dialog:message\"][\"args\"], "
         "\"message\">) => "
         "Promise<null>",
         "`dialog:message`; where the page may use dialogs, `alert` shows this box too"},
        {"dialog.ask",
         "(message: string, options?: Omit<VelmoriaCommands[\"dialog:ask\"][\"args\"], "
         "\"message\">) => "
         "Promise<boolean>",
         "`dialog:ask`"},
        {"dialog.confirm",
         "(message: string, options?: Omit<VelmoriaCommands[\"dialog:confirm\"][\"args\"], "
         "\"message\">) => "
         "Promise<boolean>",
         "`dialog:confirm`; where the page may use dialogs, `confirm` shows this box too"},
        {"dialog.open",
         "(options?: VelmoriaCommands[\"dialog:open\"][\"args\"]) => Promise<string | string[] | "
         "null>",
         "`dialog:open`"},
        {"dialog.save",
         "(options?: VelmoriaCommands[\"dialog:save\"][\"args\"]) => Promise<string | null>",
         "`dialog:save`"},
        {"notification.show",
         "(options: VelmoriaCommands[\"notification:show\"][\"args\"]) => Promise<number>",
         "`notification:show`; where the page may use notifications, `Notification` shows them "
         "too"},
        {"notification.isPermissionGranted", "() => Promise<true>",
         "`notification:is_permission_granted`"},
        {"notification.requestPermission", "() => Promise<\"granted\">",
         "`notification:request_permission`"},
        {"notification.addListener",
         "(handler: (item: VelmoriaNotificationItem) => void) => Promise<number>",
         "`notification:add_listener`; resolves to the listener's id"},
        {"placement.moveTo", "(position: VelmoriaPosition) => Promise<null>",
         "`placement:move_to`"},
        {"shell.open", "(path: string) => Promise<null>",
         "`shell:open`; where the page may use the shell, links with target \"_blank\" open "
         "there too"},
    };
}

// Defines the named TypeScript types that the command and helper tables mention. The link is by
// spelling alone, so a type renamed or removed here leaves its old name standing in those tables
// without a compile error.
std::vector<TypeDoc> common_types() {
    // Types may build on one another: VelmoriaMonitor is made of VelmoriaPoint and VelmoriaSize.
    // VelmoriaSize says just "pixels" because image:size answers in the image's own pixels and the
    // window commands in physical ones. In VelmoriaNotificationItem the type field tells the two
    // shapes apart, and only the "action" shape has an action to read.
    return {
        {"VelmoriaPoint", "{ x: number; y: number }", "a place in physical pixels"},
        {"VelmoriaSize", "{ width: number; height: number }", "a size in pixels"},
        {"VelmoriaMonitor",
         "{ name: string | null; position: VelmoriaPoint; size: VelmoriaSize; work_area: { "
         "position: VelmoriaPoint; size: VelmoriaSize }; scale_factor: number }",
         "a monitor: its whole area and the part not taken by panels, in physical pixels"},
        {"VelmoriaPosition",
         R"("center" | "top_left" | "top_right" | "bottom_left" | "bottom_right" | "top_center" | "bottom_center" | "left_center" | "right_center")",
         "a place on a monitor"},
        {"VelmoriaFileFilter", "{ name: string; extensions: string[] }",
         "a kind of file a dialog offers; extensions without the dot"},
        {"VelmoriaNotification", "{ id: number; title: string; body: string }",
         "a notification shown"},
        {"VelmoriaChannel", "{ id: string; name: string }", "a notification channel"},
        {"VelmoriaEventItem", "{ event: string; id: number; payload: unknown }",
         "an event as a listener gets it (id: the listener's)"},
        {"VelmoriaShortcutItem",
         R"({ shortcut: string; id: number; state: "Pressed" | "Released" })",
         "a press or release of a page's shortcut"},
        {"VelmoriaNotificationItem",
         R"({ type: "closed"; id: number } | { type: "action"; id: number; action: string })",
         "what a notification listener gets"},
    };
}

PageApiDocs all_docs() {
    PageApiDocs all = common_api_docs();
    for (PageApiDocs part : {menu_api_docs(), tray_api_docs()}) {
        std::ranges::move(part.helpers, std::back_inserter(all.helpers));
        std::ranges::move(part.types, std::back_inserter(all.types));
    }
    return all;
}

}  // namespace

std::string_view deliveries_doc() {
    using Queue = DeliveryQueue;
    static constexpr auto doc =
        text("Commands that take a `handler` (listeners, shortcuts, menus, tray icons, "
             "notifications) hand their items to that callback in the document named by "
             "`frame`. What waits for a top-level document, over all the tokens it names, is "
             "bounded: at most ") +
        number<Queue::max_items> + text(" items and ") + number<(Queue::max_bytes >> 20)> +
        text(" MiB. At the bound the document's oldest waiting item goes, or the new one when "
             "what the page was sent and has not yet taken fills the bound; the next answer to "
             "the document's token then carries `\"dropped\": n`, how many of its items went, "
             "and the page script warns on the console with that count.");
    return doc;
}

PageApiDocs common_api_docs() {
    return {common_helpers(), common_types()};
}

// The full documents are put together on the first call and kept until the program ends, so the
// reference may be held on to. Later calls return the same object, which is const and therefore
// never changes under a reader.
const PageApiDocs& page_api_docs() {
    // A local static is initialised once even when several threads arrive together; the others
    // wait for the first to finish. It also means that the tables are not built before something
    // asks for them.
    static const PageApiDocs docs = all_docs();
    return docs;
}

}  // namespace platform::core
