// The window's size and place, kept in the user's settings for the next run. A Wayland
// compositor places every window itself and tells a client nothing of where, so there only
// the size is kept and given back; a place kept in an X11 session stays for the next one.
#pragma once

class QSettings;
class QString;
class QWidget;

namespace kamvio {

// Whether a window on this platform (QGuiApplication::platformName()) chooses its own place.
bool WindowPlacesItself(const QString& platformName);

// Keeps the window's size, and its place where the platform lets it choose one.
void KeepWindowGeometry(QSettings& settings, const QWidget& window, const QString& platformName);

// Gives the window what was kept for this platform; false when nothing was.
bool RestoreKeptGeometry(QSettings& settings, QWidget& window, const QString& platformName);

}  // namespace kamvio
