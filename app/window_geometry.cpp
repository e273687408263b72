#include "app/window_geometry.h"

#include <QSettings>
#include <QSize>
#include <QString>
#include <QWidget>

namespace kamvio {

namespace {

// The place (with the size and state) as QWidget::saveGeometry() makes it, and the size alone.
constexpr char kGeometryKey[] = "window/geometry";
constexpr char kSizeKey[] = "window/size";

}  // namespace

bool WindowPlacesItself(const QString& platformName) {
    // "wayland", "wayland-egl" and the other Wayland plugins of Qt.
    return !platformName.startsWith(QLatin1String("wayland"));
}

void KeepWindowGeometry(QSettings& settings, const QWidget& window, const QString& platformName) {
    settings.setValue(kSizeKey, window.size());
    // Under Wayland the window's place reads as the corner of the screen: it would overwrite
    // the place kept in another session.
    if (WindowPlacesItself(platformName)) settings.setValue(kGeometryKey, window.saveGeometry());
}

bool RestoreKeptGeometry(QSettings& settings, QWidget& window, const QString& platformName) {
    bool restored = false;
    if (WindowPlacesItself(platformName)) {
        const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
        restored = !geometry.isEmpty() && window.restoreGeometry(geometry);
    }
    // The size last kept on any platform: the place comes from the session that had one.
    const QSize size = settings.value(kSizeKey).toSize();
    if (size.isValid() && !size.isEmpty() && !window.isMaximized() && !window.isFullScreen()) {
        window.resize(size);
        restored = true;
    }
    return restored;
}

}  // namespace kamvio
