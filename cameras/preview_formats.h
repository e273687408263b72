// The preview's format the user chose for each camera, kept by the camera's identity in the
// program's settings, so that the camera shows in it again at the next start.
#pragma once

#include <QSettings>

#include <string>

#include "platform/v4l2_capture.h"

namespace kamvio {

class PreviewFormatChoices {
public:
    PreviewFormatChoices();

    // The format kept for the camera `identity`; none (the source's usual one) for a camera
    // without an identity or a choice, or for a kept value that is no format.
    VideoFormat For(const std::string& identity) const;
    // Keeps `format` for the camera `identity`; a camera without an identity keeps nothing.
    void Keep(const std::string& identity, const VideoFormat& format);

private:
    QSettings m_settings;
};

}  // namespace kamvio
