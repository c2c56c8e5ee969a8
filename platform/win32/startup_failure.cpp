#include "startup_failure.hpp"

#include <string>

#include "text.hpp"

namespace platform::win32 {

void show_fatal_error(std::string_view product, std::string_view chinese, std::string_view english,
                      const Error& error) {
    const std::string text =
        std::string(chinese) + "\n\n" + std::string(english) + "\n\n(" + error.message + ")";
    // No owner: the program's window may be gone, or be about to. In front, since the player is
    // waiting for the program.
    MessageBoxW(nullptr, widen(text).c_str(), widen(product).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

// The player's language first, then English, as the installer speaks.
void show_startup_failure(std::string_view product, const Error& error) {
    const std::string name(product);
    if (error.code == ErrorCode::web_engine_missing) {
        const std::string address(runtime_download_address);
        show_fatal_error(product,
                         name +
                             " 需要 Microsoft Edge WebView2 运行时，但这台电脑上没有安装。请从 " +
                             address + " 下载安装后再启动 " + name + "。",
                         name +
                             " needs the Microsoft Edge WebView2 Runtime, which is not installed "
                             "on this computer. Get it from " +
                             address + " and start " + name + " again.",
                         error);
        return;
    }
    show_fatal_error(product, name + " 无法启动。", name + " could not start.", error);
}

}  // namespace platform::win32
