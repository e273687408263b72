// The program's texts by number. An unknown number gives empty text.
#pragma once

#include <QString>

namespace kamvio {

enum StringId : int {
    IDS_NO_BYTE_COUNT = 101,
    IDS_TOO_MANY_BYTES = 102,
    IDS_NO_DATA_BYTES = 103,
    IDS_OPEN_FAILED = 138,
    IDS_OPEN_DENIED = 139,  // the open was refused for want of access
    IDS_SELECT_CAMERA = 141,
    IDS_PANEL_TITLE = 143,
    IDS_LOG_FIRST_LINE = 150,
    IDS_NOT_AVAILABLE = 160,
    IDS_PROFILE_NOT_APPLIED = 200,
    IDS_PROFILE_NOT_SAVED = 201,
    IDS_PRESET_NOT_CHANGED = 202,
    IDS_CAMERA_NOT_NAMED = 203,
    IDS_APP_TITLE = 57344,
};

QString LoadString(int id);

// The icon of a box that shows a string of the table.
enum class BoxIcon { Information, Warning, Error };

}  // namespace kamvio
