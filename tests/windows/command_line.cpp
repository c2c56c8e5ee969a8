// Checks quote_argument against Windows' own command-line parser: every argument of the table,
// quoted and put on a command line, must come back unchanged from CommandLineToArgvW.

// The shell API needs <windows.h> first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <string>
#include <vector>

#include "shell.hpp"

int main() {
    const std::vector<std::wstring> arguments{
        L"https://game.velmoria.example/qelt/",
        L"https://game.velmoria.example/a b?x=1&y=\"2\"",
        L"",
        L"plain",
        L"two words",
        L"tab\there",
        L"ends with a backslash\\",
        L"C:\\Program Files\\",
        L"\\\\server\\share\\",
        L"quote \" inside",
        L"backslashes before a quote \\\\\" then",
        L"\"",
        L"\\\"",
        L"trailing \\\\",
        L"\u6e38\u620f\u5b98\u7f51",
    };
    std::wstring line = L"program";
    for (const auto& argument : arguments) {
        line += L' ' + platform::win32::quote_argument(argument);
    }
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
    int failures = 0;
    if (parsed == nullptr || count != static_cast<int>(arguments.size()) + 1) {
        std::printf("FAIL: the command line splits into %d arguments, not %zu\n", count - 1,
                    arguments.size());
        return 1;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != parsed[i + 1]) {
            ++failures;
            std::printf("FAIL: argument %zu comes back changed\n", i + 1);
        }
    }
    LocalFree(parsed);
    std::printf("%s: %zu arguments\n", failures == 0 ? "ok" : "FAIL", arguments.size());
    return failures == 0 ? 0 : 1;
}
