#pragma once

#include <string>
#include <string_view>

#include "com.hpp"
#include "webview2.hpp"

namespace platform::win32 {

// The program's browser arguments: a game page hidden in the tray runs at full rate and its
// sound starts without a click.
inline constexpr std::wstring_view browser_arguments =
    L"--autoplay-policy=no-user-gesture-required --disable-background-timer-throttling "
    L"--disable-renderer-backgrounding --disable-backgrounding-occluded-windows";

// The options the web-view environment is created with: these browser arguments and the oldest
// runtime version the backend relies on.
ComPtr<wv2::ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring arguments);

}  // namespace platform::win32
