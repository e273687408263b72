// The main window: the camera list, the hidden activity log, the status line and the control
// panel below the top row. It shows what the CameraManager reports and hands it the user's
// choices; the cameras and everything done with them live there.
#pragma once

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cameras/camera_manager.h"
#include "cameras/preview_formats.h"
#include "panel/message_box.h"
#include "preview/frame_source.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace Ui {
class CKamvioDlg;
}

namespace kamvio {

class CDlgCamControl;
class PresetFolder;
class PreviewPane;
class StatusLine;
class VideoControlsPane;
class WindowFit;

// What the hidden Camera button's enabled state follows.
enum CameraButtonEvent : int {
    CameraChosen,
    NoCamera,
    TransferStarted,
    TransferEnded,
};
inline constexpr std::size_t kMaxPendingRequests = RequestQueue::kMaxRequests;

class CKamvioDlg : public QDialog {
    Q_OBJECT
public:
    // The camera layer's options, which the window shares: the bound that every thread is
    // given at the end, and the log's length.
    using Options = CameraManager::Options;

    // The window on the camera layer it is handed (made with the same options; see
    // MakeMainWindow), the preview's pictures from `pictures`.
    CKamvioDlg(std::unique_ptr<CameraManager> cameras, FrameSourceFactory pictures,
               MessageBoxService& boxes, Options options);
    ~CKamvioDlg() override;

    // The cameras, their state and their requests, below the window.
    CameraManager& Cameras() { return *m_cameras; }
    const CameraManager& Cameras() const { return *m_cameras; }

    // The activity log's latest lines (Options::logLineLimit), with what was appended just now.
    QString LogText() const { return m_cameras->LogText(); }

    // Enumerates the cameras again and refills the list, keeping the selection.
    void RefreshCameras();

    // Profiles: what the selected camera holds (read back, and changed since) to a file, and a
    // file's settings to the camera. Both report failures in a box and return false.
    // A saved profile is named `name` in the status line (else by its file's name); an applied
    // one says there how many settings the camera took, once it has taken them.
    bool SaveProfile(const QString& path, const QString& name = {});
    bool ApplyProfile(const QString& path);
    // How the window asks the user for a profile file (save: a new name; empty when
    // cancelled). A file dialog unless replaced.
    void SetProfileChooser(std::function<QString(bool save)> choose);

    // Presets: the profiles in the profile folder, by name, as the "Profiles" menu lists them.
    QStringList PresetNames() const;
    QMenu* ProfilesMenu() const { return m_profilesMenu; }
    bool ApplyPreset(const QString& name);
    // Ask for a name (and before replacing or deleting one), then do it.
    bool SaveAsPreset();
    bool RenamePreset(const QString& from);
    bool DeletePreset(const QString& name);
    // Reads the folder again and rebuilds the menu (the folder is also watched).
    void ReloadPresets();
    // How the window asks for a name (empty when cancelled) and for yes or no: dialogs unless
    // replaced.
    using NameAsker =
        std::function<QString(const QString& title, const QString& label, const QString& text)>;
    void SetNameAsker(NameAsker ask) { m_askName = std::move(ask); }
    void SetConfirmer(std::function<bool(const QString& question)> confirm) {
        m_confirm = std::move(confirm);
    }

    // Asks for a name for the selected camera and keeps it by the camera's identity (an empty
    // answer takes the name away).
    bool NameSelectedCamera();
    // What the window says the selected camera is: its name, product and identity.
    QString CameraInfoText() const;
    // Why the panel shows no camera's values, and what to do (no camera found, or the
    // selected one cannot be opened); empty when a camera is there to use.
    QString CameraProblemText() const;

    // Reads every setting back from the selected camera, through the queue like any other
    // transfer, and shows what it read in the panel without writing anything.
    void ReadBackSettings() { m_cameras->ReadBack(); }

    // Read-only views of the window's state.
    QString StatusText() const;
    const StatusLine& Status() const;
    bool IsPassRunning() const { return m_cameras->IsPassRunning(); }
    std::size_t PendingCount() const { return m_cameras->PendingCount(); }
    CDlgCamControl* CamControl() const { return m_pCamControl; }
    HidHandle Device() const { return m_cameras->Device(); }
    std::vector<std::string> DevicePaths() const;
    QComboBox* CameraList() const { return m_comboCamera; }
    QPushButton* CameraButton() const { return m_btnCamera; }
    QPlainTextEdit* LogView() const { return m_editLog; }
    // "Restore these settings when this camera is plugged in", and "Restore now" beside it,
    // which writes the kept settings at once; the same offered beside the status line while
    // the camera differs from them.
    QCheckBox* RestoreBox() const { return m_checkRestore; }
    QPushButton* RestoreNowButton() const { return m_btnRestoreNow; }
    QPushButton* RestoreOfferButton() const;
    void RestoreKeptNow();
    // The camera's picture beside the panel, and the button that shows it (shown again at the
    // next start when it was on).
    PreviewPane* Preview() const { return m_preview; }
    QPushButton* PreviewButton() const;
    // The camera's standard video controls beside the panel, and the button that shows them
    // (shown again at the next start when they were on).
    VideoControlsPane* VideoControlsPart() const { return m_videoControls; }
    QPushButton* VideoControlsButton() const;
    // The part below the camera's row (the panel, the video controls, the preview and the
    // restore box), which scrolls where the screen is smaller than the window's controls.
    QScrollArea* PanelScroll() const;
    // What the selected camera holds as far as the program has seen it; null with no camera.
    const CameraState* SelectedState() const { return m_cameras->SelectedState(); }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // Enter means "this": the highlighted camera, or the focused control's own action; Exit
    // (the default button) still ends the program.
    void keyPressEvent(QKeyEvent* e) override;

private:
    // A line of the activity log: the log keeps it in English; the status line shows it in
    // the user's language.
    void AppendLog(const LogLine& line);
    // Tear-down: ends the worker (bounded wait), deletes the panel.
    void OnDestroy();

    // The panel's requests: a register write (from `control`, the number of the control that
    // made it, or 0) and a read of `count` bytes, for the camera that is selected now.
    void OnXferSetRegister(std::uint16_t regAddr, kamvio::RegisterBytes bytes, int control);
    void OnXferRequest(std::uint16_t regAddr, int count);

    void OnInitDialog(FrameSourceFactory pictures);
    void SetTabOrder();
    void ExplainControls();
    void SetUpPresets();
    void ShowPresets(const QStringList& names);
    // The parts beside the panel: the video controls and the preview, each with its button.
    void SetUpParts(FrameSourceFactory pictures);
    void ShowPart(QWidget* part, const char* key, bool shown);
    void FlushLog();
    void OnCameraChosen();
    void UpdateCameraButton(CameraButtonEvent event);
    // Shows a box unless one for the same string is already up (each box runs its own
    // event loop, and a stream of requests must not stack them).
    void ShowBox(int stringId, BoxIcon icon, const QString& detail = {});
    // The panel shows the selected camera's state (see CDlgCamControl::ShowState).
    void ShowSelectedState(const std::string& only, bool followModes, const CameraState* state);
    // The selected entry, the camera's row and the preview follow the selected camera.
    void ShowSelection();
    void UpdateRestoreBox();
    // The user asked for something: a warning kept on the status line gives way.
    void UserActs();

    CDlgCamControl* m_pCamControl = nullptr;
    PreviewPane* m_preview = nullptr;
    VideoControlsPane* m_videoControls = nullptr;
    WindowFit* m_fit = nullptr;  // the panel's part and the window on its screen
    QPlainTextEdit* m_editLog = nullptr;
    QComboBox* m_comboCamera = nullptr;
    QPushButton* m_btnCamera = nullptr;
    // The two conditions under which the Camera button is enabled.
    int m_bCameraSelected = 0;
    int m_bTransferIdle = 1;
    QCheckBox* m_checkRestore = nullptr;
    QPushButton* m_btnRestoreNow = nullptr;
    std::string m_shownCamera;  // the camera the window shows, by its path
    std::function<QString(bool save)> m_chooseProfileFile;

    std::unique_ptr<Ui::CKamvioDlg> m_ui;
    MessageBoxService& m_boxes;
    Options m_options;
    std::unique_ptr<CameraManager> m_cameras;
    PreviewFormatChoices m_previewFormats;
    QMenu* m_profilesMenu = nullptr;
    QMenu* m_renameMenu = nullptr;
    QMenu* m_deleteMenu = nullptr;
    PresetFolder* m_presets = nullptr;
    NameAsker m_askName;
    std::function<bool(const QString& question)> m_confirm;
    bool m_bDestroyed = false;
    std::set<int> m_showingBoxes;
    QTimer m_logFlush;
};

}  // namespace kamvio
