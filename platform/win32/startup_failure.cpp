#include "startup_failure.hpp"

#include <string>

#include "text.hpp"

namespace platform::win32 {

namespace {

// The player's language first, then English, as the installer speaks.
std::string box_text(std::string_view product, const Error& error) {
    const std::string name(product);
    if (error.code == ErrorCode::web_engine_missing) {
        const std::string address(runtime_download_address);
        return name + " 需要 Microsoft Edge WebView2 运行时，但这台电脑上没有安装。请从 " +
               address + " 下载安装后再启动 " + name + "。\n\n" + name +
               " needs the Microsoft Edge WebView2 Runtime, which is not installed on this "
               "computer. Get it from " +
               address + " and start " + name + " again.\n\n(" + error.message + ")";
    }
    return name + " 无法启动。\n\n" + name + " could not start.\n\n(" + error.message + ")";
}

}  // namespace

void show_startup_failure(std::string_view product, const Error& error) {
    // No owner: no window of the program is left. In front, since the player is waiting for the
    // program to appear.
    MessageBoxW(nullptr, widen(box_text(product, error)).c_str(), widen(product).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace platform::win32
