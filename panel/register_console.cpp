/*
 * Turns the text in the panel's register edits into a read request and shows the bytes that come
 * back as hex. A click on Read, or Enter in the register edit, runs OnBnClickedRead, which either
 * shows a warning or emits XferRequest; the answer arrives separately through OnXferResult. No
 * pending request is remembered here, so the latest read result replaces the text whichever read
 * it belongs to.
 */
#include "panel/register_console.h"

#include <QLineEdit>
#include <QPushButton>

#include "link/report_layout.h"
#include "model/text_rules.h"
#include "panel/message_box.h"
#include "res/string_table.h"
#include "ui_dlg_cam_control.h"

namespace kamvio {

RegisterConsole::RegisterConsole(const Ui::CDlgCamControl& form, MessageBoxService& boxes,
                                 QWidget* panel)
    : m_panel(panel),
      m_boxes(boxes),
      m_editDevAddr(form.m_editDevAddr),
      m_editRegAddr(form.m_editRegAddr),
      m_editReadData(form.m_editReadData),
      m_editWriteData(form.m_editWriteData),
      m_editNumBytes(form.m_editNumBytes),
      m_staticDevAddr(form.m_staticDevAddr) {
    m_editDevAddr->setText("0x00");
    m_editRegAddr->setText("0x00");
    m_editReadData->setText("0x00");
    m_editWriteData->setText("0x00");
    m_editNumBytes->setText("1");
    m_staticDevAddr->setEnabled(false);
    m_editDevAddr->setEnabled(false);
    // Replaces the 0x00 set above; the edit is disabled, so the user cannot type over this text.
    m_editDevAddr->setText(LoadString(IDS_NOT_AVAILABLE));
    connect(form.btnRead, &QPushButton::clicked, this, &RegisterConsole::OnBnClickedRead);
    connect(m_editRegAddr, &QLineEdit::returnPressed, this, &RegisterConsole::OnBnClickedRead);
}

void RegisterConsole::OnBnClickedRead() {
    // The cast keeps the low 16 bits: a parsed 0x12345 becomes register 0x2345.
    const auto regAddr =
        static_cast<std::uint16_t>(ParseNumber(m_editRegAddr->text().toStdString()));
    const std::uint32_t count = ParseNumber(m_editNumBytes->text().toStdString());
    if (count == 0) {
        m_boxes.Show(m_panel, IDS_NO_BYTE_COUNT, BoxIcon::Warning, {});
        return;
    }
    // Checked while count is still unsigned, so a huge number is refused here and cannot turn
    // negative in the cast to int below.
    if (count > MAX_TRANSFER_BYTES) {
        m_boxes.Show(m_panel, IDS_TOO_MANY_BYTES, BoxIcon::Warning, {});
        return;
    }
    emit XferRequest(regAddr, static_cast<int>(count));
}

void RegisterConsole::OnXferResult(TransferMode mode, TransferOutcome, std::uint16_t,
                                   RegisterBytes bytes) {
    if (mode != XFER_READ) return;
    // After a failed read no bytes arrive, and the edit empties rather than show old ones.
    QString text;
    // Bytes 0x0a and 0xff give "0x0a 0xff ", with a space after the last one too.
    for (std::uint8_t byte : bytes)
        text += QString::asprintf("0x%02x ", static_cast<unsigned>(byte));
    m_editReadData->setText(text);
}

void RegisterConsole::ShowWrittenCount(std::size_t count) {
    m_editNumBytes->setText(QString::number(count));
}

}  // namespace kamvio
