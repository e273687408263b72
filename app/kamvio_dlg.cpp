#include "app/kamvio_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTextCursor>

#include <algorithm>
#include <utility>

#include "link/reports.h"
#include "model/control_tables.h"
#include "model/device_text.h"
#include "model/presets.h"
#include "model/profile.h"
#include "model/profile_file.h"
#include "panel/control_help.h"
#include "panel/dlg_cam_control.h"
#include "platform/simulated_bus.h"
#include "preview/preview_pane.h"
#include "res/config_paths.h"
#include "res/string_table.h"
#include "ui_kamvio_dlg.h"

namespace kamvio {

namespace {

Q_LOGGING_CATEGORY(lcTransfer, "kamvio.transfer", QtWarningMsg)

constexpr std::chrono::milliseconds kLogFlushDelay{50};
constexpr std::chrono::milliseconds kKeptDelay{1000};
constexpr char kSettingsOrganization[] = "kamvio";
constexpr char kSettingsApplication[] = "kamvio-cam-control";
constexpr char kProfileFolderKey[] = "profiles/folder";
constexpr char kProfileSuffix[] = "kamvio";
constexpr char kGeometryKey[] = "window/geometry";
constexpr char kPreviewKey[] = "preview/shown";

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
    return QString::fromStdString(ProfilesFolder());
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
      m_kept(UsersKeptSettings()),
      m_names(UsersCameraNames()),
      m_ui(std::make_unique<Ui::CKamvioDlg>()),
      m_bus(std::move(bus)),
      m_boxes(boxes),
      m_options(options) {
    m_ui->setupUi(this);
    m_editLog = m_ui->m_editLog;
    m_comboCamera = m_ui->m_comboCamera;
    m_btnCamera = m_ui->m_btnCamera;
    // The window grows as the user likes, never below the size its controls need.
    m_ui->mainLayout->setSizeConstraint(QLayout::SetMinimumSize);
    // Every line ends in "\n", so the widget's last block is the empty one after it.
    if (m_options.logLineLimit > 0) m_editLog->setMaximumBlockCount(m_options.logLineLimit + 1);
    m_editLog->setUndoRedoEnabled(false);
    m_editLog->setLineWrapMode(
        QPlainTextEdit::NoWrap);  // nobody edits the log; undo would keep every line
    m_logFlush.setSingleShot(true);
    m_logFlush.setInterval(kLogFlushDelay);
    connect(&m_logFlush, &QTimer::timeout, this, &CKamvioDlg::FlushLog);
    connect(m_ui->btnExit, &QPushButton::clicked, this, &QDialog::accept);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QDialog::accept);
    connect(m_comboCamera, &QComboBox::activated, this, &CKamvioDlg::OnCameraChosen);
    m_chooseProfileFile = [this](bool save) { return ChooseProfileFile(this, save); };
    connect(m_ui->btnSaveProfile, &QPushButton::clicked, this, [this] {
        if (const QString path = m_chooseProfileFile(true); !path.isEmpty()) SaveProfile(path);
    });
    connect(m_ui->btnApplyProfile, &QPushButton::clicked, this, [this] {
        if (const QString path = m_chooseProfileFile(false); !path.isEmpty()) ApplyProfile(path);
    });
    connect(m_ui->btnReadCamera, &QPushButton::clicked, this, &CKamvioDlg::ReadBackSettings);
    connect(m_ui->btnNameCamera, &QPushButton::clicked, this, &CKamvioDlg::NameSelectedCamera);
    m_keptTimer.setSingleShot(true);
    m_keptTimer.setInterval(kKeptDelay);
    connect(&m_keptTimer, &QTimer::timeout, this, &CKamvioDlg::FlushKept);
    connect(m_bus.get(), &HidBus::DevicesChanged, this, &CKamvioDlg::RefreshCameras);
    OnInitDialog();
}

CKamvioDlg::~CKamvioDlg() {
    OnDestroy();
}

void CKamvioDlg::OnInitDialog() {
    setWindowIcon(ApplicationIcon());
    // The log starts with the program's name, which the status line shows until a line comes.
    const QString title = LoadString(IDS_LOG_FIRST_LINE);
    AppendLogText(title);
    m_ui->labelStatus->SetText(title.trimmed(), false);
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
    m_pCamControl->show();
    SetUpPreview();
    // Below the panel, and after it in the focus chain: created after it.
    m_checkRestore = new QCheckBox(tr("Restore these settings when this camera is plugged in"));
    m_checkRestore->setObjectName("checkRestore");
    m_ui->mainLayout->addWidget(m_checkRestore);
    connect(m_checkRestore, &QCheckBox::clicked, this, &CKamvioDlg::OnRestoreBoxClicked);
    ExplainControls();
    SetUpPresets();
    UpdateRestoreBox();
    // Requests and results are posted, never sent: each is handled in its turn.
    connect(m_pCamControl, &CDlgCamControl::XferSetRegister, this, &CKamvioDlg::OnXferSetRegister,
            Qt::QueuedConnection);
    connect(m_pCamControl, &CDlgCamControl::XferRequest, this, &CKamvioDlg::OnXferRequest,
            Qt::QueuedConnection);
    connect(this, &CKamvioDlg::XferResult, m_pCamControl, &CDlgCamControl::OnXferResult,
            Qt::QueuedConnection);
    SetTabOrder();
    KeepButtonsTheirSize();
    RestoreWindowGeometry();
}

void CKamvioDlg::SetUpPresets() {
    // A null answer is a cancel; an empty one was given.
    m_askName = [this](const QString& title, const QString& label, const QString& text) {
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, title, label, QLineEdit::Normal, text, &ok);
        return !ok ? QString() : name.isNull() ? QString("") : name;
    };
    m_confirm = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
    };
    m_profilesMenu = new QMenu(m_ui->btnProfiles);
    m_renameMenu = new QMenu(tr("&Rename preset"), m_profilesMenu);
    m_deleteMenu = new QMenu(tr("&Delete preset"), m_profilesMenu);
    m_ui->btnProfiles->setMenu(m_profilesMenu);
    m_presetWatcher = new QFileSystemWatcher(this);
    connect(m_presetWatcher, &QFileSystemWatcher::directoryChanged, this,
            &CKamvioDlg::ReloadPresets);
    // Another program may have made the folder meanwhile.
    connect(m_profilesMenu, &QMenu::aboutToShow, this, [this] {
        if (m_presetWatcher->directories().isEmpty()) ReloadPresets();
    });
    ReloadPresets();
}

void CKamvioDlg::SetUpPreview() {
    FrameSourceFactory source = m_options.previewSource;
    if (!source) {
        auto simulated = std::dynamic_pointer_cast<SimulatedBus>(m_bus);
        source = simulated ? SimulatedSourceFactory(simulated) : V4l2SourceFactory();
    }
    // Beside the panel, which keeps the room it needs; the picture takes the rest.
    m_preview = new PreviewPane(std::move(source), this);
    m_preview->hide();
    m_preview->SetCamera(SelectedPath());
    auto* row = new QHBoxLayout;
    row->addWidget(m_pCamControl, 2);
    row->addWidget(m_preview, 3);
    m_ui->panelArea->addLayout(row);
    const bool shown =
        QSettings(kSettingsOrganization, kSettingsApplication).value(kPreviewKey, false).toBool();
    m_ui->btnPreview->setChecked(shown);
    m_preview->setVisible(shown);
    connect(m_ui->btnPreview, &QPushButton::toggled, this, &CKamvioDlg::ShowPreview);
}

void CKamvioDlg::ShowPreview(bool shown) {
    if (shown == m_preview->isVisible()) return;
    QSettings(kSettingsOrganization, kSettingsApplication).setValue(kPreviewKey, shown);
    // The window grows by the pane and gives the room back when it goes.
    const int room = m_preview->sizeHint().width() + m_ui->mainLayout->spacing();
    m_preview->setVisible(shown);
    m_ui->mainLayout->activate();  // the window's smallest size without the pane, at once
    if (!isMaximized() && !isFullScreen()) {
        resize(std::max(width() + (shown ? room : -room), minimumSizeHint().width()), height());
    }
}

QPushButton* CKamvioDlg::PreviewButton() const {
    return m_ui->btnPreview;
}

void CKamvioDlg::ReloadPresets() {
    const QString folder = QString::fromStdString(ProfilesFolder());
    if (!folder.isEmpty() && m_presetWatcher->directories().isEmpty() &&
        QFileInfo(folder).isDir()) {
        m_presetWatcher->addPath(folder);
    }
    m_presetNames.clear();
    for (const std::string& name : ListPresets(folder.toStdString())) {
        m_presetNames << QString::fromStdString(name);
    }
    // A name shows as it is: an '&' in it marks no shortcut.
    auto shown = [](QString name) { return name.replace('&', "&&"); };
    // Each choice runs once its action is done with: what it runs rebuilds these menus.
    auto add = [this](QMenu* menu, const QString& text, std::function<void()> run) {
        connect(menu->addAction(text), &QAction::triggered, this, std::move(run),
                Qt::QueuedConnection);
    };
    m_profilesMenu->clear();
    m_renameMenu->clear();
    m_deleteMenu->clear();
    for (const QString& name : m_presetNames) {
        add(m_profilesMenu, shown(name), [this, name] { ApplyPreset(name); });
        add(m_renameMenu, shown(name), [this, name] { RenamePreset(name); });
        add(m_deleteMenu, shown(name), [this, name] { DeletePreset(name); });
    }
    if (m_presetNames.isEmpty()) m_profilesMenu->addAction(tr("No presets yet"))->setEnabled(false);
    m_profilesMenu->addSeparator();
    add(m_profilesMenu, tr("&Save as preset..."), [this] { SaveAsPreset(); });
    m_profilesMenu->addMenu(m_renameMenu);
    m_profilesMenu->addMenu(m_deleteMenu);
    m_renameMenu->setEnabled(!m_presetNames.isEmpty());
    m_deleteMenu->setEnabled(!m_presetNames.isEmpty());
}

bool CKamvioDlg::ApplyPreset(const QString& name) {
    return ApplyProfile(QString::fromStdString(PresetPath(ProfilesFolder(), name.toStdString())));
}

bool CKamvioDlg::SaveAsPreset() {
    const QString name = m_askName(tr("Save as preset"), tr("Name of the preset:"), {}).trimmed();
    if (name.isEmpty()) return false;
    std::string why;
    const std::string folder = ProfilesFolder(&why);
    FileError error = folder.empty() ? why : CheckPresetName(name.toStdString());
    if (error.empty() && !QDir().mkpath(QString::fromStdString(folder))) {
        error = folder + ": " + tr("the folder cannot be made").toStdString();
    }
    if (!error.empty()) {
        ShowBox(IDS_PROFILE_NOT_SAVED, BoxIcon::Warning, QString::fromStdString(error));
        return false;
    }
    const QString path = QString::fromStdString(PresetPath(folder, name.toStdString()));
    if (QFileInfo::exists(path) &&
        !m_confirm(tr("A preset named \"%1\" exists already. Replace it?").arg(name))) {
        return false;
    }
    const bool saved = SaveProfile(path, name);
    ReloadPresets();
    return saved;
}

bool CKamvioDlg::RenamePreset(const QString& from) {
    const QString to =
        m_askName(tr("Rename preset"), tr("New name of \"%1\":").arg(from), from).trimmed();
    if (to.isEmpty() || to == from) return false;
    const FileError error =
        kamvio::RenamePreset(ProfilesFolder(), from.toStdString(), to.toStdString());
    ReloadPresets();
    if (!error.empty()) {
        ShowBox(IDS_PRESET_NOT_CHANGED, BoxIcon::Warning, QString::fromStdString(error));
        return false;
    }
    return true;
}

bool CKamvioDlg::DeletePreset(const QString& name) {
    if (!m_confirm(tr("Delete the preset \"%1\"?").arg(name))) return false;
    const FileError error = kamvio::DeletePreset(ProfilesFolder(), name.toStdString());
    ReloadPresets();
    if (!error.empty()) {
        ShowBox(IDS_PRESET_NOT_CHANGED, BoxIcon::Warning, QString::fromStdString(error));
        return false;
    }
    return true;
}

void CKamvioDlg::ExplainControls() {
    const std::pair<QWidget*, QString> help[] = {
        {m_comboCamera, tr("The camera to control.")},
        {m_ui->btnSaveProfile, tr("Saves the camera's current settings to a profile file.")},
        {m_ui->btnApplyProfile, tr("Writes the settings of a profile file to the camera.")},
        {m_ui->btnProfiles, tr("Presets: the profiles in your profile folder, applied with one "
                               "click; save, rename and delete them here.")},
        {m_ui->btnReadCamera, tr("Shows the camera's current settings in the panel.")},
        {m_ui->btnExit, tr("Ends the program (Ctrl+Q).")},
        {m_ui->btnNameCamera, tr("Gives the selected camera a name of your own, shown in the "
                                 "list and by kamvio-ctl list.")},
        {m_checkRestore, tr("Writes these settings to the camera again whenever it is plugged "
                            "in.")},
        {m_ui->btnPreview, tr("Shows the camera's picture beside the controls, to set it by "
                              "eye.")},
    };
    for (const auto& [widget, text] : help) SetHelp(widget, text);
}

void CKamvioDlg::KeepButtonsTheirSize() {
    // When the window grows, sliders, edits and the status line take the room; every button
    // keeps its size, and rows of buttons stay together at the left.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(button)) continue;
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    for (QHBoxLayout* row : m_pCamControl->findChildren<QHBoxLayout*>()) {
        bool buttons = row->count() > 0;
        for (int i = 0; i < row->count(); ++i) {
            buttons = buttons && qobject_cast<QPushButton*>(row->itemAt(i)->widget());
        }
        if (buttons) row->addStretch(1);
    }
}

void CKamvioDlg::RestoreWindowGeometry() {
    const QByteArray geometry =
        QSettings(kSettingsOrganization, kSettingsApplication).value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty() && restoreGeometry(geometry)) return;
    // The first time, the size its controls ask for (a window manager would cut a new window
    // to two thirds of the screen, eliding the status line).
    resize(sizeHint());
}

void CKamvioDlg::hideEvent(QHideEvent* e) {
    // Kept when the window goes (Exit, Ctrl+Q, Escape, the close box), for the next run.
    if (!e->spontaneous()) {
        QSettings(kSettingsOrganization, kSettingsApplication)
            .setValue(kGeometryKey, saveGeometry());
    }
    QDialog::hideEvent(e);
}

void CKamvioDlg::SetTabOrder() {
    // The window's reading order: the top row, the camera's row, the panel (its left column,
    // its right column, the register console), the restore box; then round to the list.
    std::vector<QWidget*> order = {m_comboCamera,       m_ui->btnSaveProfile, m_ui->btnApplyProfile,
                                   m_ui->btnProfiles,   m_ui->btnReadCamera,  m_ui->btnExit,
                                   m_ui->btnNameCamera, m_ui->btnPreview};
    for (QWidget* area : {static_cast<QWidget*>(m_pCamControl), static_cast<QWidget*>(m_preview)}) {
        for (QWidget* w = area->nextInFocusChain(); w != area; w = w->nextInFocusChain()) {
            if (area->isAncestorOf(w)) order.push_back(w);
        }
    }
    order.push_back(m_checkRestore);
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void CKamvioDlg::OnDestroy() {
    if (m_bDestroyed) return;
    FlushKept();
    m_bDestroyed = true;
    m_queue.DropIf([](const PendingWork&) { return true; });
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

QString CKamvioDlg::StatusText() const {
    return m_ui->labelStatus->Text();
}

const StatusLine& CKamvioDlg::Status() const {
    return *m_ui->labelStatus;
}

void CKamvioDlg::SetProfileChooser(std::function<QString(bool save)> choose) {
    m_chooseProfileFile = std::move(choose);
}

bool CKamvioDlg::SaveProfile(const QString& path, const QString& name) {
    // What the selected camera holds, as read back and as changed since.
    const CameraState* state = SelectedState();
    const std::string text =
        FormatProfile(state ? state->KnownValues() : std::map<std::string, std::string>{});
    if (FileError error = WriteProfileFile(path.toStdString(), text); !error.empty()) {
        ShowBox(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
        return false;
    }
    AppendLog({LogLineId::ProfileSaved, name.isEmpty() ? QFileInfo(path).fileName() : name});
    return true;
}

bool CKamvioDlg::ApplyProfile(const QString& path) {
    ParsedProfile profile;
    if (FileError error = LoadProfileFile(path.toStdString(), profile); !error.empty()) {
        ShowBox(IDS_PROFILE_NOT_APPLIED, BoxIcon::Warning, QString::fromStdString(error));
        return false;
    }
    // Its writes make one batch: once the camera took (or refused) the last of them, the status
    // line says how it went. The panel posts its writes, so the batch closes after them.
    m_batch = ProfileBatch{m_batch.number + 1};
    for (const ProfileEntry& entry : profile.entries) {
        m_pCamControl->ApplySetting(entry.name, entry.value);
    }
    QMetaObject::invokeMethod(
        this,
        [this, number = m_batch.number] {
            if (m_batch.number != number) return;
            m_batch.closed = true;
            ReportBatch();
        },
        Qt::QueuedConnection);
    return true;
}

void CKamvioDlg::EndBatchWrite(const PendingWork& work, bool succeeded) {
    if (work.batch == 0 || work.batch != m_batch.number) return;  // none, or an older apply's
    ++m_batch.ended;
    if (!succeeded) ++m_batch.failed;
    // Said after the lines of what ends it (the transfer's status, a drop).
    if (m_batch.closed && m_batch.ended == m_batch.asked) {
        QMetaObject::invokeMethod(this, &CKamvioDlg::ReportBatch, Qt::QueuedConnection);
    }
}

void CKamvioDlg::ReportBatch() {
    if (!m_batch.closed || m_batch.reported || m_batch.ended < m_batch.asked) return;
    m_batch.reported = true;
    if (m_batch.failed == 0) {
        AppendLog({LogLineId::ProfileApplied, QString::number(m_batch.asked)});
    } else if (m_batch.failed < m_batch.asked) {
        AppendLog({LogLineId::ProfileAppliedInPart, QString::number(m_batch.failed)});
    } else {
        AppendLog({LogLineId::ProfileNotApplied});
    }
}

void CKamvioDlg::AppendLog(const LogLine& line) {
    // The status line shows the newest line, in the user's language, so a failed transfer
    // never goes unseen; the log keeps it in English.
    m_ui->labelStatus->SetText(TranslatedText(line), IsWarning(line.id));
    AppendLogText(EnglishText(line) + '\n');
}

void CKamvioDlg::AppendLogText(const QString& text) {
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
    std::vector<std::string> identities;
    std::vector<std::string> products;
    for (const HidInterfaceInfo& info : m_bus->Enumerate()) {
        // An interface whose ids cannot be read is passed over; the ones after it still count.
        if (!IsCamera(info)) continue;
        paths.push_back(info.path);
        itemData.push_back(info.productId | kCameraItemFlag);
        identities.push_back(CameraIdentity(info));
        products.push_back(info.product);
    }
    const int count = static_cast<int>(paths.size());
    if (m_comboCamera->count() == count && m_astrDevicePaths == paths) return count;
    FlushKept();
    const std::vector<std::string> before = m_astrDevicePaths;

    std::string wasSelected;
    const int selected = m_comboCamera->currentIndex();
    if (selected >= 0 && selected < static_cast<int>(m_astrDevicePaths.size())) {
        wasSelected = m_astrDevicePaths[static_cast<std::size_t>(selected)];
    }
    m_comboCamera->clear();
    m_astrDevicePaths.clear();
    m_astrDeviceIdentities = identities;
    m_astrDeviceProducts = products;
    m_names.Load();  // a name given by another window meanwhile shows too
    for (int i = 0; i < count; ++i) {
        m_astrDevicePaths.push_back(paths[static_cast<std::size_t>(i)]);
        m_comboCamera->addItem(tr("Camera %1").arg(i + 1), itemData[static_cast<std::size_t>(i)]);
        // The tooltip tells cameras of the same model apart.
        m_comboCamera->setItemData(
            i, QString::fromStdString(ShownDeviceText(identities[static_cast<std::size_t>(i)])),
            Qt::ToolTipRole);
    }
    // A camera that went away takes its waiting requests and its state with it.
    for (const std::string& gone : before) {
        if (std::find(paths.begin(), paths.end(), gone) != paths.end()) continue;
        DropGoneCamera(gone);
        m_states.erase(gone);
    }
    // The same camera, matched by its device path, stays selected across a rebuild.
    const auto same = std::find(paths.begin(), paths.end(), wasSelected);
    if (!wasSelected.empty() && same != paths.end()) {
        m_comboCamera->setCurrentIndex(static_cast<int>(same - paths.begin()));
        UpdateCameraButton(CameraChosen);
    } else if (count == 0) {
        m_comboCamera->setCurrentIndex(-1);
        ShowSelectedState();
    } else {
        m_comboCamera->setCurrentIndex(0);
        UpdateCameraButton(CameraChosen);
        ShowSelectedState();
        OpenSelectedCamera();
        // Plugged in while the window is open (not there at the last look): its kept settings
        // go first, so that the read-back shows them.
        const bool plugged =
            m_pCamControl && std::find(before.begin(), before.end(), paths[0]) == before.end();
        if (plugged && RestoreKept(identities[0])) {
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
    ShowCameraNames();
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
    AppendLog({LogLineId::CamerasDetected, QString::number(n)});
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
    FlushKept();
    UpdateRestoreBox();
    ShowCameraNames();
    ShowSelectedState();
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
    m_queue.PushOpen(SelectedPath());
    SchedulePump();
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
    AppendLog({code == XFER_SUCCESS ? LogLineId::TransferSucceeded : LogLineId::TransferFailed});
}

void CKamvioDlg::ShowBox(int stringId, BoxIcon icon, const QString& detail) {
    if (!m_showingBoxes.insert(stringId).second) return;
    m_boxes.Show(this, stringId, icon, detail);
    m_showingBoxes.erase(stringId);
}

std::string CKamvioDlg::SelectedPath() const {
    const int selected = m_comboCamera->currentIndex();
    if (selected < 0 || selected >= static_cast<int>(m_astrDevicePaths.size())) return {};
    return m_astrDevicePaths[static_cast<std::size_t>(selected)];
}

std::string CKamvioDlg::IdentityOf(const std::string& camera) const {
    const auto found = std::find(m_astrDevicePaths.begin(), m_astrDevicePaths.end(), camera);
    if (found == m_astrDevicePaths.end()) return {};
    const auto index = static_cast<std::size_t>(found - m_astrDevicePaths.begin());
    return index < m_astrDeviceIdentities.size() ? m_astrDeviceIdentities[index] : std::string();
}

std::string CKamvioDlg::SelectedIdentity() const {
    return IdentityOf(SelectedPath());
}

CameraState* CKamvioDlg::StateOf(const std::string& camera) {
    // Only cameras that are listed have a state; one that went away has none any more.
    if (camera.empty() || std::find(m_astrDevicePaths.begin(), m_astrDevicePaths.end(), camera) ==
                              m_astrDevicePaths.end()) {
        return nullptr;
    }
    return &m_states[camera];
}

const CameraState* CKamvioDlg::SelectedState() const {
    const auto found = m_states.find(SelectedPath());
    if (found != m_states.end()) return &found->second;
    // A listed camera that nothing was read from or written to yet: every value unknown.
    static const CameraState unknown;
    return SelectedPath().empty() ? nullptr : &unknown;
}

void CKamvioDlg::ShowSelectedState(std::string_view only, bool followModes) {
    if (m_pCamControl) m_pCamControl->ShowState(SelectedState(), only, followModes);
}

void CKamvioDlg::ShowCameraNames() {
    for (int i = 0; i < m_comboCamera->count(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        const std::string name = index < m_astrDeviceIdentities.size()
                                     ? m_names.NameOf(m_astrDeviceIdentities[index])
                                     : std::string();
        QString text = tr("Camera %1").arg(i + 1);
        if (!name.empty()) text += " \u2013 " + QString::fromStdString(name);
        m_comboCamera->setItemText(i, text);
    }
    m_ui->labelCameraInfo->setText(CameraInfoText());
    m_ui->btnNameCamera->setEnabled(!SelectedIdentity().empty());
    if (m_preview) m_preview->SetCamera(SelectedPath());
}

QString CKamvioDlg::CameraInfoText() const {
    const std::string camera = SelectedPath();
    if (camera.empty()) return {};
    const std::string identity = IdentityOf(camera);
    const auto index = static_cast<std::size_t>(m_comboCamera->currentIndex());
    QStringList parts;
    if (const std::string name = m_names.NameOf(identity); !name.empty()) {
        parts << "\u201c" + QString::fromStdString(name) + "\u201d";
    }
    // What the device says of itself is untrusted: shown escaped.
    if (index < m_astrDeviceProducts.size() && !m_astrDeviceProducts[index].empty()) {
        parts << QString::fromStdString(ShownDeviceText(m_astrDeviceProducts[index]));
    }
    if (!identity.empty()) parts << QString::fromStdString(ShownDeviceText(identity));
    return parts.join("  \u00b7  ");
}

bool CKamvioDlg::NameSelectedCamera() {
    const std::string identity = SelectedIdentity();
    if (identity.empty()) return false;
    const QString name = m_askName(tr("Name this camera"),
                                   tr("A name for %1 (empty for none):")
                                       .arg(QString::fromStdString(ShownDeviceText(identity))),
                                   QString::fromStdString(m_names.NameOf(identity)));
    if (name.isNull()) return false;  // cancelled
    if (FileError error = m_names.SetName(identity, name.trimmed().toStdString()); !error.empty()) {
        ShowBox(IDS_CAMERA_NOT_NAMED, BoxIcon::Warning, QString::fromStdString(error));
        return false;
    }
    ShowCameraNames();
    return true;
}

void CKamvioDlg::UpdateRestoreBox() {
    if (!m_checkRestore) return;  // the first discovery comes before the window is built
    const std::string identity = SelectedIdentity();
    FileError why;
    const KeptFileState state = m_kept.State(identity, why);
    m_checkRestore->setEnabled(!identity.empty());
    m_checkRestore->setChecked(state == KeptFileState::Kept);
    // What it does, and which camera it is for.
    const QString help = m_checkRestore->property("help").toString();
    const QString shown = QString::fromStdString(ShownDeviceText(identity));
    m_checkRestore->setToolTip(shown.isEmpty() || help.isEmpty() ? help + shown
                                                                 : help + "\n" + shown);
    // Something that is no kept file in its place: the box stays clear, and says why once.
    if (state == KeptFileState::Unusable && why != m_keptProblemShown) {
        AppendLog({LogLineId::KeptUnusable, QString::fromStdString(why)});
    }
    m_keptProblemShown = state == KeptFileState::Unusable ? why : FileError();
}

void CKamvioDlg::OnRestoreBoxClicked(bool checked) {
    const std::string identity = SelectedIdentity();
    if (identity.empty()) return;
    if (!checked) {
        if (m_keepAfterReadBack == SelectedPath()) m_keepAfterReadBack.clear();
        if (FileError error = m_kept.Forget(identity); !error.empty()) {
            ShowBox(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
        }
        UpdateRestoreBox();
        return;
    }
    const CameraState* state = SelectedState();
    if (state && state->Complete()) {
        KeepSelected(identity);
        return;
    }
    // What the camera holds is not known yet: it is read first, and kept once it has been.
    m_checkRestore->setChecked(false);
    m_keepAfterReadBack = SelectedPath();
    ReadBackSettings();
}

void CKamvioDlg::KeepSelected(const std::string& identity) {
    const CameraState* state = SelectedState();
    FileError error = m_kept.Keep(identity, state ? state->KnownValues() : KeptSettings::Values{});
    if (!error.empty())
        ShowBox(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
    UpdateRestoreBox();
}

void CKamvioDlg::KeepChange(const std::string& camera, const std::string& setting) {
    const CameraState* state = StateOf(camera);
    const std::string identity = IdentityOf(camera);
    if (!state || identity.empty()) return;
    const SettingState* held = state->Find(setting);
    if (!held || !held->value) return;
    FileError error;
    if (m_kept.Change(identity, setting, *held->value, error)) {
        if (!m_keptTimer.isActive()) m_keptTimer.start();
    } else if (!error.empty()) {
        AppendLog({LogLineId::KeptNotUpdated, QString::fromStdString(error)});
    }
}

void CKamvioDlg::FlushKept() {
    m_keptTimer.stop();
    for (const auto& [identity, error] : m_kept.Flush()) {
        // One box for each run of failures (a full disk fails every second), none again until
        // a write of that camera's settings succeeded.
        if (error.empty()) {
            m_keptFailing.erase(identity);
        } else if (m_keptFailing.insert(identity).second) {
            ShowBox(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
        }
    }
}

bool CKamvioDlg::RestoreKept(const std::string& identity) {
    if (identity.empty() || !m_kept.IsKept(identity)) return false;
    ParsedProfile profile;
    if (FileError error = m_kept.Load(identity, profile); !error.empty()) {
        // Nothing of it is sent; the status line says why.
        AppendLog({LogLineId::KeptNotRestored, QString::fromStdString(error)});
        return false;
    }
    for (const ProfileEntry& entry : profile.entries) {
        m_pCamControl->ApplySetting(entry.name, entry.value);
    }
    return true;
}

void CKamvioDlg::OnXferSetRegister(std::uint16_t regAddr, RegisterBytes bytes, int control) {
    PendingWork work;
    work.kind = PendingWork::Write;
    work.camera = SelectedPath();
    work.regAddr = regAddr;
    work.bytes = std::move(bytes);
    const ControlRow* row = FindControl(control);
    work.slider = row && row->kind == RowKind::Slider ? control : 0;
    work.readBackAfter = ReadBackAfter(control);
    if (CameraState* state = StateOf(work.camera)) work.seq = state->WriteAsked(regAddr);
    // Until its batch closes, the panel's writes belong to the profile being applied.
    if (m_batch.number != 0 && !m_batch.closed) {
        work.batch = m_batch.number;
        ++m_batch.asked;
    }
    QueueRequest(std::move(work));
}

void CKamvioDlg::OnXferRequest(std::uint16_t regAddr, int count) {
    PendingWork work;
    work.kind = PendingWork::Read;
    work.camera = SelectedPath();
    work.regAddr = regAddr;
    work.count = count;
    QueueRequest(std::move(work));
}

void CKamvioDlg::ReadBackSettings() {
    if (m_bDestroyed) return;
    const std::string camera = SelectedPath();
    CameraState* state = StateOf(camera);
    if (!state) {
        ShowBox(IDS_SELECT_CAMERA, BoxIcon::Information);
        return;
    }
    // A read-back still waiting is replaced: its reads go, and one already running counts
    // for nothing.
    m_queue.DropIf([](const PendingWork& w) { return w.readBack != 0; });
    const auto& registers = ReadBackRegisters();
    if (!m_queue.Fits(registers.size())) {
        AppendLog({LogLineId::TransferRefused});
        return;
    }
    m_readBackCamera = camera;
    const int number = m_readBack.Begin(static_cast<int>(registers.size()));
    for (const SettingRegister& setting : registers) {
        PendingWork work;
        work.kind = PendingWork::Read;
        work.camera = camera;
        work.regAddr = setting.regAddr;
        work.count = 1;
        work.readBack = number;
        work.seq = state->ReadQueued();
        m_queue.Push(std::move(work));
    }
    SchedulePump();  // after whatever else this action queues, such as the camera's open
}

void CKamvioDlg::QueueRequest(PendingWork work) {
    if (m_bDestroyed) return;
    const PendingWork::Kind kind = work.kind;
    const std::uint64_t seq = work.seq;
    const std::uint16_t regAddr = work.regAddr;
    const std::string camera = work.camera;
    PendingWork batchWrite;
    batchWrite.kind = kind;
    batchWrite.batch = work.batch;
    if (m_queue.Push(std::move(work)) == RequestQueue::Added::Refused) {
        AppendLog({LogLineId::TransferRefused});
        EndBatchWrite(batchWrite, false);
        if (CameraState* state = StateOf(camera); state && kind == PendingWork::Write) {
            state->WriteEnded(seq, regAddr, {}, false);
        }
        return;
    }
    PumpQueue();
}

void CKamvioDlg::SchedulePump() {
    if (m_bPumpPosted || m_bDestroyed) return;
    m_bPumpPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bPumpPosted = false;
            PumpQueue();
        },
        Qt::QueuedConnection);
}

void CKamvioDlg::PumpQueue() {
    // A message box inside a start runs its own event loop, which may pump again; each item
    // is taken off the queue before it starts, so none runs twice.
    while (!m_bPassRunning && !m_bDestroyed && !m_bQueueHeld) {
        std::optional<PendingWork> work = m_queue.Take();
        if (!work) return;
        if (work->camera.empty()) {
            // Made while no camera was selected.
            Settle({*work}, "no camera is selected");
            FailQueue({}, IDS_SELECT_CAMERA, BoxIcon::Information);
            continue;
        }
        const auto found =
            std::find(m_astrDevicePaths.begin(), m_astrDevicePaths.end(), work->camera);
        if (found == m_astrDevicePaths.end() || m_nCameraCount <= 0) {
            // Its camera went away while it waited.
            DropGoneCamera(work->camera, {*work});
            continue;
        }
        const int index = static_cast<int>(found - m_astrDevicePaths.begin());
        if (work->kind == PendingWork::Open) {
            StartOpenOnly(*work, index);
        } else {
            StartRequest(*work, index);
        }
    }
}

bool CKamvioDlg::ReopenCamera(int index, const PendingWork& work) {
    CloseCamera();
    if (OpenCameraAt(index) != kInvalidHidHandle) return true;
    const std::string camera = m_astrDevicePaths[static_cast<std::size_t>(index)];
    if (DeviceGone(m_nOpenError)) {
        // Unplugged, and the list has not heard of it yet: what waits for it goes, no box.
        DropGoneCamera(camera, {work});
        return false;
    }
    Settle({work}, "the camera cannot be opened");
    const QString reason = QString::fromStdString(m_strOpenError);
    // One piece of advice that fits: access for a refused node, else the box's own.
    const std::string hint = AccessHint(m_nOpenError);
    if (hint.empty()) {
        FailQueue(camera, IDS_OPEN_FAILED, BoxIcon::Error, reason);
    } else {
        FailQueue(camera, IDS_OPEN_DENIED, BoxIcon::Error,
                  reason + "\n\n" + QString::fromStdString(hint));
    }
    // The status line says it too, last: a count line there would pretend all is well.
    m_ui->labelStatus->SetText(tr("Camera %1 could not be opened: %2").arg(index + 1).arg(reason),
                               true);
    m_ui->labelStatus->setToolTip(reason);
    return false;
}

void CKamvioDlg::FailQueue(const std::string& camera, int stringId, BoxIcon icon,
                           const QString& detail) {
    const std::string why =
        stringId == IDS_SELECT_CAMERA ? "no camera is selected" : "the camera cannot be opened";
    std::vector<PendingWork> dropped = m_queue.DropCamera(camera);
    const bool held = std::exchange(m_bQueueHeld, true);
    ShowBox(stringId, icon, detail);
    m_bQueueHeld = held;
    for (PendingWork& work : m_queue.DropCamera(camera)) dropped.push_back(std::move(work));
    if (const int requests = Settle(dropped, why); requests > 0) {
        AppendLog({LogLineId::DroppedSameWay, QString::number(requests)});
    }
}

void CKamvioDlg::DropGoneCamera(const std::string& camera, std::vector<PendingWork> dropped) {
    for (PendingWork& work : m_queue.DropCamera(camera)) dropped.push_back(std::move(work));
    if (const int requests = Settle(dropped, "the camera is gone"); requests > 0) {
        AppendLog({LogLineId::DroppedCameraGone, QString::number(requests)});
    }
}

int CKamvioDlg::Settle(const std::vector<PendingWork>& dropped, const std::string& why) {
    bool readBackEnded = false;
    int requests = 0;
    for (const PendingWork& work : dropped) {
        if (work.kind != PendingWork::Open) ++requests;
        if (work.kind == PendingWork::Write) EndBatchWrite(work, false);
        if (work.kind == PendingWork::Write && work.seq != 0) {
            if (CameraState* state = StateOf(work.camera)) {
                state->WriteEnded(work.seq, work.regAddr, {}, false);
            }
        }
        if (work.readBack != 0 && m_readBack.Abandon(work.readBack, why)) readBackEnded = true;
    }
    if (readBackEnded) FinishReadBack();
    // The controls whose writes were dropped show what the camera holds again; a declined
    // press keeps the enabled states it set.
    if (!dropped.empty()) ShowSelectedState({}, false);
    return requests;
}

void CKamvioDlg::StartOpenOnly(const PendingWork& work, int index) {
    if (!ReopenCamera(index, work)) return;
    m_nTransferMode = XFER_OPEN_ONLY;
    m_running = {};
    WakeWorker();
}

void CKamvioDlg::StartRequest(const PendingWork& work, int index) {
    if (!ReopenCamera(index, work)) return;
    m_running = work;
    m_wRegAddr = work.regAddr;
    if (work.kind == PendingWork::Read) {
        // A count outside 1..32 makes the read fail on the worker without reaching the camera.
        const auto count = std::clamp(work.count, 0, static_cast<int>(MAX_TRANSFER_BYTES) + 1);
        m_abyData.resize(static_cast<std::size_t>(count));
        m_nTransferMode = XFER_READ;
        AppendLog({LogLineId::Reading});
    } else {
        m_abyData = work.bytes;
        m_nTransferMode = XFER_WRITE;
        AppendLog({LogLineId::Writing});
    }
    WakeWorker();
}

void CKamvioDlg::WakeWorker() {
    m_bPassRunning = true;
    m_pTransferThread->Start(TransferPass{m_nTransferMode, m_hDevice, m_wRegAddr, m_abyData});
}

void CKamvioDlg::OnXferComplete(TransferOutcome outcome, std::uint16_t regAddr, RegisterBytes bytes,
                                const std::string& reason, int error) {
    if (m_nTransferMode != XFER_READ && m_nTransferMode != XFER_WRITE) return;
    // The log keeps its fixed lines; why a transfer failed goes to the debug log
    // (QT_LOGGING_RULES="kamvio.transfer.info=true") and to the status line's tooltip.
    if (outcome != XFER_SUCCESS)
        qCInfo(lcTransfer, "register 0x%02x: %s (error %d)", regAddr & 0xFF, reason.c_str(), error);
    m_ui->labelStatus->setToolTip(QString::fromStdString(reason));
    if (m_running.readBack != 0) {
        // A read for the camera's state: the register console is not involved.
        ShowTransferStatus(outcome);
        OnReadBackRead(m_running, outcome, bytes);
        return;
    }
    if (m_nTransferMode == XFER_WRITE) OnWriteEnded(m_running, outcome);
    if (m_nTransferMode == XFER_READ && outcome == XFER_SUCCESS) m_abyData = bytes;
    emit XferResult(m_nTransferMode, outcome, regAddr, std::move(bytes));
    ShowTransferStatus(outcome);
}

void CKamvioDlg::OnWriteEnded(const PendingWork& work, TransferOutcome outcome) {
    EndBatchWrite(work, outcome == XFER_SUCCESS);
    CameraState* state = StateOf(work.camera);
    if (!state) return;  // the camera went away meanwhile
    const bool succeeded = outcome == XFER_SUCCESS;
    const std::string setting =
        work.seq != 0 ? state->WriteEnded(work.seq, work.regAddr, work.bytes, succeeded)
                      : std::string();
    if (succeeded && !setting.empty()) KeepChange(work.camera, setting);
    // "Default" (and "Save") change what the camera holds beyond one register: it is read
    // again, and nothing of it counts as known meanwhile.
    if (succeeded && work.readBackAfter) {
        state->ForgetValues();
        ShowSelectedState();
        if (work.camera == SelectedPath()) ReadBackSettings();
        return;
    }
    if (work.camera == SelectedPath() && !setting.empty()) {
        ShowSelectedState(setting, succeeded);
    }
}

void CKamvioDlg::OnReadBackRead(const PendingWork& work, TransferOutcome outcome,
                                const RegisterBytes& bytes) {
    const auto& registers = ReadBackRegisters();
    const auto setting =
        std::find_if(registers.begin(), registers.end(),
                     [&](const SettingRegister& r) { return r.regAddr == work.regAddr; });
    if (setting == registers.end()) return;
    std::optional<DecodedSetting> decoded;
    if (outcome == XFER_SUCCESS && bytes.size() == 1) {
        decoded = DecodeSetting(setting->name, bytes[0]);
        // Counts only for the camera it was read from, and only if no newer write of the
        // register was asked for meanwhile.
        if (CameraState* state = StateOf(work.camera)) {
            state->ReadSucceeded(work.seq, work.regAddr, bytes[0]);
        }
    }
    if (m_readBack.Take(work.readBack, setting->name, work.regAddr, decoded)) FinishReadBack();
}

void CKamvioDlg::FinishReadBack() {
    const LogLine summary = ReadBackLine(m_readBack.Outcome());
    AppendLog(summary);
    if (m_readBackCamera == SelectedPath()) ShowSelectedState();
    if (m_keepAfterReadBack.empty() || m_keepAfterReadBack != m_readBackCamera) return;
    const std::string camera = std::exchange(m_keepAfterReadBack, std::string());
    if (camera != SelectedPath()) return;
    if (m_readBack.Failed()) {
        // Nothing is kept that was not read: the box stays clear, and the status line says why.
        AppendLog({LogLineId::NotKept, EnglishText(summary), TranslatedText(summary)});
        UpdateRestoreBox();
        return;
    }
    KeepSelected(SelectedIdentity());
}

void CKamvioDlg::OnTransferEnded() {
    UpdateCameraButton(TransferEnded);
    m_bPassRunning = false;
    m_running = {};
    PumpQueue();
}

}  // namespace kamvio
