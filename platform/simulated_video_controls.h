// The simulated camera's standard video controls: one set per simulated camera, shared by
// every open of it, as a driver's controls are shared by every open of its node. A change
// made through one open reaches the others as an event; an automatic control makes its
// manual partner inactive while it is on; a control may refuse every value with an error
// number. The set is given to the camera as rows, not taken from any rule of the program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/video_controls.h"

namespace kamvio {

struct SimulatedVideoControl {
    VideoControlInfo info;     // its flags as they are while its automatic partner is off
    std::uint32_t autoOf = 0;  // for an automatic control: the manual control it governs
    int refuseWith = 0;        // an error number every set of it fails with; 0 for none
};

// The set a simulated camera starts with: brightness and contrast (which its picture
// follows), an integer with a step, a boolean, a menu with a gap, an integer menu, a button,
// an automatic white balance with its temperature, and a focus that is always busy.
std::vector<SimulatedVideoControl> StandardSimulatedVideoControls();

inline constexpr std::uint32_t kSimBrightness = 0x00980900;
inline constexpr std::uint32_t kSimContrast = 0x00980901;
inline constexpr std::uint32_t kSimAutoWhiteBalance = 0x0098090c;
inline constexpr std::uint32_t kSimPowerLine = 0x00980918;
inline constexpr std::uint32_t kSimTemperature = 0x0098091a;
inline constexpr std::uint32_t kSimSharpness = 0x0098091b;
inline constexpr std::uint32_t kSimPanReset = 0x009a0903;
inline constexpr std::uint32_t kSimFocus = 0x009a090a;
inline constexpr std::uint32_t kSimZoomSteps = 0x009a0a00;

class SimulatedVideoDevice : public std::enable_shared_from_this<SimulatedVideoDevice> {
public:
    explicit SimulatedVideoDevice(std::vector<SimulatedVideoControl> controls);

    // A new open, as a program opening the node. `name` is what it shows.
    std::unique_ptr<VideoControls> Open(std::string name);
    // The camera went away: every open fails from now on with ENODEV.
    void Unplug();
    // A control's value now (0 for an id it does not have). Any thread.
    std::int64_t Value(std::uint32_t id) const;
    // Sets are answered after this many microseconds, as a slow USB camera would.
    void SetDelay(std::chrono::microseconds delay);
    // While held, every set waits in the camera until it is let go: a request under way that
    // tests can hold still. HeldCount tells how many wait.
    void HoldSets(bool held);
    int HeldCount() const;
    // How many sets reached the camera (refused ones included): what tests count.
    int SetCount() const;
    // A change made by the camera itself (a driver's own adjustment): every open hears it.
    void ChangeByCamera(std::uint32_t id, std::int64_t value);

private:
    class OpenControls;
    struct OpenShare;
    struct Control {
        SimulatedVideoControl row;
        std::int64_t value = 0;
    };

    Control* Find(std::uint32_t id);
    VideoStatus List(VideoControlList& list) const;
    VideoStatus Get(std::vector<VideoControlValue>& values) const;
    VideoStatus Set(const OpenShare* by, std::uint32_t id, std::int64_t value);
    // Tells every open subscribed to `control` of a change; not `except` for a value change,
    // as the kernel does not tell the open that made it. Called with the mutex held.
    void Notify(const Control& control, std::uint32_t changes, const OpenShare* except);
    std::uint32_t FlagsOf(const Control& control) const;

    mutable std::mutex m_mutex;
    std::vector<Control> m_controls;
    std::vector<std::weak_ptr<OpenShare>> m_opens;
    bool m_gone = false;
    std::chrono::microseconds m_delay{0};
    int m_sets = 0;
    bool m_hold = false;
    int m_held = 0;
    std::condition_variable m_released;
};

}  // namespace kamvio
