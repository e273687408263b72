/*
 * Loads the program's own translator first and stops if there is none, so Qt's buttons are not
 * translated alone.
 */
#include "res/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "model/model_text.h"

namespace kamvio {

// The application object must exist by now: as parent it owns both translators.
bool InstallTranslations(const QLocale& locale) {
    auto* program = new QTranslator(QCoreApplication::instance());
    if (!program->load(locale, "kamvio", "_", ":/i18n")) {
        delete program;
        return false;
    }
    QCoreApplication::installTranslator(program);
    // The model's messages speak the same language as the rest.
    SetModelTranslator(
        [](const char* text) { return QCoreApplication::translate("Model", text).toStdString(); });
    // Failing to find Qt's own texts is no error; the result stays true.
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
    } else {
        delete qt;
    }
    return true;
}

}  // namespace kamvio
