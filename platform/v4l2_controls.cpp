// The controls of a camera's video node: every control ioctl of the program lives in this
// file (the picture's are in v4l2_capture.cpp).
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/v4l2_ioctl.h"
#include "platform/video_controls.h"

namespace kamvio {

// The header spells these values out as plain numbers, and Take and WaitEvents pass the kernel's
// flags and change bits through without translating them. A number that differs from the kernel's
// would make a caller test the wrong bit, so a mismatch stops the build here.
static_assert(kVideoFlagDisabled == V4L2_CTRL_FLAG_DISABLED);
static_assert(kVideoFlagGrabbed == V4L2_CTRL_FLAG_GRABBED);
static_assert(kVideoFlagReadOnly == V4L2_CTRL_FLAG_READ_ONLY);
static_assert(kVideoFlagUpdate == V4L2_CTRL_FLAG_UPDATE);
static_assert(kVideoFlagInactive == V4L2_CTRL_FLAG_INACTIVE);
static_assert(kVideoFlagWriteOnly == V4L2_CTRL_FLAG_WRITE_ONLY);
static_assert(kVideoFlagVolatile == V4L2_CTRL_FLAG_VOLATILE);
static_assert(kVideoChangedValue == V4L2_EVENT_CTRL_CH_VALUE);
static_assert(kVideoChangedFlags == V4L2_EVENT_CTRL_CH_FLAGS);
static_assert(kVideoChangedRange == V4L2_EVENT_CTRL_CH_RANGE);
// Checks the mask by one id: 0x00980900 & 0x0fff0000 gives 0x00980000, the User class.
static_assert(VideoClassOf(V4L2_CID_BRIGHTNESS) == V4L2_CTRL_ID2WHICH(V4L2_CID_BRIGHTNESS));
static_assert(kVideoClassUser == V4L2_CTRL_CLASS_USER);
static_assert(kVideoClassCamera == V4L2_CTRL_CLASS_CAMERA);

namespace {

// Must be called straight after the failing call. errno is copied first because building the
// message may itself change it.
VideoStatus Failed(const char* call) {
    const int error = errno;
    return VideoStatus::Failure(std::string(call) + ": " + std::strerror(error), error);
}

// A name field of the kernel's: at most its size, even when the driver left no NUL in it.
template <std::size_t N>
std::string FieldText(const std::uint8_t (&field)[N]) {
    const auto* text = reinterpret_cast<const char*>(field);
    return std::string(text, ::strnlen(text, N));
}

// Both overloads are needed: the kernel declares a control's name as char and a menu item's name
// as an unsigned byte array.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, ::strnlen(field, N));
}

// Maps a driver's control type to the kinds the program shows. On false `kind` is left unwritten,
// so the caller must not read it.
bool KindOf(std::uint32_t type, VideoControlKind& kind) {
    switch (type) {
        case V4L2_CTRL_TYPE_INTEGER:
            kind = VideoControlKind::Integer;
            return true;
        case V4L2_CTRL_TYPE_BOOLEAN:
            kind = VideoControlKind::Boolean;
            return true;
        case V4L2_CTRL_TYPE_MENU:
            kind = VideoControlKind::Menu;
            return true;
        case V4L2_CTRL_TYPE_INTEGER_MENU:
            kind = VideoControlKind::IntegerMenu;
            return true;
        case V4L2_CTRL_TYPE_BUTTON:
            kind = VideoControlKind::Button;
            return true;
        default:
            return false;
    }
}

// Owns two descriptors: the video node, which takes the ioctls and signals control events, and an
// eventfd, through which another thread can end a wait. WaitEvents polls both. Subscriptions
// belong to this open of the node, so Subscribe has to come before WaitEvents on the same object
// for events to arrive.
class V4l2Controls : public VideoControls {
public:
    V4l2Controls(std::string node, int fd, int wake)
        : m_node(std::move(node)), m_fd(fd), m_wake(wake) {}
    // No other call, Interrupt included, may still be running: a closed descriptor's number can be
    // reused by an unrelated open. Closing the node also ends its event subscriptions.
    ~V4l2Controls() override {
        ::close(m_fd);
        ::close(m_wake);
    }
    // A copy would close the same two descriptors a second time.
    V4l2Controls(const V4l2Controls&) = delete;
    V4l2Controls& operator=(const V4l2Controls&) = delete;

    std::string Name() const override { return m_node; }

    // Walks the controls by asking for the one after the last id seen, and lets Take sort each
    // answer into the list. When a query fails midway, `list` keeps what was gathered up to then.
    VideoStatus List(VideoControlList& list) override {
        list = {};
        v4l2_query_ext_ctrl query{};
        // With no id beside the flags, the walk starts at the first control. The two flags
        // together cover plain and compound controls; types that KindOf does not know are dropped
        // in Take.
        query.id = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
        // A driver that loops would keep the thread forever: no camera has this many.
        for (int guard = 0; guard < 4096; ++guard) {
            if (Xioctl(m_fd, VIDIOC_QUERY_EXT_CTRL, &query) < 0) {
                // EINVAL: past the last control.
                if (errno == EINVAL) return VideoStatus::Success();
                return Failed("ioctl (VIDIOC_QUERY_EXT_CTRL)");
            }
            Take(query, list);
            // The driver has overwritten query.id with the id it found. Setting the flags again
            // turns the next query into "the one after this"; without them it would return the
            // same control again.
            query.id |= V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
        }
        return VideoStatus::Success();
    }

    // Tries one request for all ids, then falls back to one request per id. The result may be
    // shorter than what was asked: of three ids with the middle one unreadable, two entries
    // remain, so callers must match by id and not by position.
    VideoStatus Get(std::vector<VideoControlValue>& values) override {
        if (values.empty()) return VideoStatus::Success();
        std::vector<v4l2_ext_control> controls(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) controls[i].id = values[i].id;
        v4l2_ext_controls request{};
        request.which = V4L2_CTRL_WHICH_CUR_VAL;
        request.count = static_cast<std::uint32_t>(controls.size());
        request.controls = controls.data();
        if (Xioctl(m_fd, VIDIOC_G_EXT_CTRLS, &request) == 0) {
            // The driver fills the array in place, so entry i still belongs to values[i].
            for (std::size_t i = 0; i < values.size(); ++i) values[i].value = controls[i].value;
            return VideoStatus::Success();
        }
        // One control that cannot be read fails the whole request: each is read alone then,
        // and the unreadable ones are left out.
        const VideoStatus whole = Failed("ioctl (VIDIOC_G_EXT_CTRLS)");
        // Collected apart from `values`, which therefore stays as the caller passed it if this
        // method fails.
        std::vector<VideoControlValue> read;
        for (const VideoControlValue& wanted : values) {
            v4l2_ext_control one{};
            one.id = wanted.id;
            v4l2_ext_controls single{};
            single.which = V4L2_CTRL_WHICH_CUR_VAL;
            single.count = 1;
            single.controls = &one;
            if (Xioctl(m_fd, VIDIOC_G_EXT_CTRLS, &single) == 0) {
                read.push_back({wanted.id, one.value});
            } else if (errno == ENODEV) {
                // Once the device is gone the remaining reads would fail too, so the loop ends
                // here instead of skipping the control.
                return Failed("ioctl (VIDIOC_G_EXT_CTRLS)");
            }
        }
        // Nothing could be read: the first request's error is reported. It was saved before the
        // loop because the single reads overwrite errno.
        if (read.empty()) return whole;
        values = std::move(read);
        return VideoStatus::Success();
    }

    VideoStatus Set(std::uint32_t id, std::int64_t value) override {
        v4l2_ext_control control{};
        control.id = id;
        // The kinds KindOf accepts carry 32-bit values, so this is the union member the driver
        // reads.
        control.value = static_cast<std::int32_t>(value);
        v4l2_ext_controls request{};
        request.which = V4L2_CTRL_WHICH_CUR_VAL;
        request.count = 1;
        request.controls = &control;
        if (Xioctl(m_fd, VIDIOC_S_EXT_CTRLS, &request) < 0)
            return Failed("ioctl (VIDIOC_S_EXT_CTRLS)");
        return VideoStatus::Success();
    }

    // Stops at the first id the driver refuses; ids before it stay subscribed. With the
    // subscription's flags left at 0, the kernel sends no initial event and none for changes made
    // through this same descriptor.
    VideoStatus Subscribe(const std::vector<std::uint32_t>& ids) override {
        for (const std::uint32_t id : ids) {
            v4l2_event_subscription subscription{};
            subscription.type = V4L2_EVENT_CTRL;
            subscription.id = id;
            if (Xioctl(m_fd, VIDIOC_SUBSCRIBE_EVENT, &subscription) < 0) {
                return Failed("ioctl (VIDIOC_SUBSCRIBE_EVENT)");
            }
        }
        return VideoStatus::Success();
    }

    // Appends to `events` without clearing it. Success with nothing added can mean a timeout, an
    // Interrupt or a signal, so callers should simply loop.
    VideoStatus WaitEvents(std::chrono::milliseconds timeout,
                           std::vector<VideoControlEvent>& events) override {
        // A control event makes the node poll as POLLPRI.
        pollfd wait[2] = {{m_fd, POLLPRI, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(wait, 2, static_cast<int>(timeout.count()));
        if (ready < 0) return errno == EINTR ? VideoStatus::Success() : Failed("poll");
        // One read resets the eventfd to 0, so three Interrupts before it cause one wake, not
        // three. Left unread, the counter would make each later poll return at once. There is no
        // return here, so control events that arrived together with the wake are still collected
        // below.
        if (wait[1].revents & POLLIN) {
            std::uint64_t count = 0;
            if (::read(m_wake, &count, sizeof count) < 0 && errno != EAGAIN) return Failed("read");
        }
        if (wait[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return VideoStatus::Failure("the video device is gone", ENODEV);
        }
        if (!(wait[0].revents & POLLPRI)) return VideoStatus::Success();
        // Every event waiting; the queue holds a few per control, and the last one counts.
        for (int guard = 0; guard < 1024; ++guard) {
            v4l2_event event{};
            if (Xioctl(m_fd, VIDIOC_DQEVENT, &event) < 0) {
                // The node is non-blocking, so an empty queue answers with an error instead of
                // waiting; that is the normal end.
                if (errno == ENOENT || errno == EAGAIN) break;
                return Failed("ioctl (VIDIOC_DQEVENT)");
            }
            if (event.type != V4L2_EVENT_CTRL) continue;
            const auto& ctrl = event.u.ctrl;
            events.push_back({event.id, ctrl.changes, ctrl.value, ctrl.flags, ctrl.minimum,
                              ctrl.maximum, ctrl.step, ctrl.default_value});
            // `pending` counts the events left after this one; 0 saves a last ioctl that would
            // find nothing.
            if (event.pending == 0) break;
        }
        return VideoStatus::Success();
    }

    // The eventfd keeps its count until it is read, so a call made before WaitEvents reaches poll
    // still wakes it.
    void Interrupt() override {
        const std::uint64_t one = 1;
        // A full counter already wakes the waiter: nothing is lost when this write fails.
        if (::write(m_wake, &one, sizeof one) < 0) return;
    }

private:
    // Turns one answer of the driver into a class or a control entry, or into nothing for unknown
    // types and disabled controls.
    void Take(const v4l2_query_ext_ctrl& query, VideoControlList& list) {
        const std::uint32_t classId = VideoClassOf(query.id);
        if (query.type == V4L2_CTRL_TYPE_CTRL_CLASS) {
            list.classes.push_back({classId, FieldText(query.name)});
            return;
        }
        VideoControlKind kind;
        // KindOf must be tested first: `kind` has no value until it returns true.
        if (!KindOf(query.type, kind) || (query.flags & V4L2_CTRL_FLAG_DISABLED)) return;
        // A class the driver does not name still groups its controls.
        bool known = false;
        for (const VideoControlClass& c : list.classes) known = known || c.id == classId;
        if (!known) list.classes.push_back({classId, {}});
        VideoControlInfo info;
        info.id = query.id;
        info.name = FieldText(query.name);
        info.kind = kind;
        info.minimum = query.minimum;
        info.maximum = query.maximum;
        info.step = static_cast<std::int64_t>(query.step);
        info.defaultValue = query.default_value;
        info.flags = query.flags;
        if (kind == VideoControlKind::Menu || kind == VideoControlKind::IntegerMenu) {
            // Drivers leave indexes out of a menu: those answer EINVAL and are skipped. A menu
            // of more than a few hundred entries is a broken driver, not a camera.
            for (std::int64_t i = query.minimum; i <= query.maximum && i - query.minimum < 256;
                 ++i) {
                // With a range of 0 to 3 and no entry at 2, the menu gets indexes 0, 1 and 3. Each
                // item stores its own index because its position in the vector may differ.
                v4l2_querymenu item{};
                item.id = query.id;
                item.index = static_cast<std::uint32_t>(i);
                if (Xioctl(m_fd, VIDIOC_QUERYMENU, &item) < 0) continue;
                // Name and value share a union in v4l2_querymenu, so the control's kind decides
                // which one may be read.
                if (kind == VideoControlKind::Menu) {
                    info.menu.push_back({i, FieldText(item.name), i});
                } else {
                    info.menu.push_back({i, std::to_string(item.value), item.value});
                }
            }
        }
        list.controls.push_back(std::move(info));
    }

    std::string m_node;
    int m_fd;
    int m_wake;  // an eventfd that Interrupt writes to
};

}  // namespace

// On success the returned object owns both descriptors. On failure the result is null, `status`
// holds the reason and nothing stays open.
std::unique_ptr<VideoControls> OpenV4l2Controls(const std::string& node, VideoStatus& status) {
    // Non-blocking: events are taken after poll, never waited for in the driver.
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        status = Failed("open");
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        // Recorded before the node is closed, since close may change errno.
        status = Failed("eventfd");
        ::close(fd);
        return nullptr;
    }
    status = VideoStatus::Success();
    return std::make_unique<V4l2Controls>(node, fd, wake);
}

}  // namespace kamvio
