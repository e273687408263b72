// The window's size and place, kept in the user's settings for the next run. A Wayland
// compositor places every window itself and tells a client nothing of where, so there only
// the size is kept and given back; a place kept in an X11 session stays for the next one.
// The window stays within its screen's free area: a kept size from a larger screen is cut to
// it, and the panel's part scrolls when the screen is smaller than the window's controls.
#pragma once

#include <QRect>
#include <QScrollArea>
#include <QSize>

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

// `frame` made no larger than `available` and moved as little as brings it inside.
QRect FitInside(QRect frame, const QRect& available);

// Brings the window (its frame) inside its screen's free area: its size cut to the area, and
// where the platform lets it choose its place, moved inside. A maximized or full-screen
// window is the screen's already.
void BringOnScreen(QWidget& window, const QString& platformName);

// Asks for its content's whole size, so that where the screen has room the window is as large
// as today and shows no scroll bar. Its smallest size is its content's smallest, cut to a
// bound the window sets from the screen; below that the content scrolls.
class FittingScrollArea : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* parent = nullptr);

    // The most it asks for as its smallest size (an invalid size: no bound). Its layout learns
    // of it at once.
    void SetMinimumBound(QSize bound);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize m_bound;
};

}  // namespace kamvio
