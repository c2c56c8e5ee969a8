#pragma once

// Which host commands a page may call. Kept free of std::expected so that the fuzz targets
// (built with a clang that cannot compile it) can use it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The addresses of one web site: a scheme and a host compared exactly (ASCII case aside), and
// a port (none: the scheme's default); any path, query and fragment. An address with
// user-info, another port, another scheme or any other host does not match.
struct UrlPattern {
    std::string scheme;
    std::string host;
    std::optional<std::uint16_t> port;

    friend bool operator==(const UrlPattern&, const UrlPattern&) = default;
};

// The pattern of a site given as "scheme://host[:port]" (http or https, nothing after the
// host and port but an optional "/"); nullopt when the text is not of that form.
std::optional<UrlPattern> site_pattern(std::string_view origin);

// Whether the address, as the engine reports it for a frame (a full URL or a serialised
// origin), belongs to the pattern's site.
bool url_matches(const UrlPattern& pattern, std::string_view url);

// Glob match of a label: "*" stands for any run of characters, "?" for one; all else is
// literal and case-sensitive.
bool glob_matches(std::string_view pattern, std::string_view text);

enum class PageOrigin {
    local,   // served by the application from its built-in content
    remote,  // anything else; classified by its URL
};

// One allowance for a command: pages of the given origin hosted in a window whose label matches
// one of `windows`, or in a web view whose label matches one of `webviews`.
struct Grant {
    PageOrigin origin = PageOrigin::local;
    // For a remote grant: the site whose pages it covers. A remote grant without one matches
    // nothing.
    std::optional<UrlPattern> remote;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
};

// Command key ("service:command") -> its grants; fixed when the program is built.
using PermissionTable = std::map<std::string, std::vector<Grant>, std::less<>>;

// Every command the services know, granted or not: key -> a one-line description. It decides
// nothing; it only tells a known command that is refused from a name nobody knows.
using CommandCatalogue = std::map<std::string, std::string, std::less<>>;

struct Permissions {
    PermissionTable table;
    CommandCatalogue catalogue;
};

// The calling page, as the engine reports it about the calling frame. Nothing here may come
// from what the page's script says about itself.
struct Caller {
    std::string window;   // label of the window hosting the page
    std::string webview;  // label of the web view
    PageOrigin origin = PageOrigin::remote;
    std::string url;  // remote: the calling frame's URL or origin; unused for local pages
};

enum class Verdict {
    allowed,
    not_allowed,  // a known command (or one in the table) that no grant lets this page call
    unknown,      // no service knows the command
};

class CommandAuthority {
  public:
    CommandAuthority() = default;
    explicit CommandAuthority(Permissions permissions);

    Verdict check(std::string_view key, const Caller& caller) const;
    // Whether the caller may call any command of the table at all.
    bool grants_any(const Caller& caller) const;
    const Permissions& permissions() const { return permissions_; }

  private:
    Permissions permissions_;
};

// Whether one grant lets the caller through.
bool grant_matches(const Grant& grant, const Caller& caller);

}  // namespace platform
