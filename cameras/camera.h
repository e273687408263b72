// One attached camera and everything the program knows and does about it: what it holds
// (CameraState, from its own transfer results only), its read-back, the batch of values
// applied to it, Undo of "Default", its kept settings and the offer to restore them, and the
// video lines waiting for its controls. Its requests go out through the manager's queue
// (CameraHost) and every result of them comes back here, so a pending task knows its camera
// because it belongs to it. It says what changed about itself through its signals, with the
// values; the manager passes on those of the selected camera.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cameras/log_line.h"
#include "cameras/settings_apply.h"
#include "cameras/video_control_set.h"
#include "link/messages.h"
#include "link/request_queue.h"
#include "model/camera_state.h"
#include "model/kept_settings.h"
#include "model/readback.h"
#include "res/string_table.h"

namespace kamvio {

class Camera;
class CameraVideoControls;

// What a camera needs of the layer that holds it: the queue, the log, the boxes, the kept
// folder and the video controls that follow the selected camera.
class CameraHost {
public:
    // Queues a request; false when the queue refused it (full).
    virtual bool Queue(PendingWork work) = 0;
    // Queues a read-back's reads in place of any read-back still waiting (of any camera);
    // false when they do not all fit.
    virtual bool QueueReadBack(std::vector<PendingWork> reads) = 0;
    virtual void Log(const LogLine& line) = 0;
    virtual void Fail(int stringId, BoxIcon icon, const QString& detail) = 0;
    virtual bool IsSelected(const Camera& camera) const = 0;
    virtual KeptSettings& Kept() = 0;
    // A change of a kept value, written within a second by the kept-settings writer.
    virtual void KeepValue(const std::string& identity, const std::string& name,
                           const std::string& value) = 0;
    // Writes what waits to be kept now (before a keep, a restore or a selection).
    virtual void FlushKept() = 0;
    // The camera's kept file is kept anew or forgotten: changes still waiting for it go.
    virtual void KeptReplaced(const std::string& identity) = 0;
    virtual CameraVideoControls& Video() = 0;
    virtual int NextBatchNumber() = 0;

protected:
    ~CameraHost() = default;
};

struct ListedCamera {
    std::string path;      // the device path its requests go to
    std::string identity;  // serial number or USB port, as the device gave them (untrusted)
    std::string product;   // what the device calls itself (untrusted)
    std::uint16_t productId = 0;
    std::string name;  // the name the user gave it, or empty
};

class Camera : public QObject {
    Q_OBJECT
public:
    Camera(ListedCamera listed, CameraHost& host, std::chrono::milliseconds undoDefaultFor);

    const ListedCamera& Listed() const { return m_listed; }
    const std::string& Path() const { return m_listed.path; }
    const std::string& Identity() const { return m_listed.identity; }
    void SetName(std::string name) { m_listed.name = std::move(name); }
    const CameraState& State() const { return m_state; }

    // The system's error number of the camera's last open while it keeps failing (0: it
    // opened, or was not tried).
    int OpenError() const { return m_openError; }
    void SetOpenError(int error) { m_openError = error; }

    // The user's requests: a register write (`control`: the control that made it, or 0), a
    // read of `count` bytes, every setting read back.
    void Write(std::uint16_t regAddr, RegisterBytes bytes, int control);
    void Read(std::uint16_t regAddr, int count);
    // `compare`: once read, the settings that differ from the kept ones are said and Restore
    // now is offered (a camera just chosen).
    void ReadBack(bool compare = false);

    // A transfer's result for this camera, as the worker reported it.
    void WriteEnded(const PendingWork& work, TransferOutcome outcome);
    void ReadBackRead(const PendingWork& work, TransferOutcome outcome, const RegisterBytes& bytes);
    // Work of this camera that was dropped (never sent): its writes changed nothing, its
    // read-back cannot finish (`why` says why).
    void Settle(const std::vector<PendingWork>& dropped, const std::string& why);
    // A read-back replaced by another camera's: it ends without a word.
    void ForgetReadBack() { m_readBack.Begin(0); }
    // Requests dropped because the camera was found gone, said once no work of it is under
    // way any more.
    void AddGoneDrops(int dropped) { m_goneDrops += dropped; }
    int TakeGoneDrops() { return std::exchange(m_goneDrops, 0); }

    // Applies entries as one batch (its line once the camera took the last), its video lines
    // once the batch has ended.
    void Apply(const std::vector<ProfileEntry>& entries, std::vector<VideoProfileEntry> video,
               ApplyBatch::Kind kind);

    // Undo of "Default", offered while `undoDefaultFor` after a press reached the camera.
    bool CanUndoDefault() const { return !m_undo.empty(); }
    void UndoDefault();
    void EndUndoDefault();

    // Kept settings: whether they are (Unusable also for a kept file that does not parse,
    // with why), keeping or forgetting them, writing them to the camera (Restore now, and at
    // plug), and the problem of an unusable kept file said once.
    KeptFileState KeptState(FileError& why) const;
    std::string KeptPath() const;
    void SetKept(bool kept);
    void RestoreKeptNow();
    bool RestoreAtPlug();
    bool IsRestoreOffered() const { return m_restoreOffered; }
    void EndRestoreOffer();
    void SayKeptProblem();
    void ForgetKeptProblem() { m_keptProblemShown.clear(); }
    // Another program changed the kept folder.
    void KeptFolderChanged();
    // The writer could (not) write this camera's changes.
    void KeptWritten(const FileError& error, bool unusable);
    // Changes handed to the writer and not yet reported (`ownReport`: they get a report of
    // their own, else they merged into changes still waiting): laid over what the file holds.
    void KeptSent(const KeptSettings::Values& values, bool ownReport);

    // The camera's video controls, while it is the one they follow.
    void VideoListed(const std::string& failure);
    void VideoSetTaken(const VideoControl& control);
    void VideoSetRefused(const VideoControl& control, std::int64_t asked, const QString& reason);
    // Its video control values as profiles and kept files hold them; nothing while its
    // controls are not listed or cannot be read.
    std::optional<std::map<std::string, std::string>> VideoValues() const;
    // Video lines still waiting are dropped (another camera is selected).
    void DropWaitingVideo();

signals:
    // What the camera holds changed: one setting (`only`) or all of it (empty). Without
    // `followModes`, a refused or dropped write: enabled states stay as they are.
    void StateChanged(const kamvio::CameraState& state, const std::string& only, bool followModes);
    void UndoDefaultChanged(bool offered);
    void RestoreOfferChanged(bool offered);
    // What is kept for the camera may have changed.
    void KeptChanged();

private:
    void Queue(PendingWork work);
    void QueueWrite(PendingWork work);
    void QueueEntries(const std::vector<ProfileEntry>& entries, int batch);
    void EndBatchWrite(const PendingWork& work, bool succeeded);
    void ReportBatch();
    void FinishReadBack();
    ModeLookup Modes() const;
    FileError LoadKept(ParsedProfile& profile) const;
    // The kept file with the changes still on their way to it laid over it.
    FileError LoadKeptWithUnwritten(ParsedProfile& profile) const;
    void DropUnwritten();
    void OfferRestoreIfDiffers();
    void KeepNow();
    void SendWaitingVideo();
    void PassOverVideo(const VideoPassedOver& passed);
    void ShowState(const std::string& only = {}, bool followModes = true);

    ListedCamera m_listed;
    CameraHost& m_host;
    CameraState m_state;
    int m_openError = 0;
    int m_goneDrops = 0;

    ReadBackCollector m_readBack;
    bool m_keepAfterReadBack = false;     // kept once the read-back under way has read it
    bool m_compareAfterReadBack = false;  // compared with its kept settings then

    ApplyBatch m_batch;  // the values applied last

    // What "Default" replaced: the values known at its press, offered once the press worked.
    std::map<std::string, std::string> m_undoPressed;
    std::map<std::string, std::string> m_undo;
    QTimer m_undoTimer;

    // Video lines waiting for the camera's controls (and for the batch before them), and the
    // changes of them sent but not yet taken or refused (a refusal is said once).
    int m_videoAfterBatch = 0;
    std::vector<VideoProfileEntry> m_videoWaiting;
    std::map<std::uint32_t, std::int64_t> m_videoAsked;
    std::optional<std::string> m_videoListFailure;  // nothing: not listed yet

    FileError m_keptProblemShown;  // what the log last said of an unusable kept file
    bool m_restoreOffered = false;
    bool m_keptWriteFailing = false;  // a box was shown; none again until a write worked
    int m_keptSentWrites = 0;
    KeptSettings::Values m_keptSent;
};

}  // namespace kamvio
