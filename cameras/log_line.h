// The activity log's lines as values. Each is written once in English into the log, which
// scripts read, and once in the user's language on the status line; both come from the
// same row, so no line can reach the log without a status text.
#pragma once

#include <QString>

#include <utility>

#include "model/readback.h"

namespace kamvio {

enum class LogLineId {
    TransferSucceeded,     // Transfer status: success.
    TransferFailed,        // Transfer status: failed.
    Reading,               // Reading camera data...
    Writing,               // Writing camera data...
    TransferRefused,       // too many pending requests
    DroppedSameWay,        // %1 queued requests would fail the same way
    DroppedCameraGone,     // %1 queued requests for a camera that is gone
    DroppedCameraBusy,     // %1 queued requests: another program is using the camera
    DroppedCameraBusyBy,   // the same, naming the program (%1) where the system tells it
    CamerasDetected,       // %1 device(s) detected.
    SettingsRead,          // a read-back that brought every setting
    SettingsReadInPart,    // ... and left %1 as they were
    ReadBackFailedAt,      // ... failed at %1 (a register)
    ReadBackFailed,        // ... failed: %1 (why it could not go on)
    NotKept,               // The settings were not kept: %1 (the read-back's line)
    KeptNotUpdated,        // the kept settings' file could not be written: %1
    KeptUnusable,          // the kept settings' file cannot be used: %1
    KeptNotRestored,       // %1: why
    KeptDiffers,           // %1: the settings in which the camera differs from its kept ones
    KeptRestored,          // %1 settings written back from the kept ones
    ProfileSaved,          // %1: its name
    ProfileApplied,        // %1 settings
    ProfileAppliedInPart,  // %1 settings did not reach the camera
    ProfileNotApplied,
    ProfileAppliedLeavingOut,  // %1: "N settings; left out because ..."
    LeftOutByModes,            // %1: what the modes left out of a profile, and why
    DefaultUndone,             // %1 settings written back after "Default"
    VideoPassedOver,           // %1: a profile's video control not applied, and why
};
inline constexpr LogLineId kLastLogLine = LogLineId::VideoPassedOver;

struct LogLine {
    LogLine(LogLineId id, QString argument = {}, QString translatedArgument = {})
        : id(id),
          argument(std::move(argument)),
          translatedArgument(std::move(translatedArgument)) {}

    LogLineId id;
    QString argument;  // for %1, where the line has one
    // The argument as the status line shows it, where it is itself a translated line
    // (NotKept); empty for the argument as it is.
    QString translatedArgument;
};

// The line as the log has it, without its newline.
QString EnglishText(const LogLine& line);
// The line in the user's language, for the status line.
QString TranslatedText(const LogLine& line);
// Whether the status line shows it as a warning.
bool IsWarning(LogLineId id);
// Whether the status line keeps it until the user acts: a kept file that cannot be used
// must not be hidden by the read-back's line that follows at once.
bool IsSticky(LogLineId id);

// The line that says how a read-back went.
LogLine ReadBackLine(const ReadBackOutcome& outcome);

}  // namespace kamvio
