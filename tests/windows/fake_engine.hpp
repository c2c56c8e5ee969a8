#pragma once

#include <unknwn.h>

// Creates the stand-in engine's environment and hands it, later, to the program's
// environment-created handler.
void start_fake_engine(IUnknown* created_handler);
