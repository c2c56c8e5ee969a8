#pragma once

#include "platform/content.hpp"

namespace config {

// The start page and its files, compressed when the program was built (tools/embed_content),
// with the script hash of "/main.js" and no inline-script hashes.
const platform::ContentTable& builtin_content();

}  // namespace config
