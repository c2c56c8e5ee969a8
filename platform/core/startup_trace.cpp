#include "platform/core/startup_trace.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace platform::core {

bool tracing_startup() {
    // Read once, before any other thread runs: nothing sets the variable later.
    static const bool enabled =
        std::getenv("VELMORIA_TRACE_STARTUP") != nullptr;  // NOLINT(concurrency-mt-unsafe)
    return enabled;
}

void trace_startup(std::string_view step) {
    if (!tracing_startup()) {
        return;
    }
    const std::chrono::duration<double> now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "velmoria-trace %.6f %.*s\n", now.count(), static_cast<int>(step.size()),
                 step.data());
}

}  // namespace platform::core
