#include "cli/number_arg.h"

#include <cctype>
#include <charconv>

#include "cli/ctl_text.h"

namespace kamvio {

namespace {

QString Range(int minimum, int maximum) {
    if (minimum >= 0 && maximum > 9) {
        return KamvioCtl::tr("a number from %1 to %2 (0x%3 to 0x%4)")
            .arg(minimum)
            .arg(maximum)
            .arg(minimum, 2, 16, QChar('0'))
            .arg(maximum, 2, 16, QChar('0'));
    }
    return KamvioCtl::tr("a number from %1 to %2").arg(minimum).arg(maximum);
}

}  // namespace

NumberArg ParseNumberArg(std::string_view what, std::string_view text, int minimum, int maximum) {
    const QString quoted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    auto refuse = [&](const QString& why) {
        return NumberArg{
            std::nullopt,
            KamvioCtl::tr("%1: %2; it takes %3, in decimal (17) or hexadecimal (0x11)")
                .arg(QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())), why,
                     Range(minimum, maximum))
                .toStdString()};
    };
    if (text.empty()) return refuse(KamvioCtl::tr("the number is empty"));
    std::string_view digits = text;
    const bool negative = digits.front() == '-';
    if (negative) {
        if (minimum >= 0) return refuse(KamvioCtl::tr("'%1' has a minus sign").arg(quoted));
        digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
        if (digits.empty()) return refuse(KamvioCtl::tr("'%1' has no digits").arg(quoted));
    } else if (digits.size() > 1 && digits[0] == '0') {
        // The panel's console reads 017 as octal; here that form is refused rather than
        // guessed, so that a script never sends 15 where it meant 17.
        return refuse(KamvioCtl::tr("'%1' has a leading zero").arg(quoted));
    }
    // Digits only: from_chars alone would take a second sign or stop at trailing garbage.
    for (const char c : digits) {
        const bool ok =
            base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
        if (!ok) return refuse(KamvioCtl::tr("'%1' is not a number").arg(quoted));
    }
    // As in a profile: at most eight digits after any 0x, so that one text means the same
    // number on the command line and in a file.
    if (digits.empty() || digits.size() > 8) {
        return refuse(KamvioCtl::tr("'%1' is not a number").arg(quoted));
    }
    long long value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size() || value > 1'000'000'000LL) {
        return refuse(KamvioCtl::tr("'%1' is out of range").arg(quoted));
    }
    if (negative && value == 0) {
        return refuse(KamvioCtl::tr("'%1' is a negative zero").arg(quoted));
    }
    if (negative) value = -value;
    if (value < minimum || value > maximum) {
        return refuse(KamvioCtl::tr("'%1' is out of range").arg(quoted));
    }
    return {static_cast<int>(value), {}};
}

}  // namespace kamvio
