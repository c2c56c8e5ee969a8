#pragma once

#include <string_view>

namespace platform::core {

// Start-up steps stamped for the start-up benchmark (bench/startup.sh --trace). When the
// environment has VELMORIA_TRACE_STARTUP set, each step is written to stderr as
// "velmoria-trace SECONDS STEP", SECONDS being the monotonic clock in the same terms as the
// benchmark's launch stamp; otherwise nothing is written.
bool tracing_startup();
void trace_startup(std::string_view step);

}  // namespace platform::core
