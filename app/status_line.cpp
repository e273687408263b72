#include "app/status_line.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPainter>

namespace kamvio {

namespace {

// The log's lines, fixed ones whole and the others with their variable part as %1.
constexpr const char* kLogLines[] = {
    QT_TRANSLATE_NOOP("LogLine", "Transfer status: success."),
    QT_TRANSLATE_NOOP("LogLine", "Transfer status: failed."),
    QT_TRANSLATE_NOOP("LogLine", "Reading camera data..."),
    QT_TRANSLATE_NOOP("LogLine", "Writing camera data..."),
    QT_TRANSLATE_NOOP("LogLine", "Settings read from the camera."),
    QT_TRANSLATE_NOOP("LogLine", "Transfer refused: too many pending requests."),
    QT_TRANSLATE_NOOP("LogLine", "%1 device(s) detected."),
    QT_TRANSLATE_NOOP("LogLine", "Settings read from the camera; left as they were: %1."),
    QT_TRANSLATE_NOOP("LogLine", "Reading the settings from the camera failed at %1."),
    QT_TRANSLATE_NOOP("LogLine", "Transfer dropped: %1 queued request(s) would fail the same way."),
    QT_TRANSLATE_NOOP("LogLine", "The remembered settings were not restored: %1."),
    QT_TRANSLATE_NOOP("LogLine", "Reading the settings from the camera failed: %1."),
    QT_TRANSLATE_NOOP("LogLine",
                      "Transfer dropped: %1 queued request(s) for a camera that is gone."),
    QT_TRANSLATE_NOOP("LogLine", "The settings were not kept: %1"),
    QT_TRANSLATE_NOOP("LogLine", "The kept settings were not updated: %1."),
    QT_TRANSLATE_NOOP("LogLine", "The kept settings cannot be used: %1."),
    QT_TRANSLATE_NOOP("LogLine", "Profile saved: %1"),
    QT_TRANSLATE_NOOP("LogLine", "Profile applied: %1 settings"),
    QT_TRANSLATE_NOOP("LogLine", "Profile applied in part: %1 settings did not reach the camera"),
    QT_TRANSLATE_NOOP("LogLine", "Profile not applied: no setting reached the camera"),
};

}  // namespace

QString TranslatedLogLine(const QString& line) {
    for (const char* source : kLogLines) {
        const QLatin1String text(source);
        const qsizetype hole = text.indexOf(QLatin1String("%1"));
        if (hole < 0) {
            if (line == text) return QCoreApplication::translate("LogLine", source);
            continue;
        }
        const QLatin1String before = text.left(hole), after = text.mid(hole + 2);
        if (line.size() > before.size() + after.size() && line.startsWith(before) &&
            line.endsWith(after)) {
            const QString part =
                line.mid(before.size(), line.size() - before.size() - after.size());
            return QCoreApplication::translate("LogLine", source).arg(part);
        }
    }
    return line;
}

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StatusLine::SetText(const QString& text, bool warning) {
    if (text == m_text && warning == m_warning) return;
    m_text = text;
    m_warning = warning;
    setAccessibleName(text);
    update();
}

QColor StatusLine::TextColor() const {
    if (!m_warning) return palette().color(QPalette::WindowText);
    // Qt's palette has no warning role: a red that reads on the window's background.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    return dark ? QColor(255, 110, 100) : QColor(190, 0, 0);
}

QSize StatusLine::sizeHint() const {
    // Room for the longest line the program logs, whatever is shown now.
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(
                TranslatedLogLine("Transfer refused: too many pending requests.")),
            metrics.height()};
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(TextColor());
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignCenter, shown);
}

}  // namespace kamvio
