// The cameras below the window: the list of attached cameras (each one a Camera, which holds
// what the program knows and does about it), which one is selected, and what they share: the
// transfer worker with its queue (each request bound to its camera), what becomes of the queue
// when a camera fails, goes or is busy, the video controls of the selected camera, the kept
// settings' writer, the camera names and the activity log. It passes on what the selected
// camera says, so the window shows that and hands it the user's choices. Qt Core only.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cameras/activity_log.h"
#include "cameras/camera.h"
#include "cameras/camera_list.h"
#include "cameras/camera_video_controls.h"
#include "cameras/log_line.h"
#include "link/messages.h"
#include "link/request_queue.h"
#include "model/camera_names.h"
#include "model/camera_state.h"
#include "model/kept_settings.h"
#include "model/profile.h"
#include "platform/hid_bus.h"
#include "platform/worker_thread.h"
#include "res/string_table.h"

namespace kamvio {

class KeptWriter;
class TransferWorker;

class CameraManager : public QObject, public StoppableWorker, private CameraHost {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds workerWaitBound{5000};
        // The activity log keeps this many latest lines (0: every line).
        int logLineLimit = 10000;
        // A camera that is chosen (at start, by the user, or plugged into an empty list) has
        // its settings read back.
        bool readBackOnChoice = true;
        // How long Undo is offered after "Default" returned a camera to its factory values.
        std::chrono::milliseconds undoDefaultFor{30000};
    };

    CameraManager(std::shared_ptr<HidBus> bus, Options options, KeptSettings kept,
                  CameraNames names);
    ~CameraManager() override;

    CameraList& List() { return m_list; }
    const CameraList& List() const { return m_list; }
    QString LogText() const { return m_log.Text(); }

    // Cameras: enumerates them again (keeping the selected one where it is still there) and
    // opens the selected one; the user chose a row (the same one again reopens it).
    void Refresh();
    void Choose(int row);
    int SelectedRow() const { return m_list.RowOf(m_selected); }
    const std::string& SelectedPath() const { return m_selected; }
    // The selected camera, or null.
    Camera* Selected() const { return m_list.Find(m_selected); }
    std::string SelectedIdentity() const;
    // What the selected camera holds as far as the program has seen it; null with none.
    const CameraState* SelectedState() const;
    // The system's error number of the selected camera's last open, while it keeps failing
    // (0 when it opened, or was not tried).
    int SelectedOpenError() const;

    // The user's requests for the selected camera: a register write (`control`: the control
    // that made it, or 0) and a read of `count` bytes; each waits its turn in the queue.
    void Write(std::uint16_t regAddr, RegisterBytes bytes, int control);
    void Read(std::uint16_t regAddr, int count);
    // Reads every setting back from the selected camera, through the queue.
    void ReadBack();

    // Profiles: what the selected camera holds to a file; a file's settings and video lines
    // applied to the selected camera as one batch (Camera::Apply).
    FileError SaveProfile(const std::string& path, const QString& name);
    FileError ApplyProfile(const std::string& path);

    // Undo of "Default" on the selected camera (Camera::UndoDefault).
    bool CanUndoDefault() const;
    void UndoDefault();

    // Kept settings of the selected camera (see Camera): whether they are, keeping or
    // forgetting them, Restore now and its offer, and the kept file to be watched.
    KeptFileState SelectedKeptState(FileError& why) const;
    void SetKept(bool kept);
    void RestoreKeptNow();
    bool IsRestoreOffered() const;
    std::string SelectedKeptPath() const;
    // Another program changed the kept folder (kamvio-ctl remember, forget): the box and the
    // offer follow, and a kept file that became unusable is said.
    void KeptFolderChanged();
    // Names: the selected camera's, and giving it one (empty takes it away).
    std::string NameOf(const std::string& identity) const { return m_names.NameOf(identity); }
    FileError NameSelected(const std::string& name);

    // The selected camera's standard video controls: listed and read anew whenever a camera
    // is chosen, set and followed on a thread of their own.
    CameraVideoControls& VideoControls() { return *m_video; }

    // The queue and the worker, for views that wait for quiet.
    std::size_t PendingCount() const;
    bool IsPassRunning() const;
    HidHandle Device() const;
    // Whether kept changes wait to be written (for tests that wait for quiet).
    bool IsKeptBusy() const;

    // Tear-down: the queue dropped, every thread asked to end, kept changes written, all
    // given one bound (Options::workerWaitBound); or in two steps, beside other threads.
    void Shutdown();
    void AskStop() override;
    bool WaitStopped(Deadline deadline) override;

signals:
    // The selected camera's state changed: one setting (`only`), or all of it (empty), with
    // what it holds now (null: no camera is selected). Without `followModes`, a refused or
    // dropped write: enabled states stay as they are.
    void StateChanged(const std::string& only, bool followModes, const kamvio::CameraState* state);
    // A read's or write's result, for the register console.
    void XferResult(kamvio::TransferMode mode, kamvio::TransferOutcome outcome,
                    std::uint16_t regAddr, kamvio::RegisterBytes bytes);
    void LogAppended(const kamvio::LogLine& line);
    // A status that is no log line (a camera that cannot be opened), and why the last
    // transfer failed (empty when it did not).
    void StatusChanged(const QString& text, bool warning);
    void TransferReason(const QString& reason);
    // A failure the user must see: a box with string `stringId`. The queue waits while the
    // box is up; what arrives meanwhile for the same cause is dropped with it.
    void Failure(int stringId, kamvio::BoxIcon icon, const QString& detail);
    // Another camera is selected, or the list or a name changed.
    void SelectionChanged();
    // What is kept for the selected camera may have changed.
    void KeptChanged();
    // Undo of "Default" is offered now, or no longer.
    void UndoDefaultChanged(bool offered);
    // Restore now is offered now, or no longer.
    void RestoreOfferChanged(bool offered);
    // Around each read or write that goes out to a camera.
    void TransferStarted();
    void TransferEnded();

private:
    // CameraHost: what each camera uses of the layer.
    bool Queue(PendingWork work) override;
    bool QueueReadBack(std::vector<PendingWork> reads) override;
    void Log(const LogLine& line) override;
    void Fail(int stringId, BoxIcon icon, const QString& detail) override;
    bool IsSelected(const Camera& camera) const override;
    KeptSettings& Kept() override { return m_kept; }
    void KeepValue(const std::string& identity, const std::string& name,
                   const std::string& value) override;
    void FlushKept() override;
    void KeptReplaced(const std::string& identity) override;
    CameraVideoControls& Video() override { return *m_video; }
    int NextBatchNumber() override { return ++m_batchNumber; }

    std::unique_ptr<Camera> MakeCamera(ListedCamera listed);
    int Discover();
    void Select(const std::string& path);
    void OpenSelected();
    // The camera a request was for: listed, or gone with work still under way; else null.
    Camera* CameraOf(const std::string& path) const;
    // A request made while no camera was selected: one box, and those made while it is up
    // are dropped with it.
    void RefuseWithoutCamera();

    void OnPassStarted(const PendingWork& work);
    void OnXferComplete(const PendingWork& work, TransferOutcome outcome,
                        const RegisterBytes& bytes, const std::string& reason, int error);
    void OnOpenFailed(const PendingWork& work, const std::string& reason, int error);
    // Every item still waiting for `camera` would fail as `work` did: dropped, with one box,
    // and one log line for how many.
    void FailQueue(const std::string& camera, int stringId, BoxIcon icon, const QString& detail);
    // Drops what waits for a camera that went away. One line says how many, once no item of
    // that camera is under way any more (the worker may have taken one when it went).
    void DropGoneCamera(const std::string& camera, std::vector<PendingWork> dropped = {});
    // Another program held the camera past the bound: its queue goes as one failure.
    void DropBusyCamera(const std::string& camera, const std::string& reason);
    void LogGoneDrops();
    // Ends dropped work in its camera; returns how many of them were requests (not opens).
    int Settle(const std::vector<PendingWork>& dropped, const std::string& why);
    void KeptWritten(const std::string& identity, const FileError& error, bool unusable);

    std::shared_ptr<HidBus> m_bus;
    Options m_options;
    CameraList m_list;
    std::string m_selected;  // the selected camera's path
    int m_nCameraCount = -1;
    std::unique_ptr<TransferWorker> m_worker;
    std::unique_ptr<CameraVideoControls> m_video;
    bool m_bDestroyed = false;
    bool m_noCameraShown = false;
    int m_noCameraDropped = 0;
    int m_batchNumber = 0;
    // Cameras that went away, kept until no work of theirs is under way: its results still
    // reach them, and the line of what was dropped is said once.
    std::vector<std::unique_ptr<Camera>> m_departed;

    std::unique_ptr<KeptWriter> m_keptWriter;
    KeptSettings m_kept;
    QTimer m_keptTimer;  // at most one write of kept settings a second
    CameraNames m_names;
    ActivityLog m_log;
};

}  // namespace kamvio
