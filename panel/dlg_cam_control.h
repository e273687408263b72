// The camera control panel: every button, switch and slider that writes a camera
// register, and the register console that reads one. A child of the main window.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "link/messages.h"
#include "model/control_tables.h"

class QPushButton;

namespace Ui {
class CDlgCamControl;
}

namespace kamvio {

class CameraState;
class MessageBoxService;
class PanelSliders;
class RegisterConsole;

class CDlgCamControl : public QWidget {
    Q_OBJECT
public:
    CDlgCamControl(MessageBoxService& boxes, QWidget* parent);
    ~CDlgCamControl() override;

    // Writes one register: the register text and the data text are read by the panel's
    // text rules, and the request goes out as XferSetRegister.
    // `control`: the number of the slider, button or box that writes, else 0.
    void WriteRegister(QString registerText, QString dataText, int control = 0);

    void OnBnClickedRead();

    // The control with the given number, or null.
    QWidget* Control(int controlId) const;
    // The control with the given number as a T, or null when there is none or it is no T.
    template <typename T>
    T* Control(int controlId) const {
        return qobject_cast<T*>(Control(controlId));
    }

    // Sets the control of one setting to `value` as the user would (enabled states
    // included) and writes it once. False, with nothing done, for an unknown setting.
    bool ApplySetting(const std::string& name, const std::string& value);
    // Shows a setting's value as the camera holds it: the control takes the value, the enable
    // rules follow and the active mode is marked, but nothing is written. False, with nothing
    // done, for an unknown setting or value.
    // Without `followModes`, the enabled states stay as the last press left them.
    bool ShowSetting(const std::string& name, const std::string& value, bool followModes = true);
    // Shows what a camera holds (null: no camera): each setting that is known takes its value;
    // one that is not has no active mark and no number. A setting with a write still under way
    // keeps the user's newest choice. With `only`, that one setting alone. Without
    // `followModes` (after a refused or dropped write), a mode button's press keeps the enabled
    // states it set, as a declined request always did.
    void ShowState(const CameraState* state, std::string_view only = {}, bool followModes = true);

    // The state a check box's click last wrote, 1 or 0 (what m_bFlip .. m_bNegative hold).
    int CheckValueOf(int controlId) const;

    // A transfer's result: a read's bytes go to "Read data"; a write's result is ignored.
    void OnXferResult(kamvio::TransferMode mode, kamvio::TransferOutcome outcome,
                      std::uint16_t regAddr, kamvio::RegisterBytes bytes);

signals:
    // The panel's requests to the main window: a register write, a register read.
    // `control`: the number of the control that made the write, or 0.
    void XferSetRegister(std::uint16_t regAddr, kamvio::RegisterBytes bytes, int control);
    void XferRequest(std::uint16_t regAddr, int count);
    // A number typed beside a slider was out of its range and not written: why, for the
    // status line.
    void ValueRefused(const QString& why);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Copies the four check states between the boxes and m_bFlip .. m_bNegative.
    void DoDataExchange(bool save);
    void OnInitDialog();
    void PerformButtonDown(const ButtonDownRow& row);
    void ApplyEnableChanges(const EnableChange* changes, std::size_t count);
    void OnCheckClicked(const CheckRow& row, bool checked);
    void OnClickRow(const ClickRow& row);
    void ClearSetting(std::string_view setting);
    void ShowStartEnablesOfUnknownModes(const CameraState* state);
    void MarkActiveMode(std::string_view setting, std::string_view value);
    // One notification of a slider: writes its position.
    void OnSliderNotification(const SliderRow& row, int position);
    int& CheckValue(int controlId);

    int m_bFlip = 0;
    int m_bMirror = 0;
    int m_bDefog = 0;
    int m_bNegative = 0;

    QPushButton* m_btnTrig = nullptr;
    QPushButton* m_btnNormal = nullptr;
    QPushButton* m_btnDeblur = nullptr;

    std::unique_ptr<Ui::CDlgCamControl> m_ui;
    MessageBoxService& m_boxes;
    std::unordered_map<int, QWidget*> m_controls;
    std::unordered_map<const QObject*, const ButtonDownRow*> m_buttonDownRows;
    // Owned here rather than as children, so that they go before the controls they use.
    std::unique_ptr<RegisterConsole> m_console;
    std::unique_ptr<PanelSliders> m_sliders;
};

}  // namespace kamvio
