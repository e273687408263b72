// What a check of outside text gives back: the value it stands for, or why it stands for
// none. Numbers on the command line and settings by name both answer in this shape.
#pragma once

#include <optional>
#include <string>

namespace kamvio {

template <typename T>
struct Checked {
    std::optional<T> value;
    std::string error;  // why the text was refused; empty when `value` holds

    explicit operator bool() const { return value.has_value(); }
};

}  // namespace kamvio
