/*
 * Turns a log line's id and argument into the text shown and tells how the line is to be treated.
 * TextOf is the one table behind it all: it gives the English source text and the warning and
 * sticky flags of an id. EnglishText fills the argument into that source as it stands, while
 * TranslatedText first looks the source up in the installed translations. ReadBackLine goes the
 * other way and picks the id for the outcome of a read-back. Nothing here keeps state between
 * calls.
 */
#include "cameras/log_line.h"

#include <QCoreApplication>

namespace kamvio {

namespace {

struct LogLineText {
    // Also the key of the translation: rewording it changes the English log and leaves the line
    // untranslated until the translations have the new text.
    const char* source;  // English; the translation's source text
    bool warning;
    bool sticky = false;
};

// One case per line, without a default: a line added to the enum without its text here is
// a compiler warning (-Wswitch), an error in the optimised build.
constexpr LogLineText TextOf(LogLineId id) {
    switch (id) {
        // QT_TRANSLATE_NOOP only marks the text for the translation tools and yields it unchanged.
        // Its context has to stay "LogLine", the one TranslatedText looks up.
        case LogLineId::TransferSucceeded:
            return {QT_TRANSLATE_NOOP("LogLine", "Transfer status: success."), false};
        case LogLineId::TransferFailed:
            return {QT_TRANSLATE_NOOP("LogLine", "Transfer status: failed."), true};
        case LogLineId::Reading:
            return {QT_TRANSLATE_NOOP("LogLine", "Reading camera data..."), false};
        case LogLineId::Writing:
            return {QT_TRANSLATE_NOOP("LogLine", "Writing camera data..."), false};
        case LogLineId::TransferRefused:
            return {QT_TRANSLATE_NOOP("LogLine", "Transfer refused: too many pending requests."),
                    false};
        case LogLineId::DroppedSameWay:
            return {
                QT_TRANSLATE_NOOP(
                    "LogLine", "Transfer dropped: %1 queued request(s) would fail the same way."),
                false};
        case LogLineId::DroppedCameraGone:
            return {
                QT_TRANSLATE_NOOP(
                    "LogLine", "Transfer dropped: %1 queued request(s) for a camera that is gone."),
                false};
        // Here %1 is the program's name, and the number of dropped requests is not told; in
        // DroppedCameraBusy below, %1 is that number.
        case LogLineId::DroppedCameraBusyBy:
            return {QT_TRANSLATE_NOOP("LogLine",
                                      "Another program (%1) is using the camera: what was queued "
                                      "for it is dropped; the next request tries again."),
                    true};
        case LogLineId::DroppedCameraBusy:
            return {QT_TRANSLATE_NOOP("LogLine",
                                      "Another program is using the camera: %1 queued "
                                      "request(s) dropped; the next one tries again."),
                    true};
        case LogLineId::CamerasDetected:
            return {QT_TRANSLATE_NOOP("LogLine", "%1 device(s) detected."), false};
        case LogLineId::SettingsRead:
            return {QT_TRANSLATE_NOOP("LogLine", "Settings read from the camera."), false};
        case LogLineId::SettingsReadInPart:
            return {QT_TRANSLATE_NOOP("LogLine",
                                      "Settings read from the camera; left as they were: %1."),
                    false};
        case LogLineId::ReadBackFailedAt:
            return {
                QT_TRANSLATE_NOOP("LogLine", "Reading the settings from the camera failed at %1."),
                false};
        case LogLineId::ReadBackFailed:
            return {
                QT_TRANSLATE_NOOP("LogLine", "Reading the settings from the camera failed: %1."),
                false};
        // No full stop after %1: the argument is itself a whole line, which brings its own.
        case LogLineId::NotKept:
            return {QT_TRANSLATE_NOOP("LogLine", "The settings were not kept: %1"), false};
        case LogLineId::KeptNotUpdated:
            return {QT_TRANSLATE_NOOP("LogLine", "The kept settings were not updated: %1."), false};
        case LogLineId::KeptUnusable:
            return {QT_TRANSLATE_NOOP("LogLine", "The kept settings cannot be used: %1."), true,
                    true};
        case LogLineId::KeptNotRestored:
            return {QT_TRANSLATE_NOOP("LogLine", "The remembered settings were not restored: %1."),
                    true, true};
        case LogLineId::KeptDiffers:
            return {QT_TRANSLATE_NOOP("LogLine", "The camera differs from its kept settings: %1."),
                    false};
        case LogLineId::KeptRestored:
            return {QT_TRANSLATE_NOOP("LogLine", "Kept settings restored: %1 settings"), false};
        case LogLineId::ProfileSaved:
            return {QT_TRANSLATE_NOOP("LogLine", "Profile saved: %1"), false};
        case LogLineId::ProfileApplied:
            return {QT_TRANSLATE_NOOP("LogLine", "Profile applied: %1 settings"), false};
        // %1 counts the settings that did not arrive, whereas in ProfileApplied it counts those
        // applied.
        case LogLineId::ProfileAppliedInPart:
            return {QT_TRANSLATE_NOOP(
                        "LogLine", "Profile applied in part: %1 settings did not reach the camera"),
                    true};
        // The argument carries the word "settings" itself, since more follows it; with the text of
        // ProfileApplied the word would come twice.
        case LogLineId::ProfileAppliedLeavingOut:
            return {QT_TRANSLATE_NOOP("LogLine", "Profile applied: %1"), false};
        case LogLineId::DefaultUndone:
            return {
                QT_TRANSLATE_NOOP("LogLine", "Undone: %1 settings written back as before Default."),
                false};
        case LogLineId::VideoPassedOver:
            return {QT_TRANSLATE_NOOP("LogLine", "Video control passed over: %1."), false};
        case LogLineId::LeftOutByModes:
            return {QT_TRANSLATE_NOOP("LogLine", "Left out because %1."), false};
        case LogLineId::ProfileNotApplied:
            return {
                QT_TRANSLATE_NOOP("LogLine", "Profile not applied: no setting reached the camera"),
                true};
    }
    // Reached only by a value outside the enum, which gets an empty text and neither flag.
    return {"", false};
}

// The text with its argument put in, where it has a place for one.
QString Filled(QString text, const QString& argument) {
    // Asking first matters because QString::arg prints a warning of its own when the text has no
    // place marker. CamerasDetected with "2" gives "2 device(s) detected."; SettingsRead has no %1
    // and comes back unchanged, whatever the argument.
    return text.contains(QLatin1String("%1")) ? text.arg(argument) : text;
}

}  // namespace

QString EnglishText(const LogLine& line) {
    // fromLatin1 makes one character of each byte, so the source texts have to stay plain ASCII: a
    // UTF-8 character beyond it would come out as several wrong ones.
    return Filled(QString::fromLatin1(TextOf(line.id).source), line.argument);
}

QString TranslatedText(const LogLine& line) {
    // Without a translation for the text, translate returns the source, so the status line falls
    // back to English. The place marker is looked for in the translated text, so a translation
    // that lacks %1 loses the argument.
    return Filled(QCoreApplication::translate("LogLine", TextOf(line.id).source),
                  line.translatedArgument.isEmpty() ? line.argument : line.translatedArgument);
}

bool IsWarning(LogLineId id) {
    return TextOf(id).warning;
}

bool IsSticky(LogLineId id) {
    return TextOf(id).sticky;
}

LogLine ReadBackLine(const ReadBackOutcome& outcome) {
    // What the detail means depends on the kind: the settings left alone, the place of the failure
    // or its reason; for Read it is not used. It is passed as the plain argument only, so the
    // status line shows it untranslated inside the translated sentence.
    const QString detail = QString::fromStdString(outcome.detail);
    switch (outcome.kind) {
        case ReadBackOutcome::Read:
            return {LogLineId::SettingsRead};
        case ReadBackOutcome::ReadInPart:
            return {LogLineId::SettingsReadInPart, detail};
        case ReadBackOutcome::FailedAt:
            return {LogLineId::ReadBackFailedAt, detail};
        case ReadBackOutcome::Failed:
            return {LogLineId::ReadBackFailed, detail};
    }
    // A kind outside the enumerators is told as a failure, so that it cannot pass for settings
    // that were read.
    return {LogLineId::ReadBackFailed, detail};
}

}  // namespace kamvio
