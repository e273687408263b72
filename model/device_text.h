// Text that comes from a device (a USB serial number, say) is untrusted: it may hold control
// characters, terminal escapes, newlines that would forge a line, or bytes that are no UTF-8.
// Wherever the program shows or writes it as text, it goes through here.
#pragma once

#include <string>
#include <string_view>

namespace kamvio {

// `raw` with every control character, backslash and byte that is no part of valid UTF-8
// written as an escape ("\n", "\t", "\\", "\x1b", "\xff"); other text, UTF-8 included, as it
// is. The result is valid UTF-8 and holds no control character.
std::string ShownDeviceText(std::string_view raw);

// A camera's identity ("serial ABC123", "port 1-2", as kept in files) as the user reads it:
// its kind in the user's language and its text escaped as above.
std::string ShownIdentity(std::string_view identity);

// The bytes as lower-case hex, two digits each ("fffe").
std::string HexBytes(std::string_view raw);

}  // namespace kamvio
