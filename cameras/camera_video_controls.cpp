#include "cameras/camera_video_controls.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <set>

#include "platform/worker_thread.h"

namespace kamvio {

namespace {

constexpr std::chrono::milliseconds kDestroyBound{2000};
// How long the thread waits for an event before it looks at its share again; new work and
// the end wake it at once (Interrupt), so this only bounds a wait nobody ends.
constexpr std::chrono::milliseconds kEventWait{60000};

struct SetRequest {
    std::uint32_t id = 0;
    std::int64_t value = 0;
};

const VideoControlInfo* InfoOf(const VideoControlList& list, std::uint32_t id) {
    for (const VideoControlInfo& info : list.controls) {
        if (info.id == id) return &info;
    }
    return nullptr;
}

bool Readable(const VideoControlInfo& info) {
    return info.kind != VideoControlKind::Button && !info.Has(kVideoFlagWriteOnly);
}

// The values of the readable controls of `list`, of one class or (0) of all, as events.
std::vector<VideoControlEvent> ReadValues(VideoControls& controls, const VideoControlList& list,
                                          std::uint32_t classId, VideoStatus& status) {
    std::vector<VideoControlValue> values;
    for (const VideoControlInfo& info : list.controls) {
        if (Readable(info) && (classId == 0 || info.ClassId() == classId)) {
            values.push_back({info.id, 0});
        }
    }
    status = controls.Get(values);
    std::vector<VideoControlEvent> events;
    if (!status) return events;
    for (const VideoControlValue& value : values) {
        VideoControlEvent event;
        event.id = value.id;
        event.changes = kVideoChangedValue;
        event.value = value.value;
        events.push_back(event);
    }
    return events;
}

}  // namespace

struct CameraVideoControls::Report {
    enum Kind { Listed, Changed, SetDone } kind = Changed;
    std::uint64_t generation = 0;
    VideoStatus status = VideoStatus::Success();
    VideoControlList list;                  // Listed
    std::vector<VideoControlEvent> events;  // Listed: the values; Changed, SetDone: what changed
    SetRequest request;                     // SetDone
    bool lastOfBurst = true;                // SetDone: no newer change of the control waits
};

// What the thread and its owner share, under the mutex: the camera to follow, the changes
// waiting, and the reports on their way to the owner's thread.
struct CameraVideoControls::Shared : WorkerShare {
    Opener open;
    std::string camera;
    std::uint64_t generation = 0;
    bool reopen = false;
    std::deque<SetRequest> sets;
    bool busy = false;                 // a change or a listing is under way
    VideoControls* current = nullptr;  // the thread's open, for Interrupt

    ReportQueue<Report> reports;

    void Wake() {
        changed.notify_all();
        if (current) current->Interrupt();
    }
    // Called with the mutex held.
    void Post(Report report) { reports.Post(std::move(report)); }
    bool Waits(std::uint32_t id) const {
        return std::any_of(sets.begin(), sets.end(),
                           [id](const SetRequest& set) { return set.id == id; });
    }
};

CameraVideoControls::CameraVideoControls(Opener open) : m_shared(std::make_shared<Shared>()) {
    m_shared->open = std::move(open);
    m_shared->reports.Open(this);
    StartWorker(m_shared, &CameraVideoControls::Run);
}

CameraVideoControls::~CameraVideoControls() {
    Stop(kDestroyBound);
}

void CameraVideoControls::Follow(const std::string& camera) {
    m_camera = camera;
    m_set = {};
    m_listed = false;
    const std::lock_guard lock(m_shared->mutex);
    m_generation = ++m_shared->generation;
    m_shared->camera = camera;
    m_shared->reopen = true;
    // Changes meant for the camera shown before are not sent to the next one.
    m_shared->sets.clear();
    m_shared->Wake();
}

void CameraVideoControls::Set(std::uint32_t id, std::int64_t value) {
    const std::lock_guard lock(m_shared->mutex);
    auto waiting = std::find_if(m_shared->sets.begin(), m_shared->sets.end(),
                                [id](const SetRequest& set) { return set.id == id; });
    if (waiting != m_shared->sets.end()) {
        waiting->value = value;
        return;
    }
    m_shared->sets.push_back({id, value});
    m_shared->Wake();
}

void CameraVideoControls::SetToDefault(std::uint32_t id) {
    if (const VideoControl* control = m_set.Find(id)) Set(id, control->info.defaultValue);
}

std::size_t CameraVideoControls::Pending() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->sets.size() + (m_shared->reopen ? 1 : 0);
}

bool CameraVideoControls::Busy() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->busy || m_shared->reopen || !m_shared->sets.empty() ||
           !m_shared->reports.Empty();
}

bool CameraVideoControls::Stop(std::chrono::milliseconds bound) {
    AskStop();
    return WaitStopped(std::chrono::steady_clock::now() + bound);
}

void CameraVideoControls::AskStop() {
    if (std::exchange(m_stopAsked, true)) return;
    const std::lock_guard lock(m_shared->mutex);
    m_shared->reports.Close();
    m_shared->quit = true;
    m_shared->Wake();
}

bool CameraVideoControls::WaitStopped(Deadline deadline) {
    return kamvio::WaitStopped(*m_shared, deadline);
}

void CameraVideoControls::DeliverReports() {
    std::optional<Report> report;
    {
        const std::lock_guard lock(m_shared->mutex);
        report = m_shared->reports.Take();
        if (!report) return;
    }
    // A report for the camera shown before is passed over.
    if (report->generation == m_generation) Take(*report);
}

void CameraVideoControls::Take(Report& report) {
    if (report.kind == Report::Listed) {
        m_set = MakeVideoControlSet(std::move(report.list));
        m_listed = true;
        for (const VideoControlEvent& event : report.events) {
            if (VideoControl* control = m_set.Find(event.id)) ApplyVideoEvent(*control, event);
        }
        emit ControlsListed(m_set, report.status);
        return;
    }
    const bool refused = report.kind == Report::SetDone && !report.status;
    for (const VideoControlEvent& event : report.events) {
        VideoControl* control = m_set.Find(event.id);
        if (!control) continue;
        const VideoControl before = *control;
        ApplyVideoEvent(*control, event);
        const bool same = before.value == control->value && before.info == control->info;
        // A refused control's value is told even when it did not change: the window shows
        // the value it was asked for until then.
        if (!same || (refused && event.id == report.request.id)) {
            emit ControlChanged(*control, event.changes);
        }
    }
    if (report.kind == Report::SetDone && report.status) {
        if (const VideoControl* control = m_set.Find(report.request.id)) emit SetTaken(*control);
    }
    if (refused && report.lastOfBurst) {
        if (const VideoControl* control = m_set.Find(report.request.id)) {
            emit SetRefused(*control, report.request.value, report.status.error,
                            QString::fromStdString(report.status.reason));
        }
    }
}

void CameraVideoControls::Run(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    std::unique_ptr<VideoControls> controls;
    VideoControlList list;
    std::uint64_t generation = 0;
    std::unique_lock lock(s.mutex);
    while (!s.quit) {
        if (s.reopen) {
            s.reopen = false;
            s.busy = true;
            s.current = nullptr;
            generation = s.generation;
            const std::string camera = s.camera;
            std::unique_ptr<VideoControls> old = std::move(controls);
            lock.unlock();
            old.reset();
            Report report{Report::Listed, generation, VideoStatus::Success(), {}, {}, {}, true};
            list = {};
            if (!camera.empty()) {
                controls = s.open(camera, report.status);
                if (controls) report.status = controls->List(list);
                if (report.status) report.events = ReadValues(*controls, list, 0, report.status);
                std::vector<std::uint32_t> ids;
                for (const VideoControlInfo& info : list.controls) ids.push_back(info.id);
                if (report.status) report.status = controls->Subscribe(ids);
                if (!report.status) {
                    controls.reset();
                    list = {};
                }
                report.list = list;
            }
            lock.lock();
            s.busy = false;
            s.current = controls.get();
            s.Post(std::move(report));
            continue;
        }
        if (!s.sets.empty()) {
            Report report{Report::SetDone, generation, VideoStatus::Success(), {}, {}, {}, true};
            report.request = s.sets.front();
            s.sets.pop_front();
            s.busy = true;
            lock.unlock();
            const VideoControlInfo* info = InfoOf(list, report.request.id);
            if (!controls) {
                report.status = VideoStatus::Failure("the camera has no video controls", ENODEV);
            } else if (!info) {
                report.status = VideoStatus::Failure("no such control", EINVAL);
            } else {
                report.status = controls->Set(report.request.id, report.request.value);
                // What the camera holds now: the value it took (a driver may round it), the
                // one it kept when it refused, or its whole class when it changes others.
                VideoStatus read;
                if (info->Has(kVideoFlagUpdate) && report.status) {
                    report.events = ReadValues(*controls, list, info->ClassId(), read);
                } else if (Readable(*info)) {
                    VideoControlList one;
                    one.controls.push_back(*info);
                    report.events = ReadValues(*controls, one, 0, read);
                }
            }
            lock.lock();
            s.busy = false;
            report.lastOfBurst = !s.Waits(report.request.id);
            s.Post(std::move(report));
            continue;
        }
        if (!controls) {
            s.changed.wait(lock);
            continue;
        }
        lock.unlock();
        Report report{Report::Changed, generation, VideoStatus::Success(), {}, {}, {}, true};
        report.status = controls->WaitEvents(kEventWait, report.events);
        // A control that changes others ("update") has its class read again.
        std::set<std::uint32_t> classes;
        for (const VideoControlEvent& event : report.events) {
            const VideoControlInfo* info = InfoOf(list, event.id);
            if (info && info->Has(kVideoFlagUpdate) && (event.changes & kVideoChangedValue)) {
                classes.insert(info->ClassId());
            }
        }
        for (const std::uint32_t classId : classes) {
            VideoStatus read;
            const auto values = ReadValues(*controls, list, classId, read);
            report.events.insert(report.events.end(), values.begin(), values.end());
        }
        std::unique_ptr<VideoControls> gone;
        if (!report.status) {
            // The camera went away: its controls are no more. They are closed only once the
            // owner can no longer reach them (s.current, under the mutex) to interrupt them.
            gone = std::move(controls);
            list = {};
            report = {Report::Listed, generation, report.status, {}, {}, {}, true};
        }
        lock.lock();
        if (!controls) s.current = nullptr;
        if (report.kind == Report::Listed || !report.events.empty()) s.Post(std::move(report));
        if (gone) {
            lock.unlock();
            gone.reset();
            lock.lock();
        }
    }
    s.current = nullptr;
    Finished(s, lock);
    lock.unlock();
    // The open is closed on this thread, after the owner stopped waiting or was told.
    controls.reset();
}

}  // namespace kamvio
