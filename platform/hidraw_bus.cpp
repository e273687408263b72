// Every libudev call and every hidraw ioctl of the program lives in this file.
#include "platform/hidraw_bus.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/v4l2_capture.h"

namespace kamvio {

namespace {

std::optional<std::uint32_t> ParseHexField(std::string_view field) {
    if (field.empty() || field.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : field) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::string CallFailed(const char* call) {
    return std::string(call) + ": " + std::strerror(errno);
}

}  // namespace

std::optional<HidIds> ParseHidId(std::string_view value) {
    const auto first = value.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = value.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto bus = ParseHexField(value.substr(0, first));
    const auto vendor = ParseHexField(value.substr(first + 1, second - first - 1));
    const auto product = ParseHexField(value.substr(second + 1));
    if (!bus || !vendor || !product) return std::nullopt;
    // USB ids are 16 bits wide; anything wider is not a device we could match.
    if (*vendor > 0xFFFF || *product > 0xFFFF) return std::nullopt;
    return HidIds{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
}

HidrawBus::HidrawBus() {
    m_udev = udev_new();
    if (!m_udev) {
        qWarning("kamvio: udev_new: %s; no camera can be found", std::strerror(errno));
        return;
    }
    // The "udev" source delivers events after udev has applied the node's permissions,
    // so a camera announced here can already be opened by the logged-in user.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor) {
        qWarning(
            "kamvio: udev_monitor_new_from_netlink: %s; cameras plugged in later are not "
            "seen",
            std::strerror(errno));
        return;
    }
    udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr);
    if (udev_monitor_enable_receiving(m_monitor) < 0) {
        qWarning(
            "kamvio: udev_monitor_enable_receiving: %s; cameras plugged in later are not "
            "seen",
            std::strerror(errno));
        udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        return;
    }
    m_notifier =
        std::make_unique<QSocketNotifier>(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &HidrawBus::OnMonitorReadable);
}

HidrawBus::~HidrawBus() {
    m_notifier.reset();
    if (m_monitor) udev_monitor_unref(m_monitor);
    if (m_udev) udev_unref(m_udev);
}

void HidrawBus::OnMonitorReadable() {
    bool any = false;
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        udev_device_unref(device);
        any = true;
    }
    if (any) emit DevicesChanged();
}

std::vector<HidInterfaceInfo> HidrawBus::Enumerate() {
    std::vector<HidInterfaceInfo> found;
    if (!m_udev) return found;
    udev_enumerate* enumerate = udev_enumerate_new(m_udev);
    if (!enumerate) return found;
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
        const char* syspath = udev_list_entry_get_name(entry);
        udev_device* device = udev_device_new_from_syspath(m_udev, syspath);
        if (!device) continue;
        HidInterfaceInfo info;
        info.path = syspath;
        if (const char* node = udev_device_get_devnode(device)) info.node = node;
        info.devnum = udev_device_get_devnum(device);
        // The parent "hid" device names the ids, so nothing has to be opened to identify it.
        udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
        const char* hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
        if (const auto ids = hidId ? ParseHidId(hidId) : std::nullopt) {
            info.idsKnown = true;
            info.vendorId = ids->vendorId;
            info.productId = ids->productId;
        }
        // The serial number: the HID device's HID_UNIQ (the USB serial string for USB HID),
        // else the USB device's own; the port: the USB device's name ("1-2.3").
        if (const char* uniq = hid ? udev_device_get_property_value(hid, "HID_UNIQ") : nullptr) {
            info.serial = uniq;
        }
        if (const char* name = hid ? udev_device_get_property_value(hid, "HID_NAME") : nullptr) {
            info.product = name;
        }
        if (udev_device* usb =
                udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
            if (const char* serial = udev_device_get_sysattr_value(usb, "serial");
                serial && info.serial.empty()) {
                info.serial = serial;
            }
            if (const char* name = udev_device_get_sysname(usb)) info.port = name;
        }
        found.push_back(std::move(info));
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    return found;
}

std::string VideoCaptureNode(const std::string& hidSyspath) {
    udev* context = udev_new();
    if (!context) return {};
    std::vector<std::string> nodes;
    udev_device* device = udev_device_new_from_syspath(context, hidSyspath.c_str());
    // The parent belongs to its child: it is not unreferenced on its own.
    udev_device* usb =
        device ? udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")
               : nullptr;
    udev_enumerate* enumerate = usb ? udev_enumerate_new(context) : nullptr;
    if (enumerate) {
        udev_enumerate_add_match_parent(enumerate, usb);
        udev_enumerate_add_match_subsystem(enumerate, "video4linux");
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            udev_device* video =
                udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            if (!video) continue;
            if (const char* node = udev_device_get_devnode(video)) nodes.emplace_back(node);
            udev_device_unref(video);
        }
        udev_enumerate_unref(enumerate);
    }
    if (device) udev_device_unref(device);
    udev_unref(context);
    // video0 before video1 before video10: a UVC camera's picture node comes first.
    std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& node : nodes) {
        if (IsVideoCaptureNode(node)) return node;
    }
    return {};
}

HidOpenResult HidrawBus::Open(const std::string& path) {
    // Open runs on the transfer worker while the GUI thread enumerates with m_udev, and a
    // libudev context belongs to the thread that made it: each open makes its own.
    const std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), &udev_unref);
    if (!context) return HidOpenResult::Failed("udev_new: cannot reach udev", 0);
    udev_device* device = udev_device_new_from_syspath(context.get(), path.c_str());
    // A device that went away has no sysfs entry any more: ENOENT, as for its node.
    if (!device) {
        const int error = errno != 0 ? errno : ENOENT;
        return HidOpenResult::Failed(CallFailed("udev_device_new_from_syspath"), error);
    }
    const char* node = udev_device_get_devnode(device);
    if (!node) {
        udev_device_unref(device);
        return HidOpenResult::Failed("udev_device_get_devnode: the device has no node", ENODEV);
    }
    // Write-only, as the camera is opened on every platform: the hidraw ioctls do not
    // look at the open mode, so HIDIOCGINPUT works on this descriptor too.
    const int fd = ::open(node, O_WRONLY | O_CLOEXEC);
    const int error = errno;
    const HidOpenResult result =
        fd < 0 ? HidOpenResult::Failed(CallFailed("open"), error) : HidOpenResult::Opened(fd);
    udev_device_unref(device);
    return result;
}

void HidrawBus::Close(HidHandle handle) {
    if (handle >= 0) ::close(handle);
}

HidStatus HidrawBus::SendOutputReport(HidHandle handle, const std::uint8_t* buf, std::size_t len) {
    // The ioctl's size field has 14 bits.
    if (len == 0 || len > 0x3FFF)
        return HidStatus::Failure("ioctl (HIDIOCSOUTPUT): bad length", EINVAL);
    if (ioctl(handle, HIDIOCSOUTPUT(len), buf) < 0) {
        if (errno == ENOTTY) {  // kernels before 5.11 know no such ioctl
            return HidStatus::Failure(
                CallFailed("ioctl (HIDIOCSOUTPUT)") + " (HIDIOCSOUTPUT needs Linux 5.11 or later)",
                ENOTTY);
        }
        return HidStatus::Failure(CallFailed("ioctl (HIDIOCSOUTPUT)"), errno);
    }
    return HidStatus::Success();
}

HidStatus HidrawBus::GetInputReport(HidHandle handle, std::uint8_t* buf, std::size_t len) {
    if (len == 0 || len > 0x3FFF)
        return HidStatus::Failure("ioctl (HIDIOCGINPUT): bad length", EINVAL);
    const int got = ioctl(handle, HIDIOCGINPUT(len), buf);
    if (got < 0) return HidStatus::Failure(CallFailed("ioctl (HIDIOCGINPUT)"), errno);
    if (static_cast<std::size_t>(got) < len) {
        return HidStatus::Failure("ioctl (HIDIOCGINPUT): short reply, " + std::to_string(got) +
                                      " of " + std::to_string(len) + " bytes",
                                  EPROTO);
    }
    return HidStatus::Success();
}

namespace {

// Who holds the lock on the node open as `handle`, where the system tells it: "obs, process
// 4242" from /proc/locks and the process's name, or empty when it does not say (the holder
// lives in another PID namespace, say) or it is this program itself. The name is the other
// program's own choice: shown with printable ASCII only.
std::string LockHolder(HidHandle handle) {
    struct stat node {};
    if (fstat(handle, &node) != 0) return {};
    // "1: FLOCK  ADVISORY  WRITE 4242 00:05:321 0 EOF": the file as MAJOR:MINOR:INODE, the
    // device numbers in hexadecimal; a lock waiting for it has "->" before its kind.
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long long>(node.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, type, access, where;
        long pid = 0;
        if (!(fields >> number >> kind >> type >> access >> pid >> where) || kind != "FLOCK" ||
            where != file || pid <= 0 || pid == getpid()) {
            continue;
        }
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        for (char& c : name) {
            if (c < 0x20 || c > 0x7E || c == '\\') c = '?';
        }
        return (name.empty() ? std::string("a process") : name) + ", process " +
               std::to_string(pid);
    }
    return {};
}

}  // namespace

HidStatus HidrawBus::Lock(HidHandle handle, std::chrono::milliseconds bound) {
    // flock has no time-out: try without blocking, and wait a little longer each time
    // (a transfer takes a few milliseconds), until the bound runs out.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (flock(handle, LOCK_EX | LOCK_NB) == 0) return HidStatus::Success();
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return HidStatus::Failure(CallFailed("flock"), errno);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return HidStatus::Failure(CameraBusyReason(LockHolder(handle)), EWOULDBLOCK);
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void HidrawBus::Unlock(HidHandle handle) {
    // Closing the descriptor would release it too; an error here leaves nothing to undo.
    while (flock(handle, LOCK_UN) < 0 && errno == EINTR) {
    }
}

}  // namespace kamvio
