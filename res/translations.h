// The program's translations: picked from the user's locale at start, English otherwise.
// The activity log and the byte trace stay in English, for scripts that read them.
#pragma once

#include <QLocale>

namespace kamvio {

// Installs the program's translation for `locale` (and Qt's own, for standard buttons,
// where the system has it). False, with nothing installed, for a locale the program has no
// translation for: the texts stay English.
bool InstallTranslations(const QLocale& locale);

}  // namespace kamvio
