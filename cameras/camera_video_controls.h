// The selected camera's standard video controls, below the window. A thread of its own owns
// the open of the camera's controls: it lists them and reads their values when a camera is
// chosen, sets them one request per change (a control's change still waiting is replaced by
// a newer one, as a slider's write is), and follows the driver's events between requests.
// The GUI thread only hands over requests and takes typed reports; it never waits for the
// camera. A refused value is read back and reported once for a burst of changes.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cameras/video_control_set.h"
#include "platform/video_controls.h"
#include "platform/worker_thread.h"

namespace kamvio {

class CameraVideoControls : public QObject, public StoppableWorker {
    Q_OBJECT
public:
    // Opens the controls of the camera at a path; runs on the controls' thread.
    using Opener =
        std::function<std::unique_ptr<VideoControls>(const std::string& camera, VideoStatus&)>;

    explicit CameraVideoControls(Opener open);
    ~CameraVideoControls() override;
    CameraVideoControls(const CameraVideoControls&) = delete;
    CameraVideoControls& operator=(const CameraVideoControls&) = delete;

    // The camera whose controls are shown (empty for none): they are listed and read anew,
    // also when it is the same camera again.
    void Follow(const std::string& camera);
    const std::string& Camera() const { return m_camera; }
    // The controls as last listed, read and heard of; empty until listed.
    const VideoControlSet& Controls() const { return m_set; }
    // Whether the followed camera's controls were listed (or found to be missing) since it
    // was chosen: only then do Controls() tell what the camera has.
    bool Listed() const { return m_listed; }

    // A change of one control, sent as one request; a change of the same control still
    // waiting takes the new value instead. A button is pressed by any value.
    void Set(std::uint32_t id, std::int64_t value);
    void SetToDefault(std::uint32_t id);

    // Changes not yet taken by the thread, and whether one is under way: for tests and views
    // that wait for quiet.
    std::size_t Pending() const;
    bool Busy() const;

    // Asks the thread to end and waits at most `bound`; a thread stuck in the driver is left
    // to finish on its own and reports nothing more.
    bool Stop(std::chrono::milliseconds bound);
    void AskStop() override;
    bool WaitStopped(Deadline deadline) override;

signals:
    // The camera's controls were listed (Controls() holds them, their values read), or could
    // not be: `status` says why, with its error number, and Controls() is empty.
    void ControlsListed(const kamvio::VideoControlSet& set, const kamvio::VideoStatus& status);
    // A control changed (its value, flags or range, as `changes` says): by a set of ours, by
    // the driver or by another program. Controls() already shows it.
    void ControlChanged(const kamvio::VideoControl& control, std::uint32_t changes);
    // The camera refused a value: `error` is the system's error number (EBUSY, EACCES,
    // EINVAL, ERANGE, EIO...), `reason` the call and the system's words. The control shows
    // the camera's value again (read back, and told by ControlChanged first).
    void SetRefused(const kamvio::VideoControl& control, std::int64_t asked, int error,
                    const QString& reason);
    // The camera took a change of ours: the control shows the value it holds now (told by
    // ControlChanged first when that changed). Once per change, refused ones excepted.
    void SetTaken(const kamvio::VideoControl& control);

private:
    struct Report;
    struct Shared;
    Q_INVOKABLE void DeliverReports();
    void Take(Report& report);
    static void Run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    std::string m_camera;
    std::uint64_t m_generation = 0;
    VideoControlSet m_set;
    bool m_listed = false;
    bool m_stopAsked = false;
};

}  // namespace kamvio
