/*
 * Acts as a HID bus in memory: a path is opened to get a handle, and each report on that handle
 * passes BeginTransfer, then the refusal faults, then the camera model, and is traced only if it
 * succeeds. One mutex guards interfaces, handles, counters and trace, but a transfer gives it up
 * while it sleeps or blocks, so a close, an unplug or a change of faults can happen in the middle
 * of one. Interfaces are marked unplugged, not removed, which keeps number K at index plus one.
 * m_released wakes blocked transfers, m_unlocked wakes callers waiting in Lock.
 */
#include "platform/simulated_bus.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "link/report_layout.h"

namespace kamvio {

namespace {

constexpr std::size_t kShortReplySize = 20;  // what a short reply fault hands back

}  // namespace

SimulatedBus::SimulatedBus(StartRegisters start, std::vector<SimulatedVideoControl> video)
    : m_start(std::move(start)), m_video(std::move(video)) {}

SimulatedBus::~SimulatedBus() {
    std::lock_guard lock(m_mutex);
    for (auto& device : m_interfaces) device->plugged = false;
    ++m_releaseGeneration;
    m_released.notify_all();
}

std::shared_ptr<SimulatedBus> SimulatedBus::WithTracedCameras(int count, std::uint16_t vendorId,
                                                              std::uint16_t productId,
                                                              StartRegisters start) {
    auto bus = std::make_shared<SimulatedBus>(std::move(start));
    // The lines go to the sink alone, so a long run does not pile them up in memory.
    bus->SetTraceKept(false);
    bus->SetTraceSink([](const std::string& line) {
        // Called with the bus locked, so lines never interleave.
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    });
    for (int i = 0; i < count; ++i) bus->Plug(vendorId, productId);
    return bus;
}

std::string SimulatedBus::TraceLine(int k, const char* what, const std::uint8_t* buf,
                                    std::size_t len) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line = "camera " + std::to_string(k) + " " + what;
    // Each byte adds three characters, a space and two digits: 0x1A becomes " 1a", from 0x1A >> 4
    // = 1 and 0x1A & 0x0F = 10.
    line.reserve(line.size() + len * 3);
    for (std::size_t i = 0; i < len; ++i) {
        line += ' ';
        line += kHex[buf[i] >> 4];
        line += kHex[buf[i] & 0x0F];
    }
    return line;
}

// Still returns the device after an unplug, because the interface stays in the list.
std::shared_ptr<SimulatedVideoDevice> SimulatedBus::VideoDevice(int k) const {
    std::lock_guard lock(m_mutex);
    auto device = InterfaceOf(k);
    return device ? device->video : nullptr;
}

std::unique_ptr<VideoControls> SimulatedBus::OpenVideoControls(const std::string& path,
                                                               VideoStatus& status) {
    // The pointer is copied under the lock and opened after it is released; shared ownership keeps
    // the device alive in between.
    std::shared_ptr<SimulatedVideoDevice> video;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& device : m_interfaces) {
            if (device->plugged && PathOf(device->k) == path) video = device->video;
        }
    }
    if (!video) {
        status = VideoStatus::Failure("the camera has no video device", ENODEV);
        return nullptr;
    }
    status = VideoStatus::Success();
    return video->Open("simulated video controls");
}

int SimulatedBus::Plug(std::uint16_t vendorId, std::uint16_t productId, std::string serial) {
    int k;
    {
        std::lock_guard lock(m_mutex);
        auto device = std::make_shared<Interface>(m_start, m_video);
        device->k = static_cast<int>(m_interfaces.size()) + 1;
        device->vendorId = vendorId;
        device->productId = productId;
        if (serial.empty()) {
            char fixed[32];
            // Pads to at least four digits: K = 12 gives KAMSIM0012, K = 12345 gives KAMSIM12345.
            std::snprintf(fixed, sizeof fixed, "KAMSIM%04d", device->k);
            serial = fixed;
        }
        device->serial = std::move(serial);
        m_interfaces.push_back(device);
        k = device->k;
    }
    NotifyLater();
    return k;
}

void SimulatedBus::Unplug(int k) {
    {
        std::lock_guard lock(m_mutex);
        auto device = InterfaceOf(k);
        // A second unplug, or a K never plugged, changes nothing and sends no notice. Handles
        // already open stay in m_handles, and transfers on them fail with ENODEV until they are
        // closed.
        if (!device || !device->plugged) return;
        device->plugged = false;
        device->video->Unplug();
        m_released.notify_all();  // a blocked transfer on it ends now
    }
    NotifyLater();
}

bool SimulatedBus::IsPlugged(int k) const {
    std::lock_guard lock(m_mutex);
    auto device = InterfaceOf(k);
    return device && device->plugged;
}

// Takes no lock, as it depends on `k` alone; methods that already hold m_mutex rely on that.
std::string SimulatedBus::PathOf(int k) const {
    return "simulated:hid-" + std::to_string(k);
}

int SimulatedBus::NumberOf(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_interfaces) {
        if (PathOf(device->k) == path) return device->k;
    }
    return 0;
}

// Called with the lock held. K = 3 is index 2; zero, a negative K and one past the last plugged
// give null.
std::shared_ptr<SimulatedBus::Interface> SimulatedBus::InterfaceOf(int k) const {
    if (k < 1 || k > static_cast<int>(m_interfaces.size())) return nullptr;
    return m_interfaces[static_cast<std::size_t>(k - 1)];
}

// Replaces the whole set, so any fault left at its default in `faults` is switched off, even an
// unplugDuringTransfer that has not struck yet.
void SimulatedBus::SetFaults(int k, const SimFaults& faults) {
    std::lock_guard lock(m_mutex);
    if (auto device = InterfaceOf(k)) device->faults = faults;
    m_released.notify_all();  // a cleared blockTransfers lets waiting transfers go
}

void SimulatedBus::ReleaseBlocked() {
    std::lock_guard lock(m_mutex);
    ++m_releaseGeneration;
    m_released.notify_all();
}

int SimulatedBus::BlockedCount() const {
    std::lock_guard lock(m_mutex);
    return m_blocked;
}

// A 0 is either the register's value or the answer for a K never plugged. An unplugged camera can
// still be read.
std::uint8_t SimulatedBus::Register(int k, std::uint8_t address) const {
    std::lock_guard lock(m_mutex);
    auto device = InterfaceOf(k);
    return device ? device->camera.AllRegisters()[address] : 0;
}

std::array<std::uint8_t, SimulatedBus::kRegisterCount> SimulatedBus::Registers(int k) const {
    std::lock_guard lock(m_mutex);
    auto device = InterfaceOf(k);
    return device ? device->camera.AllRegisters() : SimulatedCamera::Registers{};
}

void SimulatedBus::SetRegister(int k, std::uint8_t address, std::uint8_t value) {
    std::lock_guard lock(m_mutex);
    if (auto device = InterfaceOf(k)) device->camera.SetRegister(address, value);
}

// Reaches unplugged cameras too, but not ones plugged later: those start from m_start, which this
// leaves alone.
void SimulatedBus::SetRegisterInEvery(std::uint8_t address, std::uint8_t value) {
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_interfaces) device->camera.SetStartRegister(address, value);
}

std::vector<std::string> SimulatedBus::Trace() const {
    std::lock_guard lock(m_mutex);
    return m_trace;
}

void SimulatedBus::ClearTrace() {
    std::lock_guard lock(m_mutex);
    m_trace.clear();
}

// The sink runs with m_mutex held, so it must not call back into the bus: the mutex is not
// recursive.
void SimulatedBus::SetTraceSink(TraceSink sink) {
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

void SimulatedBus::SetTraceKept(bool kept) {
    std::lock_guard lock(m_mutex);
    m_traceKept = kept;
}

std::uint64_t SimulatedBus::ReportCount() const {
    std::lock_guard lock(m_mutex);
    return m_reports;
}

int SimulatedBus::OpenHandleCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_handles.size());
}

void SimulatedBus::Record(const std::string& line) {
    if (m_traceKept) m_trace.push_back(line);
    if (m_sink) m_sink(line);
}

// Because the call is queued, no receiver runs inside it, so BeginTransfer may use it with m_mutex
// held. The signal is looked up by its name at run time: a rename that misses this string still
// compiles, but the notice is lost.
void SimulatedBus::NotifyLater() {
    // Plugs and unplugs can happen on the worker (an unplug during a transfer);
    // the notice always reaches its receivers on the GUI thread.
    // By name: the queued call is then built inside Qt, none of it by a worker's code.
    QMetaObject::invokeMethod(this, "DevicesChanged", Qt::QueuedConnection);
}

std::vector<HidInterfaceInfo> SimulatedBus::Enumerate() {
    std::lock_guard lock(m_mutex);
    std::vector<HidInterfaceInfo> found;
    for (const auto& device : m_interfaces) {
        if (!device->plugged) continue;
        HidInterfaceInfo info;
        info.path = PathOf(device->k);
        // An interface with unreadable ids is still listed with its path and serial, so callers
        // must check idsKnown before they match ids.
        info.idsKnown = !device->faults.idsUnreadable;
        if (info.idsKnown) {
            info.vendorId = device->vendorId;
            info.productId = device->productId;
        }
        info.serial = device->serial;
        info.product = "Kamvio simulated camera";
        found.push_back(std::move(info));
    }
    return found;
}

HidOpenResult SimulatedBus::Open(const std::string& path) {
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_interfaces) {
        if (PathOf(device->k) != path) continue;
        // No two interfaces share a path, so an unplugged match ends the search and is reported as
        // a path that does not exist.
        if (!device->plugged) break;
        if (device->faults.openRefused)
            return HidOpenResult::Failed("open: Permission denied", EACCES);
        // Numbers count up and are not handed out again, so a stale handle is unknown to the bus
        // instead of reaching another camera. One camera may have several handles open; only Lock
        // is exclusive.
        const HidHandle handle = m_nextHandle++;
        m_handles.emplace(handle, device);
        return HidOpenResult::Opened(handle);
    }
    return HidOpenResult::Failed("open: No such file or directory", ENOENT);
}

void SimulatedBus::Close(HidHandle handle) {
    std::lock_guard lock(m_mutex);
    // The close goes ahead even so: the running transfer holds its own pointer to the interface.
    if (m_handlesInUse.count(handle) > 0) ++m_closesInUse;
    if (const auto found = m_handles.find(handle); found != m_handles.end()) {
        if (found->second->lockedBy == handle) {
            found->second->lockedBy = kInvalidHidHandle;
            m_unlocked.notify_all();
        }
        m_handles.erase(found);
    }
}

HidStatus SimulatedBus::Lock(HidHandle handle, std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    const auto found = m_handles.find(handle);
    if (found == m_handles.end()) return HidStatus::Failure("lock: Bad file descriptor", EBADF);
    // Copied out of the map because the wait gives up the mutex, and a Close meanwhile would
    // invalidate `found`.
    const std::shared_ptr<Interface> device = found->second;
    // A handle that already holds the lock gets it again at once. A bound of zero amounts to a
    // single try.
    const bool free = m_unlocked.wait_for(lock, bound, [&] {
        return device->lockedBy == kInvalidHidHandle || device->lockedBy == handle ||
               !m_handles.contains(handle);
    });
    // Checked before `free`, since a closed handle also ends the wait. Recording it as owner would
    // leave the camera locked, as its Close has already run.
    if (!m_handles.contains(handle)) return HidStatus::Failure("lock: Bad file descriptor", EBADF);
    if (!free) return HidStatus::Failure(CameraBusyReason(device->faults.lockHolder), EWOULDBLOCK);
    device->lockedBy = handle;
    return HidStatus::Success();
}

void SimulatedBus::Unlock(HidHandle handle) {
    std::lock_guard lock(m_mutex);
    const auto found = m_handles.find(handle);
    // Only the holder can let go, so a stray Unlock from another handle does not free someone
    // else's lock.
    if (found == m_handles.end() || found->second->lockedBy != handle) return;
    found->second->lockedBy = kInvalidHidHandle;
    m_unlocked.notify_all();
}

int SimulatedBus::ClosesInUse() const {
    std::lock_guard lock(m_mutex);
    return m_closesInUse;
}

// Keeps an iterator, not the handle number: with two transfers on one handle, erasing by number
// would drop both entries, while this drops just its own.
class SimulatedBus::InUse {
public:
    InUse(SimulatedBus& bus, HidHandle handle)
        : m_bus(bus), m_entry(bus.m_handlesInUse.insert(handle)) {}
    ~InUse() { m_bus.m_handlesInUse.erase(m_entry); }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    SimulatedBus& m_bus;
    std::multiset<HidHandle>::iterator m_entry;
};

// Steps a linear congruential generator and uses its upper bits, reduced to 0..99: with
// refusePercent = 25, the draws 0 to 24 refuse. All cameras share the sequence, so which report is
// refused depends on the order of transfers. Cameras without this fault return early and use up no
// draw.
bool SimulatedBus::RefusedAtRandom(const Interface& device) {
    if (device.faults.refusePercent <= 0) return false;
    m_randomState = m_randomState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((m_randomState >> 33) % 100) < device.faults.refusePercent;
}

HidStatus SimulatedBus::BeginTransfer(std::unique_lock<std::mutex>& lock, Interface& device) {
    if (device.faults.delay.count() > 0) {
        // Copied first, because SetFaults may change the faults once the mutex is free. Sleeping
        // without it lets other calls go on.
        const auto delay = device.faults.delay;
        lock.unlock();
        std::this_thread::sleep_for(delay);
        lock.lock();
    }
    if (device.faults.blockTransfers && device.plugged) {
        // A counter instead of a flag, so nothing needs resetting: a transfer that began to wait
        // at generation 4 leaves when it sees 5, while one that begins at 5 waits for the next
        // release.
        const auto generation = m_releaseGeneration;
        ++m_blocked;
        m_released.wait(lock, [&] {
            return m_releaseGeneration != generation || !device.plugged ||
                   !device.faults.blockTransfers;
        });
        --m_blocked;
    }
    // Comes after the blocking, so a test can hold a transfer and then release it into the unplug.
    // The switch is cleared as it strikes one transfer; later ones get the plain ENODEV below.
    if (device.faults.unplugDuringTransfer && device.plugged) {
        device.faults.unplugDuringTransfer = false;
        device.plugged = false;
        NotifyLater();
        return HidStatus::Failure("transfer: the device was unplugged (No such device)", ENODEV);
    }
    // Catches an unplug from before the transfer as well as one made while the mutex was given up
    // for the delay or the wait.
    if (!device.plugged) return HidStatus::Failure("transfer: No such device", ENODEV);
    return HidStatus::Success();
}

HidStatus SimulatedBus::SendOutputReport(HidHandle handle, const std::uint8_t* buf,
                                         std::size_t len) {
    std::unique_lock lock(m_mutex);
    // Counted before any check, so reports on bad handles and refused ones are included.
    ++m_reports;
    const auto found = m_handles.find(handle);
    if (found == m_handles.end())
        return HidStatus::Failure("set-output: Bad file descriptor", EBADF);
    const std::shared_ptr<Interface> device = found->second;  // stays alive across the wait
    // Declared after `lock`, so it is destroyed first and takes its entry out while the mutex is
    // still held.
    const InUse inUse(*this, handle);
    if (HidStatus begun = BeginTransfer(lock, *device); !begun) return begun;
    // Tested before the camera sees the report, so a refused write changes no register.
    if (device->faults.outputRefused || RefusedAtRandom(*device)) {
        return HidStatus::Failure("set-output: Broken pipe", EPIPE);
    }
    if (!device->camera.TakeOutputReport(buf, len)) {
        return HidStatus::Failure("set-output: Broken pipe (not a report of this camera)", EPIPE);
    }
    Record(TraceLine(device->k, "set-output", buf, len));
    return HidStatus::Success();
}

HidStatus SimulatedBus::GetInputReport(HidHandle handle, std::uint8_t* buf, std::size_t len) {
    std::unique_lock lock(m_mutex);
    ++m_reports;
    const auto found = m_handles.find(handle);
    if (found == m_handles.end())
        return HidStatus::Failure("get-input: Bad file descriptor", EBADF);
    const std::shared_ptr<Interface> device = found->second;
    const InUse inUse(*this, handle);
    if (HidStatus begun = BeginTransfer(lock, *device); !begun) return begun;
    if (device->faults.inputRefused || RefusedAtRandom(*device)) {
        return HidStatus::Failure("get-input: Broken pipe", EPIPE);
    }
    // As with hidraw, the first byte of the caller's buffer names the report wanted; an empty
    // buffer has none and must not be read.
    const std::optional<SimulatedCamera::ReadReply> reply =
        len == 0 ? std::nullopt : device->camera.InputReport(buf[0]);
    if (!reply) {
        return HidStatus::Failure("get-input: Broken pipe (not a report of this camera)", EPIPE);
    }

    // Like hidraw, the reply is cut to the caller's buffer; it never grows past it.
    std::size_t replyLen = std::min(len, kReadReplySize);
    // The fault can only cut requests for more than 20 bytes: with len = 16 this changes nothing.
    if (device->faults.shortInputReply) replyLen = std::min(replyLen, kShortReplySize);
    // Copied before the length check, so a short reply leaves its bytes in `buf` although the call
    // fails; the rest of the buffer is untouched.
    std::copy_n(reply->begin(), replyLen, buf);
    if (replyLen < len) {
        return HidStatus::Failure("get-input: short reply, " + std::to_string(replyLen) + " of " +
                                      std::to_string(len) + " bytes",
                                  EPROTO);
    }
    Record(TraceLine(device->k, "get-input", buf, len));
    return HidStatus::Success();
}

}  // namespace kamvio
