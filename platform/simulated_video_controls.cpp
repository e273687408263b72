/*
 * Plays a video device whose controls live in memory and are shared by its opens. Each open is an
 * OpenControls that forwards to the device and owns an OpenShare, its private event queue. A set
 * passes the delay, the hold and the checks, is stored, and Notify then queues an event in each
 * subscribed share, where WaitEvents collects it. The device's one mutex guards the controls and
 * the shares alike, so Find, FlagsOf and Notify expect it to be held already.
 */
#include "platform/simulated_video_controls.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <thread>

namespace kamvio {

namespace {

VideoControlInfo Integer(std::uint32_t id, const char* name, std::int64_t minimum,
                         std::int64_t maximum, std::int64_t step, std::int64_t defaultValue) {
    return {id, name, VideoControlKind::Integer, minimum, maximum, step, defaultValue, 0, {}};
}

// The one answer the opens' calls give after Unplug, so callers can tell a lost device by ENODEV.
VideoStatus Gone() {
    return VideoStatus::Failure("the video device is gone", ENODEV);
}

}  // namespace

std::vector<SimulatedVideoControl> StandardSimulatedVideoControls() {
    // Its default of 1 means automatic is on from the start, so the temperature control begins
    // inactive: setting it fails with EBUSY until this one is set to 0.
    VideoControlInfo autoWhite{kSimAutoWhiteBalance,
                               "White Balance, Automatic",
                               VideoControlKind::Boolean,
                               0,
                               1,
                               1,
                               1,
                               kVideoFlagUpdate,
                               {}};
    // Index 2 is left out on purpose of the range 0 to 3: setting 2 passes the range check in Set
    // and is then refused with EINVAL by the menu check.
    VideoControlInfo powerLine{kSimPowerLine,
                               "Power Line Frequency",
                               VideoControlKind::Menu,
                               0,
                               3,
                               1,
                               1,
                               0,
                               {{0, "Disabled", 0}, {1, "50 Hz", 1}, {3, "Auto", 3}}};
    // The control's value is the entry's index, not its number: 200 is chosen by setting 2.
    VideoControlInfo zoom{kSimZoomSteps,
                          "Zoom Steps",
                          VideoControlKind::IntegerMenu,
                          0,
                          3,
                          1,
                          0,
                          0,
                          {{0, "100", 100}, {1, "150", 150}, {2, "200", 200}, {3, "400", 400}}};
    VideoControlInfo panReset{
        kSimPanReset, "Pan, Reset", VideoControlKind::Button, 0, 0, 0, 0, kVideoFlagWriteOnly, {}};
    // Each row is the control's description, the id of the manual control it governs, and the
    // error number its sets fail with.
    return {
        {Integer(kSimBrightness, "Brightness", 0, 255, 1, 128), 0, 0},
        {Integer(kSimContrast, "Contrast", 0, 255, 1, 128), 0, 0},
        {Integer(kSimSharpness, "Sharpness", 0, 100, 10, 50), 0, 0},
        {autoWhite, kSimTemperature, 0},
        {Integer(kSimTemperature, "White Balance Temperature", 2800, 6500, 10, 4600), 0, 0},
        {powerLine, 0, 0},
        {zoom, 0, 0},
        {panReset, 0, 0},
        // The lens is always moving: every set is refused as a busy device refuses it.
        {Integer(kSimFocus, "Focus, Absolute", 0, 255, 1, 0), 0, EBUSY},
    };
}

// What one open holds: the controls it subscribed to and its events not yet taken.
struct SimulatedVideoDevice::OpenShare {
    std::set<std::uint32_t> subscribed;
    // Holds at most one event for a control, because Notify merges a newer one into the one
    // waiting.
    std::vector<VideoControlEvent> events;
    // Stays set until a WaitEvents sees it, so an Interrupt that comes just before the wait is not
    // lost.
    bool interrupted = false;
    // Waited on with the device's mutex, as the share has none of its own.
    std::condition_variable changed;
};

// Owns both the device and the share, while the device knows the share only weakly. The device
// thus outlives its opens, there is no ownership cycle, and destroying this object is all it takes
// to stop its events.
class SimulatedVideoDevice::OpenControls : public VideoControls {
public:
    OpenControls(std::shared_ptr<SimulatedVideoDevice> device, std::shared_ptr<OpenShare> share,
                 std::string name)
        : m_device(std::move(device)), m_share(std::move(share)), m_name(std::move(name)) {}

    std::string Name() const override { return m_name; }
    VideoStatus List(VideoControlList& list) override { return m_device->List(list); }
    VideoStatus Get(std::vector<VideoControlValue>& values) override {
        return m_device->Get(values);
    }
    VideoStatus Set(std::uint32_t id, std::int64_t value) override {
        // The share's address serves as the identity of this open, which Notify uses to leave out
        // the one that made the change.
        return m_device->Set(m_share.get(), id, value);
    }
    VideoStatus Subscribe(const std::vector<std::uint32_t>& ids) override {
        const std::lock_guard lock(m_device->m_mutex);
        if (m_device->m_gone) return Gone();
        for (const std::uint32_t id : ids) {
            // Ids handled before an unknown one stay subscribed.
            if (!m_device->Find(id)) return VideoStatus::Failure("no such control", EINVAL);
            m_share->subscribed.insert(id);
        }
        return VideoStatus::Success();
    }
    VideoStatus WaitEvents(std::chrono::milliseconds timeout,
                           std::vector<VideoControlEvent>& events) override {
        std::unique_lock lock(m_device->m_mutex);
        // The wait lets go of the mutex, so sets from other threads can go on meanwhile. Running
        // out of time is no failure: the call succeeds and adds no events.
        m_share->changed.wait_for(lock, timeout, [&] {
            return m_device->m_gone || m_share->interrupted || !m_share->events.empty();
        });
        // One Interrupt ends one wait; the next call waits again.
        m_share->interrupted = false;
        if (m_device->m_gone) return Gone();
        // Appends to what the caller's vector already holds.
        events.insert(events.end(), m_share->events.begin(), m_share->events.end());
        m_share->events.clear();
        return VideoStatus::Success();
    }
    void Interrupt() override {
        const std::lock_guard lock(m_device->m_mutex);
        m_share->interrupted = true;
        m_share->changed.notify_all();
    }

private:
    std::shared_ptr<SimulatedVideoDevice> m_device;
    std::shared_ptr<OpenShare> m_share;
    std::string m_name;
};

SimulatedVideoDevice::SimulatedVideoDevice(std::vector<SimulatedVideoControl> controls) {
    for (SimulatedVideoControl& row : controls) {
        // Read before the row is moved from; each control starts at its default value.
        const std::int64_t start = row.info.defaultValue;
        m_controls.push_back({std::move(row), start});
    }
}

// The device must be owned by a shared_ptr, or shared_from_this throws. An open made after Unplug
// is still returned, but its calls to the controls answer ENODEV.
std::unique_ptr<VideoControls> SimulatedVideoDevice::Open(std::string name) {
    auto share = std::make_shared<OpenShare>();
    {
        const std::lock_guard lock(m_mutex);
        // Shares of closed opens are dropped here, so the list does not grow with every open and
        // close.
        std::erase_if(m_opens, [](const std::weak_ptr<OpenShare>& open) { return open.expired(); });
        m_opens.push_back(share);
    }
    return std::make_unique<OpenControls>(shared_from_this(), std::move(share), std::move(name));
}

void SimulatedVideoDevice::Unplug() {
    const std::lock_guard lock(m_mutex);
    m_gone = true;
    // Two kinds of waiter must wake: sets held in Set, and opens blocked in WaitEvents. Both test
    // m_gone after waking, so it is set first.
    m_released.notify_all();
    for (const auto& weak : m_opens) {
        if (auto open = weak.lock()) open->changed.notify_all();
    }
}

std::int64_t SimulatedVideoDevice::Value(std::uint32_t id) const {
    const std::lock_guard lock(m_mutex);
    for (const Control& control : m_controls) {
        if (control.row.info.id == id) return control.value;
    }
    return 0;
}

void SimulatedVideoDevice::SetDelay(std::chrono::microseconds delay) {
    const std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void SimulatedVideoDevice::HoldSets(bool held) {
    const std::lock_guard lock(m_mutex);
    m_hold = held;
    m_released.notify_all();
}

int SimulatedVideoDevice::HeldCount() const {
    const std::lock_guard lock(m_mutex);
    return m_held;
}

int SimulatedVideoDevice::SetCount() const {
    const std::lock_guard lock(m_mutex);
    return m_sets;
}

// Skips the range, step, flag and refusal checks of Set and is not counted in SetCount. Setting
// the value it already has raises no event.
void SimulatedVideoDevice::ChangeByCamera(std::uint32_t id, std::int64_t value) {
    const std::lock_guard lock(m_mutex);
    Control* control = Find(id);
    if (!control || control->value == value) return;
    control->value = value;
    Notify(*control, kVideoChangedValue, nullptr);
    // An automatic control switched by the camera makes its manual partner (in)active too.
    if (control->row.autoOf != 0) {
        if (Control* manual = Find(control->row.autoOf)) {
            Notify(*manual, kVideoChangedFlags, nullptr);
        }
    }
}

// The pointer stays valid after the call, as m_controls is filled in the constructor and never
// resized afterwards.
SimulatedVideoDevice::Control* SimulatedVideoDevice::Find(std::uint32_t id) {
    for (Control& control : m_controls) {
        if (control.row.info.id == id) return &control;
    }
    return nullptr;
}

// Works out the inactive flag from the automatic partner's present value instead of storing it, so
// it cannot go stale. With white balance at 1 the temperature has the flag; at 0 it has only its
// row's flags.
std::uint32_t SimulatedVideoDevice::FlagsOf(const Control& control) const {
    std::uint32_t flags = control.row.info.flags;
    for (const Control& other : m_controls) {
        if (other.row.autoOf == control.row.info.id && other.value != 0) {
            flags |= kVideoFlagInactive;
        }
    }
    return flags;
}

VideoStatus SimulatedVideoDevice::List(VideoControlList& list) const {
    const std::lock_guard lock(m_mutex);
    if (m_gone) return Gone();
    // Cleared only after the check above, so a failed call leaves the caller's list as it was.
    list = {};
    for (const Control& control : m_controls) {
        const std::uint32_t classId = control.row.info.ClassId();
        if (std::none_of(list.classes.begin(), list.classes.end(),
                         [&](const VideoControlClass& c) { return c.id == classId; })) {
            list.classes.push_back(
                {classId, classId == kVideoClassUser ? "User Controls" : "Camera Controls"});
        }
        VideoControlInfo info = control.row.info;
        info.flags = FlagsOf(control);
        list.controls.push_back(std::move(info));
    }
    return VideoStatus::Success();
}

// Answers in the order asked, but leaves out buttons and unknown ids. The result can be shorter
// than the request, so match values by id, not by position.
VideoStatus SimulatedVideoDevice::Get(std::vector<VideoControlValue>& values) const {
    const std::lock_guard lock(m_mutex);
    if (m_gone) return Gone();
    std::vector<VideoControlValue> read;
    for (const VideoControlValue& wanted : values) {
        for (const Control& control : m_controls) {
            if (control.row.info.id != wanted.id) continue;
            // A button has no value to read, as on a driver.
            if (control.row.info.kind != VideoControlKind::Button) {
                read.push_back({wanted.id, control.value});
            }
        }
    }
    values = std::move(read);
    return VideoStatus::Success();
}

// Sleeps without the mutex, so that other calls are not slowed by the delay, then takes it for the
// rest.
VideoStatus SimulatedVideoDevice::Set(const OpenShare* by, std::uint32_t id, std::int64_t value) {
    std::chrono::microseconds delay;
    {
        const std::lock_guard lock(m_mutex);
        delay = m_delay;
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    std::unique_lock lock(m_mutex);
    // Raised and lowered under one lock when nothing is held, so HeldCount sees only sets that had
    // to wait.
    ++m_held;
    m_released.wait(lock, [&] { return !m_hold || m_gone; });
    --m_held;
    // Checked after both waits, since the device can be unplugged during either.
    if (m_gone) return Gone();
    Control* control = Find(id);
    if (!control) return VideoStatus::Failure("no such control", EINVAL);
    // An unknown id has already returned and is not counted; refusals below are.
    ++m_sets;
    const VideoControlInfo& info = control->row.info;
    if (control->row.refuseWith != 0) {
        return VideoStatus::Failure("the device refused the value", control->row.refuseWith);
    }
    const std::uint32_t flags = FlagsOf(*control);
    if (flags & kVideoFlagReadOnly) return VideoStatus::Failure("read-only control", EACCES);
    // A manual control while its automatic partner is on is busy, as UVC answers it.
    if (flags & kVideoFlagInactive) return VideoStatus::Failure("inactive control", EBUSY);
    // A press stores nothing and ignores `value`, so it comes before the range check and is
    // announced every time.
    if (info.kind == VideoControlKind::Button) {
        Notify(*control, kVideoChangedValue, by);
        return VideoStatus::Success();
    }
    if (value < info.minimum || value > info.maximum) {
        return VideoStatus::Failure("value out of range", ERANGE);
    }
    if (info.kind == VideoControlKind::Menu || info.kind == VideoControlKind::IntegerMenu) {
        if (std::none_of(info.menu.begin(), info.menu.end(),
                         [&](const VideoMenuItem& item) { return item.index == value; })) {
            return VideoStatus::Failure("no such menu entry", EINVAL);
        }
    }
    // A value between steps is taken to the nearest step, as drivers do.
    if (info.step > 1) {
        // Adding half a step before the whole division rounds to the nearest: with minimum 0 and
        // step 10, 47 gives 52 / 10 * 10 = 50 and 44 gives 40.
        value = info.minimum + (value - info.minimum + info.step / 2) / info.step * info.step;
        // Rounding up can pass the maximum when the range is not a whole number of steps: 0 to 25
        // by 10 would take 25 to 30.
        value = std::min(value, info.maximum);
    }
    // Compared after rounding, so 47 sent to a control at 50 changes nothing and raises no event.
    if (control->value == value) return VideoStatus::Success();
    control->value = value;
    Notify(*control, kVideoChangedValue, by);
    if (control->row.autoOf != 0) {
        if (Control* manual = Find(control->row.autoOf)) {
            // No open is left out: the one that switched the automatic control must also learn
            // that the partner's flags changed.
            Notify(*manual, kVideoChangedFlags, nullptr);
        }
    }
    return VideoStatus::Success();
}

void SimulatedVideoDevice::Notify(const Control& control, std::uint32_t changes,
                                  const OpenShare* except) {
    const VideoControlInfo& info = control.row.info;
    const VideoControlEvent event{info.id,      changes,      control.value, FlagsOf(control),
                                  info.minimum, info.maximum, info.step,     info.defaultValue};
    for (const auto& weak : m_opens) {
        auto open = weak.lock();
        if (!open || !open->subscribed.count(info.id)) continue;
        if (open.get() == except && changes == kVideoChangedValue) continue;
        // The kernel keeps the newest event of a control once its queue is full: so here.
        auto same = std::find_if(open->events.begin(), open->events.end(),
                                 [&](const VideoControlEvent& e) { return e.id == info.id; });
        if (same != open->events.end()) {
            // The newer event replaces the older, but the change bits of both are kept. A flags
            // change followed by a value change is read as one event carrying both bits.
            const std::uint32_t merged = same->changes | changes;
            *same = event;
            same->changes = merged;
        } else {
            open->events.push_back(event);
        }
        open->changed.notify_all();
    }
}

}  // namespace kamvio
