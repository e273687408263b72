// kamvio-ctl's texts: its own messages in the user's language, and numbers in the
// hexadecimal its output shows them in (its JSON is made in ctl_json.h).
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

}  // namespace kamvio
