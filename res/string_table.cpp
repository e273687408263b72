#include "res/string_table.h"

#include <utility>

namespace kamvio {

namespace {

constexpr std::pair<int, const char*> kStrings[] = {
    {IDS_NO_BYTE_COUNT, "Enter a byte count of at least 1."},
    {IDS_TOO_MANY_BYTES, "At most 32 bytes can be read at once."},
    {IDS_NO_DATA_BYTES, "Enter at least one data byte."},
    {IDS_OPEN_FAILED, "Failed to open handle to device.\nTry turning it off, then on again."},
    {IDS_SELECT_CAMERA, "Please select one of attached USB devices first."},
    {IDS_PANEL_TITLE, "Camera Contrl"},
    {IDS_LOG_FIRST_LINE, "Kamvio Cam Control\n"},
    {IDS_NOT_AVAILABLE, "N/A"},
    {IDS_PROFILE_NOT_APPLIED, "The profile was not applied; nothing was sent to the camera."},
    {IDS_PROFILE_NOT_SAVED, "The profile could not be saved."},
    {IDS_APP_TITLE, "Kamvio Cam Control"},
};

}  // namespace

QString LoadString(int id) {
    for (const auto& [number, text] : kStrings) {
        if (number == id) return QString::fromUtf8(text);
    }
    return {};
}

}  // namespace kamvio
