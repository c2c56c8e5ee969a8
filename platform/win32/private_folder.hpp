#pragma once

// The web view's user-data folder (cookies, storage, cache) is the player's alone: Windows' form
// of a 0700 folder.

#include <string>

#include "platform/error.hpp"

namespace platform::win32 {

// Makes `path` (its parent must exist) a folder whose protected access list grants full control
// to the current user and to the system and to nobody else, inherited by everything made in it.
// A missing folder is made so; one left open (by an earlier version, or changed since) is set so
// again, with what it holds.
Result<void> make_private_folder(const std::wstring& path);

}  // namespace platform::win32
