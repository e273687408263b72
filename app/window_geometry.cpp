#include "app/window_geometry.h"

#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QWidget>

#include <algorithm>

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

QRect FitInside(QRect frame, const QRect& available) {
    frame.setSize(frame.size().boundedTo(available.size()));
    frame.moveLeft(
        std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(
        std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    return frame;
}

void BringOnScreen(QWidget& window, const QString& platformName) {
    const QScreen* screen = window.screen();
    if (!screen || window.isMaximized() || window.isFullScreen()) return;
    // Before the window is first shown its frame is not known yet and reads as its size.
    const QRect frame = window.frameGeometry();
    const QRect fitted = FitInside(frame, screen->availableGeometry());
    if (fitted.size() != frame.size())
        window.resize(fitted.size() - (frame.size() - window.size()));
    // A window the compositor places is where the compositor wants it.
    if (WindowPlacesItself(platformName) && fitted.topLeft() != frame.topLeft()) {
        window.move(fitted.topLeft());
    }
}

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The controls inside take the focus; the area itself is no stop of Tab.
    setFocusPolicy(Qt::NoFocus);
}

void FittingScrollArea::SetMinimumBound(QSize bound) {
    m_bound = bound;
    updateGeometry();
}

QSize FittingScrollArea::sizeHint() const {
    // QScrollArea caps its wish at a few dozen lines of text; the panel wants all of itself.
    if (!widget()) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(frame, frame);
}

QSize FittingScrollArea::minimumSizeHint() const {
    if (!widget()) return QScrollArea::minimumSizeHint();
    const int frame = 2 * frameWidth();
    const QSize whole =
        widget()->minimumSizeHint().expandedTo(widget()->minimumSize()) + QSize(frame, frame);
    if (!m_bound.isValid()) return whole;
    QSize least = whole.boundedTo(m_bound);
    // Where one side is cut, the other makes room for that side's scroll bar when it can.
    if (least.height() < whole.height()) {
        least.setWidth(std::min(whole.width() + verticalScrollBar()->sizeHint().width(),
                                std::max(m_bound.width(), 0)));
    }
    if (least.width() < whole.width()) {
        least.setHeight(std::min(whole.height() + horizontalScrollBar()->sizeHint().height(),
                                 std::max(m_bound.height(), 0)));
    }
    return least.expandedTo(QScrollArea::minimumSizeHint());
}

}  // namespace kamvio
