#pragma once

// Text at the Win32 boundary: the platform API speaks UTF-8, Windows speaks UTF-16.

#include <string>
#include <string_view>

#include "win.hpp"

namespace platform::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The code as Windows tools print it, such as "0x80070002".
std::string hresult_code(HRESULT hr);

}  // namespace platform::win32
