#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace platform {

// One command call from a page, answered exactly once with resolve or reject.
class PageCommand {
  public:
    virtual std::string_view name() const = 0;
    // The argument object, or null when the call carries raw bytes instead.
    virtual const nlohmann::json* args() const = 0;
    virtual void resolve(nlohmann::json reply) = 0;
    virtual void reject(std::string error) = 0;

  protected:
    ~PageCommand() = default;
};

}  // namespace platform
