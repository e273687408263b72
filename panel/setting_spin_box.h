// The number beside a slider: shows the camera's value (or nothing when it is not known)
// and lets the user type an exact one. A value counts as chosen once: when typed and
// committed with Enter or by leaving the box, or stepped with its arrows, keys or wheel.
// The whole typed number counts: one outside the range is refused with its reason, never cut
// to the keystrokes that fit; Escape brings back the camera's value.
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

    // Whether the number typed last was refused (it stays shown, marked, until edited).
    bool IsRefused() const { return m_refused; }

signals:
    void ValueChosen(int value);
    // A typed number outside the range was committed: nothing is written; `why` names the
    // range ("RED takes 0 to 255").
    void Refused(const QString& why);

protected:
    // Nothing for the value held while it is not known, whenever the box redraws its text.
    QString textFromValue(int value) const override;
    // A whole number out of range is kept as typed, so that it can be refused as a whole.
    QValidator::State validate(QString& text, int& pos) const override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Choose(int value);
    // Refuses the typed text when it is a number outside the range; true when it did.
    bool RefuseOutOfRange();
    void MarkRefused(bool refused, const QString& why = {});
    void ShowCamerasValue();

    bool m_known = true;
    // Text the user typed that makes a whole number in range and was not committed yet.
    bool m_typed = false;
    bool m_refused = false;
    std::optional<int> m_shown;  // what ShowValue showed last: the camera's value, or unknown
};

}  // namespace kamvio
