// "Did you mean": the command a mistyped word most likely stands for.
#pragma once

#include <string>
#include <string_view>

namespace kamvio {

// The command a mistyped `name` most likely meant, or empty when none is close.
std::string NearestCtlCommand(std::string_view name);

}  // namespace kamvio
