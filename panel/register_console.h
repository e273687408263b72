// The panel's register console: a register read by hand ("Register", "# bytes", Read) and
// its bytes shown as text ("Read data"). Its edits are those of the panel's form.
#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>

#include "link/messages.h"

class QLineEdit;
class QWidget;

namespace Ui {
class CDlgCamControl;
}

namespace kamvio {

class MessageBoxService;

class RegisterConsole : public QObject {
    Q_OBJECT
public:
    // `panel` holds `form` and is the parent of the console's warning boxes.
    RegisterConsole(const Ui::CDlgCamControl& form, MessageBoxService& boxes, QWidget* panel);

    // Reads the register and the byte count by the panel's text rules and asks for the read;
    // a count of 0 or more than 32 gets a warning box instead.
    void OnBnClickedRead();
    // A transfer's result: a read's bytes go to "Read data"; a write's result is ignored.
    void OnXferResult(kamvio::TransferMode mode, kamvio::TransferOutcome outcome,
                      std::uint16_t regAddr, kamvio::RegisterBytes bytes);
    // "# bytes" shows how many bytes the panel's last write carried.
    void ShowWrittenCount(std::size_t count);

signals:
    void XferRequest(std::uint16_t regAddr, int count);

private:
    QWidget* m_panel;
    MessageBoxService& m_boxes;
    QLineEdit* m_editDevAddr = nullptr;
    QLineEdit* m_editRegAddr = nullptr;
    QLineEdit* m_editReadData = nullptr;
    QLineEdit* m_editWriteData = nullptr;
    QLineEdit* m_editNumBytes = nullptr;
    QWidget* m_staticDevAddr = nullptr;
};

}  // namespace kamvio
