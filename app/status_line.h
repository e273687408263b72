// The one-line status in the main window's top row. Unlike a QLabel, a new text only
// repaints it: it never asks the window to lay itself out again, which matters when a
// slider drag changes it thousands of times a second.
#pragma once

#include <QWidget>

namespace kamvio {

class StatusLine : public QWidget {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    // A new line replaces the shown one, unless that is sticky and the new one no warning.
    void SetText(const QString& text, bool warning);
    // A warning that stays until the user acts (Unstick), so that the lines that follow at
    // once on their own (a read-back's) cannot hide it.
    void SetSticky(const QString& text);
    void Unstick() { m_sticky = false; }
    QString Text() const { return m_text; }
    bool IsWarning() const { return m_warning; }
    bool IsSticky() const { return m_sticky; }
    // The colour the text is drawn in.
    QColor TextColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_text;
    bool m_warning = false;
    bool m_sticky = false;
};

}  // namespace kamvio
