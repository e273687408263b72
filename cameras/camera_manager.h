// The cameras and everything done with them, below the window: the list of attached
// cameras, what each holds (CameraState), the requests for them (queued for the transfer
// worker, each bound to its camera), the read-back, profiles and kept settings as register
// writes, and the activity log's lines. It tells what happened through its signals; the
// window shows that and hands it the user's choices. Qt Core only: no widget.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cameras/activity_log.h"
#include "cameras/camera_list.h"
#include "cameras/camera_video_controls.h"
#include "cameras/log_line.h"
#include "cameras/video_control_set.h"
#include "link/messages.h"
#include "link/request_queue.h"
#include "model/camera_names.h"
#include "model/camera_state.h"
#include "model/kept_settings.h"
#include "model/mode_rule.h"
#include "model/profile.h"
#include "model/readback.h"
#include "platform/hid_bus.h"
#include "res/string_table.h"

namespace kamvio {

class KeptWriter;
class TransferWorker;

class CameraManager : public QObject, public StoppableWorker {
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

    // Profiles: what the selected camera holds to a file; a file's settings written to the
    // selected camera as one batch (the log says how it went once the camera took the last).
    // Its video controls are saved with it; a file's video lines are set once the batch has
    // ended and the camera's controls are listed, each one the camera cannot take passed over
    // with a log line.
    FileError SaveProfile(const std::string& path, const QString& name);
    FileError ApplyProfile(const std::string& path);
    // Writes what the modes allow (mode_rule.h): the modes the entries set, else the camera's.
    // The batch's line names what was left out.
    void ApplyEntries(const std::vector<ProfileEntry>& entries);

    // Undo of "Default": once a press of it reached the selected camera, the values known
    // before the press can be written back for a while (Options::undoDefaultFor), through
    // the same rule as a profile. Another camera chosen, or a second press, ends the offer.
    bool CanUndoDefault() const { return !m_undo.values.empty(); }
    void UndoDefault();

    // Kept settings of the selected camera: whether they are (Unusable, with why naming the
    // file and the line, also for a kept file that does not parse), and keeping or forgetting
    // them (what the camera holds is read first when it is not known yet).
    KeptFileState SelectedKeptState(FileError& why) const;
    void SetKept(bool kept);
    // Writes the selected camera's kept settings now, through the modes' rule, as one batch
    // whose line says how it went; a kept file that cannot be used sends nothing and says why.
    void RestoreKeptNow();
    // Restore now is offered while the selected camera, read back after it was chosen,
    // holds other values than its kept settings.
    bool IsRestoreOffered() const { return m_restoreOffered; }
    // The selected camera's kept file (to be watched; empty without an identity or a folder).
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

    // Tear-down: the queue dropped, every thread asked to end, kept changes written, all
    // given one bound (Options::workerWaitBound); or in two steps, beside other threads.
    void Shutdown();
    void AskStop() override;
    bool WaitStopped(Deadline deadline) override;
    // Whether kept changes wait to be written (for tests that wait for quiet).
    bool IsKeptBusy() const;

signals:
    // The selected camera's state changed: one setting (`only`), or all of it (empty).
    // Without `followModes`, a refused or dropped write: enabled states stay as they are.
    void StateChanged(const std::string& only, bool followModes);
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
    void AppendLog(const LogLine& line);
    int Discover();
    void Select(const std::string& path);
    void OpenSelected();
    CameraState* StateOf(const std::string& camera);
    std::string IdentityOf(const std::string& camera) const;
    void ShowSelected(std::string_view only = {}, bool followModes = true);

    void QueueWrite(PendingWork work);
    void QueueRequest(PendingWork work);
    void OnPassStarted(const PendingWork& work);
    void OnXferComplete(const PendingWork& work, TransferOutcome outcome,
                        const RegisterBytes& bytes, const std::string& reason, int error);
    void OnOpenFailed(const PendingWork& work, const std::string& reason, int error);
    void OnWriteEnded(const PendingWork& work, TransferOutcome outcome);
    void OnReadBackRead(const PendingWork& work, TransferOutcome outcome,
                        const RegisterBytes& bytes);
    void FinishReadBack();
    // Every item still waiting for `camera` would fail as `work` did: dropped, with one box,
    // and one log line for how many.
    void FailQueue(const std::string& camera, int stringId, BoxIcon icon, const QString& detail);
    // Drops what waits for a camera that went away. One line says how many, once no item of
    // that camera is under way any more (the worker may have taken one when it went).
    void DropGoneCamera(const std::string& camera, std::vector<PendingWork> dropped = {});
    // Another program held the camera past the bound: its queue goes as one failure.
    void DropBusyCamera(const std::string& camera, const std::string& reason);
    void LogGoneDrops();
    // Ends dropped work: their writes changed nothing, their read-back cannot finish.
    // Returns how many of them were requests (not opens).
    int Settle(const std::vector<PendingWork>& dropped, const std::string& why);

    // Profile entries as register writes to the selected camera, of batch `batch` (0: none).
    void QueueEntries(const std::vector<ProfileEntry>& entries, int batch);
    // What a batch is, for its line: a profile, Undo of "Default", or the kept settings.
    enum class BatchKind { Profile, Undo, Kept };
    void ApplyBatch(const std::vector<ProfileEntry>& entries, BatchKind kind);
    // The entries that the modes allow: the modes they set, else the selected camera's.
    ModeFiltered FollowSelectedModes(const std::vector<ProfileEntry>& entries) const;
    void EndBatchWrite(const PendingWork& work, bool succeeded);
    void ReportBatch();
    void ReportBatchLines();

    // A profile's (or kept file's) video lines for the selected camera: set once its controls
    // are listed and the batch `afterBatch` (0: none) has ended.
    void ApplyVideoEntries(std::vector<VideoProfileEntry> entries, int afterBatch);
    void SendWaitingVideo();
    void PassOverVideo(const VideoPassedOver& passed);
    // The selected camera's video control values that profiles and kept settings hold;
    // nothing while its controls are not listed or cannot be read.
    std::optional<std::map<std::string, std::string>> SelectedVideoValues() const;
    void KeepVideoChange(const VideoControl& control);

    void KeepSelected();
    void KeepChange(const std::string& camera, const std::string& setting);
    void KeepValue(const std::string& identity, const std::string& name, const std::string& value);
    void FlushKept();
    void KeptWritten(const std::string& identity, const FileError& error, bool unusable);
    // Lays the changes still on their way to the camera's kept file over `profile`.
    void LayUnwritten(const std::string& identity, ParsedProfile& profile) const;
    bool RestoreKept(const std::string& identity);
    // The selected camera's kept file, or why it cannot be used (with the file and the line).
    FileError LoadSelectedKept(ParsedProfile& profile) const;
    // Says once in the log (and on the status line) why the selected camera's kept file
    // cannot be used, until the problem changes.
    void SayKeptProblem();
    // After the read-back of a chosen camera: the settings in which it differs from its kept
    // ones are said, and Restore now is offered. Nothing is written.
    void OfferRestoreIfDiffers();
    void EndRestoreOffer();

    std::shared_ptr<HidBus> m_bus;
    Options m_options;
    CameraList m_list;
    std::string m_selected;                       // the selected camera's path
    std::map<std::string, CameraState> m_states;  // by path, for the cameras listed
    int m_nCameraCount = -1;
    std::unique_ptr<TransferWorker> m_worker;
    std::unique_ptr<CameraVideoControls> m_video;
    bool m_bDestroyed = false;
    // A request made with no camera selected shows a box; those made while it is up are
    // dropped with it.
    std::map<std::string, int> m_openRefused;  // cameras whose last open failed: its error
    std::map<std::string, int> m_goneDropped;  // requests dropped per gone camera, not yet said
    bool m_noCameraShown = false;
    int m_noCameraDropped = 0;

    ReadBackCollector m_readBack;
    std::string m_readBackCamera;     // the camera the read-back under way reads
    std::string m_keepAfterReadBack;  // kept once the read-back under way has read it

    // The profile applied last: its writes, and how many of them ended and failed.
    struct ProfileBatch {
        int number = 0;
        int asked = 0;
        int ended = 0;
        int failed = 0;
        bool closed = false;  // every write of it was asked for
        bool reported = false;
        std::vector<LeftOut> leftOut;  // what the modes left out of it
        BatchKind kind = BatchKind::Profile;
    };
    ProfileBatch m_batch;
    // What "Default" replaced: the values known at its press, offered once the press worked.
    struct UndoDefaultState {
        std::string camera;
        std::map<std::string, std::string> values;
    };
    UndoDefaultState m_undoPressed;  // the press under way
    UndoDefaultState m_undo;         // offered
    QTimer m_undoTimer;
    void EndUndoDefault();

    // Video lines waiting for the camera's controls (and for the batch before them), and the
    // changes of them sent but not yet taken or refused (a refusal is said once).
    struct VideoWaiting {
        std::string camera;
        int afterBatch = 0;
        std::vector<VideoProfileEntry> entries;
    };
    VideoWaiting m_videoWaiting;
    std::map<std::uint32_t, std::int64_t> m_videoAsked;
    std::string m_videoListFailure;  // why the selected camera's controls could not be listed

    std::unique_ptr<KeptWriter> m_keptWriter;
    KeptSettings m_kept;
    QTimer m_keptTimer;  // at most one write of kept settings a second
    // Changes handed to the writer whose writes have not been reported yet, by identity.
    struct Unwritten {
        int writes = 0;
        KeptSettings::Values values;
    };
    std::map<std::string, Unwritten> m_keptUnwritten;
    std::set<std::string> m_keptFailing;  // identities whose kept file failed to be written
    FileError m_keptProblemShown;         // what the log last said of an unusable kept file
    std::string m_compareAfterReadBack;   // the chosen camera, compared once it is read back
    bool m_restoreOffered = false;
    CameraNames m_names;
    ActivityLog m_log;
};

}  // namespace kamvio
