#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The text after the URL's first "?" and before its "#", or empty when it has no query.
std::string_view query_component(std::string_view url);

// Parses application/x-www-form-urlencoded text as browsers do: pairs split on "&" (empty
// pieces skipped), name and value at the first "=", "+" read as a space, percent escapes
// decoded, and byte sequences that are not UTF-8 replaced by U+FFFD. Pairs keep their order.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view text);

}  // namespace platform
