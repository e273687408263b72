// A camera on the kernel's real USB stack, for the booted-kernel tests: the HID interface of
// a USB gadget served through FunctionFS. With dummy_hcd the host side of the same kernel
// enumerates it through usbcore and usbhid, as it would a camera on a USB port.
//   usb_camera FFS_DIR LOG [REGISTERS]
// FFS_DIR is a mounted FunctionFS instance. The camera keeps 256 registers: a 0x11 report
// stores its bytes, a 0x0F report chooses what the next 0x10 input report holds. They start
// at zero, or with the bytes REGISTERS lists from register 0 on, as `kamvio-ctl read` prints
// them ("0x96 0x8c ..."): a camera that comes up in a known state. Every
// report it receives is appended to LOG as "set-report 11 00 05 01 01 ...". SIGTERM or
// SIGINT ends it, which unplugs the camera.
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/vm/hid_register_camera.h"

namespace {

using namespace kamvio::vm;

volatile sig_atomic_t g_stop = 0;

// One speed's descriptors: the HID interface, its HID descriptor and an interrupt-IN
// endpoint. With no OUT endpoint, the host sends output reports as SET_REPORT requests.
void AddInterface(Bytes& out, std::uint8_t interval) {
    const std::uint8_t interface[] = {9, USB_DT_INTERFACE, 0, 0, 1, USB_CLASS_HID, 0, 0, 1};
    out.insert(out.end(), std::begin(interface), std::end(interface));
    const std::uint8_t hid[] = {9, 0x21, 0x11, 0x01, 0, 1, 0x22};
    out.insert(out.end(), std::begin(hid), std::end(hid));
    Le16(out, sizeof kReportDescriptor);
    const std::uint8_t endpoint[] = {7, USB_DT_ENDPOINT, USB_DIR_IN | 1, USB_ENDPOINT_XFER_INT};
    out.insert(out.end(), std::begin(endpoint), std::end(endpoint));
    Le16(out, 64);
    out.push_back(interval);
}

Bytes Descriptors() {
    Bytes body;
    Le32(body, 3);  // full speed: three descriptors
    Le32(body, 3);  // high speed
    AddInterface(body, 10);
    AddInterface(body, 4);
    Bytes out;
    Le32(out, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    Le32(out, static_cast<std::uint32_t>(12 + body.size()));
    Le32(out, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Strings() {
    const char name[] = "Kamvio camera HID";
    Bytes out;
    Le32(out, FUNCTIONFS_STRINGS_MAGIC);
    Le32(out, static_cast<std::uint32_t>(16 + 2 + sizeof name));
    Le32(out, 1);  // strings
    Le32(out, 1);  // languages
    Le16(out, 0x0409);
    out.insert(out.end(), name, name + sizeof name);
    return out;
}

// The bytes of a file of hex numbers; false when it cannot be read or holds anything else.
bool ReadRegisters(const char* path, Bytes& out) {
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    unsigned value = 0;
    int got = 0;
    while ((got = std::fscanf(file, "%x", &value)) == 1 && value <= 0xFF && out.size() < 256) {
        out.push_back(static_cast<std::uint8_t>(value));
    }
    const bool ended = got == EOF && !std::ferror(file);
    std::fclose(file);
    return ended;
}

bool WriteAll(int fd, const Bytes& bytes) {
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: usb_camera FFS_DIR LOG [REGISTERS]\n");
        return 2;
    }
    Bytes registers;
    if (argc == 4 && !ReadRegisters(argv[3], registers)) {
        std::fprintf(stderr, "usb_camera: %s: not a list of register bytes\n", argv[3]);
        return 2;
    }
    struct sigaction stop {};
    stop.sa_handler = [](int) { g_stop = 1; };
    sigaction(SIGTERM, &stop, nullptr);  // no SA_RESTART: a blocked read returns
    sigaction(SIGINT, &stop, nullptr);
    FILE* log = std::fopen(argv[2], "a");
    const int ep0 = open((std::string(argv[1]) + "/ep0").c_str(), O_RDWR);
    if (!log || ep0 < 0 || !WriteAll(ep0, Descriptors()) || !WriteAll(ep0, Strings())) {
        std::fprintf(stderr, "usb_camera: %s\n", std::strerror(errno));
        return 1;
    }
    HidRegisterCamera camera(log);
    camera.SetRegisters(registers);
    while (!g_stop) {
        usb_functionfs_event events[4];
        const ssize_t got = read(ep0, events, sizeof events);
        if (got < 0) {
            // EIDRM: a request was cancelled before it was answered (the host gave up on it,
            // or another event came first); a camera goes on with the next one.
            if (errno == EINTR || errno == EAGAIN || errno == EIDRM) continue;
            std::fprintf(stderr, "usb_camera: reading endpoint 0: %s\n", std::strerror(errno));
            break;
        }
        for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof events[0]); ++i) {
            if (events[i].type == FUNCTIONFS_SETUP) camera.Setup(ep0, events[i].u.setup);
        }
    }
    close(ep0);
    std::fclose(log);
    return 0;
}
