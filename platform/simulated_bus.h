// A simulated HID bus: interfaces with any ids can be plugged and unplugged at run time,
// and a SimulatedCamera behind each one answers the three register reports, starting from
// the registers the bus was made with. The bus is what lies between a program and its
// cameras: enumeration and hot-plug, handles and the one-client lock, the fault switches
// that tests drive, and the trace of every report. `--simulate` runs the program on it
// without a camera.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/hid_bus.h"
#include "platform/simulated_camera.h"
#include "platform/simulated_video_controls.h"

namespace kamvio {

struct SimFaults {
    bool idsUnreadable = false;
    bool openRefused = false;
    bool outputRefused = false;
    bool inputRefused = false;
    bool shortInputReply = false;
    std::chrono::microseconds delay{0};  // added to every transfer
    bool blockTransfers = false;         // transfers wait until ReleaseBlocked()
    bool unplugDuringTransfer = false;   // the next transfer unplugs the interface
    int refusePercent = 0;               // each report is refused with this chance
    std::string lockHolder{};            // who holds the lock, as the system would tell it
};

class SimulatedBus : public HidBus {
    Q_OBJECT
public:
    static constexpr std::size_t kRegisterCount = SimulatedCamera::kRegisterCount;
    using TraceSink = std::function<void(const std::string&)>;

    // Every camera plugged into this bus starts with `start`, and has the standard video
    // controls `video`.
    explicit SimulatedBus(StartRegisters start, std::vector<SimulatedVideoControl> video =
                                                    StandardSimulatedVideoControls());
    ~SimulatedBus() override;

    // A bus with `count` cameras plugged that prints every report on standard error.
    static std::shared_ptr<SimulatedBus> WithTracedCameras(int count, std::uint16_t vendorId,
                                                           std::uint16_t productId,
                                                           StartRegisters start);

    // Plugs an interface and returns its number K, its plug order counted from 1.
    // Its serial number is KAMSIM0001 for K = 1 and so on (the same in every run), unless
    // one is given: a camera plugged in again keeps its own.
    int Plug(std::uint16_t vendorId, std::uint16_t productId, std::string serial = {});
    void Unplug(int k);
    bool IsPlugged(int k) const;
    std::string PathOf(int k) const;
    // The number K of the interface at `path`, or 0 when none was plugged there.
    int NumberOf(const std::string& path) const;

    void SetFaults(int k, const SimFaults& faults);
    // Wakes every transfer held by blockTransfers; later ones block again while it is set.
    void ReleaseBlocked();
    // How many transfers are waiting in blockTransfers right now.
    int BlockedCount() const;

    std::uint8_t Register(int k, std::uint8_t address) const;
    // All of camera K's registers at one moment (zeros for a camera never plugged).
    std::array<std::uint8_t, kRegisterCount> Registers(int k) const;
    void SetRegister(int k, std::uint8_t address, std::uint8_t value);
    // Sets a register in every camera plugged so far: a state to start from, which the
    // camera's "Default" command returns to.
    void SetRegisterInEvery(std::uint8_t address, std::uint8_t value);

    // Camera K's standard video controls (null for a camera never plugged), and an open of
    // those of the camera at `path` (ENODEV when none is plugged there).
    std::shared_ptr<SimulatedVideoDevice> VideoDevice(int k) const;
    std::unique_ptr<VideoControls> OpenVideoControls(const std::string& path, VideoStatus& status);

    // Every report the cameras take or return, one line each; see TraceLine().
    std::vector<std::string> Trace() const;
    void ClearTrace();
    void SetTraceSink(TraceSink sink);
    // Keep the trace in memory (default) or only hand it to the sink.
    void SetTraceKept(bool kept);
    int OpenHandleCount() const;
    // Reports asked for so far, answered or not: what tests watch for progress.
    std::uint64_t ReportCount() const;
    // How many times a handle was closed while a transfer on it was still running.
    int ClosesInUse() const;

    std::vector<HidInterfaceInfo> Enumerate() override;
    HidOpenResult Open(const std::string& path) override;
    void Close(HidHandle handle) override;
    HidStatus SendOutputReport(HidHandle handle, const std::uint8_t* buf, std::size_t len) override;
    HidStatus GetInputReport(HidHandle handle, std::uint8_t* buf, std::size_t len) override;
    // One client at a time per camera, as on hidraw; a closed handle lets go of it.
    HidStatus Lock(HidHandle handle, std::chrono::milliseconds bound) override;
    void Unlock(HidHandle handle) override;

    // "camera K set-output 11 00 05 ..." : lower-case hex, single spaces.
    static std::string TraceLine(int k, const char* what, const std::uint8_t* buf, std::size_t len);

private:
    struct Interface {
        Interface(const StartRegisters& start, const std::vector<SimulatedVideoControl>& controls)
            : camera(start), video(std::make_shared<SimulatedVideoDevice>(controls)) {}

        int k = 0;
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
        std::string serial;
        bool plugged = true;
        SimFaults faults;
        SimulatedCamera camera;
        std::shared_ptr<SimulatedVideoDevice> video;
        HidHandle lockedBy = kInvalidHidHandle;
    };

    std::shared_ptr<Interface> InterfaceOf(int k) const;
    // Applies delay, blocking and unplug faults; returns a failure when the transfer
    // cannot go on. Called with the lock held.
    HidStatus BeginTransfer(std::unique_lock<std::mutex>& lock, Interface& device);
    // Marks a handle as in use for as long as it lives; used with the lock held.
    class InUse;
    void Record(const std::string& line);
    void NotifyLater();
    bool RefusedAtRandom(const Interface& device);

    const StartRegisters m_start;
    const std::vector<SimulatedVideoControl> m_video;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::condition_variable m_unlocked;
    std::uint64_t m_releaseGeneration = 0;
    std::uint64_t m_randomState = 0x9E3779B97F4A7C15ULL;  // same sequence every run
    int m_blocked = 0;
    std::uint64_t m_reports = 0;
    std::vector<std::shared_ptr<Interface>> m_interfaces;  // in plug order
    std::map<HidHandle, std::shared_ptr<Interface>> m_handles;
    std::multiset<HidHandle> m_handlesInUse;  // one entry per running transfer
    int m_closesInUse = 0;
    HidHandle m_nextHandle = 1;
    std::vector<std::string> m_trace;
    bool m_traceKept = true;
    TraceSink m_sink;
};

}  // namespace kamvio
