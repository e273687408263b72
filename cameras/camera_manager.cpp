#include "cameras/camera_manager.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "cameras/kept_writer.h"
#include "link/camera_ids.h"
#include "link/transfer_worker.h"
#include "model/profile_file.h"

namespace kamvio {

namespace {

Q_LOGGING_CATEGORY(lcTransfer, "kamvio.transfer", QtWarningMsg)

constexpr std::chrono::milliseconds kKeptDelay{1000};

}  // namespace

CameraManager::CameraManager(std::shared_ptr<HidBus> bus, Options options, KeptSettings kept,
                             CameraNames names)
    : m_bus(std::move(bus)),
      m_options(options),
      m_worker(std::make_unique<TransferWorker>(m_bus)),
      // The controls' thread holds the bus only while it opens a camera's controls.
      m_video(std::make_unique<CameraVideoControls>(
          [bus = std::weak_ptr<HidBus>(m_bus)](const std::string& camera, VideoStatus& status) {
              if (const auto held = bus.lock())
                  return OpenCameraVideoControls(*held, camera, status);
              status = VideoStatus::Failure("the program is ending", ECANCELED);
              return std::unique_ptr<kamvio::VideoControls>();
          })),
      m_keptWriter(std::make_unique<KeptWriter>(kept)),
      m_kept(std::move(kept)),
      m_names(std::move(names)),
      m_log(options.logLineLimit) {
    // The log starts with the program's name.
    m_log.Append(LoadString(IDS_LOG_FIRST_LINE));
    // The worker's signals come from a delivery posted to this thread: each is handled in
    // its turn, without another trip through the event queue.
    connect(m_worker.get(), &TransferWorker::PassStarted, this, &CameraManager::OnPassStarted);
    connect(m_worker.get(), &TransferWorker::XferComplete, this, &CameraManager::OnXferComplete);
    connect(m_worker.get(), &TransferWorker::OpenFailed, this, &CameraManager::OnOpenFailed);
    connect(m_worker.get(), &TransferWorker::PassEnded, this, [this] {
        LogGoneDrops();
        emit TransferEnded();
    });
    m_keptTimer.setSingleShot(true);
    m_keptTimer.setInterval(kKeptDelay);
    connect(&m_keptTimer, &QTimer::timeout, this, &CameraManager::FlushKept);
    connect(m_keptWriter.get(), &KeptWriter::Written, this, &CameraManager::KeptWritten);
    connect(m_bus.get(), &HidBus::DevicesChanged, this, &CameraManager::Refresh);
    // The video controls follow the selected camera; what they say is that camera's.
    auto followed = [this]() -> Camera* {
        Camera* camera = Selected();
        return camera && m_video->Camera() == camera->Path() ? camera : nullptr;
    };
    connect(m_video.get(), &CameraVideoControls::ControlsListed, this,
            [followed](const VideoControlSet&, const VideoStatus& status) {
                if (Camera* camera = followed()) camera->VideoListed(status ? "" : status.reason);
            });
    connect(m_video.get(), &CameraVideoControls::SetTaken, this,
            [followed](const VideoControl& control) {
                if (Camera* camera = followed()) camera->VideoSetTaken(control);
            });
    connect(
        m_video.get(), &CameraVideoControls::SetRefused, this,
        [followed](const VideoControl& control, std::int64_t asked, int, const QString& reason) {
            if (Camera* camera = followed()) camera->VideoSetRefused(control, asked, reason);
        });
}

CameraManager::~CameraManager() {
    Shutdown();
}

void CameraManager::Shutdown() {
    AskStop();
    WaitStopped(std::chrono::steady_clock::now() + m_options.workerWaitBound);
}

void CameraManager::AskStop() {
    if (m_bDestroyed) return;
    FlushKept();
    m_bDestroyed = true;
    m_worker->DropIf([](const PendingWork&) { return true; });
    // The kept changes are written before that thread ends.
    m_worker->AskStop();
    m_video->AskStop();
    m_keptWriter->AskStop();
}

bool CameraManager::WaitStopped(Deadline deadline) {
    // A camera that hangs holds its thread only: it is left to finish on its own.
    const bool worker = m_worker->WaitStopped(deadline);
    const bool video = m_video->WaitStopped(deadline);
    const bool kept = m_keptWriter->WaitStopped(deadline);
    return worker && video && kept;
}

std::size_t CameraManager::PendingCount() const {
    return m_worker->Pending();
}

bool CameraManager::IsPassRunning() const {
    return m_worker->PassRunning();
}

HidHandle CameraManager::Device() const {
    return m_worker->Device();
}

bool CameraManager::IsKeptBusy() const {
    return m_kept.HasChanges() || m_keptWriter->Busy();
}

// ---- What each camera uses -------------------------------------------------------------

void CameraManager::Log(const LogLine& line) {
    m_log.Append(EnglishText(line) + '\n');
    emit LogAppended(line);
}

void CameraManager::Fail(int stringId, BoxIcon icon, const QString& detail) {
    emit Failure(stringId, icon, detail);
}

bool CameraManager::IsSelected(const Camera& camera) const {
    return !m_selected.empty() && camera.Path() == m_selected && Selected() == &camera;
}

bool CameraManager::Queue(PendingWork work) {
    if (m_bDestroyed) return true;  // nothing more is sent, and nothing more is said
    return m_worker->Push(std::move(work)) != RequestQueue::Added::Refused;
}

bool CameraManager::QueueReadBack(std::vector<PendingWork> reads) {
    if (m_bDestroyed) return true;
    // A read-back still waiting is replaced: its reads go, and one already running counts
    // for nothing (the camera that reads now has begun its new one already).
    const std::string reader = reads.empty() ? std::string() : reads.front().camera;
    for (const PendingWork& dropped :
         m_worker->DropIf([](const PendingWork& w) { return w.readBack != 0; })) {
        Camera* camera = dropped.camera != reader ? CameraOf(dropped.camera) : nullptr;
        if (camera) camera->ForgetReadBack();
    }
    return m_worker->PushAll(std::move(reads));
}

void CameraManager::KeepValue(const std::string& identity, const std::string& name,
                              const std::string& value) {
    // Written over the kept file within a second, if the camera is kept then (the writer
    // looks): nothing is read or written here.
    if (m_kept.Change(identity, name, value) && !m_keptTimer.isActive()) m_keptTimer.start();
}

void CameraManager::FlushKept() {
    m_keptTimer.stop();
    KeptSettings::Changes changes = m_kept.TakeChanges();
    if (changes.empty()) return;
    // Each camera's changes are on their way until their report comes: one report for those
    // that did not merge into changes still waiting.
    std::vector<std::pair<Camera*, KeptSettings::Values>> sent;
    for (const auto& [identity, values] : changes) {
        if (Camera* camera = m_list.FindIdentity(identity)) sent.emplace_back(camera, values);
    }
    const std::vector<std::string> merged = m_keptWriter->Write(std::move(changes));
    for (auto& [camera, values] : sent) {
        const bool ownReport =
            std::find(merged.begin(), merged.end(), camera->Identity()) == merged.end();
        camera->KeptSent(values, ownReport);
    }
}

void CameraManager::KeptReplaced(const std::string& identity) {
    m_keptWriter->Drop(identity);
}

void CameraManager::KeptWritten(const std::string& identity, const FileError& error,
                                bool unusable) {
    if (Camera* camera = m_list.FindIdentity(identity)) {
        camera->KeptWritten(error, unusable);
    } else if (unusable) {
        Log({LogLineId::KeptNotUpdated, QString::fromStdString(error)});
    } else if (!error.empty()) {
        emit Failure(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
    }
}

// ---- Cameras ---------------------------------------------------------------------------

std::unique_ptr<Camera> CameraManager::MakeCamera(ListedCamera listed) {
    CameraHost& host = *this;
    auto camera = std::make_unique<Camera>(std::move(listed), host, m_options.undoDefaultFor);
    // What the selected camera says is passed on; the others' is theirs alone.
    Camera* made = camera.get();
    connect(made, &Camera::StateChanged, this,
            [this, made](const CameraState& state, const std::string& only, bool followModes) {
                if (IsSelected(*made)) emit StateChanged(only, followModes, &state);
            });
    connect(made, &Camera::UndoDefaultChanged, this, [this, made](bool offered) {
        if (IsSelected(*made)) emit UndoDefaultChanged(offered);
    });
    connect(made, &Camera::RestoreOfferChanged, this, [this, made](bool offered) {
        if (IsSelected(*made)) emit RestoreOfferChanged(offered);
    });
    connect(made, &Camera::KeptChanged, this, [this, made] {
        if (IsSelected(*made)) emit KeptChanged();
    });
    return camera;
}

void CameraManager::Refresh() {
    if (m_bDestroyed) return;
    const int n = Discover();
    if (n != m_nCameraCount) {
        m_nCameraCount = n;
        Log({LogLineId::CamerasDetected, QString::number(n)});
        if (n == 0) emit SelectionChanged();
    }
    if (m_nCameraCount > 0) OpenSelected();
}

int CameraManager::Discover() {
    std::vector<ListedCamera> found;
    for (const HidInterfaceInfo& info : m_bus->Enumerate()) {
        // An interface whose ids cannot be read is passed over; the ones after it still count.
        if (!IsCamera(info)) continue;
        found.push_back({info.path, CameraIdentity(info), info.product, info.productId, {}});
    }
    const int count = static_cast<int>(found.size());
    const std::vector<ListedCamera> listed = m_list.Cameras();
    if (std::equal(found.begin(), found.end(), listed.begin(), listed.end(),
                   [](const ListedCamera& a, const ListedCamera& b) { return a.path == b.path; })) {
        return count;
    }
    FlushKept();
    m_names.Load();  // a name given by another program meanwhile shows too
    for (ListedCamera& camera : found) camera.name = m_names.NameOf(camera.identity);
    // The selected camera that went away ends its offers while it is still the selected one.
    const bool selectedGone =
        std::none_of(found.begin(), found.end(),
                     [this](const ListedCamera& camera) { return camera.path == m_selected; });
    if (Camera* selected = Selected(); selected && selectedGone) {
        selected->EndRestoreOffer();
        selected->EndUndoDefault();
    }
    // A camera that went away takes its waiting requests and its state with it.
    for (std::unique_ptr<Camera>& gone :
         m_list.Take(std::move(found), [this](ListedCamera c) { return MakeCamera(c); })) {
        const std::string path = gone->Path();
        m_departed.push_back(std::move(gone));
        DropGoneCamera(path);
    }
    // The same camera, matched by its device path, stays selected across a rebuild.
    if (m_list.RowOf(m_selected) >= 0) {
        emit SelectionChanged();
    } else if (count == 0) {
        Select({});
    } else {
        Camera* first = m_list.CameraAt(0);
        Select(first->Path());
        OpenSelected();
        // Plugged in while the program runs (not there at the last look): its kept settings
        // go first, so that the read-back shows them.
        const bool plugged = m_nCameraCount >= 0 && std::none_of(listed.begin(), listed.end(),
                                                                 [first](const ListedCamera& c) {
                                                                     return c.path == first->Path();
                                                                 });
        if (plugged) first->RestoreAtPlug();
        if (m_options.readBackOnChoice) first->ReadBack(true);
    }
    if (Camera* selected = Selected()) selected->SayKeptProblem();
    emit KeptChanged();
    return count;
}

void CameraManager::Select(const std::string& path) {
    FlushKept();
    if (Camera* before = Selected()) {
        // The offer is made anew once the camera chosen (again) has been read back.
        before->EndRestoreOffer();
        if (path != m_selected) {
            before->EndUndoDefault();
            // Its kept file is said anew, and its video lines are not set on the next one.
            before->ForgetKeptProblem();
            before->DropWaitingVideo();
        }
    }
    m_selected = path;
    m_video->Follow(path);
    emit SelectionChanged();
    emit KeptChanged();
    emit StateChanged({}, true, SelectedState());
}

void CameraManager::Choose(int row) {
    Camera* camera = m_list.CameraAt(row);
    Select(camera ? camera->Path() : std::string());
    if (!camera) return;
    OpenSelected();
    camera->SayKeptProblem();
    if (m_options.readBackOnChoice) camera->ReadBack(true);
}

void CameraManager::OpenSelected() {
    // The open waits its turn behind any pass and request; back-to-back opens are one.
    if (!m_selected.empty()) m_worker->PushOpen(m_selected);
}

Camera* CameraManager::CameraOf(const std::string& path) const {
    if (Camera* listed = m_list.Find(path)) return listed;
    for (const auto& gone : m_departed) {
        if (gone->Path() == path) return gone.get();
    }
    return nullptr;
}

std::string CameraManager::SelectedIdentity() const {
    const Camera* camera = Selected();
    return camera ? camera->Identity() : std::string();
}

const CameraState* CameraManager::SelectedState() const {
    const Camera* camera = Selected();
    return camera ? &camera->State() : nullptr;
}

int CameraManager::SelectedOpenError() const {
    const Camera* camera = Selected();
    return camera ? camera->OpenError() : 0;
}

FileError CameraManager::NameSelected(const std::string& name) {
    const std::string identity = SelectedIdentity();
    if (FileError error = m_names.SetName(identity, name); !error.empty()) return error;
    std::vector<std::string> names;
    for (const ListedCamera& camera : m_list.Cameras()) {
        names.push_back(m_names.NameOf(camera.identity));
    }
    m_list.SetNames(names);
    emit SelectionChanged();
    return {};
}

// ---- Requests of the selected camera ---------------------------------------------------

void CameraManager::RefuseWithoutCamera() {
    if (m_bDestroyed) return;
    emit StateChanged({}, false, SelectedState());
    if (m_noCameraShown) {
        ++m_noCameraDropped;
        return;
    }
    m_noCameraShown = true;
    emit Failure(IDS_SELECT_CAMERA, BoxIcon::Information, {});
    m_noCameraShown = false;
    if (const int dropped = std::exchange(m_noCameraDropped, 0); dropped > 0) {
        Log({LogLineId::DroppedSameWay, QString::number(dropped)});
    }
}

void CameraManager::Write(std::uint16_t regAddr, RegisterBytes bytes, int control) {
    if (Camera* camera = Selected()) {
        camera->Write(regAddr, std::move(bytes), control);
    } else {
        RefuseWithoutCamera();
    }
}

void CameraManager::Read(std::uint16_t regAddr, int count) {
    if (Camera* camera = Selected()) {
        camera->Read(regAddr, count);
    } else {
        RefuseWithoutCamera();
    }
}

void CameraManager::ReadBack() {
    if (m_bDestroyed) return;
    if (Camera* camera = Selected()) {
        camera->ReadBack();
    } else {
        emit Failure(IDS_SELECT_CAMERA, BoxIcon::Information, {});
    }
}

FileError CameraManager::SaveProfile(const std::string& path, const QString& name) {
    // What the selected camera holds, as read back and as changed since.
    const Camera* camera = Selected();
    std::map<std::string, std::string> values;
    if (camera) {
        values = camera->State().KnownValues();
        if (auto video = camera->VideoValues()) values.merge(*video);
    }
    const std::string text = FormatProfileFollowingModes(values);
    if (FileError error = WriteProfileFile(path, text); !error.empty()) return error;
    Log({LogLineId::ProfileSaved, name});
    return {};
}

FileError CameraManager::ApplyProfile(const std::string& path) {
    ParsedProfile profile;
    if (FileError error = LoadProfileFile(path, profile); !error.empty()) return error;
    if (Camera* camera = Selected()) {
        camera->Apply(profile.entries, std::move(profile.video), ApplyBatch::Kind::Profile);
    } else if (!profile.entries.empty()) {
        RefuseWithoutCamera();
    }
    return {};
}

bool CameraManager::CanUndoDefault() const {
    const Camera* camera = Selected();
    return camera && camera->CanUndoDefault();
}

void CameraManager::UndoDefault() {
    if (Camera* camera = Selected()) camera->UndoDefault();
}

KeptFileState CameraManager::SelectedKeptState(FileError& why) const {
    why.clear();
    const Camera* camera = Selected();
    return camera ? camera->KeptState(why) : KeptFileState::None;
}

std::string CameraManager::SelectedKeptPath() const {
    const Camera* camera = Selected();
    return camera ? camera->KeptPath() : std::string();
}

void CameraManager::SetKept(bool kept) {
    if (Camera* camera = Selected()) camera->SetKept(kept);
}

void CameraManager::RestoreKeptNow() {
    if (Camera* camera = Selected()) {
        camera->RestoreKeptNow();
    } else {
        emit Failure(IDS_SELECT_CAMERA, BoxIcon::Information, {});
    }
}

bool CameraManager::IsRestoreOffered() const {
    const Camera* camera = Selected();
    return camera && camera->IsRestoreOffered();
}

void CameraManager::KeptFolderChanged() {
    if (m_bDestroyed) return;
    if (Camera* camera = Selected()) {
        camera->KeptFolderChanged();
    } else {
        emit KeptChanged();
    }
}

// ---- Transfer results and failures -----------------------------------------------------

void CameraManager::OnPassStarted(const PendingWork& work) {
    emit TransferStarted();
    Camera* camera = m_list.Find(work.camera);
    if (camera && camera->OpenError() != 0) {
        camera->SetOpenError(0);
        if (IsSelected(*camera)) emit SelectionChanged();
    }
    Log({work.kind == PendingWork::Read ? LogLineId::Reading : LogLineId::Writing});
}

void CameraManager::OnXferComplete(const PendingWork& work, TransferOutcome outcome,
                                   const RegisterBytes& bytes, const std::string& reason,
                                   int error) {
    // The log keeps its fixed lines; why a transfer failed goes to the debug log
    // (QT_LOGGING_RULES="kamvio.transfer.info=true") and to the status line's tooltip.
    if (outcome != XFER_SUCCESS) {
        qCInfo(lcTransfer, "register 0x%02x: %s (error %d)", work.regAddr & 0xFF, reason.c_str(),
               error);
    }
    emit TransferReason(QString::fromStdString(reason));
    const LogLine status{outcome == XFER_SUCCESS ? LogLineId::TransferSucceeded
                                                 : LogLineId::TransferFailed};
    Camera* camera = CameraOf(work.camera);
    if (work.readBack != 0) {
        // A read for the camera's state: the register console is not involved.
        Log(status);
        if (camera) camera->ReadBackRead(work, outcome, bytes);
    } else {
        const TransferMode mode = work.kind == PendingWork::Read ? XFER_READ : XFER_WRITE;
        if (mode == XFER_WRITE && camera) camera->WriteEnded(work, outcome);
        emit XferResult(mode, outcome, work.regAddr, bytes);
        Log(status);
    }
    if (error == EWOULDBLOCK) DropBusyCamera(work.camera, reason);
}

void CameraManager::DropBusyCamera(const std::string& camera, const std::string& reason) {
    // One failure for the whole burst: what waits for the camera goes (a read-back under way
    // ends, saying why), and the next request tries again.
    const int requests = Settle(m_worker->DropCamera(camera), reason);
    // Said last, so that the status line says it in words, naming the other program where
    // the system told it.
    const std::string holder = BusyHolderOf(reason);
    if (requests > 0 && !holder.empty()) {
        Log({LogLineId::DroppedCameraBusyBy, QString::fromStdString(holder)});
    } else if (requests > 0) {
        Log({LogLineId::DroppedCameraBusy, QString::number(requests)});
    }
    m_worker->Resume();
}

void CameraManager::OnOpenFailed(const PendingWork& work, const std::string& reason, int error) {
    const std::string path = work.camera;
    if (DeviceGone(error)) {
        // Unplugged, and the list has not heard of it yet: what waits for it goes, no box.
        DropGoneCamera(path, {work});
        m_worker->Resume();
        return;
    }
    Settle({work}, "the camera cannot be opened");
    if (Camera* camera = m_list.Find(path)) {
        camera->SetOpenError(error);
        if (IsSelected(*camera)) emit SelectionChanged();
    }
    const QString why = QString::fromStdString(reason);
    // One piece of advice that fits: access for a refused node, else the box's own.
    if (const std::string hint = AccessHint(error); hint.empty()) {
        FailQueue(path, IDS_OPEN_FAILED, BoxIcon::Error, why);
    } else {
        FailQueue(path, IDS_OPEN_DENIED, BoxIcon::Error,
                  why + "\n\n" + QString::fromStdString(hint));
    }
    // The status line says it too, last: a count line there would pretend all is well.
    emit StatusChanged(tr("Camera %1 could not be opened: %2").arg(m_list.RowOf(path) + 1).arg(why),
                       true);
    emit TransferReason(why);
    m_worker->Resume();
}

void CameraManager::FailQueue(const std::string& camera, int stringId, BoxIcon icon,
                              const QString& detail) {
    // The worker takes nothing while the box is up; what arrives meanwhile goes too.
    std::vector<PendingWork> dropped = m_worker->DropCamera(camera);
    emit Failure(stringId, icon, detail);
    for (PendingWork& work : m_worker->DropCamera(camera)) dropped.push_back(std::move(work));
    if (const int requests = Settle(dropped, "the camera cannot be opened"); requests > 0) {
        Log({LogLineId::DroppedSameWay, QString::number(requests)});
    }
}

void CameraManager::DropGoneCamera(const std::string& path, std::vector<PendingWork> dropped) {
    for (PendingWork& work : m_worker->DropCamera(path)) dropped.push_back(std::move(work));
    const int requests = Settle(dropped, "the camera is gone");
    if (Camera* camera = CameraOf(path)) camera->AddGoneDrops(requests);
    LogGoneDrops();
}

void CameraManager::LogGoneDrops() {
    auto say = [this](Camera& camera) {
        if (const int dropped = camera.TakeGoneDrops(); dropped > 0) {
            Log({LogLineId::DroppedCameraGone, QString::number(dropped)});
        }
    };
    for (int row = 0; row < m_list.Count(); ++row) {
        Camera* camera = m_list.CameraAt(row);
        if (!m_worker->PassRunningFor(camera->Path())) say(*camera);
    }
    for (auto it = m_departed.begin(); it != m_departed.end();) {
        if (m_worker->PassRunningFor((*it)->Path())) {
            ++it;
            continue;
        }
        say(**it);
        // Its batch's line may still be on its way: the object goes after it, or with the
        // manager, whichever comes first.
        Camera* gone = it->release();
        gone->setParent(this);
        gone->deleteLater();
        it = m_departed.erase(it);
    }
}

int CameraManager::Settle(const std::vector<PendingWork>& dropped, const std::string& why) {
    int requests = 0;
    // Each camera's dropped work goes to it at once, in the order the cameras first come.
    std::vector<std::pair<Camera*, std::vector<PendingWork>>> byCamera;
    for (const PendingWork& work : dropped) {
        if (work.kind != PendingWork::Open) ++requests;
        Camera* camera = CameraOf(work.camera);
        if (!camera) continue;
        auto own = std::find_if(byCamera.begin(), byCamera.end(),
                                [camera](const auto& entry) { return entry.first == camera; });
        if (own == byCamera.end()) own = byCamera.insert(byCamera.end(), {camera, {}});
        own->second.push_back(work);
    }
    for (const auto& [camera, works] : byCamera) camera->Settle(works, why);
    return requests;
}

}  // namespace kamvio
