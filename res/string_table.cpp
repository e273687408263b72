/*
 * Holds the program's fixed texts by number and gives them out in the user's language. The table
 * keeps the English source texts, and LoadString translates at the moment of the call. A
 * translator installed later therefore takes effect at the next call.
 */
#include "res/string_table.h"

#include <QCoreApplication>

#include <utility>

namespace kamvio {

namespace {

// QT_TRANSLATE_NOOP only marks a text for the translation tools. Its context must stay the same as
// the one in LoadString, or the translation is not found.
constexpr std::pair<int, const char*> kStrings[] = {
    {IDS_NO_BYTE_COUNT, QT_TRANSLATE_NOOP("StringTable", "Enter a byte count of at least 1.")},
    {IDS_TOO_MANY_BYTES, QT_TRANSLATE_NOOP("StringTable", "At most 32 bytes can be read at once.")},
    {IDS_NO_DATA_BYTES, QT_TRANSLATE_NOOP("StringTable", "Enter at least one data byte.")},
    {IDS_OPEN_FAILED,
     QT_TRANSLATE_NOOP("StringTable",
                       "Failed to open handle to device.\nTry turning it off, then on again.")},
    {IDS_OPEN_DENIED, QT_TRANSLATE_NOOP("StringTable", "Failed to open handle to device.")},
    {IDS_SELECT_CAMERA,
     QT_TRANSLATE_NOOP("StringTable", "Please select one of attached USB devices first.")},
    {IDS_PANEL_TITLE, QT_TRANSLATE_NOOP("StringTable", "Camera Contrl")},
    {IDS_LOG_FIRST_LINE, QT_TRANSLATE_NOOP("StringTable", "Kamvio Cam Control\n")},
    {IDS_NOT_AVAILABLE, QT_TRANSLATE_NOOP("StringTable", "N/A")},
    {IDS_PROFILE_NOT_APPLIED,
     QT_TRANSLATE_NOOP("StringTable",
                       "The profile was not applied; nothing was sent to the camera.")},
    {IDS_PROFILE_NOT_SAVED, QT_TRANSLATE_NOOP("StringTable", "The profile could not be saved.")},
    {IDS_PRESET_NOT_CHANGED, QT_TRANSLATE_NOOP("StringTable", "The profile was not changed.")},
    {IDS_CAMERA_NOT_NAMED, QT_TRANSLATE_NOOP("StringTable", "The camera's name was not kept.")},
    {IDS_APP_TITLE, QT_TRANSLATE_NOOP("StringTable", "Kamvio Cam Control")},
};

}  // namespace

QString LoadString(int id) {
    for (const auto& [number, text] : kStrings) {
        // Without a translation, translate gives the English text back.
        if (number == id) return QCoreApplication::translate("StringTable", text);
    }
    // An unknown number gives an empty string, not an error.
    return {};
}

}  // namespace kamvio
