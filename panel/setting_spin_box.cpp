#include "panel/setting_spin_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <utility>

namespace kamvio {

SettingSpinBox::SettingSpinBox(QWidget* parent) : QSpinBox(parent) {
    // Typing alone chooses nothing: only Enter, leaving the box or a step does.
    setKeyboardTracking(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        QString probe = text;
        int pos = 0;
        m_typed = validate(probe, pos) == QValidator::Acceptable;
        if (m_refused) MarkRefused(false);
    });
    // Programmatic changes run under a signal blocker, so this is the user's step or commit.
    connect(this, &QSpinBox::valueChanged, this, &SettingSpinBox::Choose);
    // A typed value equal to the one held (or hidden, when unknown) changes nothing, and is
    // still what the user asked for.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (m_typed) Choose(value());
    });
}

void SettingSpinBox::Choose(int value) {
    m_typed = false;
    if (!m_known) {
        m_known = true;
        lineEdit()->setText(textFromValue(value));
    }
    emit ValueChosen(value);
}

void SettingSpinBox::ShowValue(std::optional<int> value) {
    m_shown = value;
    // What the user is typing (or a refused number) stays until they commit it or leave.
    if ((m_typed || m_refused) && hasFocus()) return;
    const QSignalBlocker quiet(this);
    m_typed = false;
    const bool wasKnown = std::exchange(m_known, value.has_value());
    if (value && *value != this->value()) {
        setValue(*value);  // shows the number
    } else if (wasKnown != m_known) {
        lineEdit()->setText(m_known ? textFromValue(this->value()) : QString());
    }
}

QValidator::State SettingSpinBox::validate(QString& text, int& pos) const {
    const QValidator::State state = QSpinBox::validate(text, pos);
    if (state != QValidator::Invalid) return state;
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?\\d{1,9}\\s*$"));
    return number.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

bool SettingSpinBox::RefuseOutOfRange() {
    bool isNumber = false;
    const int typed = lineEdit()->text().trimmed().toInt(&isNumber);
    if (!isNumber || (typed >= minimum() && typed <= maximum())) return false;
    QString caption = accessibleName();
    caption.remove('&');
    const QString why = tr("%1 takes %2 to %3").arg(caption).arg(minimum()).arg(maximum());
    m_typed = false;
    MarkRefused(true, why);
    emit Refused(why);
    return true;
}

void SettingSpinBox::MarkRefused(bool refused, const QString& why) {
    m_refused = refused;
    QPalette palette = lineEdit()->palette();
    palette.setColor(QPalette::Text, refused ? QColor(0xb0, 0x00, 0x20)
                                             : QSpinBox::palette().color(QPalette::Text));
    lineEdit()->setPalette(palette);
    const QString help = property("help").toString();
    setToolTip(refused ? why : help);
    setAccessibleDescription(refused ? why : help);
}

void SettingSpinBox::ShowCamerasValue() {
    if (m_refused) MarkRefused(false);
    m_typed = false;
    ShowValue(m_shown);
    const QSignalBlocker quiet(this);
    lineEdit()->setText(textFromValue(value()));
}

void SettingSpinBox::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Refused: the number stays as typed, marked, and nothing is written.
            if (RefuseOutOfRange()) {
                e->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            ShowCamerasValue();
            e->accept();
            return;
        default:
            break;
    }
    QSpinBox::keyPressEvent(e);
}

void SettingSpinBox::focusOutEvent(QFocusEvent* e) {
    // Leaving with a number out of range refuses it too, and the box shows the camera's value.
    if (RefuseOutOfRange() || m_refused) ShowCamerasValue();
    QSpinBox::focusOutEvent(e);
}

QString SettingSpinBox::textFromValue(int value) const {
    if (!m_known && value == this->value()) return {};
    return QSpinBox::textFromValue(value);
}

}  // namespace kamvio
