/*
 * Runs the main window as a layer between the widgets and the CameraManager it owns. User actions
 * become calls on the manager; its signals come back to AppendLog, ShowSelectedState,
 * ShowSelection, UpdateRestoreBox and ShowBox, which change what is seen. The first Refresh runs
 * before the panel, the preview and the restore box exist, so the handlers it can reach test those
 * pointers for null. OnDestroy stops the threads and sets m_bDestroyed, after which register
 * requests, RefreshCameras and RestoreKeptNow no longer reach the manager.
 */
#include "app/kamvio_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QShowEvent>
#include <QTextCursor>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "app/ask_dialogs.h"
#include "app/video_controls_pane.h"
#include "app/window_fit.h"
#include "app/window_geometry.h"
#include "cameras/kept_folder_watch.h"
#include "cameras/preset_folder.h"
#include "model/device_text.h"
#include "model/kept_settings.h"
#include "panel/control_help.h"
#include "panel/dlg_cam_control.h"
#include "preview/preview_pane.h"
#include "res/config_paths.h"
#include "res/string_table.h"
#include "ui_kamvio_dlg.h"

namespace kamvio {

namespace {

// How long log lines gather before the widget is rewritten once for all of them.
constexpr std::chrono::milliseconds kLogFlushDelay{50};
constexpr char kPreviewKey[] = "preview/shown";
constexpr char kVideoControlsKey[] = "video-controls/shown";

// Gives the window system several sizes to choose from, so it need not scale one picture; size 16
// loads ":/kamvio/icons/camera-16.png".
QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 128}) {
        icon.addFile(QString(":/kamvio/icons/camera-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

// The manager is moved in before the body runs, since OnInitDialog, called last, connects to it
// and uses the widget pointers taken from the form.
CKamvioDlg::CKamvioDlg(std::unique_ptr<CameraManager> cameras, FrameSourceFactory pictures,
                       MessageBoxService& boxes, Options options)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::CKamvioDlg>()),
      m_boxes(boxes),
      m_options(options),
      m_cameras(std::move(cameras)) {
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
    // Single shot: one start gives one FlushLog, and AppendLog starts it again when a later line
    // comes.
    m_logFlush.setSingleShot(true);
    m_logFlush.setInterval(kLogFlushDelay);
    connect(&m_logFlush, &QTimer::timeout, this, &CKamvioDlg::FlushLog);
    // Exit and Ctrl+Q both accept the dialog, which hides it and ends exec(); hideEvent keeps the
    // geometry on the way.
    connect(m_ui->btnExit, &QPushButton::clicked, this, &QDialog::accept);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QDialog::accept);
    // Qt emits activated only for a choice by the user, so the setCurrentIndex in ShowSelection
    // does not come back here as a new choice.
    connect(m_comboCamera, &QComboBox::activated, this, &CKamvioDlg::OnCameraChosen);
    // The buttons below look the function up at the moment of the click, so one set later by
    // SetProfileChooser takes effect without connecting again.
    m_chooseProfileFile = [this](bool save) { return AskProfileFile(this, save); };
    connect(m_ui->btnSaveProfile, &QPushButton::clicked, this, [this] {
        if (const QString path = m_chooseProfileFile(true); !path.isEmpty()) SaveProfile(path);
    });
    connect(m_ui->btnApplyProfile, &QPushButton::clicked, this, [this] {
        if (const QString path = m_chooseProfileFile(false); !path.isEmpty()) ApplyProfile(path);
    });
    connect(m_ui->btnReadCamera, &QPushButton::clicked, this, [this] {
        UserActs();
        ReadBackSettings();
    });
    connect(m_ui->btnNameCamera, &QPushButton::clicked, this, &CKamvioDlg::NameSelectedCamera);
    OnInitDialog(std::move(pictures));
}

// Stops the threads while the members and child widgets they report to still exist. It does
// nothing more if OnDestroy has run already.
CKamvioDlg::~CKamvioDlg() {
    OnDestroy();
}

// The order here matters: signals first, then the first Refresh, then the panel and the parts
// beside it, then the restore row, and last a second ShowSelection that fills in what the first
// could not reach.
void CKamvioDlg::OnInitDialog(FrameSourceFactory pictures) {
    setWindowIcon(ApplicationIcon());
    // The log starts with the program's name, which the status line shows until a line comes.
    m_ui->labelStatus->SetText(LoadString(IDS_LOG_FIRST_LINE).trimmed(), false);
    m_comboCamera->setModel(&m_cameras->List());
    // What the cameras report is handled in its turn, on this thread.
    CameraManager* cameras = m_cameras.get();
    // Connected before Refresh below, so that what the first discovery reports is logged and shown
    // too.
    connect(cameras, &CameraManager::LogAppended, this, &CKamvioDlg::AppendLog);
    connect(cameras, &CameraManager::StateChanged, this, &CKamvioDlg::ShowSelectedState);
    connect(cameras, &CameraManager::SelectionChanged, this, &CKamvioDlg::ShowSelection);
    connect(cameras, &CameraManager::KeptChanged, this, &CKamvioDlg::UpdateRestoreBox);
    connect(cameras, &CameraManager::Failure, this, &CKamvioDlg::ShowBox);
    connect(cameras, &CameraManager::StatusChanged, m_ui->labelStatus, &StatusLine::SetText);
    connect(cameras, &CameraManager::TransferReason, m_ui->labelStatus, &QWidget::setToolTip);
    // Undo of "Default" sits beside the status line for as long as the camera layer offers it.
    m_ui->btnUndo->hide();
    // The button follows the signal alone: the camera layer decides when the offer begins and
    // ends, and nothing here keeps a timer for it.
    connect(cameras, &CameraManager::UndoDefaultChanged, m_ui->btnUndo, &QWidget::setVisible);
    connect(m_ui->btnUndo, &QPushButton::clicked, this, [this] {
        UserActs();
        m_cameras->UndoDefault();
    });
    // So does Restore now while the camera differs from its kept settings.
    m_ui->btnRestoreOffer->hide();
    connect(cameras, &CameraManager::RestoreOfferChanged, m_ui->btnRestoreOffer,
            &QWidget::setVisible);
    connect(m_ui->btnRestoreOffer, &QPushButton::clicked, this, &CKamvioDlg::RestoreKeptNow);
    connect(cameras, &CameraManager::TransferStarted, this,
            [this] { UpdateCameraButton(TransferStarted); });
    connect(cameras, &CameraManager::TransferEnded, this,
            [this] { UpdateCameraButton(TransferEnded); });
    // After this the selection is known, which SetUpParts needs to give the preview its camera.
    m_cameras->Refresh();

    m_pCamControl = new CDlgCamControl(m_boxes, this);
    m_pCamControl->show();
    SetUpParts(std::move(pictures));
    // Below the panel, and after it in the focus chain: created after it.
    m_checkRestore = new QCheckBox(tr("Restore these settings when this camera is plugged in"));
    m_checkRestore->setObjectName("checkRestore");
    m_btnRestoreNow = new QPushButton(tr("Res&tore now"));
    m_btnRestoreNow->setObjectName("btnRestoreNow");
    auto* restoreRow = new QHBoxLayout;
    restoreRow->addWidget(m_checkRestore);
    restoreRow->addWidget(m_btnRestoreNow);
    restoreRow->addStretch(1);
    m_fit->Column()->addLayout(restoreRow);
    // Uses clicked, not toggled: UpdateRestoreBox sets the box from the kept file, and that must
    // not count as the user asking to keep or forget the settings.
    connect(m_checkRestore, &QCheckBox::clicked, this, [this](bool kept) {
        UserActs();
        m_cameras->SetKept(kept);
    });
    connect(m_btnRestoreNow, &QPushButton::clicked, this, &CKamvioDlg::RestoreKeptNow);
    // What another program keeps or forgets shows in the restore box at once.
    auto* keptWatch = new KeptFolderWatch(KeptSettingsFolder(), this);
    connect(keptWatch, &KeptFolderWatch::Changed, cameras, &CameraManager::KeptFolderChanged);
    // The path to watch depends on the selected camera, so the watch is pointed again whenever
    // KeptChanged comes, and once by hand below for the camera already selected.
    const auto followKept = [this, keptWatch] { keptWatch->Follow(m_cameras->SelectedKeptPath()); };
    connect(cameras, &CameraManager::KeptChanged, keptWatch, followKept);
    followKept();
    // Comes before UpdateRestoreBox, which puts the box's help text at the head of its tooltip.
    ExplainControls();
    SetUpPresets();
    UpdateRestoreBox();
    ShowSelection();  // now that the panel and the preview are there
    // Requests and results are posted, never sent: each is handled in its turn.
    connect(m_pCamControl, &CDlgCamControl::XferSetRegister, this, &CKamvioDlg::OnXferSetRegister,
            Qt::QueuedConnection);
    connect(m_pCamControl, &CDlgCamControl::XferRequest, this, &CKamvioDlg::OnXferRequest,
            Qt::QueuedConnection);
    // The panel is the receiver, so results still in the queue when OnDestroy deletes it are
    // dropped by Qt instead of reaching a dead object.
    connect(cameras, &CameraManager::XferResult, m_pCamControl, &CDlgCamControl::OnXferResult,
            Qt::QueuedConnection);
    // A refused value is the user's doing, so a sticky line is released first and the reason then
    // takes its place as a warning.
    connect(m_pCamControl, &CDlgCamControl::ValueRefused, this, [this](const QString& why) {
        UserActs();
        m_ui->labelStatus->SetText(why, true);
    });
    connect(m_videoControls, &VideoControlsPane::ValueRefused, this, [this](const QString& why) {
        UserActs();
        m_ui->labelStatus->SetText(why, true);
    });
    // Rows made later join the focus chain where they are created, so the reading order is laid
    // out again after them.
    connect(m_videoControls, &VideoControlsPane::RowsMade, this, &CKamvioDlg::SetTabOrder);
    SetTabOrder();
    KeepButtonsTheirSize(*this, *m_pCamControl);
    // Sizes are worked out last, when the panel, the parts beside it and the restore row are in
    // the layout.
    m_fit->GiveFirstSize();
    m_fit->Fit();
}

// Sets the default questions, which can be replaced later, and builds the profiles menu. The
// submenus are children of the main menu, and that is a child of its button, so Qt deletes them
// with the window.
void CKamvioDlg::SetUpPresets() {
    m_askName = [this](const QString& title, const QString& label, const QString& text) {
        return AskName(this, title, label, text);
    };
    m_confirm = [this](const QString& question) { return AskYesNo(this, question); };
    m_profilesMenu = new QMenu(m_ui->btnProfiles);
    m_renameMenu = new QMenu(tr("&Rename profile"), m_profilesMenu);
    m_deleteMenu = new QMenu(tr("&Delete profile"), m_profilesMenu);
    m_ui->btnProfiles->setMenu(m_profilesMenu);
    m_presets = new PresetFolder(this);
    connect(m_presets, &PresetFolder::NamesChanged, this, &CKamvioDlg::ShowPresets);
    // Opening the menu gives the folder a chance to be read again when no watch keeps the names up
    // to date.
    connect(m_profilesMenu, &QMenu::aboutToShow, m_presets, &PresetFolder::ReloadUnlessWatched);
    // The first filling is done by hand; later ones come through NamesChanged.
    ShowPresets(m_presets->Names());
}

// Makes the two optional parts beside the panel and restores whether they were shown. It needs
// m_pCamControl and the selection, so it runs after both are there.
void CKamvioDlg::SetUpParts(FrameSourceFactory pictures) {
    m_videoControls = new VideoControlsPane(m_cameras->VideoControls(), this);
    m_preview = new PreviewPane(std::move(pictures), this);
    m_preview->SetCamera(m_cameras->SelectedPath(),
                         m_previewFormats.For(m_cameras->SelectedIdentity()));
    // The choice is kept for the camera the pane shows, which is the one selected.
    connect(m_preview, &PreviewPane::FormatChosen, this, [this](const VideoFormat& format) {
        m_previewFormats.Keep(m_cameras->SelectedIdentity(), format);
    });
    connect(m_preview, &PreviewPane::SnapshotSaid, m_ui->labelStatus, &StatusLine::SetText);
    // Beside the panel, which keeps the room it needs: the video controls, whose rows scroll,
    // then the picture, which takes most of the rest.
    m_fit =
        new WindowFit(*this, {m_ui->mainLayout, m_ui->topRow, m_ui->labelVersion, m_ui->panelArea},
                      {{m_pCamControl, 2}, {m_videoControls, 2}, {m_preview, 3}});
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    const std::tuple<QPushButton*, QWidget*, const char*> parts[] = {
        {m_ui->btnVideoControls, m_videoControls, kVideoControlsKey},
        {m_ui->btnPreview, m_preview, kPreviewKey},
    };
    // The stored state is set before toggled is connected, so restoring it does not run ShowPart,
    // which would write the setting back and resize a window not yet fitted. A part with no stored
    // setting starts hidden. The keys are static arrays, so the pointer kept by the lambda stays
    // valid.
    for (const auto& [button, part, key] : parts) {
        const bool shown = settings.value(key, false).toBool();
        button->setChecked(shown);
        part->setVisible(shown);
        connect(button, &QPushButton::toggled, this,
                [this, part, key](bool on) { ShowPart(part, key, on); });
    }
}

// Stores the choice and lets WindowFit make or take the room. When the part is already as asked,
// nothing is written or moved.
void CKamvioDlg::ShowPart(QWidget* part, const char* key, bool shown) {
    if (shown == part->isVisible()) return;
    QSettings(kSettingsOrganization, kSettingsApplication).setValue(key, shown);
    m_fit->ShowPart(part, shown);
}

void CKamvioDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous events come from the window system, for example when a minimized window returns;
    // only a show made by the program counts here.
    if (!e->spontaneous()) m_fit->Shown();
}

QScrollArea* CKamvioDlg::PanelScroll() const {
    return m_fit->Scroll();
}

QPushButton* CKamvioDlg::VideoControlsButton() const {
    return m_ui->btnVideoControls;
}

QPushButton* CKamvioDlg::PreviewButton() const {
    return m_ui->btnPreview;
}

QStringList CKamvioDlg::PresetNames() const {
    return m_presets->Names();
}

void CKamvioDlg::ReloadPresets() {
    m_presets->Reload();
}

// Rebuilds the three menus from nothing for the given names. The lambdas hold copies of a name,
// since the list they came from may be gone when an action is chosen.
void CKamvioDlg::ShowPresets(const QStringList& names) {
    // A name shows as it is: an '&' in it marks no shortcut.
    auto shown = [](QString name) { return name.replace('&', "&&"); };
    // Each choice runs once its action is done with: what it runs rebuilds these menus.
    auto add = [this](QMenu* menu, const QString& text, std::function<void()> run) {
        connect(menu->addAction(text), &QAction::triggered, this, std::move(run),
                Qt::QueuedConnection);
    };
    // Clearing deletes the actions this menu owns. The two submenus own their menu actions
    // themselves, so they survive and are added again below.
    m_profilesMenu->clear();
    m_renameMenu->clear();
    m_deleteMenu->clear();
    for (const QString& name : names) {
        add(m_profilesMenu, shown(name), [this, name] { ApplyPreset(name); });
        add(m_renameMenu, shown(name), [this, name] { RenamePreset(name); });
        add(m_deleteMenu, shown(name), [this, name] { DeletePreset(name); });
    }
    // A disabled entry in place of an empty list; the rename and delete menus are greyed out below
    // for the same reason.
    if (names.isEmpty()) m_profilesMenu->addAction(tr("No profiles yet"))->setEnabled(false);
    m_profilesMenu->addSeparator();
    add(m_profilesMenu, tr("&Save as profile..."), [this] { SaveAsPreset(); });
    m_profilesMenu->addMenu(m_renameMenu);
    m_profilesMenu->addMenu(m_deleteMenu);
    m_renameMenu->setEnabled(!names.isEmpty());
    m_deleteMenu->setEnabled(!names.isEmpty());
}

bool CKamvioDlg::ApplyPreset(const QString& name) {
    return ApplyProfile(m_presets->PathOf(name));
}

// Asks in steps, and a failed or declined one ends with false and nothing written: a name, a path
// for it, then leave to replace a profile of that name.
bool CKamvioDlg::SaveAsPreset() {
    // Trimming turns a cancelled question, an empty answer and one of blanks alone into the same
    // empty string.
    const QString name = m_askName(tr("Save as profile"), tr("Name of the profile:"), {}).trimmed();
    if (name.isEmpty()) return false;
    const Checked<QString> path = m_presets->PathForNew(name);
    if (!path) {
        ShowBox(IDS_PROFILE_NOT_SAVED, BoxIcon::Warning, QString::fromStdString(path.error));
        return false;
    }
    if (m_presets->Exists(name) &&
        !m_confirm(tr("A profile named \"%1\" exists already. Replace it?").arg(name))) {
        return false;
    }
    const bool saved = SaveProfile(*path.value, name);
    // Read again whether or not the save worked, so the menu shows what the folder holds now.
    m_presets->Reload();
    return saved;
}

// The question starts with the old name in its field; leaving it as it is, or emptying it, changes
// nothing and shows no box.
bool CKamvioDlg::RenamePreset(const QString& from) {
    const QString to =
        m_askName(tr("Rename profile"), tr("New name of \"%1\":").arg(from), from).trimmed();
    if (to.isEmpty() || to == from) return false;
    if (const FileError error = m_presets->Rename(from, to); !error.empty()) {
        ShowBox(IDS_PRESET_NOT_CHANGED, BoxIcon::Warning, QString::fromStdString(error));
        return false;
    }
    return true;
}

// Returns true only when the user agreed and the file operation gave no error text.
bool CKamvioDlg::DeletePreset(const QString& name) {
    if (!m_confirm(tr("Delete the profile \"%1\"?").arg(name))) return false;
    if (const FileError error = m_presets->Delete(name); !error.empty()) {
        ShowBox(IDS_PRESET_NOT_CHANGED, BoxIcon::Warning, QString::fromStdString(error));
        return false;
    }
    return true;
}

// Gives the window's own controls their help texts. The restore box, its button and the form's
// widgets must exist by now. The 30 seconds named for Undo are only words here: the camera layer
// ends the offer, so the two have to agree.
void CKamvioDlg::ExplainControls() {
    const std::pair<QWidget*, QString> help[] = {
        {m_comboCamera, tr("The camera to control.")},
        {m_ui->btnSaveProfile, tr("Saves the camera's current settings to a file of your choice, "
                                  "which kamvio-ctl apply takes as well.")},
        {m_ui->btnApplyProfile, tr("Writes the settings of an exported file to the camera.")},
        {m_ui->btnProfiles, tr("Your named profiles, kept in your profile folder and applied with "
                               "one click; save the current settings as one, rename and delete "
                               "them here.")},
        {m_ui->btnReadCamera, tr("Shows the camera's current settings in the panel.")},
        {m_ui->btnUndo, tr("Writes back the settings the camera had before Default; offered for "
                           "30 seconds after it.")},
        {m_ui->btnExit, tr("Ends the program (Ctrl+Q).")},
        {m_ui->btnNameCamera, tr("Gives the selected camera a name of your own, shown in the "
                                 "list and by kamvio-ctl list.")},
        {m_checkRestore, tr("Writes these settings to the camera again whenever it is plugged "
                            "in.")},
        {m_btnRestoreNow, tr("Writes the settings kept for this camera to it now.")},
        {m_ui->btnRestoreOffer, tr("Writes the settings kept for this camera to it now.")},
        {m_ui->btnPreview, tr("Shows the camera's picture beside the controls, to set it by "
                              "eye.")},
        {m_ui->btnVideoControls, tr("Shows the standard controls of the camera's video driver "
                                    "beside the panel: brightness, power-line frequency, focus "
                                    "and the others it offers.")},
    };
    for (const auto& [widget, text] : help) SetHelp(widget, text);
}

void CKamvioDlg::hideEvent(QHideEvent* e) {
    // Kept when the window goes (Exit, Ctrl+Q, Escape, the close box), for the next run.
    if (!e->spontaneous()) {
        // A spontaneous hide, such as minimizing, is left out. The platform name goes along with
        // the size and position.
        QSettings settings(kSettingsOrganization, kSettingsApplication);
        KeepWindowGeometry(settings, *this, QGuiApplication::platformName());
    }
    QDialog::hideEvent(e);
}

// Collects the whole order first and sets it afterwards, because setTabOrder changes the very
// chain the loop walks. Run again from RowsMade, it keeps the order of widgets inside an area and
// places new ones with them.
void CKamvioDlg::SetTabOrder() {
    // The window's reading order: the top row, the camera's row, the panel (its left column,
    // its right column, the register console), the video controls, the preview, the restore
    // box; then round to the list.
    std::vector<QWidget*> order = {
        m_comboCamera,       m_ui->btnSaveProfile, m_ui->btnApplyProfile, m_ui->btnProfiles,
        m_ui->btnReadCamera, m_ui->btnUndo,        m_ui->btnRestoreOffer, m_ui->btnExit,
        m_ui->btnNameCamera, m_ui->btnPreview,     m_ui->btnVideoControls};
    for (QWidget* area :
         {static_cast<QWidget*>(m_pCamControl), static_cast<QWidget*>(m_videoControls),
          static_cast<QWidget*>(m_preview)}) {
        // The focus chain is a ring through the whole window, so the walk starts at the area and
        // ends on coming back to it. Widgets that are not inside the area are passed over.
        for (QWidget* w = area->nextInFocusChain(); w != area; w = w->nextInFocusChain()) {
            if (area->isAncestorOf(w)) order.push_back(w);
        }
    }
    order.push_back(m_checkRestore);
    order.push_back(m_btnRestoreNow);
    // Links neighbours pair by pair: for A, B, C it sets A before B, then B before C.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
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

// An event changes one of two flags, and the button needs both. If a camera is chosen while a
// transfer runs, the first flag becomes 1 but the second is still 0, so the button stays off until
// TransferEnded.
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

// Shows at most one box for a given string at a time. If the same failure is reported again before
// Show returns, insert finds the id present and the repeat is dropped with its detail; a different
// id still gets its own box.
void CKamvioDlg::ShowBox(int stringId, BoxIcon icon, const QString& detail) {
    if (!m_showingBoxes.insert(stringId).second) return;
    m_boxes.Show(this, stringId, icon, detail);
    m_showingBoxes.erase(stringId);
}

// Builds the line from the parts that are known, so a missing one leaves no stray separator. A
// camera with a name and an identity but no product shows the name in curly quotes, a dot and the
// identity. Empty when no row is selected.
QString CKamvioDlg::CameraInfoText() const {
    const ListedCamera* camera = m_cameras->List().At(m_cameras->SelectedRow());
    if (!camera) return {};
    QStringList parts;
    if (!camera->name.empty()) parts << "\u201c" + QString::fromStdString(camera->name) + "\u201d";
    // What the device says of itself is untrusted: shown escaped.
    if (!camera->product.empty()) {
        parts << QString::fromStdString(ShownDeviceText(camera->product));
    }
    if (!camera->identity.empty()) {
        parts << QString::fromStdString(ShownIdentity(camera->identity));
    }
    return parts.join("  \u00b7  ");
}

// A name is kept by the camera's identity, so a camera without one cannot be named. Null means
// cancelled and changes nothing; an empty answer goes on to NameSelected, as the question offers
// it for having no name.
bool CKamvioDlg::NameSelectedCamera() {
    const std::string identity = m_cameras->SelectedIdentity();
    if (identity.empty()) return false;
    const QString name = m_askName(
        tr("Name this camera"),
        tr("A name for %1 (empty for none):").arg(QString::fromStdString(ShownIdentity(identity))),
        QString::fromStdString(m_cameras->NameOf(identity)));
    if (name.isNull()) return false;  // cancelled
    if (FileError error = m_cameras->NameSelected(name.trimmed().toStdString()); !error.empty()) {
        ShowBox(IDS_CAMERA_NOT_NAMED, BoxIcon::Warning, QString::fromStdString(error));
        return false;
    }
    return true;
}

// Brings the box, the button and the tooltip in line with the kept file of the selected camera. A
// camera without an identity cannot have settings kept, so its box is disabled.
void CKamvioDlg::UpdateRestoreBox() {
    if (!m_checkRestore) return;  // the first discovery comes before the window is built
    const std::string identity = m_cameras->SelectedIdentity();
    FileError why;
    const KeptFileState state = m_cameras->SelectedKeptState(why);
    m_checkRestore->setEnabled(!identity.empty());
    // Set by the program, so clicked is not emitted and SetKept is not called in return.
    m_checkRestore->setChecked(state == KeptFileState::Kept);
    m_btnRestoreNow->setEnabled(state == KeptFileState::Kept);
    // What it does, why the kept file cannot be used, and which camera it is for.
    QStringList tip;
    if (const QString help = m_checkRestore->property("help").toString(); !help.isEmpty()) {
        tip << help;
    }
    // A kept file that cannot be used leaves the box unchecked, like no file at all; the reason in
    // the tooltip tells the two apart.
    if (state == KeptFileState::Unusable) {
        tip << TranslatedText({LogLineId::KeptUnusable, QString::fromStdString(why)});
    }
    if (!identity.empty()) tip << QString::fromStdString(ShownIdentity(identity));
    m_checkRestore->setToolTip(tip.join("\n"));
}

// Releases a sticky status line. Handlers of the user's actions call it first, so a warning set by
// AppendLog gives way once the user goes on.
void CKamvioDlg::UserActs() {
    m_ui->labelStatus->Unstick();
}

// Serves both the button under the panel and the offer beside the status line.
void CKamvioDlg::RestoreKeptNow() {
    UserActs();
    if (!m_bDestroyed) m_cameras->RestoreKeptNow();
}

QPushButton* CKamvioDlg::RestoreOfferButton() const {
    return m_ui->btnRestoreOffer;
}

void CKamvioDlg::OnDestroy() {
    if (m_bDestroyed) return;
    // Set before the threads are stopped, so requests handled meanwhile or afterwards do not start
    // new transfers.
    m_bDestroyed = true;
    // Every thread is asked to end at once and all get one bound: the transfers, the video
    // controls, the kept changes (written first), the preview and the saver.
    StopAll({m_cameras.get(), m_preview}, m_options.workerWaitBound);
    // Deleted only after the manager has stopped. The null pointer then makes ShowSelectedState
    // skip the panel if a state still arrives.
    delete m_pCamControl;
    m_pCamControl = nullptr;
}

// The name is only what the user is shown. Without one the file name stands in:
// "/home/u/desk.kamvio" shows as "desk.kamvio". An empty error text means success; otherwise a box
// gives the reason and the result is false.
bool CKamvioDlg::SaveProfile(const QString& path, const QString& name) {
    UserActs();
    const QString shown = name.isEmpty() ? QFileInfo(path).fileName() : name;
    if (FileError error = m_cameras->SaveProfile(path.toStdString(), shown); !error.empty()) {
        ShowBox(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
        return false;
    }
    return true;
}

// Used for imported files and, through ApplyPreset, for named profiles, so both report a failure
// with the same box.
bool CKamvioDlg::ApplyProfile(const QString& path) {
    UserActs();
    if (FileError error = m_cameras->ApplyProfile(path.toStdString()); !error.empty()) {
        ShowBox(IDS_PROFILE_NOT_APPLIED, BoxIcon::Warning, QString::fromStdString(error));
        return false;
    }
    return true;
}

// A line that comes while the flush timer runs does not restart it, so a steady stream cannot put
// the flush off. With 50 ms, a line at 0 starts the timer, one at 40 leaves it alone, and both
// appear at 50.
void CKamvioDlg::AppendLog(const LogLine& line) {
    // The status line shows the newest line, in the user's language, so a failed transfer
    // never goes unseen; the log keeps it in English.
    if (IsSticky(line.id)) {
        m_ui->labelStatus->SetSticky(TranslatedText(line));
    } else {
        m_ui->labelStatus->SetText(TranslatedText(line), IsWarning(line.id));
    }
    // Laying text out costs far more than a transfer, and the log is hidden: its widget
    // gets the text only while it is shown, in one piece at most a moment later.
    if (m_editLog->isVisible() && !m_logFlush.isActive()) m_logFlush.start();
}

// Replaces the whole text instead of adding to it, so lines gathered while the log was hidden
// appear as well. Stopping the timer first spares a second rewrite when this is called ahead of
// it. The cursor goes to the end to keep the newest line in view.
void CKamvioDlg::FlushLog() {
    m_logFlush.stop();
    m_editLog->setPlainText(LogText());
    m_editLog->moveCursor(QTextCursor::End);
    m_editLog->ensureCursorVisible();
}

// Makes Enter act on the focused control, where QDialog would press a default button instead.
// Other keys, Enter with Ctrl, Shift or Alt, and Enter on Exit keep Qt's handling.
void CKamvioDlg::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The Enter key of the number pad carries KeypadModifier, so it has to count as plain too.
    const bool plain = e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier;
    QWidget* focused = focusWidget();
    if (!enter || !plain || !focused || focused == m_ui->btnExit) {
        QDialog::keyPressEvent(e);
        return;
    }
    // Buttons that click themselves on Enter never get here; the others, the lists and the
    // restore box do what a click or a choice would.
    if (auto* list = qobject_cast<QComboBox*>(focused)) {
        if (list == m_comboCamera) {
            OnCameraChosen();
        } else {
            // Emitted by hand, so that choosing the entry already shown still reaches the list's
            // handler, as a click on it would.
            emit list->activated(list->currentIndex());
        }
    } else if (auto* button = qobject_cast<QPushButton*>(focused); button && button->menu()) {
        // Tested before the general button case below, since click() is for buttons that act
        // directly.
        button->showMenu();
    } else if (auto* other = qobject_cast<QAbstractButton*>(focused)) {
        // Takes push buttons without a menu and check boxes alike; click() also emits clicked, on
        // which the restore box depends.
        other->click();
    } else {
        QDialog::keyPressEvent(e);
        return;
    }
    e->accept();
}

void CKamvioDlg::RefreshCameras() {
    if (!m_bDestroyed) m_cameras->Refresh();
}

// With nothing chosen the index is -1, and it is passed on as it is.
void CKamvioDlg::OnCameraChosen() {
    m_cameras->Choose(m_comboCamera->currentIndex());
}

// Requests are queued by the panel, so one can be delivered after OnDestroy; the flag then keeps
// it from the stopped manager.
void CKamvioDlg::OnXferSetRegister(std::uint16_t regAddr, RegisterBytes bytes, int control) {
    UserActs();
    if (!m_bDestroyed) m_cameras->Write(regAddr, std::move(bytes), control);
}

void CKamvioDlg::OnXferRequest(std::uint16_t regAddr, int count) {
    UserActs();
    if (!m_bDestroyed) m_cameras->Read(regAddr, count);
}

// A null state stands for no camera, as ShowSelection passes it. During the first Refresh, and
// after OnDestroy, there is no panel to show it in.
void CKamvioDlg::ShowSelectedState(const std::string& only, bool followModes,
                                   const CameraState* state) {
    if (m_pCamControl) m_pCamControl->ShowState(state, only, followModes);
}

// Brings the list, the camera button, the info line, the preview and the video controls in line
// with the manager's selection. It runs on SelectionChanged and once more at the end of
// OnInitDialog, so it has to bear being repeated for the same camera.
void CKamvioDlg::ShowSelection() {
    // A warning kept for one camera is no longer in place once another is shown.
    if (m_cameras->SelectedPath() != m_shownCamera) UserActs();
    // Updated only after the comparison above, which needs the path of the camera shown until now.
    m_shownCamera = m_cameras->SelectedPath();
    const int row = m_cameras->SelectedRow();
    m_comboCamera->setCurrentIndex(row);
    UpdateCameraButton(row >= 0 ? CameraChosen : NoCamera);
    // In place of the camera's row: why there are no values to show, and what to do.
    const QString problem = CameraProblemText();
    m_ui->labelCameraInfo->setText(problem.isEmpty() ? CameraInfoText() : problem);
    // The problem texts are whole sentences and may wrap; the short line of names stays on one
    // row.
    m_ui->labelCameraInfo->setWordWrap(!problem.isEmpty());
    // Without a selected row the panel is told so here; with one, its values come through
    // StateChanged.
    if (row < 0) ShowSelectedState({}, true, nullptr);
    m_ui->btnNameCamera->setEnabled(!m_cameras->SelectedIdentity().empty());
    if (m_preview) {
        // The format is looked up by identity, the same key under which SetUpParts keeps the
        // user's choice.
        m_preview->SetCamera(m_cameras->SelectedPath(),
                             m_previewFormats.For(m_cameras->SelectedIdentity()));
    }
    if (m_videoControls) m_videoControls->FollowSelection();
}

// An empty list is told before an open error, and an empty result means there is no problem, so
// CameraInfoText is shown instead.
QString CKamvioDlg::CameraProblemText() const {
    if (m_cameras->List().Count() == 0) {
        return tr(
            "No camera found. Plug in a camera with a HID control interface (vendor "
            "04b4); it is listed here at once.");
    }
    // An errno value, with 0 for no error. A hint from AccessHint is preferred, as it can say what
    // to do; otherwise the system's own text is shown, which strerror gives in the local 8-bit
    // encoding.
    const int error = m_cameras->SelectedOpenError();
    if (error == 0) return {};
    const std::string hint = AccessHint(error);
    return hint.empty() ? tr("This camera cannot be opened: %1. Unplug it and plug it in again.")
                              .arg(QString::fromLocal8Bit(std::strerror(error)))
                        : tr("This camera cannot be opened. %1").arg(QString::fromStdString(hint));
}

// Copies the paths in list order, so the result stays usable when the list changes later.
std::vector<std::string> CKamvioDlg::DevicePaths() const {
    std::vector<std::string> paths;
    for (const ListedCamera& camera : m_cameras->List().Cameras()) paths.push_back(camera.path);
    return paths;
}

}  // namespace kamvio
