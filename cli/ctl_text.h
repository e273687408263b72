// kamvio-ctl's texts: its own messages in the user's language, and the forms its output
// takes (hexadecimal, JSON).
#pragma once

#include <QCoreApplication>
#include <QString>

#include <string>

namespace kamvio {

// kamvio-ctl's own messages, in the user's language where the program has a translation.
// What the settings model and the system say comes in English.
struct KamvioCtl {
    Q_DECLARE_TR_FUNCTIONS(KamvioCtl)
};

inline std::string Say(const QString& text) {
    return text.toStdString();
}

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// "0a", "04b4": a byte and a 16-bit number in lower-case hexadecimal.
std::string Hex2(unsigned value);
std::string Hex4(unsigned value);

// `text` as a JSON string, quotes and control characters escaped.
std::string JsonString(const std::string& text);

// `"name": "text"` for text from a device: escaped (ShownDeviceText), so the output is
// always valid JSON in UTF-8, and where that changed it, its bytes too as `"name_hex"`.
std::string JsonDeviceText(const char* name, const std::string& raw);

}  // namespace kamvio
