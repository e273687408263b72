#include "panel/setting_spin_box.h"

#include <QLineEdit>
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
    // What the user is typing stays until they commit it or leave the box.
    if (m_typed && hasFocus()) return;
    const QSignalBlocker quiet(this);
    m_typed = false;
    const bool wasKnown = std::exchange(m_known, value.has_value());
    if (value && *value != this->value()) {
        setValue(*value);  // shows the number
    } else if (wasKnown != m_known) {
        lineEdit()->setText(m_known ? textFromValue(this->value()) : QString());
    }
}

QString SettingSpinBox::textFromValue(int value) const {
    if (!m_known && value == this->value()) return {};
    return QSpinBox::textFromValue(value);
}

}  // namespace kamvio
