// The main window: the camera list, the hidden activity log, the transfer worker with
// its request queue, and the control panel below the top row.
#pragma once

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/camera_ids.h"
#include "link/messages.h"
#include "link/transfer_worker.h"
#include "panel/message_box.h"
#include "panel/model/readback.h"
#include "platform/hid_bus.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class CKamvioDlg;
}

namespace kamvio {

class CDlgCamControl;
class StatusLine;

inline constexpr int kCameraItemFlag = 0x100000;  // marks a list entry as a HID camera
inline constexpr std::size_t kMaxPendingRequests = 1024;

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
    };

    CKamvioDlg(std::shared_ptr<HidBus> bus, MessageBoxService& boxes, Options options);
    CKamvioDlg(std::shared_ptr<HidBus> bus, MessageBoxService& boxes)
        : CKamvioDlg(std::move(bus), boxes, Options{}) {}
    ~CKamvioDlg() override;

    // The activity log's latest lines (Options::logLineLimit), with what was appended just now.
    QString LogText() const;

    // Enumerates the cameras again and refills the list, keeping the selection.
    void RefreshCameras();

    // Profiles: the panel's remembered settings to a file, and a file's settings to the
    // panel and the camera. Both report failures in a box and return false.
    bool SaveProfile(const QString& path);
    bool ApplyProfile(const QString& path);
    // How the window asks the user for a profile file (save: a new name; empty when
    // cancelled). A file dialog unless replaced.
    void SetProfileChooser(std::function<QString(bool save)> choose);

    // Reads every setting back from the selected camera, through the queue like any other
    // transfer, and shows what it read in the panel without writing anything.
    void ReadBackSettings();

    // Read-only views of the window's state.
    QString StatusText() const;
    const StatusLine& Status() const;
    bool IsPassRunning() const { return m_bPassRunning; }
    std::size_t PendingCount() const { return m_queue.size(); }
    CDlgCamControl* CamControl() const { return m_pCamControl; }
    HidHandle Device() const { return m_hDevice; }
    const std::vector<std::string>& DevicePaths() const { return m_astrDevicePaths; }
    QComboBox* CameraList() const { return m_comboCamera; }
    QPushButton* CameraButton() const { return m_btnCamera; }
    QPlainTextEdit* LogView() const { return m_editLog; }
    // "Restore these settings when this camera is plugged in".
    QCheckBox* RestoreBox() const { return m_checkRestore; }

signals:
    // A read's or write's result, for the panel.
    void XferResult(kamvio::TransferMode mode, kamvio::TransferOutcome outcome,
                    std::uint16_t regAddr, kamvio::RegisterBytes bytes);

private:
    void AppendLog(const QString& text);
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

    // The panel's requests: a register write (from `slider`, a slider's control number, or
    // 0) and a read of `count` bytes. Each waits its turn in the queue.
    void OnXferSetRegister(std::uint16_t regAddr, kamvio::RegisterBytes bytes, int slider);
    void OnXferRequest(std::uint16_t regAddr, int count);

    // A request or camera open waiting for the worker, in arrival order.
    struct PendingWork {
        static PendingWork Open() { return {true, XFER_OPEN_ONLY, 0, {}, 0, 0, 0}; }
        bool isOpen = false;
        TransferMode mode = XFER_OPEN_ONLY;  // XFER_READ or XFER_WRITE for a request
        std::uint16_t regAddr = 0;
        RegisterBytes bytes;  // a write's bytes
        int count = 0;        // a read's byte count
        int slider = 0;       // the slider that made a write, or 0
        int readBack = 0;     // for a read of a setting's register: the read-back's number
    };

    void OnInitDialog();
    void SetTabOrder();
    void FlushLog();
    bool QueueRequest(PendingWork work);
    void OnReadBackRead(TransferOutcome outcome, std::uint16_t regAddr, const RegisterBytes& bytes);
    void OnXferComplete(TransferOutcome outcome, std::uint16_t regAddr, RegisterBytes bytes,
                        const std::string& reason);
    void OnTransferEnded();
    void OnCameraChosen();
    // Starts queued work while the worker is idle, until one item starts a pass.
    void PumpQueue();
    void StartRequest(const PendingWork& work);
    void StartOpenOnly();
    void WakeWorker();
    // Closes the camera and opens entry `index`; on failure shows the error box.
    bool ReopenCamera(int index);
    // A request or open failed its camera check or its open. The requests queued behind
    // it up to the next camera open, and those that arrive while the box is up, would
    // fail the same way: they are dropped, one log line says how many, one box says why.
    void FailQueue(int stringId, BoxIcon icon, const QString& detail = {});
    int DropQueuedRequests();
    // Shows a box unless one for the same string is already up (each box runs its own
    // event loop, and a stream of requests must not stack them).
    void ShowBox(int stringId, BoxIcon icon, const QString& detail = {});

    void ShowStatus(const QString& text);

    // Remembered settings, per camera identity (serial number or USB port).
    QString SelectedIdentity() const;
    QString RememberedFileOf(const QString& identity) const;
    void UpdateRestoreBox();
    void OnRestoreBoxClicked(bool checked);
    void ScheduleRemember();
    // Writes the panel's settings for the camera whose change started the timer.
    void FlushRemembered();
    // A camera that has remembered settings and was just plugged in gets them written.
    // True when writes were made.
    bool RestoreRemembered(const QString& identity);

    CDlgCamControl* m_pCamControl = nullptr;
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
    std::vector<QString> m_astrDeviceIdentities;  // beside m_astrDevicePaths
    QCheckBox* m_checkRestore = nullptr;
    QTimer m_rememberTimer;      // at most one write of the remembered settings a second
    QString m_rememberIdentity;  // the camera whose settings the timer will write

    std::unique_ptr<Ui::CKamvioDlg> m_ui;
    std::shared_ptr<HidBus> m_bus;
    MessageBoxService& m_boxes;
    Options m_options;
    std::deque<PendingWork> m_queue;
    bool m_bPassRunning = false;
    bool m_bQueueHeld = false;  // a failure's box is up: requests wait to be dropped
    // The read-back under way (numbered, so that a later one replaces it): reads still to
    // come, what was read, the first failure.
    struct ReadBack {
        int number = 0;
        int pending = 0;
        std::vector<DecodedSetting> read;
        QString failure;
    };
    ReadBack m_readBack;
    int m_nReadBackPass = 0;  // the read-back whose read the running pass is, else 0
    bool m_bDestroyed = false;
    std::set<int> m_showingBoxes;
    std::string m_strOpenError;
    int m_nOpenError = 0;  // the system's error number of the last failed open
    QString m_strLog;      // the activity log; its widget shows it while visible
    int m_nLogLines = 0;
    QTimer m_logFlush;
};

}  // namespace kamvio
