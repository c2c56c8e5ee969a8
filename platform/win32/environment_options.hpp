#pragma once

#include "com.hpp"
#include "webview2.hpp"

namespace platform::win32 {

// The options the web-view environment is created with: the browser arguments that keep a
// game page hidden in the tray running at full rate and let its sound start without a click.
ComPtr<wv2::ICoreWebView2EnvironmentOptions> make_environment_options();

}  // namespace platform::win32
