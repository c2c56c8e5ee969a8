#pragma once

// What page authors are told about the page API beyond the command table's rows (which say each
// command's arguments, answer and errors), so that the reference in docs/ (page-api.md,
// velmoria-host.d.ts) is generated from the program itself: the helper functions the page script
// puts beside `invoke`, and the shapes the commands and helpers share. Types are TypeScript, as
// the declaration file gives them.

#include <string_view>
#include <vector>

namespace platform::core {

// A function of window.velmoriaHost beside `invoke`, added by the page script.
struct HelperDoc {
    std::string_view path;       // below velmoriaHost, such as "event.listen"
    std::string_view signature;  // TypeScript function type
    std::string_view meaning;
};

// A named shape the commands and helpers share.
struct TypeDoc {
    std::string_view name;
    std::string_view definition;  // TypeScript
    std::string_view meaning;
};

struct PageApiDocs {
    std::vector<HelperDoc> helpers;
    std::vector<TypeDoc> types;
};

// How items reach a page's callbacks, with the bound of what waits for a document.
std::string_view deliveries_doc();

// Every part's documents together.
const PageApiDocs& page_api_docs();

// The parts, each in its own file: the menus' and the tray icons' beside the rest.
PageApiDocs common_api_docs();
PageApiDocs menu_api_docs();
PageApiDocs tray_api_docs();

}  // namespace platform::core
