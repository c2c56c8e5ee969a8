#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/plugins.hpp"

namespace platform::core {

// Which plug-in services an application has registered; each kind at most once.
class PluginRegistry {
  public:
    Result<void> add(PluginKind kind) {
        if (has(kind)) {
            return fail("the " + std::string(plugin_name(kind)) + " service is already registered");
        }
        kinds_.push_back(kind);
        return {};
    }

    // For a service that may be added more than once (the keyboard-shortcut service, each time
    // with more keys): registered from the first time on.
    void include(PluginKind kind) {
        if (!has(kind)) {
            kinds_.push_back(kind);
        }
    }
    bool has(PluginKind kind) const { return std::ranges::find(kinds_, kind) != kinds_.end(); }

  private:
    std::vector<PluginKind> kinds_;
};

}  // namespace platform::core
