#include "panel/dlg_cam_control.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <span>
#include <vector>

#include "link/messages.h"
#include "model/camera_state.h"
#include "model/mode_rule.h"
#include "model/readback.h"
#include "model/settings.h"
#include "model/text_rules.h"
#include "panel/control_help.h"
#include "panel/message_box.h"
#include "panel/panel_sliders.h"
#include "panel/register_console.h"
#include "res/string_table.h"
#include "ui_dlg_cam_control.h"

namespace kamvio {

namespace {

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

CDlgCamControl::CDlgCamControl(MessageBoxService& boxes, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CDlgCamControl>()), m_boxes(boxes) {
    m_ui->setupUi(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        const QVariant id = child->property("controlId");
        if (id.isValid() && id.toInt() > 0) m_controls.emplace(id.toInt(), child);
    }
    m_btnTrig = m_ui->m_btnTrig;
    m_btnNormal = m_ui->m_btnNormal;
    m_btnDeblur = m_ui->m_btnDeblur;
    m_console = std::make_unique<RegisterConsole>(*m_ui, m_boxes, this);
    connect(m_console.get(), &RegisterConsole::XferRequest, this, &CDlgCamControl::XferRequest);
    OnInitDialog();
    std::vector<PanelSliders::Slider> sliders;
    for (const SliderRow& row : kSliderRows)
        sliders.push_back({Control<QSlider>(row.controlId), &row});
    m_sliders = std::make_unique<PanelSliders>(this, sliders);
    connect(m_sliders.get(), &PanelSliders::Notification, this,
            &CDlgCamControl::OnSliderNotification);
    connect(m_sliders.get(), &PanelSliders::ValueRefused, this, &CDlgCamControl::ValueRefused);
    // Every control says what it does, to the mouse and to assistive technology alike.
    for (QWidget* child : findChildren<QWidget*>()) {
        const QString help = PanelControlHelp(child->objectName().toStdString());
        if (!help.isEmpty()) SetHelp(child, help);
    }

    // Every mouse move or press over the panel refreshes the check values first, and a
    // left press on a button-down button writes before the button sees the press.
    setMouseTracking(true);
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    for (const ButtonDownRow& row : kButtonDownRows) {
        m_buttonDownRows.emplace(Control(row.controlId), &row);
    }
    for (const ClickRow& row : kClickRows) {
        auto* button = Control<QPushButton>(row.controlId);
        connect(button, &QPushButton::clicked, this, [this, &row] { OnClickRow(row); });
    }
    for (const CheckRow& row : kCheckRows) {
        auto* box = Control<QCheckBox>(row.controlId);
        connect(box, &QCheckBox::clicked, this,
                [this, &row](bool checked) { OnCheckClicked(row, checked); });
    }
}

CDlgCamControl::~CDlgCamControl() = default;

QWidget* CDlgCamControl::Control(int controlId) const {
    const auto found = m_controls.find(controlId);
    return found == m_controls.end() ? nullptr : found->second;
}

void CDlgCamControl::OnInitDialog() {
    DoDataExchange(false);
    for (int id : kSliderInitOrder) {
        const SliderRow& row =
            *std::find_if(std::begin(kSliderRows), std::end(kSliderRows),
                          [id](const SliderRow& r) { return r.controlId == id; });
        auto* slider = Control<QSlider>(id);
        // Setting up raises no notification, so nothing reaches the camera at start.
        const QSignalBlocker quiet(slider);
        slider->setRange(row.minimum, row.maximum);
        slider->setSingleStep(1);
        slider->setPageStep(std::max(1, (row.maximum - row.minimum) / 5));
        slider->setValue(row.start);
    }
    ApplyEnableChanges(kStartEnabled, std::size(kStartEnabled));
    setWindowTitle(LoadString(IDS_PANEL_TITLE));
}

void CDlgCamControl::DoDataExchange(bool save) {
    for (const CheckRow& row : kCheckRows) {
        auto* box = Control<QCheckBox>(row.controlId);
        int& value = CheckValue(row.controlId);
        if (save) {
            value = box->checkState() == Qt::Checked     ? 1
                    : box->checkState() == Qt::Unchecked ? 0
                                                         : 2;
        } else {
            const int state = value >= 0 && value <= 2 ? value : 0;
            box->setCheckState(state == 1   ? Qt::Checked
                               : state == 2 ? Qt::PartiallyChecked
                                            : Qt::Unchecked);
        }
    }
}

int& CDlgCamControl::CheckValue(int controlId) {
    switch (controlId) {
        case IDC_CHECK_FLIP:
            return m_bFlip;
        case IDC_CHECK_MIRROR:
            return m_bMirror;
        case IDC_CHECK_DEFOG:
            return m_bDefog;
        default:
            return m_bNegative;
    }
}

int CDlgCamControl::CheckValueOf(int controlId) const {
    return const_cast<CDlgCamControl*>(this)->CheckValue(controlId);
}

void CDlgCamControl::WriteRegister(QString registerText, QString dataText, int control) {
    const auto regAddr = static_cast<std::uint16_t>(ParseNumber(Utf8(registerText)));
    std::vector<std::uint8_t> bytes = ParseDataBytes(Utf8(dataText));
    if (bytes.empty()) {
        m_boxes.Show(this, IDS_NO_DATA_BYTES, BoxIcon::Warning, {});
        return;
    }
    m_console->ShowWrittenCount(bytes.size());
    emit XferSetRegister(regAddr, std::move(bytes), control);
}

void CDlgCamControl::OnBnClickedRead() {
    m_console->OnBnClickedRead();
}

void CDlgCamControl::OnXferResult(TransferMode mode, TransferOutcome outcome, std::uint16_t regAddr,
                                  RegisterBytes bytes) {
    m_console->OnXferResult(mode, outcome, regAddr, std::move(bytes));
}

void CDlgCamControl::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape stop here: they must neither hide the panel nor end the program.
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            e->accept();
            return;
        default:
            QWidget::keyPressEvent(e);
    }
}

bool CDlgCamControl::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
        type == QEvent::MouseButtonDblClick) {
        DoDataExchange(true);
    }
    if (type == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        const auto row = m_buttonDownRows.find(watched);
        if (row != m_buttonDownRows.end() && static_cast<QWidget*>(watched)->isEnabled()) {
            PerformButtonDown(*row->second);
        }
    }
    return false;  // the control otherwise goes on to handle the event itself
}

void CDlgCamControl::OnSliderNotification(const SliderRow& row, int position) {
    DoDataExchange(true);
    WriteRegister(row.regText, QString::number(position), row.controlId);
    DoDataExchange(false);
}

void CDlgCamControl::MarkActiveMode(std::string_view setting, std::string_view value) {
    // The active mode of a group is bold and described as such to assistive technology;
    // the mark changes nothing of what a press or a click sends.
    auto mark = [&](int controlId, bool active) {
        auto* button = Control<QPushButton>(controlId);
        if (button->property("activeMode").toBool() == active) return;  // no relayout for nothing
        QFont font = button->font();
        font.setBold(active);
        button->setFont(font);
        const QString help = button->property("help").toString();
        button->setAccessibleDescription(active ? tr("Active") + ". " + help : help);
        button->setProperty("activeMode", active);
    };
    for (const ControlRow& row : ControlRows()) {
        if (row.use == kSetting && row.setting == setting && !row.value.empty()) {
            mark(row.controlId, row.value == value);
        }
    }
}

void CDlgCamControl::ClearSetting(std::string_view setting) {
    // Nothing pretends to a value the camera was not seen to hold: no active mode, no tick,
    // no number, a slider without its thumb.
    MarkActiveMode(setting, {});
    const ControlRow* row = FindSetting(setting);
    if (!row) return;
    if (row->kind == RowKind::Check) {
        // A click from here ticks the box, and writes that.
        Control<QCheckBox>(row->controlId)->setCheckState(Qt::PartiallyChecked);
        CheckValue(row->controlId) = 2;
    } else if (row->kind == RowKind::Slider) {
        m_sliders->Show(Control<QSlider>(row->controlId), std::nullopt);
    }
}

void CDlgCamControl::ShowState(const CameraState* state, std::string_view only, bool followModes) {
    static const std::vector<SettingRegister> settings = SettingRegisters();
    if (only.empty() && followModes) ShowStartEnablesOfUnknownModes(state);
    for (const SettingRegister& setting : settings) {
        if (!only.empty() && setting.name != only) continue;
        const SettingState* held = state ? state->Find(setting.name) : nullptr;
        if (state && state->WritePending(setting.name)) continue;
        if (held && held->value) {
            ShowSetting(setting.name, *held->value, followModes);
        } else {
            ClearSetting(setting.name);
        }
    }
}

void CDlgCamControl::ShowStartEnablesOfUnknownModes(const CameraState* state) {
    // A control that a mode enables or disables (RED by white balance) takes its start state
    // while that mode is not known: never the state another camera's mode left behind.
    for (const EnableChange& start : kStartEnabled) {
        const std::optional<ModeGate> gate = GateOfControl(start.controlId);
        const std::string_view mode = gate ? gate->mode : std::string_view();
        if (state && state->WritePending(mode)) continue;
        const SettingState* held = state ? state->Find(mode) : nullptr;
        if (!held || !held->value) ApplyEnableChanges(&start, 1);
    }
}

void CDlgCamControl::OnClickRow(const ClickRow& row) {
    WriteRegister(row.regText, row.dataText, row.controlId);
}

void CDlgCamControl::PerformButtonDown(const ButtonDownRow& row) {
    // The enabled states follow the press at once; the active mark waits for the camera.
    WriteRegister(row.regText, row.dataText, row.controlId);
    ApplyEnableChanges(row.changes.data(), row.changeCount);
}

bool CDlgCamControl::ApplySetting(const std::string& name, const std::string& value) {
    const ControlRow* row = RowForValue(name, value);
    if (!row) return false;
    switch (row->kind) {
        case RowKind::ButtonDown:
            PerformButtonDown(row->As<ButtonDownRow>());
            break;
        case RowKind::Click:
            OnClickRow(row->As<ClickRow>());
            break;
        case RowKind::Check:
            Control<QCheckBox>(row->controlId)->setChecked(value == "on");
            OnCheckClicked(row->As<CheckRow>(), value == "on");
            break;
        case RowKind::Slider:
            m_sliders->Choose(Control<QSlider>(row->controlId), *ParseSettingNumber(value));
            break;
    }
    return true;
}

bool CDlgCamControl::ShowSetting(const std::string& name, const std::string& value,
                                 bool followModes) {
    const ControlRow* row = RowForValue(name, value);
    if (!row) return false;
    switch (row->kind) {
        case RowKind::ButtonDown: {
            const ButtonDownRow& button = row->As<ButtonDownRow>();
            if (followModes) ApplyEnableChanges(button.changes.data(), button.changeCount);
            break;
        }
        case RowKind::Click:
            break;
        case RowKind::Check: {
            auto* box = Control<QCheckBox>(row->controlId);
            box->setTristate(false);
            box->setChecked(value == "on");  // no click: no write
            CheckValue(row->controlId) = value == "on" ? 1 : 0;
            break;
        }
        case RowKind::Slider:
            m_sliders->Show(Control<QSlider>(row->controlId), *ParseSettingNumber(value));
            break;
    }
    MarkActiveMode(name, value);
    return true;
}

void CDlgCamControl::ApplyEnableChanges(const EnableChange* changes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // A slider's number follows the slider by itself.
        if (QWidget* control = Control(changes[i].controlId)) {
            control->setEnabled(changes[i].enabled);
        }
    }
}

void CDlgCamControl::OnCheckClicked(const CheckRow& row, bool checked) {
    // The box has already toggled; write its new state, from the mouse and the keyboard alike.
    // From "not known" a click ticks it; from then on it toggles.
    Control<QCheckBox>(row.controlId)->setTristate(false);
    CheckValue(row.controlId) = checked ? 1 : 0;
    WriteRegister(row.regText, checked ? "0x01" : "0x00", row.controlId);
}

}  // namespace kamvio
