// The number beside a slider: shows the camera's value (or nothing when it is not known)
// and lets the user type an exact one. A value counts as chosen once: when typed and
// committed with Enter or by leaving the box, or stepped with its arrows, keys or wheel.
#pragma once

#include <QSpinBox>

#include <optional>

namespace kamvio {

class SettingSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit SettingSpinBox(QWidget* parent = nullptr);

    // Shows what the camera holds; no value shows an empty box. Nothing is chosen by it.
    void ShowValue(std::optional<int> value);
    bool IsKnown() const { return m_known; }

signals:
    void ValueChosen(int value);

protected:
    // Nothing for the value held while it is not known, whenever the box redraws its text.
    QString textFromValue(int value) const override;

private:
    void Choose(int value);

    bool m_known = true;
    // Text the user typed that makes a whole number in range and was not committed yet.
    bool m_typed = false;
};

}  // namespace kamvio
