/*
 * Carries out one run's dealings with a camera. SelectCamera picks it from the bus, and OpenCamera
 * opens it and creates the SyncCamera that register transfers go through. Write, Read,
 * ReadSettings and State therefore need a successful OpenCamera first, while Apply opens the
 * camera itself. Video controls take a path of their own: VideoControlsOf needs only a selected
 * camera, and SetVideo needs VideoControlsOf to have succeeded.
 */
#include "cli/ctl_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "cli/ctl_text.h"
#include "link/camera_ids.h"
#include "model/settings.h"
#include "model/text_rules.h"

namespace kamvio {

// The command line and both streams are held by reference and must outlive the session; the bus is
// shared.
Session::Session(const CtlLine& line, std::shared_ptr<HidBus> bus, std::ostream& out,
                 std::ostream& err)
    : m_line(line), m_bus(std::move(bus)), m_out(out), m_err(err) {}

Session::~Session() {
    if (m_handle != kInvalidHidHandle) m_bus->Close(m_handle);
}

// Returning the status lets a caller report and leave in one statement.
int Session::Fail(const std::string& why) {
    m_err << "kamvio-ctl: " << why << "\n";
    return CTL_FAILED;
}

// The bus is asked anew on each call and its order is kept, since that order is what `--camera K`
// counts.
std::vector<HidInterfaceInfo> Session::Cameras() {
    std::vector<HidInterfaceInfo> cameras;
    for (HidInterfaceInfo& info : m_bus->Enumerate()) {
        if (IsCamera(info)) cameras.push_back(std::move(info));
    }
    return cameras;
}

int Session::SelectCamera() {
    const auto cameras = Cameras();
    if (cameras.empty()) return Fail(Say(KamvioCtl::tr("no camera is attached")));
    if (!m_line.device.empty()) {
        // A camera's own path (as `list` shows it) names it; else the node is looked at, links
        // followed, and it must be the very character device of a camera: a file that only
        // bears a camera node's name names none.
        auto found = std::find_if(cameras.begin(), cameras.end(), [&](const HidInterfaceInfo& c) {
            return c.path == m_line.device;
        });
        if (found == cameras.end()) {
            struct stat node {};
            if (::stat(m_line.device.c_str(), &node) != 0) {
                return Fail(
                    Say(KamvioCtl::tr("%1 is none of the attached cameras: %2")
                            .arg(Q(m_line.device), QString::fromLocal8Bit(std::strerror(errno)))));
            }
            if (!S_ISCHR(node.st_mode)) {
                return Fail(Say(KamvioCtl::tr("%1 is not a device node").arg(Q(m_line.device))));
            }
            found = std::find_if(cameras.begin(), cameras.end(), [&](const HidInterfaceInfo& c) {
                // A camera with device number 0 can be picked by its path only; without this test
                // it would match a node that reports 0 too.
                return c.devnum != 0 && c.devnum == static_cast<std::uint64_t>(node.st_rdev);
            });
        }
        if (found == cameras.end()) {
            return Fail(
                Say(KamvioCtl::tr("%1 is none of the attached cameras").arg(Q(m_line.device))));
        }
        m_camera = *found;
        return CTL_OK;
    }
    if (m_line.camera > static_cast<int>(cameras.size())) {
        return Fail(Say(KamvioCtl::tr("there is no camera %1; %2 attached")
                            .arg(m_line.camera)
                            .arg(cameras.size())));
    }
    // K counts from 1 and StoreCamera refuses anything lower, so with two cameras K = 2 gives
    // index 1 and K = 3 was refused above.
    m_camera = cameras[static_cast<std::size_t>(m_line.camera - 1)];
    return CTL_OK;
}

int Session::OpenCamera() {
    // A camera is listed with its path: an empty one is no camera selected yet.
    if (m_camera.path.empty()) {
        if (int status = SelectCamera(); status != CTL_OK) return status;
    }
    HidOpenResult opened = m_bus->Open(m_camera.path);
    if (opened.handle == kInvalidHidHandle) {
        std::string why = Say(
            KamvioCtl::tr("cannot open camera %1: %2").arg(m_line.camera).arg(Q(opened.reason)));
        if (const std::string hint = AccessHint(opened.error); !hint.empty()) why += "\n" + hint;
        return Fail(why);
    }
    // From here on the destructor has a handle to close, and the transfer methods have an m_sync
    // to use.
    m_handle = opened.handle;
    m_sync.emplace(*m_bus, m_handle);
    return CTL_OK;
}

HidStatus Session::Write(std::uint16_t regAddr, std::span<const std::uint8_t> bytes) {
    return m_sync->Write(regAddr, bytes);
}

HidStatus Session::Read(std::uint16_t regAddr, std::span<std::uint8_t> bytes) {
    return m_sync->Read(regAddr, bytes);
}

int Session::Apply(const std::vector<ProfileEntry>& entries) {
    if (int status = OpenCamera(); status != CTL_OK) return status;
    const SyncCamera::ApplyResult applied = m_sync->Apply(entries);
    if (!applied.status) {
        // `failed` is an index into the entries passed in, used only when the status reports a
        // failure.
        const ProfileEntry& entry = entries[applied.failed];
        return Fail(Say(KamvioCtl::tr("transfer failed at %1=%2: %3")
                            .arg(Q(entry.name), Q(entry.value), Q(applied.status.reason))));
    }
    return CTL_OK;
}

int Session::ReadSettings(const std::vector<std::string>& names,
                          std::vector<DecodedSetting>& settings) {
    SyncCamera::ReadBackResult read = m_sync->ReadBack(names);
    if (!read.status) {
        return Fail(Say(
            KamvioCtl::tr("cannot read register 0x%1 (%2): %3")
                .arg(Q(Hex2(read.failed->regAddr)), Q(read.failed->name), Q(read.status.reason))));
    }
    // The caller's vector is replaced only on success; after a failure it is as it was.
    settings = std::move(read.settings);
    return CTL_OK;
}

const VideoControlSet* Session::VideoControlsOf(std::string* failure) {
    // m_video doubles as the mark that m_videoSet is filled, which is why a failure below resets
    // it: the next call then tries again.
    if (m_video) return &m_videoSet;
    if (m_camera.path.empty() && SelectCamera() != CTL_OK) return nullptr;
    VideoStatus status;
    m_video = OpenCameraVideoControls(*m_bus, m_camera.path, status);
    VideoControlList list;
    // Opening, listing and reading share one status, and each step runs only if the one before it
    // worked, so a single test below reports whichever failed.
    if (m_video) status = m_video->List(list);
    std::vector<VideoControlValue> values;
    for (const VideoControlInfo& info : list.controls) {
        // Buttons and write-only controls have no value to read. They stay in the list but are
        // left out of the request.
        if (info.kind != VideoControlKind::Button && !info.Has(kVideoFlagWriteOnly)) {
            values.push_back({info.id, 0});
        }
    }
    if (status) status = m_video->Get(values);
    if (!status) {
        m_video.reset();
        if (failure) {
            *failure = status.reason;
            return nullptr;
        }
        Fail(Say(KamvioCtl::tr("camera %1 has no video controls to use: %2")
                     .arg(m_line.camera)
                     .arg(Q(status.reason))));
        return nullptr;
    }
    // The list is moved away only after the ids to read were collected from it. Callers get a
    // pointer to this member, so they also see what SetVideo changes later.
    m_videoSet = MakeVideoControlSet(std::move(list));
    for (const VideoControlValue& value : values) {
        if (VideoControl* control = m_videoSet.Find(value.id)) control->value = value.value;
    }
    return &m_videoSet;
}

// The value is read back even when setting it failed, so the list shows what the control reports
// and not what was asked for. The returned status is that of the setting alone; a failed read-back
// keeps the former value.
VideoStatus Session::SetVideo(std::uint32_t id, std::int64_t value) {
    VideoStatus status = m_video->Set(id, value);
    VideoControl* control = m_videoSet.Find(id);
    if (control && control->Readable()) {
        std::vector<VideoControlValue> read{{id, 0}};
        if (m_video->Get(read) && !read.empty()) control->value = read[0].value;
    }
    return status;
}

}  // namespace kamvio
