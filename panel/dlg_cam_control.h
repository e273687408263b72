// The camera control panel: every button, switch and slider that writes a camera
// register, and the register console that reads one. A child of the main window.
#pragma once

#include <QWidget>

#include <memory>
#include <unordered_map>

#include "panel/control_tables.h"

class QAbstractSlider;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace Ui {
class CDlgCamControl;
}

namespace kamvio {

class MessageBoxService;
class PostedMessage;

class CDlgCamControl : public QWidget {
    Q_OBJECT
public:
    CDlgCamControl(MessageBoxService& boxes, QWidget* parent);
    ~CDlgCamControl() override;

    // Writes one register: the register text and the data text are read by the panel's
    // text rules, and the request goes to the main window as WM_XFER_SET_REGISTER.
    void WriteRegister(QString registerText, QString dataText);

    // Copies the four check states between the boxes and m_bFlip .. m_bNegative.
    void DoDataExchange(bool save);

    void OnBnClickedRead();

    // The control with the given number, or null.
    QWidget* Control(int controlId) const;

    QObject* m_pMainDlg = nullptr;  // the main window, not owned; set after creation
    int m_nIndex = 0;               // 1 once the main window has set m_pMainDlg
    int m_bFlip = 0;
    int m_bMirror = 0;
    int m_bDefog = 0;
    int m_bNegative = 0;

    QPushButton* m_btnTrig = nullptr;
    QPushButton* m_btnNormal = nullptr;
    QPushButton* m_btnDeblur = nullptr;
    QLineEdit* m_editDevAddr = nullptr;
    QLineEdit* m_editRegAddr = nullptr;
    QLineEdit* m_editReadData = nullptr;
    QLineEdit* m_editWriteData = nullptr;
    QLineEdit* m_editNumBytes = nullptr;
    QWidget* m_staticDevAddr = nullptr;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnInitDialog();
    void OnXferResult(const PostedMessage& msg);
    void PerformButtonDown(const ButtonDownRow& row);
    void ApplyEnableChanges(const EnableChange* changes, std::size_t count);
    void OnCheckClicked(const CheckRow& row, bool checked);
    // One scroll notification of a slider: writes its current position.
    void OnSliderNotification(QAbstractSlider* slider);
    bool FilterSliderEvent(QAbstractSlider* slider, QEvent* e);
    int& CheckValue(int controlId);

    std::unique_ptr<Ui::CDlgCamControl> m_ui;
    MessageBoxService& m_boxes;
    std::unordered_map<int, QWidget*> m_controls;
    std::unordered_map<const QObject*, const ButtonDownRow*> m_buttonDownRows;
    std::unordered_map<const QObject*, const SliderRow*> m_sliderRows;
};

}  // namespace kamvio
