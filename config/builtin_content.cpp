#include "velmoria/builtin_content.hpp"

namespace config {

namespace detail {
extern const platform::ContentTable content_table;  // generated from ui/
}

const platform::ContentTable& builtin_content() {
    return detail::content_table;
}

}  // namespace config
