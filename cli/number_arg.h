// Numbers on the command line: a register, a data byte, a byte count, a slider position.
// Each is taken in exactly the forms the help names, so that a typo in a script is refused
// before anything reaches the camera instead of becoming another byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/checked.h"

namespace kamvio {

// The number, or why the text is none (naming the argument and the range it takes).
using NumberArg = Checked<int>;

// Decimal ("17", no leading zero) or hexadecimal ("0x11"), within [minimum, maximum]; a
// minus sign only where the range holds negative numbers. `what` names the argument in
// the message ("register", "data byte 2", "-n", "black-level").
NumberArg ParseNumberArg(std::string_view what, std::string_view text, int minimum, int maximum);

}  // namespace kamvio
