// Resources: a page releases a handle it holds (see resources.hpp).
#include "service_handlers.hpp"

namespace platform::core {

namespace {

constexpr ArgSpec rid_arg{"rid", "number", required,
                          "a handle this page holds (an image, a menu, a tray icon)", "1"};

constexpr std::string_view no_resource = "no resource with id RID";

void resource_release(ServiceState& state, const Call& call) {
    const auto rid = Args(call).integer(rid_arg);
    if (!rid) {
        return;
    }
    // A handle another page holds is answered as one that does not exist.
    if (!state.resources.release(*rid, call->caller())) {
        call->reject(filled(no_resource, "RID", std::to_string(*rid)));
        return;
    }
    refresh_menu_bars(state);  // a released menu or entry leaves the menu bar it was in
    call->resolve(nullptr);
}

constexpr const ArgSpec* release_args[] = {&rid_arg};
constexpr CommandError release_errors[] = {no_resource};

constexpr CommandSpec rows[] = {
    {"resource:release", "Release a resource handle", granted, resource_release, release_args,
     "null", "once the resource is gone; a document's resources also go when the document does",
     release_errors},
};

}  // namespace

std::span<const CommandSpec> resource_commands() {
    return rows;
}

}  // namespace platform::core
