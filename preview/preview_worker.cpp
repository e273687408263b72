/*
 * Runs a camera's picture source on its own thread and hands the window reports and the newest
 * picture. Show, Retry and Hide record a numbered wish and wake the thread; Run sees the new
 * number, closes the old source, opens the next and then reads pictures turn by turn. Results
 * gather under the mutex that also guards the wish, and one notice tells the window to call
 * TakeNews, which allows the next notice. Stopping clears the notice first, then asks the thread
 * to end.
 */
#include "preview/preview_worker.h"

#include <algorithm>
#include <cerrno>

#include "platform/worker_thread.h"

namespace kamvio {

namespace {

constexpr std::chrono::milliseconds kFrameWait{50};  // how soon a new wish is seen
constexpr std::chrono::seconds kEndBound{2};
// A stream whose pictures all fail to convert for this long is given up, with the reason.
constexpr int kBadPicturesInARow = 60;

// Only the latest wish is kept. Show, Retry and Hide each raise the number, so after two quick
// calls Run may see it go from 1 to 3 and act on the last alone.
struct Wish {
    std::uint64_t number = 0;
    bool shown = false;
    std::string camera;
    VideoFormat format;
};

// Errors not listed here, such as the EINVAL that Run makes up when no format can be shown, end as
// Failed.
PreviewState StateOfFailure(const VideoStatus& status) {
    if (status.error == EBUSY) return PreviewState::Busy;
    if (status.error == ENODEV || status.error == ENOENT || status.error == EIO ||
        status.error == ENXIO) {
        return PreviewState::Gone;
    }
    return PreviewState::Failed;
}

}  // namespace

// Held jointly by the worker and its thread, so it lives until both let go. The factory is set
// before the thread starts and then called by that thread alone, hence no mutex for it.
struct PreviewWorker::Shared : WorkerShare {
    FrameSourceFactory factory;
    // Guarded by mutex:
    Notice notice;
    Wish wish;
    QSize pictureSize{320, 240};
    PreviewNews news;
    bool noticeQueued = false;
    bool snapshotWanted = false;
    std::uint64_t dropped = 0;
    std::uint64_t made = 0;
    RateMeter arrivals;

    // Tells the window once that news waits. Called with the mutex held.
    void Notify() {
        // The notice runs with the mutex held, so it must not call back into the worker, whose
        // methods take the same mutex.
        if (noticeQueued || !notice) return;
        noticeQueued = true;
        notice();
    }
    void Report(PreviewReport report) {
        std::lock_guard lock(mutex);
        // Reports are appended while a picture is replaced: Starting followed by Streaming reaches
        // the window as both, in order.
        news.reports.push_back(std::move(report));
        Notify();
    }
};

void RateMeter::Add(Clock::time_point arrived, std::uint32_t frames) {
    m_arrivals.push_back({arrived, frames});
    // Drops the oldest while the second oldest still reaches back a full second. With arrivals at
    // 0, 0.4, 0.8, 1.2 and 1.6 s, adding the last drops 0 and keeps 0.4, as 0.8 is too recent: 3
    // frames in 1.2 s, 2.5 a second.
    while (m_arrivals.size() > 2 && arrived - m_arrivals[1].at >= std::chrono::seconds(1)) {
        m_arrivals.pop_front();
    }
}

double RateMeter::PerSecond(Clock::time_point now) const {
    if (m_arrivals.size() < 2 || now - m_arrivals.back().at > std::chrono::seconds(2)) return 0;
    const std::chrono::duration<double> span = m_arrivals.back().at - m_arrivals.front().at;
    // Arrivals that share one time give no span to divide by.
    if (span.count() <= 0) return 0;
    // The first arrival only starts the span: the frames after it came within it.
    double frames = 0;
    for (std::size_t i = 1; i < m_arrivals.size(); ++i) frames += m_arrivals[i].frames;
    return frames / span.count();
}

VideoFormat ChooseFormat(const std::vector<VideoFormat>& offered, const VideoFormat& wanted) {
    if (offered.empty()) return {};
    if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) return wanted;
    // Offered fastest first at each size and format.
    if (wanted.interval == FrameInterval{}) {
        for (const VideoFormat& format : offered) {
            if (SameFrames(format, wanted)) return format;
        }
    }
    // Offered largest first: the first at or below 640x480 is the one.
    for (const VideoFormat& format : offered) {
        // Of 1280x720, 640x480 and 320x240 this takes 640x480, which is exactly at the limit. If
        // even the smallest is above it, the last one offered is used.
        if (static_cast<long>(format.width) * format.height <= 640L * 480) return format;
    }
    return offered.back();
}

PreviewWorker::PreviewWorker(FrameSourceFactory factory, Notice notice)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->factory = std::move(factory);
    m_shared->notice = std::move(notice);
    // Comes last, as the thread uses both members set above.
    StartWorker(m_shared, &PreviewWorker::Run);
}

PreviewWorker::~PreviewWorker() {
    AskStop();
    WaitStopped(std::chrono::steady_clock::now() + kEndBound);
}

void PreviewWorker::AskStop() {
    {
        const std::lock_guard lock(m_shared->mutex);
        // Notify calls the notice under this same mutex, so once it is cleared here none is
        // running and none can follow.
        m_shared->notice = nullptr;
    }
    AskToStop(*m_shared);
}

bool PreviewWorker::WaitStopped(Deadline deadline) {
    // The thread holds its own share of the state: if it is still in the driver after the
    // deadline, it finishes later without touching anything of ours.
    return kamvio::WaitStopped(*m_shared, deadline);
}

void PreviewWorker::Show(const std::string& camera, const VideoFormat& format) {
    std::lock_guard lock(m_shared->mutex);
    Wish& wish = m_shared->wish;
    // The number must change even for the same camera and format: Run restarts on nothing else.
    wish = {wish.number + 1, true, camera, format};
    m_shared->news.picture = QImage();  // of the camera shown before
    m_shared->snapshotWanted = false;
    m_shared->changed.notify_all();
}

void PreviewWorker::Retry() {
    std::lock_guard lock(m_shared->mutex);
    // The rest of the wish stays, so the same camera is opened afresh; after Hide, Run just
    // reports Off again.
    ++m_shared->wish.number;
    m_shared->news.picture = QImage();
    m_shared->snapshotWanted = false;
    m_shared->changed.notify_all();
}

void PreviewWorker::Hide() {
    std::lock_guard lock(m_shared->mutex);
    Wish& wish = m_shared->wish;
    wish = {wish.number + 1, false, {}, {}};
    m_shared->news.picture = QImage();
    m_shared->snapshotWanted = false;
    m_shared->changed.notify_all();
}

void PreviewWorker::SetPictureSize(QSize size) {
    std::lock_guard lock(m_shared->mutex);
    // A side of 0 becomes 1. The wish's number is left alone, so the stream goes on and Run uses
    // the new size from its next turn.
    m_shared->pictureSize = size.expandedTo(QSize(1, 1));
}

void PreviewWorker::TakeSnapshot() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->snapshotWanted = true;
}

PreviewNews PreviewWorker::TakeNews() {
    std::lock_guard lock(m_shared->mutex);
    // Cleared under the same lock as the take, so news that arrives just after it sends a notice
    // of its own instead of waiting unannounced.
    m_shared->noticeQueued = false;
    return std::exchange(m_shared->news, PreviewNews());
}

std::uint64_t PreviewWorker::PicturesDropped() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->dropped;
}

std::uint64_t PreviewWorker::PicturesMade() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->made;
}

double PreviewWorker::MeasuredRate() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->arrivals.PerSecond(RateMeter::Clock::now());
}

void PreviewWorker::Run(const std::shared_ptr<Shared>& shared) {
    std::unique_ptr<FrameSource> source;
    std::uint64_t seen = 0;
    int badInARow = 0;
    PreviewReport streaming;
    for (;;) {
        Wish wish;
        QSize pictureSize;
        bool snapshotWanted = false;
        {
            std::unique_lock lock(shared->mutex);
            // With a source open this does not sleep, and the pause is in NextPicture instead.
            // Both numbers start at 0, so nothing is opened before the first wish.
            shared->changed.wait(lock, [&] {
                return shared->quit || shared->wish.number != seen || source != nullptr;
            });
            if (shared->quit) break;
            wish = shared->wish;
            pictureSize = shared->pictureSize;
            snapshotWanted = shared->snapshotWanted;
        }
        if (wish.number != seen) {
            seen = wish.number;
            // The old source is gone before the factory makes the next, so the two never overlap,
            // even on a retry of the same camera.
            source.reset();
            badInARow = 0;
            {
                std::lock_guard lock(shared->mutex);
                shared->arrivals.Clear();
            }
            PreviewReport report;
            report.camera = wish.camera;
            if (!wish.shown || wish.camera.empty()) {
                report.state = wish.shown ? PreviewState::NoCamera : PreviewState::Off;
                shared->Report(std::move(report));
                continue;
            }
            report.state = PreviewState::Starting;
            // Sends a copy, because the same report is filled in further and sent again with the
            // outcome.
            shared->Report(report);
            source = shared->factory(wish.camera);
            if (!source) {
                report.state = PreviewState::NoVideo;
                shared->Report(std::move(report));
                continue;
            }
            report.source = source->Name();
            VideoStatus status = source->Open();
            if (status) {
                report.formats = source->Formats();
                const VideoFormat format = ChooseFormat(report.formats, wish.format);
                status = format.width > 0
                             ? source->Start(format)
                             : VideoStatus::Failure(
                                   "the camera offers no picture format that can be shown", EINVAL);
            }
            if (!status) {
                source.reset();
                report.state = StateOfFailure(status);
                report.reason = status.reason;
                report.error = status.error;
                shared->Report(std::move(report));
                continue;
            }
            report.state = PreviewState::Streaming;
            report.current = source->Current();
            // Kept so that a later failure can still name the camera, source and formats.
            streaming = report;
            shared->Report(std::move(report));
            continue;
        }

        if (snapshotWanted) source->KeepNextFrame();
        QImage picture;
        QString why;
        const VideoStatus status = source->NextPicture(kFrameWait, pictureSize, picture, why);
        if (status) {
            // A frame came, whether or not it converts: the camera's rate, not the window's,
            // with the frames the driver dropped before it.
            if (const std::uint32_t frames = source->FramesCame(); frames > 0) {
                std::lock_guard lock(shared->mutex);
                shared->arrivals.Add(RateMeter::Clock::now(), frames);
            }
        }
        if (!status) {
            // No frame within the wait is not a failure: the loop goes round to look for a quit or
            // a new wish.
            if (status.error == ETIMEDOUT) continue;
            source.reset();
            PreviewReport report = streaming;
            report.state = StateOfFailure(status);
            report.reason = status.reason;
            report.error = status.error;
            shared->Report(std::move(report));
            continue;
        }
        if (picture.isNull()) {
            // The 60th bad picture in a row ends the stream, about 2 s at 30 a second; one good
            // picture starts the count again.
            if (++badInARow < kBadPicturesInARow) continue;
            source.reset();
            PreviewReport report = streaming;
            report.state = PreviewState::Failed;
            report.reason = why.toStdString();
            report.error = EBADMSG;
            shared->Report(std::move(report));
            continue;
        }
        badInARow = 0;
        std::lock_guard lock(shared->mutex);
        // Made for a wish that has changed since: not the picture the window asks for now.
        if (shared->wish.number != seen) continue;
        // The window has not taken the last picture, which is now replaced. Three pictures between
        // two takes add 3 to made and 2 to dropped.
        if (!shared->news.picture.isNull()) ++shared->dropped;
        ++shared->made;
        shared->news.picture = std::move(picture);
        if (shared->snapshotWanted) {
            SnapshotFrame kept = source->TakeKeptFrame();
            // A snapshot asked for after this turn copied the flag was not passed to
            // KeepNextFrame. If no bytes come, the wish stays set and the next turn asks.
            if (!kept.bytes.empty()) {
                shared->news.snapshot = std::move(kept);
                shared->snapshotWanted = false;
            }
        }
        shared->Notify();
    }
    source.reset();  // may take a while in the driver: not under the lock
    std::unique_lock lock(shared->mutex);
    // Comes after the source is destroyed, so the end is not announced while the driver is still
    // in use.
    Finished(*shared, lock);
}

}  // namespace kamvio
