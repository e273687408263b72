// Runs inside a booted Linux kernel (see run_kernel_test.sh): creates virtual HID devices
// through uhid, one of them a camera that answers the register reports, and checks the
// program's hidraw backend against the real HID stack. Prints "N passed, M failed" and
// hands its verdict to the virtual machine's debug-exit port.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/io.h>
#include <sys/klog.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libudev.h>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/camera_ids.h"
#include "link/reports.h"
#include "link/transfer_worker.h"
#include "model/readback.h"
#include "platform/hidraw_bus.h"

// --- Which thread uses which udev context ---
// libudev lets a context be used only by the thread that made it. The guest's own definitions
// of the calls that take a context come before libudev's (the backend is linked into the
// guest): each notes the thread that made a context and counts calls made from another one.
// A shared context shows on every such call, whether or not two threads happen to meet in it.

namespace {

std::mutex g_contextsMutex;
std::map<udev*, std::thread::id> g_contextMakers;
int g_contextCalls = 0;
int g_foreignContextCalls = 0;
std::string g_firstForeignCall;

template <typename Function>
Function* RealUdevCall(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// Called with g_contextsMutex held.
void NoteContextUse(udev* context, const char* call) {
    ++g_contextCalls;
    const auto maker = g_contextMakers.find(context);
    if (maker != g_contextMakers.end() && maker->second != std::this_thread::get_id() &&
        g_foreignContextCalls++ == 0) {
        g_firstForeignCall = call;
    }
}

}  // namespace

extern "C" {

udev* udev_new() {
    static auto* const real = RealUdevCall<udev*()>("udev_new");
    const std::lock_guard lock(g_contextsMutex);
    udev* context = real();
    if (context) g_contextMakers[context] = std::this_thread::get_id();
    return context;
}

udev* udev_unref(udev* context) {
    static auto* const real = RealUdevCall<udev*(udev*)>("udev_unref");
    const std::lock_guard lock(g_contextsMutex);
    if (context) NoteContextUse(context, "udev_unref");
    udev* const left = real(context);
    if (context && !left) g_contextMakers.erase(context);
    return left;
}

udev_enumerate* udev_enumerate_new(udev* context) {
    static auto* const real = RealUdevCall<udev_enumerate*(udev*)>("udev_enumerate_new");
    {
        const std::lock_guard lock(g_contextsMutex);
        NoteContextUse(context, "udev_enumerate_new");
    }
    return real(context);
}

// The caller reads errno after a failure: nothing runs after the real call.
udev_device* udev_device_new_from_syspath(udev* context, const char* syspath) {
    static auto* const real =
        RealUdevCall<udev_device*(udev*, const char*)>("udev_device_new_from_syspath");
    {
        const std::lock_guard lock(g_contextsMutex);
        NoteContextUse(context, "udev_device_new_from_syspath");
    }
    return real(context, syspath);
}

udev_monitor* udev_monitor_new_from_netlink(udev* context, const char* name) {
    static auto* const real =
        RealUdevCall<udev_monitor*(udev*, const char*)>("udev_monitor_new_from_netlink");
    {
        const std::lock_guard lock(g_contextsMutex);
        NoteContextUse(context, "udev_monitor_new_from_netlink");
    }
    return real(context, name);
}

}  // extern "C"

namespace {

using Bytes = std::vector<std::uint8_t>;

int g_passed = 0;
int g_failed = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    (ok ? g_passed : g_failed)++;
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) {
        char part[4];
        std::snprintf(part, sizeof part, "%02x ", b);
        text += part;
    }
    return text;
}

// Output reports 0x11 (35 data bytes) and 0x0F (3), input report 0x10 (32), vendor page.
constexpr std::uint8_t kDescriptor[] = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
    0x08, 0x85, 0x11, 0x95, 0x23, 0x09, 0x02, 0x91, 0x02, 0x85, 0x0F, 0x95, 0x03,
    0x09, 0x03, 0x91, 0x02, 0x85, 0x10, 0x95, 0x20, 0x09, 0x04, 0x81, 0x02, 0xC0,
};

// One virtual HID device; a camera answers the register reports like the real one.
class FakeDevice {
public:
    FakeDevice(std::uint16_t vendor, std::uint16_t product)
        : m_vendor(vendor), m_product(product) {}
    ~FakeDevice() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) close(m_fd);
    }

    bool Create() {
        m_fd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (m_fd < 0) return false;
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        std::snprintf(reinterpret_cast<char*>(ev.u.create2.name), sizeof ev.u.create2.name,
                      "fake %04x:%04x", m_vendor, m_product);
        std::memcpy(ev.u.create2.rd_data, kDescriptor, sizeof kDescriptor);
        ev.u.create2.rd_size = sizeof kDescriptor;
        // The serial number a USB HID device reports, which the kernel shows as HID_UNIQ.
        std::snprintf(reinterpret_cast<char*>(ev.u.create2.uniq), sizeof ev.u.create2.uniq,
                      "SN%04X%04X", m_vendor, m_product);
        ev.u.create2.bus = BUS_USB;
        ev.u.create2.vendor = m_vendor;
        ev.u.create2.product = m_product;
        if (write(m_fd, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev)) return false;
        m_thread = std::thread([this] { Serve(); });
        return true;
    }

    void Destroy() {
        uhid_event ev{};
        ev.type = UHID_DESTROY;
        std::lock_guard lock(m_mutex);
        (void)!write(m_fd, &ev, sizeof ev);
    }

    // Every output report the device received, with the path it came by.
    struct Received {
        Bytes bytes;
        bool bySetReport;
    };
    std::vector<Received> Outputs() {
        std::lock_guard lock(m_mutex);
        return m_outputs;
    }
    void SetRegister(std::uint8_t address, std::uint8_t value) {
        std::lock_guard lock(m_mutex);
        m_registers[address] = value;
    }
    std::atomic<bool> refuseGetReport{false};

private:
    void Take(const std::uint8_t* data, std::size_t size, bool bySetReport) {
        Bytes bytes(data, data + size);
        m_outputs.push_back({bytes, bySetReport});
        if (size >= 4 && data[0] == 0x11) {
            for (std::size_t i = 0; i < data[3] && 4 + i < size; ++i) {
                m_registers[static_cast<std::uint8_t>(data[2] + i)] = data[4 + i];
            }
        } else if (size >= 4 && data[0] == 0x0F) {
            m_readAddress = data[2];
            m_readCount = std::min<std::size_t>(data[3], 32);
        }
    }

    void Serve() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uhid_event ev{};
            if (read(m_fd, &ev, sizeof ev) <= 0) continue;
            std::lock_guard lock(m_mutex);
            uhid_event reply{};
            switch (ev.type) {
                case UHID_OUTPUT:
                    Take(ev.u.output.data, ev.u.output.size, false);
                    break;
                case UHID_SET_REPORT:
                    Take(ev.u.set_report.data, ev.u.set_report.size, true);
                    reply.type = UHID_SET_REPORT_REPLY;
                    reply.u.set_report_reply.id = ev.u.set_report.id;
                    reply.u.set_report_reply.err = 0;
                    (void)!write(m_fd, &reply, sizeof reply);
                    break;
                case UHID_GET_REPORT:
                    reply.type = UHID_GET_REPORT_REPLY;
                    reply.u.get_report_reply.id = ev.u.get_report.id;
                    if (refuseGetReport) {
                        reply.u.get_report_reply.err = EIO;
                    } else {
                        reply.u.get_report_reply.size = 33;
                        reply.u.get_report_reply.data[0] = 0x10;
                        for (std::size_t i = 0; i < m_readCount; ++i) {
                            reply.u.get_report_reply.data[1 + i] =
                                m_registers[static_cast<std::uint8_t>(m_readAddress + i)];
                        }
                    }
                    (void)!write(m_fd, &reply, sizeof reply);
                    break;
                default:
                    break;
            }
        }
    }

    std::uint16_t m_vendor, m_product;
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Received> m_outputs;
    std::uint8_t m_registers[256] = {};
    std::uint8_t m_readAddress = 0;
    std::size_t m_readCount = 0;
};

std::size_t HidrawCount() {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", error)) {
        (void)entry;
        ++count;
    }
    return count;
}

bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// One client of the camera in a process of its own: reads register `reg` `count` times and
// exits with the number of wrong values (at most 100), or 101 when it cannot open the camera.
int RunReader(const std::string& path, std::uint8_t reg, std::uint8_t expected, int count) {
    kamvio::HidrawBus bus;
    const kamvio::HidOpenResult opened = bus.Open(path);
    if (opened.handle < 0) return 101;
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
        Bytes one(1);
        const kamvio::HidStatus read = kamvio::ReadTransfer(bus, opened.handle, reg, one);
        if (!read.ok || one[0] != expected) ++wrong;
    }
    bus.Close(opened.handle);
    return std::min(wrong, 100);
}

// Two processes (the window and kamvio-ctl, say) read one camera at once, each its own
// register: the camera's lock keeps another's request from landing between a request and
// its reply, so neither ever reads the other's register.
void CheckTwoProcessesReadingAtOnce(const std::string& path) {
    const std::pair<const char*, const char*> readers[] = {{"0x40", "0x5a"}, {"0x41", "0x01"}};
    std::vector<pid_t> children;
    for (const auto& [reg, expected] : readers) {
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", "guest", "reader", path.c_str(), reg, expected, "300",
                  static_cast<char*>(nullptr));
            _exit(102);
        }
        children.push_back(child);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        const bool ended = children[i] > 0 && waitpid(children[i], &status, 0) == children[i];
        const int code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        Check(code == 0, std::string("process ") + std::to_string(i + 1) +
                             " read its register 300 times beside the other, none wrong (" +
                             std::to_string(code) + ")");
    }
}

void Run(bool expectSetReport) {
    FakeDevice camera(0x04B4, 0x00D0), other(0x046D, 0xC077), outside(0x04B4, 0x1234);
    Check(camera.Create() && other.Create() && outside.Create(), "uhid devices created");
    Check(WaitFor([] { return HidrawCount() >= 3; }, 5000), "three hidraw nodes appear");

    kamvio::HidrawBus bus;
    std::vector<kamvio::HidInterfaceInfo> cameras;
    for (auto& info : bus.Enumerate()) {
        if (kamvio::IsCamera(info)) cameras.push_back(info);
    }
    Check(cameras.size() == 1,
          "exactly the camera is listed (" + std::to_string(cameras.size()) + ")");
    if (cameras.size() != 1) return;
    Check(cameras[0].vendorId == 0x04B4 && cameras[0].productId == 0x00D0, "ids from HID_ID");
    Check(cameras[0].serial == "SN04B400D0" && cameras[0].port.empty(),
          "the serial number from HID_UNIQ, no USB port under uhid: '" + cameras[0].serial + "'");
    Check(cameras[0].path.rfind("/sys/", 0) == 0, "path is the sysfs path " + cameras[0].path);
    struct stat node {};
    Check(cameras[0].node.rfind("/dev/hidraw", 0) == 0 &&
              stat(cameras[0].node.c_str(), &node) == 0 && S_ISCHR(node.st_mode) &&
              node.st_rdev == cameras[0].devnum,
          "its node " + cameras[0].node + " is the character device of its device number");

    const kamvio::HidOpenResult opened = bus.Open(cameras[0].path);
    Check(opened.handle >= 0, "opened write-only: " + opened.reason);
    if (opened.handle < 0) return;

    const Bytes data{0xAB};
    kamvio::HidStatus wrote = kamvio::WriteTransfer(bus, opened.handle, 0x12, data);
    Check(wrote.ok, "write transfer: " + wrote.reason);
    Bytes expected(36, 0);
    expected[0] = 0x11;
    expected[2] = 0x12;
    expected[3] = 0x01;
    expected[4] = 0xAB;
    WaitFor([&] { return !camera.Outputs().empty(); }, 2000);
    auto outputs = camera.Outputs();
    Check(outputs.size() == 1 && outputs[0].bytes == expected,
          "the exact 36 bytes arrive: " +
              (outputs.empty() ? std::string("none") : Hex(outputs[0].bytes)));
    Check(!outputs.empty() && outputs[0].bySetReport == expectSetReport,
          expectSetReport ? "by SET_REPORT (control transfer)" : "by OUTPUT (interrupt path)");

    camera.SetRegister(0x40, 0x5A);
    camera.SetRegister(0x41, 0x01);
    camera.SetRegister(0x42, 0xAB);
    camera.SetRegister(0x43, 0x10);
    Bytes one(1);
    kamvio::HidStatus read = kamvio::ReadTransfer(bus, opened.handle, 0x40, one);
    Check(read.ok && one[0] == 0x5A, "read of one byte: " + read.reason + " " + Hex(one));
    outputs = camera.Outputs();
    Check(outputs.size() == 2 && outputs[1].bytes == Bytes({0x0F, 0x00, 0x40, 0x01}),
          "the exact 4-byte read request: " + (outputs.size() > 1 ? Hex(outputs[1].bytes) : ""));
    Bytes four(4);
    read = kamvio::ReadTransfer(bus, opened.handle, 0x140, four);
    Check(read.ok && four == Bytes({0x5A, 0x01, 0xAB, 0x10}), "read of four bytes: " + Hex(four));

    CheckTwoProcessesReadingAtOnce(cameras[0].path);

    camera.refuseGetReport = true;
    Bytes kept{0xC1};
    read = kamvio::ReadTransfer(bus, opened.handle, 0x40, kept);
    Check(!read.ok && read.reason.find("HIDIOCGINPUT") != std::string::npos && kept[0] == 0xC1,
          "a refused reply fails with its reason: " + read.reason);
    camera.refuseGetReport = false;

    camera.Destroy();
    WaitFor([] { return HidrawCount() == 2; }, 5000);
    const auto start = std::chrono::steady_clock::now();
    wrote = kamvio::WriteTransfer(bus, opened.handle, 0x12, data);
    read = kamvio::ReadTransfer(bus, opened.handle, 0x40, one);
    const auto spent = std::chrono::steady_clock::now() - start;
    Check(!wrote.ok && !wrote.reason.empty(),
          "write to an unplugged camera fails: " + wrote.reason);
    Check(!read.ok && !read.reason.empty(), "read from an unplugged camera fails: " + read.reason);
    Check(spent < std::chrono::seconds(15), "and neither hangs");
    bus.Close(opened.handle);
}

// --- With udev running: hot-plug through the udev monitor, and the access rule ---

// Waits, with Qt's events handled, for `done`.
bool WaitWithEvents(const std::function<bool()>& done, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The tags udev gave the hidraw node of the HID device named BUS:VENDOR:PRODUCT.N, and
// whether there is such a node at all.
struct NodeTags {
    bool found = false;
    std::string node;       // hidrawN
    std::string userWants;  // SYSTEMD_USER_WANTS
    std::vector<std::string> tags;
    bool Has(const std::string& tag) const {
        return std::find(tags.begin(), tags.end(), tag) != tags.end();
    }
};

NodeTags TagsOf(std::uint16_t vendor, std::uint16_t product) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "0003:%04X:%04X.", vendor, product);
    NodeTags result;
    udev* context = udev_new();
    udev_enumerate* list = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(list, "hidraw");
    udev_enumerate_scan_devices(list);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list)) {
        udev_device* node = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        udev_device* hid =
            node ? udev_device_get_parent_with_subsystem_devtype(node, "hid", nullptr) : nullptr;
        if (hid && std::string(udev_device_get_sysname(hid)).rfind(prefix, 0) == 0) {
            result.found = true;
            result.node = udev_device_get_sysname(node);
            const char* wants = udev_device_get_property_value(node, "SYSTEMD_USER_WANTS");
            result.userWants = wants ? wants : "";
            udev_list_entry* tag = nullptr;
            udev_list_entry_foreach(tag, udev_device_get_tags_list_entry(node)) {
                result.tags.emplace_back(udev_list_entry_get_name(tag));
            }
        }
        if (node) udev_device_unref(node);
    }
    udev_enumerate_unref(list);
    udev_unref(context);
    return result;
}

std::vector<kamvio::HidInterfaceInfo> CamerasOn(kamvio::HidrawBus& bus) {
    std::vector<kamvio::HidInterfaceInfo> cameras;
    for (auto& info : bus.Enumerate()) {
        if (kamvio::IsCamera(info)) cameras.push_back(info);
    }
    return cameras;
}

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

void RunUdev() {
    kamvio::HidrawBus bus;
    int changes = 0, offThread = 0;
    QObject::connect(&bus, &kamvio::HidBus::DevicesChanged, [&] {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++offThread;
        ++changes;
    });
    auto changed = [&](int before) {
        return WaitWithEvents([&] { return changes > before; }, 2000);
    };

    // Each camera: one change within the bound, listed, its node open to the seat's user.
    for (const std::uint16_t product : kamvio::kCameraProductIds) {
        char name[64];
        std::snprintf(name, sizeof name, "camera 04b4:%04x", product);
        const int before = changes;
        FakeDevice camera(0x04B4, product);
        Check(camera.Create(), std::string(name) + " created");
        Check(changed(before), std::string(name) + ": a change arrives within 2 s");
        const auto cameras = CamerasOn(bus);
        Check(cameras.size() == 1 && cameras[0].productId == product,
              std::string(name) + " is listed");
        const NodeTags tags = TagsOf(0x04B4, product);
        Check(tags.found && tags.Has("uaccess"), std::string(name) + ": its node has uaccess");
        Check(tags.Has("systemd") && tags.userWants == "kamvio-restore@" + tags.node + ".service",
              std::string(name) + ": its node wants the restore unit (" + tags.userWants + ")");
        const int beforeRemoval = changes;
        camera.Destroy();
        Check(changed(beforeRemoval), std::string(name) + ": its removal arrives as a change");
        Check(WaitWithEvents([&] { return CamerasOn(bus).empty(); }, 2000),
              std::string(name) + ": the list is empty again");
    }

    // Devices that are no camera: a change, but not listed and no access for the seat.
    for (const auto& [vendor, product] :
         std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x046D, 0xC077}, {0x04B4, 0x1234}}) {
        char name[64];
        std::snprintf(name, sizeof name, "device %04x:%04x", vendor, product);
        const int before = changes;
        FakeDevice device(vendor, product);
        Check(device.Create(), std::string(name) + " created");
        Check(changed(before), std::string(name) + ": a change arrives");
        Check(CamerasOn(bus).empty(), std::string(name) + " is not listed");
        const NodeTags tags = TagsOf(vendor, product);
        Check(tags.found && !tags.Has("uaccess") && tags.userWants.empty(),
              std::string(name) + ": its node has no uaccess and wants no unit");
        const int beforeRemoval = changes;
        device.Destroy();
        Check(changed(beforeRemoval), std::string(name) + ": its removal arrives as a change");
    }

    // A camera plugged in beside an open one leaves the open one as it was: same path,
    // still taking writes.
    {
        FakeDevice first(0x04B4, 0x00D0), second(0x04B4, 0x01D0);
        int before = changes;
        Check(first.Create() && changed(before), "first camera plugged");
        const auto listed = CamerasOn(bus);
        if (listed.size() == 1) {
            const kamvio::HidOpenResult opened = bus.Open(listed[0].path);
            before = changes;
            Check(second.Create() && changed(before), "second camera plugged");
            WaitWithEvents([&] { return CamerasOn(bus).size() == 2; }, 2000);
            const auto both = CamerasOn(bus);
            Check(both.size() == 2 &&
                      std::any_of(both.begin(), both.end(),
                                  [&](const auto& c) { return c.path == listed[0].path; }),
                  "the first camera keeps its path beside the second (" +
                      std::to_string(both.size()) + " listed)");
            const Bytes data{0x5C};
            Check(opened.handle >= 0 && kamvio::WriteTransfer(bus, opened.handle, 0x06, data).ok,
                  "the open camera still takes writes");
            WaitFor([&] { return !first.Outputs().empty(); }, 2000);
            Check(first.Outputs().size() == 1 && second.Outputs().empty(),
                  "the write reached the first camera only");
            if (opened.handle >= 0) bus.Close(opened.handle);
        } else {
            Check(false, "first camera listed");
        }
        first.Destroy();
        second.Destroy();
        WaitWithEvents([&] { return CamerasOn(bus).empty(); }, 2000);
    }

    // A hundred plugs and unplugs in a row: every one arrives, nothing leaks.
    QCoreApplication::processEvents();
    const std::size_t descriptors = OpenDescriptors();
    int lost = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        FakeDevice camera(0x04B4, 0x00D1);
        int before = changes;
        if (!camera.Create() || !changed(before) ||
            !WaitWithEvents([&] { return CamerasOn(bus).size() == 1; }, 2000)) {
            ++lost;
        }
        before = changes;
        camera.Destroy();
        if (!changed(before) || !WaitWithEvents([&] { return CamerasOn(bus).empty(); }, 2000)) {
            ++lost;
        }
    }
    Check(lost == 0,
          "100 plug/unplug cycles, every change seen (" + std::to_string(lost) + " missed)");
    QCoreApplication::processEvents();
    Check(offThread == 0, "every change arrived on the main thread");
    Check(OpenDescriptors() == descriptors, "no descriptor leaked (" + std::to_string(descriptors) +
                                                " before, " + std::to_string(OpenDescriptors()) +
                                                " after)");
}

// --- The transfer worker beside hot-plug ---

// The write report and the read request the camera takes for one byte at `reg`.
Bytes WriteReport(std::uint8_t reg, std::uint8_t value) {
    Bytes report(36, 0);
    report[0] = 0x11;
    report[2] = reg;
    report[3] = 0x01;
    report[4] = value;
    return report;
}

Bytes ReadRequest(std::uint8_t reg) {
    return {0x0F, 0x00, reg, 0x01};
}

// The transfer worker streams writes and reads to one camera, opening it for every pass, while
// another camera is plugged in and out on a thread of its own; each change is enumerated on
// this thread, as the camera list does. Every transfer succeeds with its own bytes, every plug
// and unplug is listed, and no udev context is used off the thread that made it.
void CheckWorkerBesideHotPlug() {
    constexpr int kReplugs = 20;
    FakeDevice camera(0x04B4, 0x00D0);
    auto bus = std::make_shared<kamvio::HidrawBus>();
    std::atomic<std::size_t> listed{0};  // the cameras of the last enumeration
    QObject::connect(bus.get(), &kamvio::HidBus::DevicesChanged,
                     [&] { listed = CamerasOn(*bus).size(); });
    Check(camera.Create() && WaitWithEvents([&] { return listed == 1; }, 2000),
          "beside hot-plug: the camera that stays is listed");
    const std::vector<kamvio::HidInterfaceInfo> cameras = CamerasOn(*bus);
    if (cameras.size() != 1) return;

    // Pair n writes a value of its own to a register and reads it back at once.
    const auto regOf = [](int n) { return static_cast<std::uint8_t>(0x20 + n % 16); };
    const auto valueOf = [](int n) { return static_cast<std::uint8_t>(n * 37 + 1); };
    kamvio::TransferWorker worker(bus);
    int sent = 0, ended = 0;
    std::vector<std::string> failures;
    QObject::connect(
        &worker, &kamvio::TransferWorker::XferComplete,
        [&](const kamvio::PendingWork& work, kamvio::TransferOutcome outcome,
            const kamvio::RegisterBytes& bytes, const std::string& reason, int) {
            const bool isRead = work.kind == kamvio::PendingWork::Read;
            const int n = static_cast<int>(work.seq);
            if (outcome != kamvio::XFER_SUCCESS || (isRead && bytes != Bytes{valueOf(n)})) {
                failures.push_back((isRead ? "read " : "write ") + std::to_string(n) + ": " +
                                   reason + " " + Hex(bytes));
            }
        });
    QObject::connect(&worker, &kamvio::TransferWorker::OpenFailed,
                     [&](const kamvio::PendingWork& work, const std::string& reason, int) {
                         failures.push_back("open for " + std::to_string(work.seq) + ": " + reason);
                         worker.Resume();
                     });
    QObject::connect(&worker, &kamvio::TransferWorker::PassEnded, [&] { ++ended; });

    std::atomic<bool> plugging{true};
    int plugsSeen = 0, unplugsSeen = 0;
    const auto start = std::chrono::steady_clock::now();
    std::thread plugger([&] {
        for (int i = 0; i < kReplugs; ++i) {
            FakeDevice other(0x04B4, 0x01D0);
            if (other.Create() && WaitFor([&] { return listed == 2; }, 3000)) ++plugsSeen;
            other.Destroy();
            if (WaitFor([&] { return listed == 1; }, 3000)) ++unplugsSeen;
        }
        plugging = false;
    });
    // A few pairs wait at all times, so that the worker opens the camera pass after pass while
    // the changes are enumerated. The timer wakes the loop when no report comes.
    QTimer tick;
    tick.start(20);
    std::vector<Bytes> reports;
    const auto bound = start + std::chrono::seconds(60);
    for (int n = 0; plugging && std::chrono::steady_clock::now() < bound; ++n) {
        while (sent - ended >= 8 && std::chrono::steady_clock::now() < bound) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const auto seq = static_cast<std::uint64_t>(n);
        worker.Push({.kind = kamvio::PendingWork::Write,
                     .camera = cameras[0].path,
                     .regAddr = regOf(n),
                     .bytes = {valueOf(n)},
                     .seq = seq});
        worker.Push({.kind = kamvio::PendingWork::Read,
                     .camera = cameras[0].path,
                     .regAddr = regOf(n),
                     .bytes = {},
                     .count = 1,
                     .seq = seq});
        sent += 2;
        reports.push_back(WriteReport(regOf(n), valueOf(n)));
        reports.push_back(ReadRequest(regOf(n)));
    }
    plugger.join();
    WaitWithEvents([&] { return ended == sent; }, 10000);
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::printf("beside hot-plug: %d transfers and %d replugs in %lld ms\n", sent, kReplugs,
                static_cast<long long>(spent.count()));

    Check(plugsSeen == kReplugs && unplugsSeen == kReplugs,
          "beside hot-plug: every plug and unplug listed (" + std::to_string(plugsSeen) + " and " +
              std::to_string(unplugsSeen) + " of " + std::to_string(kReplugs) + ")");
    Check(ended == sent && failures.empty() && sent >= 2 * kReplugs,
          "beside hot-plug: all " + std::to_string(sent) +
              " transfers succeeded, each read with the value written before it (" +
              std::to_string(ended) + " ended" +
              (failures.empty() ? std::string() : ", first failure " + failures[0]) + ")");
    // The device takes the last report a moment after the host sent it.
    WaitFor([&] { return camera.Outputs().size() >= reports.size(); }, 2000);
    std::vector<Bytes> taken;
    for (const FakeDevice::Received& received : camera.Outputs()) taken.push_back(received.bytes);
    Check(taken == reports,
          "beside hot-plug: the camera took exactly the reports sent, in order (" +
              std::to_string(taken.size()) + " of " + std::to_string(reports.size()) + ")");
    const std::lock_guard lock(g_contextsMutex);
    Check(g_contextCalls > 0 && g_foreignContextCalls == 0,
          "no udev context was used off the thread that made it (" +
              std::to_string(g_foreignContextCalls) + " of " + std::to_string(g_contextCalls) +
              " calls" +
              (g_firstForeignCall.empty() ? std::string() : ", first " + g_firstForeignCall) + ")");
}

// --- A camera on the USB stack: a FunctionFS gadget (usb_camera) on dummy_hcd ---

bool WriteFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && ok;
}

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// The gadget: a USB device with the camera's ids and serial number whose one function is
// served by the usb_camera program. Plugging starts the program and binds the gadget to the
// dummy controller; unplugging ends the program.
class UsbCamera {
public:
    // Camera `index` is plugged into port 1 of dummy host controller `index` ("1-1", "2-1").
    explicit UsbCamera(int index = 0)
        : m_gadget("/sys/kernel/config/usb_gadget/camera" + std::to_string(index)),
          m_ffs("/dev/ffs-camera" + std::to_string(index)),
          m_log("/tmp/camera" + std::to_string(index) + ".log"),
          m_udc("dummy_udc." + std::to_string(index)),
          m_instance("camera" + std::to_string(index)) {}

    // An empty `serial` gives the device no serial number string.
    bool Make(std::uint16_t vendor, std::uint16_t product, const std::string& serial) {
        const std::string& g = m_gadget;
        const std::string function = g + "/functions/ffs." + m_instance;
        char vid[8], pid[8];
        std::snprintf(vid, sizeof vid, "0x%04x", vendor);
        std::snprintf(pid, sizeof pid, "0x%04x", product);
        return mkdir(g.c_str(), 0755) == 0 && WriteFile(g + "/idVendor", vid) &&
               WriteFile(g + "/idProduct", pid) &&
               mkdir((g + "/strings/0x409").c_str(), 0755) == 0 &&
               (serial.empty() || WriteFile(g + "/strings/0x409/serialnumber", serial)) &&
               WriteFile(g + "/strings/0x409/manufacturer", "Kamvio") &&
               WriteFile(g + "/strings/0x409/product", "USB camera") &&
               mkdir((g + "/configs/c.1").c_str(), 0755) == 0 &&
               mkdir(function.c_str(), 0755) == 0 &&
               symlink(function.c_str(), (g + "/configs/c.1/ffs." + m_instance).c_str()) == 0 &&
               mkdir(m_ffs.c_str(), 0755) == 0 &&
               mount(m_instance.c_str(), m_ffs.c_str(), "functionfs", 0, nullptr) == 0;
    }

    // Takes the gadget apart again, so that the next one can have other ids.
    void Remove() {
        const std::string& g = m_gadget;
        umount(m_ffs.c_str());
        rmdir(m_ffs.c_str());
        unlink((g + "/configs/c.1/ffs." + m_instance).c_str());
        rmdir((g + "/functions/ffs." + m_instance).c_str());
        rmdir((g + "/configs/c.1").c_str());
        rmdir((g + "/strings/0x409").c_str());
        rmdir(g.c_str());
    }

    bool Plug() {
        m_child = fork();
        if (m_child == 0) {
            execl("/usb_camera", "usb_camera", m_ffs.c_str(), m_log.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The function is ready once the program wrote its descriptors.
        const std::string ep1 = m_ffs + "/ep1";
        if (m_child < 0 || !WaitFor([&] { return access(ep1.c_str(), F_OK) == 0; }, 5000)) {
            return false;
        }
        // The controller may still be letting go of the last gadget: it says "busy" meanwhile.
        return WaitFor([&] { return WriteFile(m_gadget + "/UDC", m_udc); }, 3000);
    }

    void Unplug() {
        if (m_child <= 0) return;
        kill(m_child, SIGTERM);
        int status = 0;
        waitpid(m_child, &status, 0);
        m_child = -1;
        // The function going unbinds the gadget, a moment later.
        WaitFor(
            [&] {
                return ReadFile(m_gadget + "/UDC").find_first_not_of("\n") == std::string::npos;
            },
            3000);
    }

    // The reports the camera received since the last call, one "set-report ..." line each.
    // The host sees a transfer end before the camera has written its line: `atLeast` lines are
    // waited for (3 s at most).
    std::vector<std::string> TakeLog(std::size_t atLeast = 0) {
        WaitFor(
            [&] {
                const std::string text = ReadFile(m_log);
                return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >=
                       atLeast;
            },
            3000);
        std::vector<std::string> lines;
        const std::string text = ReadFile(m_log);
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        truncate(m_log.c_str(), 0);
        return lines;
    }

private:
    const std::string m_gadget, m_ffs, m_log, m_udc, m_instance;
    pid_t m_child = -1;
};

// The line the camera logs for a report of `bytes` followed by zeros up to `size`.
std::string ReportLine(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    std::string hex = Hex(bytes);  // "11 00 ... "
    hex.pop_back();
    return "set-report " + hex;
}

// The kernel's last messages, for a failure that the kernel may explain.
void PrintKernelLog() {
    std::vector<char> log(1 << 16);
    const int size =
        klogctl(3 /* SYSLOG_ACTION_READ_ALL */, log.data(), static_cast<int>(log.size()));
    if (size <= 0) return;
    const std::string text(log.data(), static_cast<std::size_t>(size));
    std::printf("kernel log:\n%s\n",
                text.substr(text.size() > 3000 ? text.size() - 3000 : 0).c_str());
}

std::vector<kamvio::HidInterfaceInfo> ListCameras(kamvio::HidrawBus& bus) {
    std::vector<kamvio::HidInterfaceInfo> cameras;
    for (auto& info : bus.Enumerate()) {
        if (kamvio::IsCamera(info)) cameras.push_back(info);
    }
    return cameras;
}

// kamvio-ctl as a user runs it; its output and error output.
struct CtlRun {
    int status = -1;
    std::string out, err;
};

CtlRun RunCtl(const std::string& args) {
    CtlRun run;
    const std::string command =
        "XDG_CONFIG_HOME=/tmp/config /kamvio-ctl " + args + " >/tmp/ctl.out 2>/tmp/ctl.err";
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile("/tmp/ctl.out");
    run.err = ReadFile("/tmp/ctl.err");
    return run;
}

// What the simulated camera's trace shows of the reports it took, as the USB camera logs
// them: "camera 1 set-output 11 00 ..." is "set-report 11 00 ...".
std::vector<std::string> SimulatedReports(const std::string& trace) {
    std::vector<std::string> lines;
    const std::string prefix = "camera 1 set-output ";
    std::size_t start = 0;
    for (std::size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = trace.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0) lines.push_back("set-report " + line.substr(prefix.size()));
    }
    return lines;
}

// Another program holds the camera's lock the whole time (a process of its own, with a name
// that holds an escape): kamvio-ctl's read-back fails as busy at its first transfer, says which
// program holds the camera (the name made harmless), and nothing reaches the camera.
void CheckHeldByAnotherProgram(kamvio::HidrawBus& bus, UsbCamera& camera) {
    const std::vector<kamvio::HidInterfaceInfo> cameras = ListCameras(bus);
    int ready[2];
    if (cameras.empty() || pipe(ready) != 0) {
        Check(false, "held: camera listed, pipe made");
        return;
    }
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        prctl(PR_SET_NAME, "holder\x1b[1m");
        const int node = open(cameras[0].node.c_str(), O_RDWR);
        const char locked = node >= 0 && flock(node, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(ready[1], &locked, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char locked = 'n';
    const bool told = holder > 0 && read(ready[0], &locked, 1) == 1;
    close(ready[0]);
    camera.TakeLog();
    const CtlRun held = RunCtl("--device " + cameras[0].node + " show");
    const std::vector<std::string> sent = camera.TakeLog();
    if (holder > 0) {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }
    Check(told && locked == 'y', "held: another process holds the camera's lock");
    const std::string named = "the camera is busy with another program (holder?[1m, process " +
                              std::to_string(holder) + ")";
    Check(held.status == 1 && held.err.find("register 0x") != std::string::npos &&
              held.err.find(named) != std::string::npos,
          "held: kamvio-ctl show fails as busy and names the holder: " + held.err);
    Check(sent.empty(), "held: nothing reached the camera: " + std::to_string(sent.size()));
    const CtlRun free = RunCtl("--device " + cameras[0].node + " get red");
    Check(free.status == 0, "held: once it is let go, the next command works: " + free.err);
}

// kamvio-ctl through the USB camera: each command reaches it with exactly the reports the
// simulated camera takes for the same command (they depend on no register's value), and
// a camera plugged in again is restored from what was kept for its serial number.
void RunCtlOnUsbCamera(kamvio::HidrawBus& bus, UsbCamera& camera) {
    Check(camera.Make(0x04B4, 0x00D0, "KVUSB0003") && camera.Plug(), "ctl: gadget plugged");
    Check(WaitFor([&] { return ListCameras(bus).size() == 1; }, 10000), "ctl: camera listed");
    const CtlRun list = RunCtl("list");
    Check(list.status == 0 && list.out.find("04b4:00d0") != std::string::npos &&
              list.out.find("  serial KVUSB0003") != std::string::npos,
          "ctl: list shows the USB serial: " + list.out + list.err);
    const CtlRun json = RunCtl("--json list");
    Check(json.status == 0 && json.out.find("\"port\": \"1-1\"") != std::string::npos,
          "ctl: --json list shows the port: " + json.out + json.err);

    const CtlRun shown = RunCtl("--simulate show");
    std::FILE* room = std::fopen("/tmp/room.kamvio", "w");
    if (room) {
        std::fputs(shown.out.c_str(), room);
        std::fclose(room);
    }
    for (const char* command :
         {"set white-balance=manual red=180 blue=90 flip=on", "set black-level -32", "press menu",
          "write 0x06 0x96 0x8c", "read 0x06 -n 2", "get red white-balance", "show",
          "apply /tmp/room.kamvio", "set white-balance manual", "remember"}) {
        camera.TakeLog();
        const CtlRun usb = RunCtl(command);
        const CtlRun simulated = RunCtl(std::string("--simulate ") + command);
        const std::vector<std::string> expected = SimulatedReports(simulated.err);
        const std::vector<std::string> seen = camera.TakeLog(expected.size());
        Check(usb.status == 0 && simulated.status == 0 && !seen.empty() && seen == expected,
              std::string("ctl: ") + command + ": " + std::to_string(seen.size()) + " reports, " +
                  std::to_string(expected.size()) + " on the simulated camera " + usb.err);
        if (std::string(command) == "read 0x06 -n 2") {
            Check(usb.out == "0x96 0x8c\n", "ctl: read prints the camera's bytes: " + usb.out);
        }
    }

    CheckHeldByAnotherProgram(bus, camera);

    camera.Unplug();
    Check(WaitFor([&] { return ListCameras(bus).empty(); }, 10000) && camera.Plug() &&
              WaitFor([&] { return ListCameras(bus).size() == 1; }, 10000),
          "ctl: camera plugged in again, every register zero");
    camera.TakeLog();
    // As the restore unit runs it: by the node udev named.
    const std::vector<kamvio::HidInterfaceInfo> plugged = ListCameras(bus);
    const CtlRun restored =
        RunCtl("--device " + (plugged.empty() ? "none" : plugged[0].node) + " restore");
    const std::vector<std::string> writes = camera.TakeLog(kamvio::SettingRegisters().size());
    Check(restored.status == 0 &&
              std::find(writes.begin(), writes.end(),
                        ReportLine({0x11, 0x00, 0x06, 0x01, 0x96}, 36)) != writes.end(),
          "ctl: restore writes what was kept for KVUSB0003 (red 150, from the write): " +
              std::to_string(writes.size()) + " reports " + restored.err);
    const CtlRun red = RunCtl("get red");
    Check(red.out == "red = 150\n", "ctl: and the camera holds it: " + red.out + red.err);
    camera.Unplug();
    camera.Remove();
}

// The HID backends' contract suite, which skips its hidraw half where no camera is attached,
// runs it in full against the USB camera.
void RunContractOnUsbCamera(kamvio::HidrawBus& bus, UsbCamera& camera) {
    Check(camera.Make(0x04B4, 0x00D0, "KVUSB0004") && camera.Plug() &&
              WaitFor([&] { return ListCameras(bus).size() == 1; }, 10000),
          "contract: camera plugged");
    const int status = std::system("/contract --gtest_filter='*/Hidraw' >/tmp/contract.out 2>&1");
    const std::string out = ReadFile("/tmp/contract.out");
    std::printf("%s", out.c_str());
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              out.find("[  PASSED  ] 6 tests.") != std::string::npos &&
              out.find("SKIPPED") == std::string::npos,
          "contract: the six hidraw contract tests pass, none skipped");
    camera.Unplug();
    camera.Remove();
}

// The access rule through the USB parents: udev tags a camera's node, and no other.
void CheckRuleOnUsb(std::uint16_t vendor, std::uint16_t product, bool camera) {
    char name[32];
    std::snprintf(name, sizeof name, "rule, %04x:%04x: ", vendor, product);
    NodeTags tags;
    WaitFor(
        [&] {
            (void)!std::system("/bin/udevadm settle");
            return (tags = TagsOf(vendor, product)).found;
        },
        5000);
    if (camera) {
        Check(tags.found && tags.Has("uaccess") && tags.Has("systemd") &&
                  tags.userWants == "kamvio-restore@" + tags.node + ".service",
              std::string(name) + "uaccess and the restore unit");
    } else {
        Check(tags.found && !tags.Has("uaccess") && tags.userWants.empty(),
              std::string(name) + "no uaccess and no unit");
    }
}

// Two cameras without serial numbers, on two ports: each is known by its port, and each
// takes only what is sent to it.
void RunTwoPorts(kamvio::HidrawBus& bus) {
    UsbCamera first(0), second(1);
    Check(first.Make(0x04B4, 0x00D0, "") && second.Make(0x04B4, 0x00D0, "") && first.Plug() &&
              second.Plug(),
          "ports: two cameras without serial numbers plugged");
    std::vector<kamvio::HidInterfaceInfo> cameras;
    Check(WaitFor([&] { return (cameras = ListCameras(bus)).size() == 2; }, 10000),
          "ports: both listed");
    if (cameras.size() == 2) {
        std::sort(cameras.begin(), cameras.end(),
                  [](const auto& a, const auto& b) { return a.port < b.port; });
        Check(cameras[0].serial.empty() && cameras[1].serial.empty() &&
                  kamvio::CameraIdentity(cameras[0]) == "port 1-1" &&
                  kamvio::CameraIdentity(cameras[1]) == "port 2-1",
              "ports: told apart by port: " + kamvio::CameraIdentity(cameras[0]) + ", " +
                  kamvio::CameraIdentity(cameras[1]));
        first.TakeLog();
        second.TakeLog();
        const kamvio::HidOpenResult opened = bus.Open(cameras[1].path);
        const kamvio::HidStatus wrote =
            kamvio::WriteTransfer(bus, opened.handle, 0x45, Bytes{0x07});
        bus.Close(opened.handle);
        const std::vector<std::string> secondLog = second.TakeLog(1);
        Check(wrote.ok && first.TakeLog().empty() &&
                  secondLog ==
                      std::vector<std::string>{ReportLine({0x11, 0x00, 0x45, 0x01, 0x07}, 36)},
              "ports: a write to the second reaches only the second");
    }
    first.Unplug();
    second.Unplug();
    WaitFor([&] { return ListCameras(bus).empty(); }, 10000);
    first.Remove();
    second.Remove();
}

// How long one transfer takes through usbhid and dummy_hcd: printed for the benchmark notes,
// never asserted (the guest runs under emulation on a shared machine).
void MeasureTransfers(kamvio::HidrawBus& bus, UsbCamera& camera) {
    std::vector<kamvio::HidInterfaceInfo> cameras;
    if (!camera.Make(0x04B4, 0x00D0, "KVUSB0005") || !camera.Plug() ||
        !WaitFor([&] { return (cameras = ListCameras(bus)).size() == 1; }, 10000)) {
        Check(false, "timing: camera plugged");
        return;
    }
    const kamvio::HidOpenResult opened = bus.Open(cameras[0].path);
    constexpr int kCount = 200;
    Bytes one{0x01};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCount; ++i) (void)kamvio::WriteTransfer(bus, opened.handle, 0x06, one);
    const auto written = std::chrono::steady_clock::now();
    for (int i = 0; i < kCount; ++i) (void)kamvio::ReadTransfer(bus, opened.handle, 0x06, one);
    const auto read = std::chrono::steady_clock::now();
    const auto each = [](auto spent) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(spent).count() / kCount);
    };
    std::printf("timing: a write %lld us, a read %lld us (usbhid and dummy_hcd, %d each)\n",
                each(written - start), each(read - written), kCount);
    bus.Close(opened.handle);
    camera.Unplug();
    camera.Remove();
}

void RunUsb(int replugs, bool withUdev) {
    Check(mount("none", "/sys/kernel/config", "configfs", 0, nullptr) == 0, "configfs mounted");
    kamvio::HidrawBus bus;
    UsbCamera camera;
    RunTwoPorts(bus);
    MeasureTransfers(bus, camera);
    if (access("/contract", X_OK) == 0) RunContractOnUsbCamera(bus, camera);
    if (access("/kamvio-ctl", X_OK) == 0) RunCtlOnUsbCamera(bus, camera);
    // Each of the camera's product ids, through enumeration, a write and reads.
    for (const std::uint16_t product : kamvio::kCameraProductIds) {
        char name[64];
        std::snprintf(name, sizeof name, "product %04x: ", product);
        const std::string at = name;
        Check(camera.Make(0x04B4, product, "KVUSB0001") && camera.Plug(), at + "gadget plugged");
        std::vector<kamvio::HidInterfaceInfo> cameras;
        Check(WaitFor([&] { return (cameras = ListCameras(bus)).size() == 1; }, 10000),
              at + "the camera is listed through usbhid");
        if (cameras.size() == 1) {
            const auto& info = cameras[0];
            Check(info.vendorId == 0x04B4 && info.productId == product, at + "its ids");
            Check(info.serial == "KVUSB0001", at + "the USB serial string: '" + info.serial + "'");
            Check(info.port == "1-1", at + "the USB port from the topology: '" + info.port + "'");
            Check(info.product == "Kamvio USB camera",
                  at + "the name usbhid gives it: '" + info.product + "'");
            const kamvio::HidOpenResult opened = bus.Open(info.path);
            Check(opened.handle >= 0, at + "opened: " + opened.reason);
            camera.TakeLog();
            const kamvio::HidStatus wrote =
                kamvio::WriteTransfer(bus, opened.handle, 0x06, Bytes{0xB4});
            Bytes one(1);
            const kamvio::HidStatus read = kamvio::ReadTransfer(bus, opened.handle, 0x06, one);
            Check(wrote.ok && read.ok && one[0] == 0xB4,
                  at + "a write read back through SET_REPORT and GET_REPORT: " + wrote.reason +
                      read.reason);
            const std::vector<std::string> expected = {
                ReportLine({0x11, 0x00, 0x06, 0x01, 0xB4}, 36),
                ReportLine({0x0F, 0x00, 0x06, 0x01}, 4)};
            const std::vector<std::string> seen = camera.TakeLog(expected.size());
            Check(seen == expected, at + "the camera saw exactly the program's bytes: " +
                                        (seen.empty() ? std::string("none") : seen[0]));
            bus.Close(opened.handle);
        }
        if (withUdev) CheckRuleOnUsb(0x04B4, product, true);
        camera.Unplug();
        Check(WaitFor([&] { return ListCameras(bus).empty(); }, 10000), at + "unplugged");
        camera.Remove();
    }
    // The rule gives nothing to a device of another product or vendor on the same path.
    if (withUdev) {
        for (const auto& [vendor, product] :
             {std::pair<std::uint16_t, std::uint16_t>{0x04B4, 0x1234}, {0x046D, 0x00D0}}) {
            Check(camera.Make(vendor, product, "KVUSB0009") && camera.Plug(),
                  "other gadget plugged");
            CheckRuleOnUsb(vendor, product, false);
            camera.Unplug();
            camera.Remove();
        }
    }

    // Unplug and plug again: each change seen, nothing leaked, and a transfer while the camera
    // goes fails with its reason without hanging.
    Check(camera.Make(0x04B4, 0x00D0, "KVUSB0002") && camera.Plug(), "gadget for the replugs");
    const auto descriptors = [] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)entry;
            ++count;
        }
        return count;
    };
    const std::size_t before = descriptors();
    int seen = 0;
    for (int i = 0; i < replugs; ++i) {
        std::vector<kamvio::HidInterfaceInfo> cameras;
        if (!WaitFor([&] { return (cameras = ListCameras(bus)).size() == 1; }, 10000)) {
            Check(false, "replug " + std::to_string(i) + ": the camera is not listed");
            PrintKernelLog();
            break;
        }
        const kamvio::HidOpenResult opened = bus.Open(cameras[0].path);
        camera.Unplug();
        Bytes one(1);
        const auto start = std::chrono::steady_clock::now();
        const kamvio::HidStatus read = kamvio::ReadTransfer(bus, opened.handle, 0x06, one);
        const auto spent = std::chrono::steady_clock::now() - start;
        bus.Close(opened.handle);
        if (read.ok || read.reason.empty() || spent > std::chrono::seconds(10)) {
            Check(false,
                  "replug " + std::to_string(i) + ": a read after the unplug: " + read.reason);
            break;
        }
        if (!WaitFor([&] { return ListCameras(bus).empty(); }, 10000)) {
            Check(false, "replug " + std::to_string(i) + ": the camera stays listed");
            break;
        }
        if (!camera.Plug()) {
            Check(false, "replug " + std::to_string(i) + ": the gadget cannot be bound");
            PrintKernelLog();
            break;
        }
        ++seen;
    }
    Check(seen == replugs, std::to_string(seen) + " of " + std::to_string(replugs) +
                               " unplugs and replugs seen, reads during them failed with a reason");
    Check(WaitFor([&] { return ListCameras(bus).size() == 1; }, 10000) && descriptors() == before,
          "no descriptor leaked (" + std::to_string(descriptors()) + " open, " +
              std::to_string(before) + " before)");
    camera.Unplug();
    camera.Remove();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "output";
    if (mode == "reader" && argc == 6) {
        return RunReader(argv[2], static_cast<std::uint8_t>(std::stoul(argv[3], nullptr, 16)),
                         static_cast<std::uint8_t>(std::stoul(argv[4], nullptr, 16)),
                         std::stoi(argv[5]));
    }
    if (mode == "udev") {
        RunUdev();
        CheckWorkerBesideHotPlug();
    } else if (mode == "usb") {
        RunUsb(argc > 2 ? std::stoi(argv[2]) : 100, access("/bin/udevadm", X_OK) == 0);
    } else {
        Run(mode == "set-report");
    }
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    std::fflush(stdout);
    // isa-debug-exit turns the byte into qemu's exit status (byte * 2 + 1).
    if (ioperm(0xf4, 1, 1) == 0) outb(g_failed == 0 ? 0 : 1, 0xf4);
    return g_failed == 0 ? 0 : 1;
}
