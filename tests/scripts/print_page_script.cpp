// Prints the page script the host installs, with every service's part, for the transport named
// on the command line ("scheme" or "messages").
#include <array>
#include <cstdio>
#include <string_view>

#include "platform/core/page_scripts.hpp"

int main(int argc, char** argv) {
    using platform::PluginKind;
    using platform::core::PageTransport;
    if (argc != 2 || (std::string_view(argv[1]) != "scheme" &&
                      std::string_view(argv[1]) != "messages")) {
        std::fputs("usage: print_page_script scheme|messages\n", stderr);
        return 2;
    }
    const std::array plugins{PluginKind::notification, PluginKind::window_positioning,
                             PluginKind::dialog, PluginKind::shell};
    const auto transport = std::string_view(argv[1]) == "messages" ? PageTransport::web_messages
                                                                   : PageTransport::scheme_requests;
    const std::string script = platform::core::page_script(plugins, transport);
    std::fwrite(script.data(), 1, script.size(), stdout);
    return 0;
}
