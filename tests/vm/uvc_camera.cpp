// A whole camera on the kernel's real USB stack, for the booted-kernel tests: one USB device
// with a UVC video function (YUYV 160x120 over a bulk endpoint) and the HID interface,
// served through GadgetFS by this one program. With dummy_hcd the host side of the same
// kernel binds uvcvideo and usbhid to it: a capture node and a hidraw node on one device.
//   uvc_camera GADGETFS_DIR LOG
// The video is grey bars whose brightness follows the frame number (see Frame()); the HID
// interface keeps registers as the other virtual camera does and logs each report in LOG.
// A processing unit offers one standard control, brightness (0..255, default 128), whose
// every SET_CUR is logged in LOG too ("set-cur brightness 8c 00").
// SIGTERM or SIGINT ends it, which unplugs the camera.
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/gadgetfs.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "tests/vm/hid_register_camera.h"

namespace {

using namespace kamvio::vm;

volatile sig_atomic_t g_stop = 0;
std::atomic<bool> g_videoEnded{false};  // the video thread has let go of its endpoint

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr std::uint32_t kFrameBytes = kWidth * kHeight * 2;
// The frame intervals the camera offers, in 100 ns units: 10 frames a second (its default)
// and 5. Frames go as fast as the host takes them; the chosen interval is what the probe
// control answers, so that the host's choice shows.
constexpr std::uint32_t kFrameInterval = 1000000;
constexpr std::uint32_t kSlowFrameInterval = 2000000;
// Each bulk transfer carries one payload: a 2-byte header and at most this much data.
constexpr std::uint32_t kPayloadBytes = 4096;
constexpr std::uint8_t kVideoEndpoint = USB_DIR_IN | 1;  // dummy_hcd's "ep1in-bulk"
constexpr std::uint8_t kHidEndpoint = USB_DIR_IN | 5;    // its "ep5in-int"
constexpr int kVideoControl = 0, kVideoStreaming = 1, kHidInterface = 2;
// The processing unit's id, and its brightness control's selector (PU_BRIGHTNESS_CONTROL).
constexpr std::uint8_t kProcessingUnit = 3;
constexpr unsigned kBrightnessSelector = 0x02;
constexpr std::uint8_t kYuy2Guid[16] = {0x59, 0x55, 0x59, 0x32, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
const char* const kStrings[] = {"Kamvio", "USB camera", "KVUVC0001"};

void Add(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The class-specific descriptors of the video function (UVC 1.0): a camera terminal feeding
// a processing unit with brightness, which feeds a streaming output terminal; one
// uncompressed format with one frame size at two rates.
void AddVideo(Bytes& out, unsigned bulkPacket) {
    Add(out, {8, 0x0B, kVideoControl, 2, 0x0E, 0x03, 0, 0});  // interface association
    Add(out, {9, USB_DT_INTERFACE, kVideoControl, 0, 0, 0x0E, 0x01, 0, 0});
    Add(out, {13, 0x24, 0x01});  // VC header: UVC 1.0, 51 bytes in all, one streaming interface
    Le16(out, 0x0100);
    Le16(out, 13 + 18 + 11 + 9);
    Le32(out, 48000000);
    Add(out, {1, kVideoStreaming});
    Add(out, {18, 0x24, 0x02, 1});  // camera terminal 1, no controls
    Le16(out, 0x0201);
    Add(out, {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0});
    // Processing unit 3, fed by terminal 1: no digital multiplier, two bytes of controls of
    // which D0 (brightness) is set, no name.
    Add(out, {11, 0x24, 0x05, kProcessingUnit, 1, 0, 0, 2, 0x01, 0x00, 0});
    Add(out, {9, 0x24, 0x03, 2});  // output terminal 2 (streaming), fed by unit 3
    Le16(out, 0x0101);
    Add(out, {0, kProcessingUnit, 0});

    Add(out, {9, USB_DT_INTERFACE, kVideoStreaming, 0, 1, 0x0E, 0x02, 0, 0});
    Add(out, {14, 0x24, 0x01, 1});  // VS input header: one format
    Le16(out, 14 + 27 + 34 + 6);
    Add(out, {kVideoEndpoint, 0, 2, 0, 0, 0, 1, 0});
    Add(out, {27, 0x24, 0x04, 1, 1});  // uncompressed format 1, YUY2, one frame size
    out.insert(out.end(), std::begin(kYuy2Guid), std::end(kYuy2Guid));
    Add(out, {16, 1, 0, 0, 0, 0});
    Add(out, {34, 0x24, 0x05, 1, 0});  // frame 1: 160x120 at 10 or 5 frames a second
    Le16(out, kWidth);
    Le16(out, kHeight);
    Le32(out, kFrameBytes * 8 * 5);
    Le32(out, kFrameBytes * 8 * 10);
    Le32(out, kFrameBytes);
    Le32(out, kFrameInterval);
    out.push_back(2);
    Le32(out, kFrameInterval);
    Le32(out, kSlowFrameInterval);
    Add(out, {6, 0x24, 0x0D, 1, 1, 4});  // colour matching: BT.709 primaries, BT.601 matrix
    Add(out, {7, USB_DT_ENDPOINT, kVideoEndpoint, USB_ENDPOINT_XFER_BULK});
    Le16(out, bulkPacket);
    out.push_back(0);
}

void AddHid(Bytes& out, std::uint8_t interval) {
    Add(out, {9, USB_DT_INTERFACE, kHidInterface, 0, 1, USB_CLASS_HID, 0, 0, 0});
    Add(out, {9, 0x21, 0x11, 0x01, 0, 1, 0x22});
    Le16(out, sizeof kReportDescriptor);
    Add(out, {7, USB_DT_ENDPOINT, kHidEndpoint, USB_ENDPOINT_XFER_INT});
    Le16(out, 64);
    out.push_back(interval);
}

Bytes Configuration(unsigned bulkPacket, std::uint8_t hidInterval) {
    Bytes body;
    AddVideo(body, bulkPacket);
    AddHid(body, hidInterval);
    Bytes out = {9, USB_DT_CONFIG};
    Le16(out, static_cast<unsigned>(9 + body.size()));
    Add(out, {3, 1, 0, 0x80, 50});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// What GadgetFS takes on its controller file: a tag, the full- and high-speed
// configurations, the device descriptor (a composite device: class from the association).
Bytes DeviceDescriptors(std::uint16_t product) {
    Bytes out;
    Le32(out, 0);
    const Bytes full = Configuration(64, 10);
    const Bytes high = Configuration(512, 4);
    out.insert(out.end(), full.begin(), full.end());
    out.insert(out.end(), high.begin(), high.end());
    Add(out, {18, USB_DT_DEVICE});
    Le16(out, 0x0200);
    Add(out, {0xEF, 0x02, 0x01, 64});
    Le16(out, 0x04B4);
    Le16(out, product);
    Le16(out, 0x0100);
    Add(out, {1, 2, 3, 1});
    return out;
}

// What GadgetFS takes on an endpoint's file: a tag, then the endpoint's descriptor at full
// and at high speed.
Bytes EndpointDescriptors(std::uint8_t address, std::uint8_t type, unsigned full, unsigned high,
                          std::uint8_t fullInterval, std::uint8_t highInterval) {
    std::array<std::uint8_t, 4 + 2 * 7> out{1};  // the tag: 1, in host order
    const std::pair<unsigned, std::uint8_t> speeds[] = {{full, fullInterval}, {high, highInterval}};
    for (std::size_t i = 0; i < 2; ++i) {
        std::uint8_t* at = out.data() + 4 + 7 * i;
        at[0] = 7;
        at[1] = USB_DT_ENDPOINT;
        at[2] = address;
        at[3] = type;
        at[4] = static_cast<std::uint8_t>(speeds[i].first & 0xFF);
        at[5] = static_cast<std::uint8_t>(speeds[i].first >> 8);
        at[6] = speeds[i].second;
    }
    return Bytes(out.begin(), out.end());
}

Bytes StringDescriptor(unsigned index) {
    if (index == 0) return {4, USB_DT_STRING, 0x09, 0x04};  // English (US)
    if (index > std::size(kStrings)) return {};
    Bytes out = {0, USB_DT_STRING};
    for (const char* c = kStrings[index - 1]; *c; ++c) Le16(out, static_cast<unsigned char>(*c));
    out[0] = static_cast<std::uint8_t>(out.size());
    return out;
}

// The streaming parameters the camera agrees to (UVC 1.0: 26 bytes): its one format and
// size at `interval`.
Bytes ProbeControl(std::uint32_t interval) {
    Bytes out(26, 0);  // bmHint, key frame rate, P frame rate, quality, window, wDelay: 0
    const auto put32 = [&out](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    out[2] = 1;                // format 1
    out[3] = 1;                // frame 1
    put32(4, interval);        // dwFrameInterval
    put32(18, kFrameBytes);    // dwMaxVideoFrameSize
    put32(22, kPayloadBytes);  // dwMaxPayloadTransferSize
    return out;
}

// Frame n: eight grey bars, left to right from black up; each frame a step brighter,
// so that both the bars and the frame's number show in the picture.
Bytes Frame(std::uint32_t n) {
    Bytes out(kFrameBytes);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 2;
            out[at] = static_cast<std::uint8_t>(16 + (x * 8 / kWidth) * 24 + n % 8);
            out[at + 1] = 128;
        }
    }
    return out;
}

// An endpoint of the controller, enabled with its descriptors for both speeds; -1 on failure.
int EnableEndpoint(const std::string& file, const Bytes& descriptors) {
    const int ep = open(file.c_str(), O_RDWR);
    if (ep >= 0 && write(ep, descriptors.data(), descriptors.size()) < 0) {
        std::fprintf(stderr, "uvc_camera: %s: %s\n", file.c_str(), std::strerror(errno));
        close(ep);
        return -1;
    }
    return ep;
}

// Sends frames for as long as the host takes them. A write blocks while the host does not
// stream; each frame's payloads carry the frame id bit, the last one the end-of-frame bit.
void StreamVideo(int ep) {
    // Only the control requests need to run first; the frames wait for the host anyway.
    const sched_param normal{0};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    for (std::uint32_t n = 0; !g_stop; ++n) {
        const Bytes frame = Frame(n);
        for (std::size_t at = 0; at < frame.size() && !g_stop;) {
            const std::size_t part = std::min<std::size_t>(kPayloadBytes - 2, frame.size() - at);
            const bool last = at + part == frame.size();
            Bytes payload = {2, static_cast<std::uint8_t>(0x80 | (n & 1) | (last ? 0x02 : 0))};
            payload.insert(payload.end(), frame.begin() + static_cast<std::ptrdiff_t>(at),
                           frame.begin() + static_cast<std::ptrdiff_t>(at + part));
            if (write(ep, payload.data(), payload.size()) < 0) {
                if (errno == EINTR) continue;
                break;  // unplugged or ended
            }
            at += part;
        }
    }
    close(ep);
    g_videoEnded = true;
}

class UvcCamera {
public:
    UvcCamera(std::string dir, FILE* log) : m_dir(std::move(dir)), m_log(log), m_hid(log) {}
    // The video thread's write ends before the device leaves the bus: a write still blocked
    // when ep0 closes holds its endpoint's lock, which GadgetFS's unbind then waits for
    // without end. A signal to that thread interrupts the write (no SA_RESTART).
    ~UvcCamera() {
        if (m_video.joinable()) {
            for (int i = 0; i < 500 && !g_videoEnded; ++i) {
                pthread_kill(m_video.native_handle(), SIGTERM);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (g_videoEnded) {
                m_video.join();
            } else {
                std::fprintf(stderr, "uvc_camera: the video thread is still blocked\n");
                m_video.detach();  // ends with the process
            }
        }
        if (m_hidEndpoint >= 0) close(m_hidEndpoint);
    }

    void Setup(int ep0, const usb_ctrlrequest& request) {
        const bool in = request.bRequestType & USB_DIR_IN;
        const unsigned type = request.bRequestType & USB_TYPE_MASK;
        const unsigned recipient = request.bRequestType & USB_RECIP_MASK;
        const unsigned interface = request.wIndex & 0xFF;
        if (type == USB_TYPE_STANDARD && request.bRequest == USB_REQ_SET_CONFIGURATION) {
            // Both endpoints are enabled before the request is acknowledged, so the host finds
            // them ready. The HID endpoint is never written: reports go by control requests.
            if (request.wValue != 0 && !m_video.joinable()) {
                m_hidEndpoint = EnableEndpoint(
                    m_dir + "/ep5in-int",
                    EndpointDescriptors(kHidEndpoint, USB_ENDPOINT_XFER_INT, 64, 64, 10, 4));
                const int video = EnableEndpoint(
                    m_dir + "/ep1in-bulk",
                    EndpointDescriptors(kVideoEndpoint, USB_ENDPOINT_XFER_BULK, 64, 512, 0, 0));
                if (video >= 0) m_video = std::thread(StreamVideo, video);
            }
            (void)!read(ep0, nullptr, 0);  // acknowledged
        } else if (type == USB_TYPE_STANDARD && request.bRequest == USB_REQ_SET_INTERFACE) {
            (void)!read(ep0, nullptr, 0);  // one setting per interface: nothing changes
        } else if (in && type == USB_TYPE_STANDARD && request.bRequest == USB_REQ_GET_DESCRIPTOR &&
                   (request.wValue >> 8) == USB_DT_STRING) {
            const Bytes text = StringDescriptor(request.wValue & 0xFF);
            if (text.empty()) {
                (void)!read(ep0, nullptr, 0);
            } else {
                Reply(ep0, text, request.wLength);
            }
        } else if (recipient == USB_RECIP_INTERFACE && interface == kHidInterface) {
            m_hid.Setup(ep0, request);
        } else if (type == USB_TYPE_CLASS && recipient == USB_RECIP_INTERFACE &&
                   interface == kVideoStreaming) {
            Streaming(ep0, request);
        } else if (type == USB_TYPE_CLASS && recipient == USB_RECIP_INTERFACE &&
                   interface == kVideoControl && (request.wIndex >> 8) == kProcessingUnit) {
            ProcessingUnit(ep0, request);
        } else if (in) {
            (void)!read(ep0, nullptr, 0);  // stalled
        } else {
            (void)!write(ep0, nullptr, 0);
        }
    }

private:
    // The probe and commit controls: the current setting is the interval last asked for
    // (the nearer of the two offered); the others answer the default.
    void Streaming(int ep0, const usb_ctrlrequest& request) {
        const unsigned selector = request.wValue >> 8;
        if (selector != 1 && selector != 2) {
            (void)!((request.bRequestType & USB_DIR_IN) ? read(ep0, nullptr, 0)
                                                        : write(ep0, nullptr, 0));
            return;
        }
        switch (request.bRequest) {
            case 0x01: {  // SET_CUR
                Bytes data(request.wLength);
                const ssize_t got = read(ep0, data.data(), data.size());
                if (got >= 8) {
                    const std::uint32_t asked = data[4] | data[5] << 8 | data[6] << 16 |
                                                static_cast<std::uint32_t>(data[7]) << 24;
                    if (asked != 0) {
                        m_interval = asked >= (kFrameInterval + kSlowFrameInterval) / 2
                                         ? kSlowFrameInterval
                                         : kFrameInterval;
                    }
                }
                break;
            }
            case 0x81:  // GET_CUR
                Reply(ep0, ProbeControl(m_interval), request.wLength);
                break;
            case 0x82:  // GET_MIN
            case 0x83:  // GET_MAX
            case 0x87:  // GET_DEF
                Reply(ep0, ProbeControl(kFrameInterval), request.wLength);
                break;
            case 0x85:  // GET_LEN
                Reply(ep0, {26, 0}, request.wLength);
                break;
            case 0x86:  // GET_INFO: GET and SET supported
                Reply(ep0, {0x03}, request.wLength);
                break;
            default:
                (void)!read(ep0, nullptr, 0);
        }
    }

    // The processing unit's brightness: its range and default, its value, and each SET_CUR
    // logged with its two bytes as they came (little endian).
    void ProcessingUnit(int ep0, const usb_ctrlrequest& request) {
        const bool in = request.bRequestType & USB_DIR_IN;
        if ((request.wValue >> 8) != kBrightnessSelector) {
            (void)!(in ? read(ep0, nullptr, 0) : write(ep0, nullptr, 0));  // stalled
            return;
        }
        auto number = [](unsigned value) {
            Bytes out;
            Le16(out, value);
            return out;
        };
        switch (request.bRequest) {
            case 0x01: {  // SET_CUR
                Bytes data(request.wLength);
                const ssize_t got = read(ep0, data.data(), data.size());
                std::fputs("set-cur brightness", m_log);
                for (ssize_t i = 0; i < got; ++i) std::fprintf(m_log, " %02x", data[i]);
                std::fputc('\n', m_log);
                std::fflush(m_log);
                if (got == 2) m_brightness = data[0] | (data[1] << 8);
                break;
            }
            case 0x81:  // GET_CUR
                Reply(ep0, number(m_brightness), request.wLength);
                break;
            case 0x82:  // GET_MIN
                Reply(ep0, number(0), request.wLength);
                break;
            case 0x83:  // GET_MAX
                Reply(ep0, number(255), request.wLength);
                break;
            case 0x84:  // GET_RES
                Reply(ep0, number(1), request.wLength);
                break;
            case 0x85:  // GET_LEN
                Reply(ep0, number(2), request.wLength);
                break;
            case 0x86:  // GET_INFO: GET and SET supported
                Reply(ep0, {0x03}, request.wLength);
                break;
            case 0x87:  // GET_DEF
                Reply(ep0, number(128), request.wLength);
                break;
            default:
                (void)!(in ? read(ep0, nullptr, 0) : write(ep0, nullptr, 0));
        }
    }

    std::string m_dir;
    FILE* m_log;
    unsigned m_brightness = 128;
    HidRegisterCamera m_hid;
    std::thread m_video;
    int m_hidEndpoint = -1;
    std::uint32_t m_interval = kFrameInterval;  // the probe's current frame interval
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: uvc_camera GADGETFS_DIR LOG\n");
        return 2;
    }
    struct sigaction stop {};
    stop.sa_handler = [](int) { g_stop = 1; };
    sigaction(SIGTERM, &stop, nullptr);  // no SA_RESTART: a blocked read returns
    sigaction(SIGINT, &stop, nullptr);
    // GadgetFS finishes an OUT request's status stage before this program has read its data;
    // the host's next request must not find that data still waiting (GadgetFS would then
    // stall it). Running first whenever the kernel wakes it keeps the program ahead.
    const sched_param priority{sched_get_priority_min(SCHED_FIFO)};
    if (sched_setscheduler(0, SCHED_FIFO, &priority) != 0) {
        std::fprintf(stderr, "uvc_camera: no real-time priority: %s\n", std::strerror(errno));
    }
    const std::string dir = argv[1];
    FILE* log = std::fopen(argv[2], "a");
    const int ep0 = open((dir + "/dummy_udc").c_str(), O_RDWR);
    const Bytes descriptors = DeviceDescriptors(0x00D0);
    if (!log || ep0 < 0 || write(ep0, descriptors.data(), descriptors.size()) < 0) {
        std::fprintf(stderr, "uvc_camera: %s\n", std::strerror(errno));
        return 1;
    }
    {
        UvcCamera camera(dir, log);
        while (!g_stop) {
            usb_gadgetfs_event events[4];
            const ssize_t got = read(ep0, events, sizeof events);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EIDRM) continue;
                break;
            }
            for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof events[0]); ++i) {
                if (events[i].type == GADGETFS_SETUP) camera.Setup(ep0, events[i].u.setup);
            }
        }
    }
    close(ep0);  // the device leaves the bus
    std::fclose(log);
    // The video thread may still be blocked in a write on the gone endpoint.
    _exit(0);
}
