#include "app/status_line.h"

#include "cameras/log_line.h"

#include <QAccessible>
#include <QPainter>

namespace kamvio {

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StatusLine::SetText(const QString& text, bool warning) {
    if (m_sticky && !warning) return;
    m_sticky = false;
    if (text == m_text && warning == m_warning) return;
    m_text = text;
    m_warning = warning;
    setAccessibleName(text);
    update();
}

void StatusLine::SetSticky(const QString& text) {
    SetText(text, true);
    m_sticky = true;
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
    return {metrics.horizontalAdvance(TranslatedText({LogLineId::TransferRefused})),
            metrics.height()};
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(TextColor());
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignCenter, shown);
}

}  // namespace kamvio
