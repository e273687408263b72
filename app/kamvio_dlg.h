// The main window: the camera list, the hidden activity log, the transfer worker with
// its request queue, and the control panel below the top row.
#pragma once

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/log_line.h"
#include "link/camera_ids.h"
#include "link/messages.h"
#include "link/request_queue.h"
#include "link/transfer_worker.h"
#include "model/camera_names.h"
#include "model/camera_state.h"
#include "model/kept_settings.h"
#include "model/readback.h"
#include "panel/message_box.h"
#include "platform/hid_bus.h"
#include "preview/frame_source.h"

class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class CKamvioDlg;
}

namespace kamvio {

class CDlgCamControl;
class PreviewPane;
class StatusLine;

inline constexpr int kCameraItemFlag = 0x100000;  // marks a list entry as a HID camera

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
    struct Options {
        std::chrono::milliseconds workerWaitBound{5000};
        // The activity log keeps this many latest lines (0: every line), so that its
        // memory stays flat over any session.
        int logLineLimit = 10000;
        // A camera that is chosen (at start, by the user, or plugged into an empty list) has
        // its settings read back into the panel.
        bool readBackOnChoice = true;
        // Where the preview's pictures come from; empty: the simulated camera's picture on
        // the simulated bus, else the camera's video node.
        FrameSourceFactory previewSource = nullptr;
    };

    CKamvioDlg(std::shared_ptr<HidBus> bus, MessageBoxService& boxes, Options options);
    CKamvioDlg(std::shared_ptr<HidBus> bus, MessageBoxService& boxes)
        : CKamvioDlg(std::move(bus), boxes, Options{}) {}
    ~CKamvioDlg() override;

    // The activity log's latest lines (Options::logLineLimit), with what was appended just now.
    QString LogText() const;

    // Enumerates the cameras again and refills the list, keeping the selection.
    void RefreshCameras();

    // Profiles: what the selected camera holds (read back, and changed since) to a file, and a
    // file's settings to the panel and the camera. Both report failures in a box and return false.
    // A saved profile is named `name` in the status line (else by its file's name); an applied
    // one says there how many settings the camera took, once it has taken them.
    bool SaveProfile(const QString& path, const QString& name = {});
    bool ApplyProfile(const QString& path);
    // How the window asks the user for a profile file (save: a new name; empty when
    // cancelled). A file dialog unless replaced.
    void SetProfileChooser(std::function<QString(bool save)> choose);

    // Presets: the profiles in the profile folder, by name, as the "Profiles" menu lists them.
    QStringList PresetNames() const { return m_presetNames; }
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

    // Reads every setting back from the selected camera, through the queue like any other
    // transfer, and shows what it read in the panel without writing anything.
    void ReadBackSettings();

    // Read-only views of the window's state.
    QString StatusText() const;
    const StatusLine& Status() const;
    bool IsPassRunning() const { return m_bPassRunning; }
    std::size_t PendingCount() const { return m_queue.Size(); }
    CDlgCamControl* CamControl() const { return m_pCamControl; }
    HidHandle Device() const { return m_hDevice; }
    const std::vector<std::string>& DevicePaths() const { return m_astrDevicePaths; }
    QComboBox* CameraList() const { return m_comboCamera; }
    QPushButton* CameraButton() const { return m_btnCamera; }
    QPlainTextEdit* LogView() const { return m_editLog; }
    // "Restore these settings when this camera is plugged in".
    QCheckBox* RestoreBox() const { return m_checkRestore; }
    // The camera's picture beside the panel, and the button that shows it (shown again at the
    // next start when it was on).
    PreviewPane* Preview() const { return m_preview; }
    QPushButton* PreviewButton() const;
    // What the selected camera holds as far as the program has seen it; null with no camera.
    const CameraState* SelectedState() const;

protected:
    void hideEvent(QHideEvent* e) override;

signals:
    // A read's or write's result, for the panel.
    void XferResult(kamvio::TransferMode mode, kamvio::TransferOutcome outcome,
                    std::uint16_t regAddr, kamvio::RegisterBytes bytes);

private:
    // A line of the activity log: in English into the log, in the user's language on the
    // status line.
    void AppendLog(const LogLine& line);
    // Text for the log only (lines ending in '\n').
    void AppendLogText(const QString& text);
    int DiscoverCameras();
    void LogCameraCount(int n);
    void UpdateCameraButton(CameraButtonEvent event);
    void OpenSelectedCamera();
    HidHandle OpenCameraAt(int index);
    void CloseCamera();
    int GetSelectedCamera(int& itemData);
    void ShowTransferStatus(int code);
    // Tear-down: ends the worker (bounded wait), closes the camera, deletes the panel.
    void OnDestroy();

    // The panel's requests: a register write (from `control`, the number of the control that
    // made it, or 0) and a read of `count` bytes. Each waits its turn in the queue, for the camera
    // that is selected now.
    void OnXferSetRegister(std::uint16_t regAddr, kamvio::RegisterBytes bytes, int control);
    void OnXferRequest(std::uint16_t regAddr, int count);

    void OnInitDialog();
    void SetTabOrder();
    void ExplainControls();
    void SetUpPresets();
    void SetUpPreview();
    void ShowPreview(bool shown);
    void KeepButtonsTheirSize();
    void RestoreWindowGeometry();
    void FlushLog();
    void QueueRequest(PendingWork work);
    // Starts the queued work once the events of this turn are handled, so that everything
    // one choice asks for (an open and a read-back) is queued before the first of it runs,
    // and a failure is told once for all of it.
    void SchedulePump();
    void OnXferComplete(TransferOutcome outcome, std::uint16_t regAddr, RegisterBytes bytes,
                        const std::string& reason, int error);
    void OnReadBackRead(const PendingWork& work, TransferOutcome outcome,
                        const RegisterBytes& bytes);
    void OnWriteEnded(const PendingWork& work, TransferOutcome outcome);
    void FinishReadBack();
    void OnTransferEnded();
    void OnCameraChosen();
    // Starts queued work while the worker is idle, until one item starts a pass.
    void PumpQueue();
    void StartRequest(const PendingWork& work, int index);
    void StartOpenOnly(const PendingWork& work, int index);
    void WakeWorker();
    // Closes the camera and opens entry `index` for `work`. On failure `work` and what waits
    // behind it for the same camera are dropped: with the error box, or for a camera that is
    // gone, with a log line.
    bool ReopenCamera(int index, const PendingWork& work);
    // A request or open failed its camera check or its open: every other item waiting for
    // the same camera would fail the same way. They are dropped, with those that arrive
    // while the box is up; one log line says how many, one box says why.
    void FailQueue(const std::string& camera, int stringId, BoxIcon icon,
                   const QString& detail = {});
    // Drops what waits for a camera that was unplugged, with one log line.
    void DropGoneCamera(const std::string& camera, std::vector<PendingWork> dropped = {});
    // Ends dropped work: their writes changed nothing, their read-back cannot finish.
    // Returns how many of them were requests (not opens).
    int Settle(const std::vector<PendingWork>& dropped, const std::string& why);
    // Shows a box unless one for the same string is already up (each box runs its own
    // event loop, and a stream of requests must not stack them).
    void ShowBox(int stringId, BoxIcon icon, const QString& detail = {});

    // A profile's writes: one ended (a write of no batch, or of an older one, is passed over);
    // the status line's word on the whole batch once every write of it ended.
    void EndBatchWrite(const PendingWork& work, bool succeeded);
    void ReportBatch();
    // The panel shows the selected camera's state (with `only`, one setting of it; without
    // `followModes`, the enabled states stay as the last press set them).
    void ShowSelectedState(std::string_view only = {}, bool followModes = true);

    // Cameras: the selected one's path, an entry's identity, a camera's state.
    std::string SelectedPath() const;
    std::string IdentityOf(const std::string& camera) const;
    CameraState* StateOf(const std::string& camera);

    // Kept settings, per camera identity (serial number or USB port).
    std::string SelectedIdentity() const;
    void UpdateRestoreBox();
    // The list's entries ("Camera N", then the name given) and the camera's row; the preview
    // follows the selected camera.
    void ShowCameraNames();
    void OnRestoreBoxClicked(bool checked);
    void KeepSelected(const std::string& identity);
    // A user's change that reached a kept camera: its file is written within a second.
    void KeepChange(const std::string& camera, const std::string& setting);
    void FlushKept();
    // A camera that has kept settings and was just plugged in gets them written.
    // True when writes were made.
    bool RestoreKept(const std::string& identity);

    CDlgCamControl* m_pCamControl = nullptr;
    PreviewPane* m_preview = nullptr;
    int m_nCameraCount = -1;
    std::unique_ptr<TransferWorker> m_pTransferThread;
    TransferMode m_nTransferMode = XFER_OPEN_ONLY;
    HidHandle m_hDevice = kInvalidHidHandle;
    std::uint16_t m_wRegAddr = 0;
    std::vector<std::uint8_t> m_abyData;
    std::vector<std::string> m_astrDevicePaths;
    QPlainTextEdit* m_editLog = nullptr;
    QComboBox* m_comboCamera = nullptr;
    QPushButton* m_btnCamera = nullptr;
    // The two conditions under which the Camera button is enabled.
    int m_bCameraSelected = 0;
    int m_bTransferIdle = 1;
    std::function<QString(bool save)> m_chooseProfileFile;
    // Beside m_astrDevicePaths, as the device gave them (shown escaped: untrusted text).
    std::vector<std::string> m_astrDeviceIdentities;
    QCheckBox* m_checkRestore = nullptr;
    KeptSettings m_kept;
    CameraNames m_names;
    std::vector<std::string> m_astrDeviceProducts;  // as the devices call themselves
    QTimer m_keptTimer;                             // at most one write of kept settings a second
    // The camera whose settings are kept once the read-back under way has read them.
    std::string m_keepAfterReadBack;
    std::set<std::string> m_keptFailing;  // identities whose kept file failed to be written
    FileError m_keptProblemShown;         // what the status line last said of a kept file

    std::unique_ptr<Ui::CKamvioDlg> m_ui;
    std::shared_ptr<HidBus> m_bus;
    MessageBoxService& m_boxes;
    Options m_options;
    RequestQueue m_queue;
    PendingWork m_running;                        // the request of the pass under way
    std::map<std::string, CameraState> m_states;  // by device path, for the cameras listed
    bool m_bPassRunning = false;
    bool m_bPumpPosted = false;
    bool m_bQueueHeld = false;  // a failure's box is up: requests wait to be dropped
    // The profile applied last: its writes, and how many of them ended and failed.
    struct ProfileBatch {
        int number = 0;
        int asked = 0;
        int ended = 0;
        int failed = 0;
        bool closed = false;  // every write of it was asked for
        bool reported = false;
    };
    ProfileBatch m_batch;
    QMenu* m_profilesMenu = nullptr;
    QMenu* m_renameMenu = nullptr;
    QMenu* m_deleteMenu = nullptr;
    QFileSystemWatcher* m_presetWatcher = nullptr;
    QStringList m_presetNames;
    NameAsker m_askName;
    std::function<bool(const QString& question)> m_confirm;
    ReadBackCollector m_readBack;
    std::string m_readBackCamera;  // the camera the read-back under way reads
    bool m_bDestroyed = false;
    std::set<int> m_showingBoxes;
    std::string m_strOpenError;
    int m_nOpenError = 0;  // the system's error number of the last failed open
    QString m_strLog;      // the activity log; its widget shows it while visible
    int m_nLogLines = 0;
    QTimer m_logFlush;
};

}  // namespace kamvio
