#include "app/kamvio_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTextCursor>

#include <algorithm>
#include <utility>

#include "link/reports.h"
#include "panel/dlg_cam_control.h"
#include "panel/model/profile.h"
#include "panel/model/profile_file.h"
#include "panel/model/remembered.h"
#include "res/config_paths.h"
#include "res/string_table.h"
#include "ui_kamvio_dlg.h"

namespace kamvio {

namespace {

Q_LOGGING_CATEGORY(lcTransfer, "kamvio.transfer", QtWarningMsg)

constexpr const char* kTransferStatusTexts[] = {"success", "failed"};
constexpr std::chrono::milliseconds kLogFlushDelay{50};
constexpr std::chrono::milliseconds kRememberDelay{1000};
constexpr char kSettingsOrganization[] = "kamvio";
constexpr char kSettingsApplication[] = "kamvio-cam-control";
constexpr char kProfileFolderKey[] = "profiles/folder";
constexpr char kProfileSuffix[] = "kamvio";

// What the open-failure box says beyond its own text: the system's reason, and for a
// node the user may not open, how to get access the proper way.
QString OpenFailureDetail(const std::string& reason, int error) {
    QString detail = QString::fromStdString(reason);
    if (const std::string hint = AccessHint(error); !hint.empty()) {
        detail += "\n\n" + QString::fromStdString(hint);
    }
    return detail;
}

// Where the text after its first `lines` lines starts.
qsizetype OffsetAfterLines(const QString& text, int lines) {
    qsizetype offset = 0;
    for (int i = 0; i < lines; ++i) offset = text.indexOf('\n', offset) + 1;
    return offset;
}

// Where the profile dialogs start: the folder last used, else the program's own folder
// under the user's configuration directory.
QString ProfileFolder() {
    const QString last =
        QSettings(kSettingsOrganization, kSettingsApplication).value(kProfileFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/kamvio/profiles";
}

QString ChooseProfileFile(QWidget* parent, bool save) {
    const QString folder = ProfileFolder();
    if (save) QDir().mkpath(folder);
    QFileDialog dialog(parent,
                       save ? CKamvioDlg::tr("Save profile") : CKamvioDlg::tr("Apply profile"),
                       folder, CKamvioDlg::tr("Kamvio profiles (*.kamvio);;All files (*)"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(kProfileSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QString path = dialog.selectedFiles().front();
    // A name typed without a suffix gets the profiles' own, so the Apply dialog shows it.
    if (save && QFileInfo(path).suffix().isEmpty()) path += QString(".") + kProfileSuffix;
    QSettings(kSettingsOrganization, kSettingsApplication)
        .setValue(kProfileFolderKey, QFileInfo(path).absolutePath());
    return path;
}

// The settings' registers, in the panel's order; worked out once.
const std::vector<SettingRegister>& ReadBackRegisters() {
    static const std::vector<SettingRegister> registers = SettingRegisters();
    return registers;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 128}) {
        icon.addFile(QString(":/kamvio/icons/camera-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

CKamvioDlg::CKamvioDlg(std::shared_ptr<HidBus> bus, MessageBoxService& boxes, Options options)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::CKamvioDlg>()),
      m_bus(std::move(bus)),
      m_boxes(boxes),
      m_options(options) {
    m_ui->setupUi(this);
    m_editLog = m_ui->m_editLog;
    m_comboCamera = m_ui->m_comboCamera;
    m_btnCamera = m_ui->m_btnCamera;
    m_ui->mainLayout->setSizeConstraint(QLayout::SetFixedSize);
    // Every line ends in "\n", so the widget's last block is the empty one after it.
    if (m_options.logLineLimit > 0) m_editLog->setMaximumBlockCount(m_options.logLineLimit + 1);
    m_editLog->setUndoRedoEnabled(false);
    m_editLog->setLineWrapMode(
        QPlainTextEdit::NoWrap);  // nobody edits the log; undo would keep every line
    m_logFlush.setSingleShot(true);
    m_logFlush.setInterval(kLogFlushDelay);
    connect(&m_logFlush, &QTimer::timeout, this, &CKamvioDlg::FlushLog);
    connect(m_ui->btnExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_comboCamera, &QComboBox::activated, this, &CKamvioDlg::OnCameraChosen);
    m_chooseProfileFile = [this](bool save) { return ChooseProfileFile(this, save); };
    connect(m_ui->btnSaveProfile, &QPushButton::clicked, this, [this] {
        if (const QString path = m_chooseProfileFile(true); !path.isEmpty()) SaveProfile(path);
    });
    connect(m_ui->btnApplyProfile, &QPushButton::clicked, this, [this] {
        if (const QString path = m_chooseProfileFile(false); !path.isEmpty()) ApplyProfile(path);
    });
    connect(m_ui->btnReadCamera, &QPushButton::clicked, this, &CKamvioDlg::ReadBackSettings);
    m_rememberTimer.setSingleShot(true);
    m_rememberTimer.setInterval(kRememberDelay);
    connect(&m_rememberTimer, &QTimer::timeout, this, &CKamvioDlg::FlushRemembered);
    connect(m_bus.get(), &HidBus::DevicesChanged, this, &CKamvioDlg::RefreshCameras);
    OnInitDialog();
}

CKamvioDlg::~CKamvioDlg() {
    OnDestroy();
}

void CKamvioDlg::OnInitDialog() {
    setWindowIcon(ApplicationIcon());
    AppendLog(LoadString(IDS_LOG_FIRST_LINE));
    m_nCameraCount = -1;
    m_pTransferThread = std::make_unique<TransferWorker>(m_bus);
    // The worker's signals come from a delivery posted to this thread: each is handled in
    // its turn, without another trip through the event queue.
    connect(m_pTransferThread.get(), &TransferWorker::TransferStarted, this,
            [this] { UpdateCameraButton(TransferStarted); });
    connect(m_pTransferThread.get(), &TransferWorker::TransferEnded, this,
            &CKamvioDlg::OnTransferEnded);
    connect(m_pTransferThread.get(), &TransferWorker::XferComplete, this,
            &CKamvioDlg::OnXferComplete);
    RefreshCameras();

    m_pCamControl = new CDlgCamControl(m_boxes, this);
    m_ui->panelArea->addWidget(m_pCamControl);
    m_pCamControl->show();
    // Below the panel, and after it in the focus chain: created after it.
    m_checkRestore = new QCheckBox(tr("Restore these settings when this camera is plugged in"));
    m_checkRestore->setObjectName("checkRestore");
    m_ui->mainLayout->addWidget(m_checkRestore);
    connect(m_checkRestore, &QCheckBox::clicked, this, &CKamvioDlg::OnRestoreBoxClicked);
    UpdateRestoreBox();
    // Requests and results are posted, never sent: each is handled in its turn.
    connect(m_pCamControl, &CDlgCamControl::XferSetRegister, this, &CKamvioDlg::OnXferSetRegister,
            Qt::QueuedConnection);
    connect(m_pCamControl, &CDlgCamControl::XferRequest, this, &CKamvioDlg::OnXferRequest,
            Qt::QueuedConnection);
    connect(this, &CKamvioDlg::XferResult, m_pCamControl, &CDlgCamControl::OnXferResult,
            Qt::QueuedConnection);
    SetTabOrder();
}

void CKamvioDlg::SetTabOrder() {
    // The camera list, the top row's buttons as they stand, Exit, then the panel's controls
    // in the panel's own order; Tab after the last one comes round to the list.
    std::vector<QWidget*> order = {m_comboCamera, m_ui->btnSaveProfile, m_ui->btnApplyProfile,
                                   m_ui->btnReadCamera, m_ui->btnExit};
    for (QWidget* w = m_pCamControl->nextInFocusChain(); w != m_pCamControl;
         w = w->nextInFocusChain()) {
        if (m_pCamControl->isAncestorOf(w)) order.push_back(w);
    }
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void CKamvioDlg::OnDestroy() {
    if (m_bDestroyed) return;
    FlushRemembered();
    m_bDestroyed = true;
    m_queue.clear();
    if (m_pTransferThread) {
        m_nTransferMode = XFER_QUIT;
        if (!m_pTransferThread->Stop(m_options.workerWaitBound, m_hDevice)) {
            // The worker is still inside a transfer on the camera; it closes it when done.
            m_hDevice = kInvalidHidHandle;
        }
    }
    CloseCamera();
    delete m_pCamControl;
    m_pCamControl = nullptr;
}

void CKamvioDlg::ShowStatus(const QString& text) {
    // The last line of what was appended, so a failed transfer no longer goes unseen.
    const QString last = text.section('\n', -1, -1, QString::SectionSkipEmpty);
    if (!last.isEmpty()) {
        m_ui->labelStatus->SetText(TranslatedLogLine(last), last == "Transfer status: failed.");
    }
}

QString CKamvioDlg::StatusText() const {
    return m_ui->labelStatus->Text();
}

const StatusLine& CKamvioDlg::Status() const {
    return *m_ui->labelStatus;
}

void CKamvioDlg::SetProfileChooser(std::function<QString(bool save)> choose) {
    m_chooseProfileFile = std::move(choose);
}

bool CKamvioDlg::SaveProfile(const QString& path) {
    const std::string text = FormatProfile(m_pCamControl->LastValues());
    if (FileError error = WriteProfileFile(path.toStdString(), text); !error.empty()) {
        ShowBox(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
        return false;
    }
    return true;
}

bool CKamvioDlg::ApplyProfile(const QString& path) {
    ParsedProfile profile;
    if (FileError error = LoadProfileFile(path.toStdString(), profile); !error.empty()) {
        ShowBox(IDS_PROFILE_NOT_APPLIED, BoxIcon::Warning, QString::fromStdString(error));
        return false;
    }
    for (const ProfileEntry& entry : profile.entries) {
        m_pCamControl->ApplySetting(entry.name, entry.value);
    }
    return true;
}

void CKamvioDlg::AppendLog(const QString& text) {
    ShowStatus(text);
    m_strLog += text;
    m_nLogLines += static_cast<int>(text.count('\n'));
    // The oldest lines go in batches of a quarter of the limit, so trimming costs little
    // per line and the log's memory stays flat however long the program runs.
    const int limit = m_options.logLineLimit;
    if (limit > 0 && m_nLogLines > limit + limit / 4) {
        m_strLog.remove(0, OffsetAfterLines(m_strLog, m_nLogLines - limit));
        m_nLogLines = limit;
    }
    // Laying text out costs far more than a transfer, and the log is hidden: its widget
    // gets the text only while it is shown, in one piece at most a moment later.
    if (m_editLog->isVisible() && !m_logFlush.isActive()) m_logFlush.start();
}

void CKamvioDlg::FlushLog() {
    m_logFlush.stop();
    m_editLog->setPlainText(LogText());
    m_editLog->moveCursor(QTextCursor::End);
    m_editLog->ensureCursorVisible();
}

QString CKamvioDlg::LogText() const {
    const int limit = m_options.logLineLimit;
    if (limit <= 0 || m_nLogLines <= limit) return m_strLog;
    return m_strLog.mid(OffsetAfterLines(m_strLog, m_nLogLines - limit));
}

int CKamvioDlg::DiscoverCameras() {
    std::vector<std::string> paths;
    std::vector<int> itemData;
    std::vector<QString> identities;
    for (const HidInterfaceInfo& info : m_bus->Enumerate()) {
        // An interface whose ids cannot be read is passed over; the ones after it still count.
        if (!IsCamera(info)) continue;
        paths.push_back(info.path);
        itemData.push_back(info.productId | kCameraItemFlag);
        identities.push_back(QString::fromStdString(CameraIdentity(info)));
    }
    const int count = static_cast<int>(paths.size());
    if (m_comboCamera->count() == count && m_astrDevicePaths == paths) return count;
    FlushRemembered();
    const std::vector<std::string> before = m_astrDevicePaths;

    std::string remembered;
    const int selected = m_comboCamera->currentIndex();
    if (selected >= 0 && selected < static_cast<int>(m_astrDevicePaths.size())) {
        remembered = m_astrDevicePaths[static_cast<std::size_t>(selected)];
    }
    m_comboCamera->clear();
    m_astrDevicePaths.clear();
    m_astrDeviceIdentities = identities;
    for (int i = 0; i < count; ++i) {
        m_astrDevicePaths.push_back(paths[static_cast<std::size_t>(i)]);
        m_comboCamera->addItem(tr("Camera %1").arg(i + 1), itemData[static_cast<std::size_t>(i)]);
        // The tooltip tells cameras of the same model apart.
        m_comboCamera->setItemData(i, identities[static_cast<std::size_t>(i)], Qt::ToolTipRole);
    }
    // The same camera, matched by its device path, stays selected across a rebuild.
    const auto same = std::find(paths.begin(), paths.end(), remembered);
    if (!remembered.empty() && same != paths.end()) {
        m_comboCamera->setCurrentIndex(static_cast<int>(same - paths.begin()));
        UpdateCameraButton(CameraChosen);
    } else if (count == 0) {
        m_comboCamera->setCurrentIndex(-1);
    } else {
        m_comboCamera->setCurrentIndex(0);
        UpdateCameraButton(CameraChosen);
        OpenSelectedCamera();
        // Plugged in while the window is open (not there at the last look): its remembered
        // settings go first, so that the read-back shows them.
        const bool plugged =
            m_pCamControl && std::find(before.begin(), before.end(), paths[0]) == before.end();
        if (plugged && RestoreRemembered(identities[0])) {
            // The restore's writes are posted by the panel; the read-back queues behind them.
            if (m_options.readBackOnChoice) {
                QMetaObject::invokeMethod(this, &CKamvioDlg::ReadBackSettings,
                                          Qt::QueuedConnection);
            }
        } else if (m_options.readBackOnChoice) {
            ReadBackSettings();
        }
    }
    UpdateRestoreBox();
    return count;
}

void CKamvioDlg::RefreshCameras() {
    if (m_bDestroyed) return;
    const int n = DiscoverCameras();
    if (n != m_nCameraCount) {
        m_nCameraCount = n;
        LogCameraCount(n);
        if (n == 0) UpdateCameraButton(NoCamera);
    }
    if (m_nCameraCount > 0) OpenSelectedCamera();
}

void CKamvioDlg::LogCameraCount(int n) {
    AppendLog(QString::asprintf("%d device(s) detected.\n", n));
}

void CKamvioDlg::UpdateCameraButton(CameraButtonEvent event) {
    switch (event) {
        case CameraChosen:
            m_bCameraSelected = 1;
            break;
        case NoCamera:
            m_bCameraSelected = 0;
            break;
        case TransferStarted:
            m_bTransferIdle = 0;
            break;
        case TransferEnded:
            m_bTransferIdle = 1;
            break;
    }
    m_btnCamera->setEnabled(m_bCameraSelected && m_bTransferIdle);
}

void CKamvioDlg::OnCameraChosen() {
    FlushRemembered();
    UpdateRestoreBox();
    if (m_comboCamera->currentIndex() < 0) {
        UpdateCameraButton(NoCamera);
        return;
    }
    UpdateCameraButton(CameraChosen);
    OpenSelectedCamera();
    if (m_options.readBackOnChoice) ReadBackSettings();
}

void CKamvioDlg::OpenSelectedCamera() {
    // The open waits its turn behind any pass and request; back-to-back opens are one.
    if (!m_queue.empty() && m_queue.back().isOpen) return;
    m_queue.push_back(PendingWork::Open());
    PumpQueue();
}

HidHandle CKamvioDlg::OpenCameraAt(int index) {
    m_strOpenError.clear();
    m_nOpenError = 0;
    if (index < 0 || index >= static_cast<int>(m_astrDevicePaths.size())) {
        m_hDevice = kInvalidHidHandle;
        m_strOpenError = "no such camera entry";
        return m_hDevice;
    }
    HidOpenResult opened = m_bus->Open(m_astrDevicePaths[static_cast<std::size_t>(index)]);
    m_hDevice = opened.handle;
    m_strOpenError = std::move(opened.reason);
    m_nOpenError = opened.error;
    return m_hDevice;
}

void CKamvioDlg::CloseCamera() {
    if (m_hDevice == kInvalidHidHandle) return;
    m_bus->Close(m_hDevice);
    m_hDevice = kInvalidHidHandle;
}

int CKamvioDlg::GetSelectedCamera(int& itemData) {
    const int selected = m_comboCamera->currentIndex();
    if (selected < 0) {
        itemData = 0;
        ShowBox(IDS_SELECT_CAMERA, BoxIcon::Information);
        return -1;
    }
    itemData = m_comboCamera->itemData(selected).toInt();
    return selected;
}

void CKamvioDlg::ShowTransferStatus(int code) {
    const char* status = kTransferStatusTexts[code == XFER_SUCCESS ? 0 : 1];
    AppendLog(QString("Transfer status: %1.\n").arg(status));
}

void CKamvioDlg::ShowBox(int stringId, BoxIcon icon, const QString& detail) {
    if (!m_showingBoxes.insert(stringId).second) return;
    m_boxes.Show(this, stringId, icon, detail);
    m_showingBoxes.erase(stringId);
}

QString CKamvioDlg::SelectedIdentity() const {
    const int selected = m_comboCamera->currentIndex();
    if (selected < 0 || selected >= static_cast<int>(m_astrDeviceIdentities.size())) return {};
    return m_astrDeviceIdentities[static_cast<std::size_t>(selected)];
}

QString CKamvioDlg::RememberedFileOf(const QString& identity) const {
    return QString::fromStdString(RememberedPath(RememberedFolder(), identity.toStdString()));
}

void CKamvioDlg::UpdateRestoreBox() {
    if (!m_checkRestore) return;  // the first discovery comes before the window is built
    const QString identity = SelectedIdentity();
    m_checkRestore->setEnabled(!identity.isEmpty());
    m_checkRestore->setChecked(!identity.isEmpty() &&
                               QFileInfo::exists(RememberedFileOf(identity)));
    m_checkRestore->setToolTip(identity);
}

void CKamvioDlg::OnRestoreBoxClicked(bool checked) {
    const QString identity = SelectedIdentity();
    if (identity.isEmpty()) return;
    if (checked) {
        m_rememberIdentity = identity;
        FlushRemembered();
    } else {
        m_rememberTimer.stop();
        m_rememberIdentity.clear();
        QFile::remove(RememberedFileOf(identity));
    }
    UpdateRestoreBox();
}

void CKamvioDlg::ScheduleRemember() {
    // Every change of a remembered camera is written, at most once a second.
    const QString identity = SelectedIdentity();
    if (!m_checkRestore || !m_checkRestore->isChecked() || identity.isEmpty()) return;
    m_rememberIdentity = identity;
    if (!m_rememberTimer.isActive()) m_rememberTimer.start();
}

void CKamvioDlg::FlushRemembered() {
    m_rememberTimer.stop();
    if (m_rememberIdentity.isEmpty() || !m_pCamControl) return;
    const QString identity = std::exchange(m_rememberIdentity, QString());
    const QString path = RememberedFileOf(identity);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::string text = RememberedProfile(identity.toStdString(), m_pCamControl->LastValues());
    if (FileError error = WriteProfileFile(path.toStdString(), text); !error.empty()) {
        ShowBox(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
    }
}

bool CKamvioDlg::RestoreRemembered(const QString& identity) {
    const QString path = RememberedFileOf(identity);
    if (identity.isEmpty() || !QFileInfo::exists(path)) return false;
    ParsedProfile profile;
    if (FileError error = LoadProfileFile(path.toStdString(), profile); !error.empty()) {
        // Nothing of it is sent; the status line says why.
        AppendLog("The remembered settings were not restored: " + QString::fromStdString(error) +
                  ".\n");
        return false;
    }
    for (const ProfileEntry& entry : profile.entries) {
        m_pCamControl->ApplySetting(entry.name, entry.value);
    }
    return true;
}

void CKamvioDlg::OnXferSetRegister(std::uint16_t regAddr, RegisterBytes bytes, int slider) {
    ScheduleRemember();
    // A slider's newer position takes the place of its write still waiting at the tail of
    // the queue, so a drag on a slow camera settles at once; nothing else moves.
    if (slider != 0 && !m_queue.empty()) {
        PendingWork& tail = m_queue.back();
        if (!tail.isOpen && tail.mode == XFER_WRITE && tail.slider == slider) {
            tail.bytes = std::move(bytes);
            return;
        }
    }
    QueueRequest({false, XFER_WRITE, regAddr, std::move(bytes), 0, slider, 0});
}

void CKamvioDlg::OnXferRequest(std::uint16_t regAddr, int count) {
    QueueRequest({false, XFER_READ, regAddr, {}, count, 0, 0});
}

void CKamvioDlg::ReadBackSettings() {
    // A read-back still waiting is replaced: its reads go, and one already running counts
    // for nothing.
    std::erase_if(m_queue, [](const PendingWork& w) { return w.readBack != 0; });
    m_readBack = {m_readBack.number + 1, 0, {}, {}};
    for (const SettingRegister& setting : ReadBackRegisters()) {
        if (QueueRequest({false, XFER_READ, setting.regAddr, {}, 1, 0, m_readBack.number})) {
            ++m_readBack.pending;
        }
    }
}

void CKamvioDlg::OnReadBackRead(TransferOutcome outcome, std::uint16_t regAddr,
                                const RegisterBytes& bytes) {
    const auto& registers = ReadBackRegisters();
    const auto setting =
        std::find_if(registers.begin(), registers.end(),
                     [&](const SettingRegister& r) { return r.regAddr == regAddr; });
    if (setting == registers.end()) return;
    if (outcome != XFER_SUCCESS || bytes.size() != 1) {
        if (m_readBack.failure.isEmpty()) {
            m_readBack.failure =
                QString::asprintf("register 0x%02x (%s)", regAddr & 0xFF, setting->name.c_str());
        }
    } else {
        m_readBack.read.push_back(DecodeSetting(setting->name, bytes[0]));
    }
    if (--m_readBack.pending > 0) return;
    // The whole state or nothing: a read that failed leaves every control as it was.
    if (!m_readBack.failure.isEmpty()) {
        AppendLog("Reading the settings from the camera failed at " + m_readBack.failure + ".\n");
        return;
    }
    QStringList unknown;
    for (const DecodedSetting& decoded : m_readBack.read) {
        if (decoded.value) {
            if (m_pCamControl) m_pCamControl->ShowSetting(decoded.name, *decoded.value);
        } else {
            unknown << QString::asprintf("%s (byte 0x%02x)", decoded.name.c_str(), decoded.raw);
        }
    }
    ScheduleRemember();
    AppendLog(unknown.isEmpty() ? QString("Settings read from the camera.\n")
                                : "Settings read from the camera; left as they were: " +
                                      unknown.join(", ") + ".\n");
}

bool CKamvioDlg::QueueRequest(PendingWork work) {
    if (m_bDestroyed) return false;
    const auto requests = std::count_if(m_queue.begin(), m_queue.end(),
                                        [](const PendingWork& w) { return !w.isOpen; });
    if (static_cast<std::size_t>(requests) >= kMaxPendingRequests) {
        AppendLog("Transfer refused: too many pending requests.\n");
        return false;
    }
    m_queue.push_back(std::move(work));
    PumpQueue();
    return true;
}

void CKamvioDlg::PumpQueue() {
    // A message box inside StartRequest runs its own event loop, which may pump again;
    // each item is taken off the queue before it starts, so none runs twice.
    while (!m_bPassRunning && !m_bDestroyed && !m_bQueueHeld && !m_queue.empty()) {
        PendingWork work = std::move(m_queue.front());
        m_queue.pop_front();
        if (work.isOpen) {
            StartOpenOnly();
        } else {
            StartRequest(work);
        }
    }
}

bool CKamvioDlg::ReopenCamera(int index) {
    CloseCamera();
    if (OpenCameraAt(index) != kInvalidHidHandle) return true;
    FailQueue(IDS_OPEN_FAILED, BoxIcon::Error, OpenFailureDetail(m_strOpenError, m_nOpenError));
    return false;
}

void CKamvioDlg::FailQueue(int stringId, BoxIcon icon, const QString& detail) {
    int dropped = DropQueuedRequests();
    const bool held = std::exchange(m_bQueueHeld, true);
    ShowBox(stringId, icon, detail);
    m_bQueueHeld = held;
    dropped += DropQueuedRequests();
    if (dropped > 0) {
        AppendLog(QString::asprintf(
            "Transfer dropped: %d queued request(s) would fail the same way.\n", dropped));
    }
}

int CKamvioDlg::DropQueuedRequests() {
    const auto nextOpen =
        std::find_if(m_queue.begin(), m_queue.end(), [](const PendingWork& w) { return w.isOpen; });
    const auto dropped = static_cast<int>(nextOpen - m_queue.begin());
    m_queue.erase(m_queue.begin(), nextOpen);
    return dropped;
}

void CKamvioDlg::StartOpenOnly() {
    if (m_comboCamera->currentIndex() < 0) {
        FailQueue(IDS_SELECT_CAMERA, BoxIcon::Information);
        return;
    }
    if (!ReopenCamera(m_comboCamera->currentIndex())) return;
    m_nTransferMode = XFER_OPEN_ONLY;
    WakeWorker();
}

void CKamvioDlg::StartRequest(const PendingWork& work) {
    if (m_comboCamera->currentIndex() < 0) {
        FailQueue(IDS_SELECT_CAMERA, BoxIcon::Information);
        return;
    }
    int itemData = 0;
    const int selected = GetSelectedCamera(itemData);
    if (selected < 0 || m_nCameraCount <= 0) return;
    if (!ReopenCamera(selected)) return;
    m_wRegAddr = work.regAddr;
    m_nReadBackPass = work.readBack;
    if (work.mode == XFER_READ) {
        // A count outside 1..32 makes the read fail on the worker without reaching the camera.
        const auto count = std::clamp(work.count, 0, static_cast<int>(MAX_TRANSFER_BYTES) + 1);
        m_abyData.resize(static_cast<std::size_t>(count));
        m_nTransferMode = XFER_READ;
        AppendLog("Reading camera data...\n");
    } else {
        m_abyData = work.bytes;
        m_nTransferMode = XFER_WRITE;
        AppendLog("Writing camera data...\n");
    }
    WakeWorker();
}

void CKamvioDlg::WakeWorker() {
    m_bPassRunning = true;
    m_pTransferThread->Start(TransferPass{m_nTransferMode, m_hDevice, m_wRegAddr, m_abyData});
}

void CKamvioDlg::OnXferComplete(TransferOutcome outcome, std::uint16_t regAddr, RegisterBytes bytes,
                                const std::string& reason) {
    if (m_nTransferMode != XFER_READ && m_nTransferMode != XFER_WRITE) return;
    // The log keeps its fixed lines; why a transfer failed goes to the debug log
    // (QT_LOGGING_RULES="kamvio.transfer.info=true") and to the status line's tooltip.
    if (outcome != XFER_SUCCESS)
        qCInfo(lcTransfer, "register 0x%02x: %s", regAddr & 0xFF, reason.c_str());
    m_ui->labelStatus->setToolTip(QString::fromStdString(reason));
    if (m_nReadBackPass != 0) {
        // A read for the panel's state: the register console is not involved.
        ShowTransferStatus(outcome);
        if (m_nReadBackPass == m_readBack.number) OnReadBackRead(outcome, regAddr, bytes);
        return;
    }
    if (m_nTransferMode == XFER_READ && outcome == XFER_SUCCESS) m_abyData = bytes;
    emit XferResult(m_nTransferMode, outcome, regAddr, std::move(bytes));
    ShowTransferStatus(outcome);
}

void CKamvioDlg::OnTransferEnded() {
    UpdateCameraButton(TransferEnded);
    m_bPassRunning = false;
    PumpQueue();
}

}  // namespace kamvio
