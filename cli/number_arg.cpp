/*
 * Turns one number from the command line into an int or into a complete refusal message.
 * ParseNumberArg leaves the digits to ReadNumberText, words each fault for the user and checks the
 * range last.
 */
#include "cli/number_arg.h"

#include "cli/ctl_text.h"
#include "model/number_text.h"

namespace kamvio {

namespace {

QString Range(int minimum, int maximum) {
    // Up to 9 both notations show the same digit, so the hexadecimal form is added only above
    // that: 1 to 16 becomes "(0x01 to 0x10)".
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
        // The three texts go into one arg call because chained calls would also replace a %2 or %3
        // that the user typed.
        return NumberArg{
            std::nullopt,
            KamvioCtl::tr("%1: %2; it takes %3, in decimal (17) or hexadecimal (0x11)")
                .arg(QString::fromUtf8(what.data(), static_cast<qsizetype>(what.size())), why,
                     Range(minimum, maximum))
                .toStdString()};
    };
    if (text.empty()) return refuse(KamvioCtl::tr("the number is empty"));
    // Tested before the digits are read, so -5 for a range from 1 is told about its sign and not
    // its size.
    if (text.front() == '-' && minimum >= 0) {
        return refuse(KamvioCtl::tr("'%1' has a minus sign").arg(quoted));
    }
    // The same rule as a profile's (see number_text.h), with the command line's own words.
    const NumberText number = ReadNumberText(text);
    switch (number.fault) {
        case NumberFault::None:
            break;
        case NumberFault::NoDigits:
            return refuse(KamvioCtl::tr("'%1' has no digits").arg(quoted));
        case NumberFault::LeadingZero:
            // The panel's console reads 017 as octal; here that form is refused rather than
            // guessed, so that a script never sends 15 where it meant 17.
            return refuse(KamvioCtl::tr("'%1' has a leading zero").arg(quoted));
        case NumberFault::NegativeZero:
            return refuse(KamvioCtl::tr("'%1' is a negative zero").arg(quoted));
        case NumberFault::Empty:
        case NumberFault::NotANumber:
            return refuse(KamvioCtl::tr("'%1' is not a number").arg(quoted));
    }
    const std::int64_t value = number.value;
    // Compared in 64 bits, before the cast: a value too large for an int is refused here instead
    // of being cut down to one that fits.
    if (value < minimum || value > maximum) {
        return refuse(KamvioCtl::tr("'%1' is out of range").arg(quoted));
    }
    return {static_cast<int>(value), {}};
}

}  // namespace kamvio
