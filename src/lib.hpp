#pragma once

#include "platform/app.hpp"

namespace lib {

// Assembles the application, runs it, and ends the process with its exit code.
[[noreturn]] void run();

// Registers the services and installs the handlers, in start-up order.
platform::Builder assemble();

// Builds the context from the given record and runs the assembled application; returns the
// process's exit status, after writing the fatal start-up error when anything failed.
int start(platform::Config config, platform::ImagePixels default_window_icon);

// Writes the fatal start-up error to the error stream; returns the failure status.
int fatal_startup_error(const platform::Error& error);

}  // namespace lib
