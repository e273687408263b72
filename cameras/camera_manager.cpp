#include "cameras/camera_manager.h"

#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "cameras/camera_steps.h"
#include "cameras/kept_writer.h"
#include "link/camera_ids.h"
#include "link/transfer_worker.h"
#include "model/control_tables.h"
#include "model/model_text.h"
#include "model/profile_file.h"
#include "model/settings.h"
#include "model/video_control_names.h"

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
        if (!m_goneDropped.empty()) LogGoneDrops();
        emit TransferEnded();
    });
    m_keptTimer.setSingleShot(true);
    m_keptTimer.setInterval(kKeptDelay);
    connect(&m_keptTimer, &QTimer::timeout, this, &CameraManager::FlushKept);
    connect(m_keptWriter.get(), &KeptWriter::Written, this, &CameraManager::KeptWritten);
    m_undoTimer.setSingleShot(true);
    m_undoTimer.setInterval(m_options.undoDefaultFor);
    connect(&m_undoTimer, &QTimer::timeout, this, &CameraManager::EndUndoDefault);
    connect(m_bus.get(), &HidBus::DevicesChanged, this, &CameraManager::Refresh);
    connect(m_video.get(), &CameraVideoControls::ControlsListed, this,
            [this](const VideoControlSet&, const VideoStatus& status) {
                m_videoListFailure = status ? std::string() : status.reason;
                SendWaitingVideo();
            });
    connect(m_video.get(), &CameraVideoControls::SetTaken, this, [this](const VideoControl& c) {
        m_videoAsked.erase(c.info.id);
        KeepVideoChange(c);
    });
    connect(m_video.get(), &CameraVideoControls::SetRefused, this,
            [this](const VideoControl& control, std::int64_t asked, int, const QString& reason) {
                const auto found = m_videoAsked.find(control.info.id);
                if (found == m_videoAsked.end() || found->second != asked) return;
                m_videoAsked.erase(found);
                PassOverVideo({VideoPassedOver::Refused, control.key,
                               VideoValueText(control, asked), reason.toStdString()});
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

bool CameraManager::IsKeptBusy() const {
    return m_kept.HasChanges() || m_keptWriter->Busy();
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

void CameraManager::AppendLog(const LogLine& line) {
    m_log.Append(EnglishText(line) + '\n');
    emit LogAppended(line);
}

// ---- Cameras ---------------------------------------------------------------------------

void CameraManager::Refresh() {
    if (m_bDestroyed) return;
    const int n = Discover();
    if (n != m_nCameraCount) {
        m_nCameraCount = n;
        AppendLog({LogLineId::CamerasDetected, QString::number(n)});
        if (n == 0) emit SelectionChanged();
    }
    if (m_nCameraCount > 0) OpenSelected();
}

int CameraManager::Discover() {
    std::vector<ListedCamera> found;
    for (const HidInterfaceInfo& info : m_bus->Enumerate()) {
        // An interface whose ids cannot be read is passed over; the ones after it still count.
        if (!IsCamera(info)) continue;
        found.push_back({info.path, CameraIdentity(info), info.product, info.productId, {}, {}});
    }
    const int count = static_cast<int>(found.size());
    const auto& listed = m_list.Cameras();
    if (std::equal(found.begin(), found.end(), listed.begin(), listed.end(),
                   [](const ListedCamera& a, const ListedCamera& b) { return a.path == b.path; })) {
        return count;
    }
    FlushKept();
    std::vector<std::string> before;
    for (const ListedCamera& camera : listed) before.push_back(camera.path);
    m_names.Load();  // a name given by another program meanwhile shows too
    for (ListedCamera& camera : found) camera.name = m_names.NameOf(camera.identity);
    m_list.Take(std::move(found));

    // A camera that went away takes its waiting requests and its state with it.
    for (const std::string& gone : before) {
        if (m_list.RowOf(gone) >= 0) continue;
        DropGoneCamera(gone);
        m_states.erase(gone);
        m_openRefused.erase(gone);
    }
    // The same camera, matched by its device path, stays selected across a rebuild.
    if (m_list.RowOf(m_selected) >= 0) {
        emit SelectionChanged();
    } else if (count == 0) {
        Select({});
    } else {
        const ListedCamera& first = *m_list.At(0);
        Select(first.path);
        OpenSelected();
        // Plugged in while the program runs (not there at the last look): its kept settings
        // go first, so that the read-back shows them.
        const bool plugged = m_nCameraCount >= 0 &&
                             std::find(before.begin(), before.end(), first.path) == before.end();
        if (plugged) RestoreKept(first.identity);
        if (m_options.readBackOnChoice) {
            m_compareAfterReadBack = first.path;
            ReadBack();
        }
    }
    SayKeptProblem();
    emit KeptChanged();
    return count;
}

void CameraManager::Select(const std::string& path) {
    FlushKept();
    // The offer is made anew once the camera chosen (again) has been read back.
    EndRestoreOffer();
    if (path != m_selected) {
        EndUndoDefault();
        // Another camera's kept file is said anew.
        m_keptProblemShown.clear();
        // Video lines meant for the camera shown before are not set on the next one.
        m_videoWaiting = {};
        m_videoAsked.clear();
    }
    m_selected = path;
    m_video->Follow(path);
    emit SelectionChanged();
    emit KeptChanged();
    ShowSelected();
}

void CameraManager::Choose(int row) {
    const ListedCamera* camera = m_list.At(row);
    Select(camera ? camera->path : std::string());
    if (!camera) return;
    OpenSelected();
    SayKeptProblem();
    if (m_options.readBackOnChoice) {
        m_compareAfterReadBack = camera->path;
        ReadBack();
    }
}

void CameraManager::OpenSelected() {
    // The open waits its turn behind any pass and request; back-to-back opens are one.
    if (!m_selected.empty()) m_worker->PushOpen(m_selected);
}

std::string CameraManager::IdentityOf(const std::string& camera) const {
    const ListedCamera* listed = m_list.Find(camera);
    return listed ? listed->identity : std::string();
}

std::string CameraManager::SelectedIdentity() const {
    return IdentityOf(m_selected);
}

CameraState* CameraManager::StateOf(const std::string& camera) {
    // Only cameras that are listed have a state; one that went away has none any more.
    if (m_list.RowOf(camera) < 0) return nullptr;
    return &m_states[camera];
}

const CameraState* CameraManager::SelectedState() const {
    const auto found = m_states.find(m_selected);
    if (found != m_states.end()) return &found->second;
    // A listed camera that nothing was read from or written to yet: every value unknown.
    static const CameraState unknown;
    return m_selected.empty() ? nullptr : &unknown;
}

int CameraManager::SelectedOpenError() const {
    const auto found = m_openRefused.find(m_selected);
    return found == m_openRefused.end() ? 0 : found->second;
}

void CameraManager::ShowSelected(std::string_view only, bool followModes) {
    emit StateChanged(std::string(only), followModes);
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

// ---- Requests --------------------------------------------------------------------------

void CameraManager::Write(std::uint16_t regAddr, RegisterBytes bytes, int control) {
    PendingWork work;
    work.kind = PendingWork::Write;
    work.camera = m_selected;
    work.regAddr = regAddr;
    work.bytes = std::move(bytes);
    const ControlRow* row = FindControl(control);
    work.slider = row && row->kind == RowKind::Slider ? control : 0;
    work.readBackAfter = ReadBackAfter(control);
    if (control == IDC_BTN_DEFAULT) {
        // What the press is about to replace; offered for Undo once it reached the camera.
        EndUndoDefault();
        const CameraState* state = SelectedState();
        m_undoPressed = {m_selected,
                         state ? state->KnownValues() : std::map<std::string, std::string>{}};
    }
    QueueWrite(std::move(work));
}

void CameraManager::QueueWrite(PendingWork work) {
    if (CameraState* state = StateOf(work.camera)) work.seq = state->WriteAsked(work.regAddr);
    QueueRequest(std::move(work));
}

void CameraManager::Read(std::uint16_t regAddr, int count) {
    PendingWork work;
    work.kind = PendingWork::Read;
    work.camera = m_selected;
    work.regAddr = regAddr;
    work.count = count;
    QueueRequest(std::move(work));
}

void CameraManager::QueueRequest(PendingWork work) {
    if (m_bDestroyed) return;
    if (work.camera.empty()) {
        // Made while no camera was selected: one box, and what comes while it is up is
        // dropped with it.
        Settle({work}, "no camera is selected");
        if (m_noCameraShown) {
            ++m_noCameraDropped;
            return;
        }
        m_noCameraShown = true;
        emit Failure(IDS_SELECT_CAMERA, BoxIcon::Information, {});
        m_noCameraShown = false;
        if (const int dropped = std::exchange(m_noCameraDropped, 0); dropped > 0) {
            AppendLog({LogLineId::DroppedSameWay, QString::number(dropped)});
        }
        return;
    }
    const PendingWork::Kind kind = work.kind;
    const std::uint64_t seq = work.seq;
    const std::uint16_t regAddr = work.regAddr;
    const std::string camera = work.camera;
    PendingWork batchWrite;
    batchWrite.kind = kind;
    batchWrite.batch = work.batch;
    if (m_worker->Push(std::move(work)) == RequestQueue::Added::Refused) {
        AppendLog({LogLineId::TransferRefused});
        EndBatchWrite(batchWrite, false);
        if (CameraState* state = StateOf(camera); state && kind == PendingWork::Write) {
            state->WriteEnded(seq, regAddr, {}, false);
        }
    }
}

void CameraManager::ReadBack() {
    if (m_bDestroyed) return;
    CameraState* state = StateOf(m_selected);
    if (!state) {
        emit Failure(IDS_SELECT_CAMERA, BoxIcon::Information, {});
        return;
    }
    // A read-back still waiting is replaced: its reads go, and one already running counts
    // for nothing.
    m_worker->DropIf([](const PendingWork& w) { return w.readBack != 0; });
    const auto& registers = ReadBackRegisters();
    const int number = m_readBack.Begin(static_cast<int>(registers.size()));
    std::vector<PendingWork> reads;
    for (const SettingRegister& setting : registers) {
        PendingWork work;
        work.kind = PendingWork::Read;
        work.camera = m_selected;
        work.regAddr = setting.regAddr;
        work.count = 1;
        work.readBack = number;
        work.seq = state->ReadQueued();
        reads.push_back(std::move(work));
    }
    if (!m_worker->PushAll(std::move(reads))) {
        m_readBack.Abandon(number, "too many pending requests");
        AppendLog({LogLineId::TransferRefused});
        return;
    }
    m_readBackCamera = m_selected;
}

void CameraManager::OnPassStarted(const PendingWork& work) {
    emit TransferStarted();
    if (m_openRefused.erase(work.camera) > 0 && work.camera == m_selected) emit SelectionChanged();
    AppendLog({work.kind == PendingWork::Read ? LogLineId::Reading : LogLineId::Writing});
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
    if (work.readBack != 0) {
        // A read for the camera's state: the register console is not involved.
        AppendLog(status);
        OnReadBackRead(work, outcome, bytes);
    } else {
        const TransferMode mode = work.kind == PendingWork::Read ? XFER_READ : XFER_WRITE;
        if (mode == XFER_WRITE) OnWriteEnded(work, outcome);
        emit XferResult(mode, outcome, work.regAddr, bytes);
        AppendLog(status);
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
        AppendLog({LogLineId::DroppedCameraBusyBy, QString::fromStdString(holder)});
    } else if (requests > 0) {
        AppendLog({LogLineId::DroppedCameraBusy, QString::number(requests)});
    }
    m_worker->Resume();
}

void CameraManager::OnOpenFailed(const PendingWork& work, const std::string& reason, int error) {
    const std::string camera = work.camera;
    if (DeviceGone(error)) {
        // Unplugged, and the list has not heard of it yet: what waits for it goes, no box.
        DropGoneCamera(camera, {work});
        m_worker->Resume();
        return;
    }
    Settle({work}, "the camera cannot be opened");
    m_openRefused[camera] = error;
    if (camera == m_selected) emit SelectionChanged();
    const QString why = QString::fromStdString(reason);
    // One piece of advice that fits: access for a refused node, else the box's own.
    if (const std::string hint = AccessHint(error); hint.empty()) {
        FailQueue(camera, IDS_OPEN_FAILED, BoxIcon::Error, why);
    } else {
        FailQueue(camera, IDS_OPEN_DENIED, BoxIcon::Error,
                  why + "\n\n" + QString::fromStdString(hint));
    }
    // The status line says it too, last: a count line there would pretend all is well.
    emit StatusChanged(
        tr("Camera %1 could not be opened: %2").arg(m_list.RowOf(camera) + 1).arg(why), true);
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
        AppendLog({LogLineId::DroppedSameWay, QString::number(requests)});
    }
}

void CameraManager::DropGoneCamera(const std::string& camera, std::vector<PendingWork> dropped) {
    for (PendingWork& work : m_worker->DropCamera(camera)) dropped.push_back(std::move(work));
    m_goneDropped[camera] += Settle(dropped, "the camera is gone");
    LogGoneDrops();
}

void CameraManager::LogGoneDrops() {
    for (auto it = m_goneDropped.begin(); it != m_goneDropped.end();) {
        if (m_worker->PassRunningFor(it->first)) {
            ++it;
            continue;
        }
        if (it->second > 0) {
            AppendLog({LogLineId::DroppedCameraGone, QString::number(it->second)});
        }
        it = m_goneDropped.erase(it);
    }
}

int CameraManager::Settle(const std::vector<PendingWork>& dropped, const std::string& why) {
    bool readBackEnded = false;
    int requests = 0;
    for (const PendingWork& work : dropped) {
        if (work.kind != PendingWork::Open) ++requests;
        if (work.kind == PendingWork::Write) EndBatchWrite(work, false);
        if (work.kind == PendingWork::Write && work.seq != 0) {
            if (CameraState* state = StateOf(work.camera)) {
                state->WriteEnded(work.seq, work.regAddr, {}, false);
            }
        }
        if (work.readBack != 0 && m_readBack.Abandon(work.readBack, why)) readBackEnded = true;
    }
    if (readBackEnded) FinishReadBack();
    // The controls whose writes were dropped show what the camera holds again; a declined
    // press keeps the enabled states it set.
    if (!dropped.empty()) ShowSelected({}, false);
    return requests;
}

void CameraManager::OnWriteEnded(const PendingWork& work, TransferOutcome outcome) {
    EndBatchWrite(work, outcome == XFER_SUCCESS);
    CameraState* state = StateOf(work.camera);
    if (!state) return;  // the camera went away meanwhile
    const bool succeeded = outcome == XFER_SUCCESS;
    const std::string setting =
        work.seq != 0 ? state->WriteEnded(work.seq, work.regAddr, work.bytes, succeeded)
                      : std::string();
    if (succeeded && !setting.empty()) KeepChange(work.camera, setting);
    // "Default" (and "Save") change what the camera holds beyond one register: it is read
    // again, and nothing of it counts as known meanwhile.
    if (succeeded && work.readBackAfter) {
        static const RegisterWrite kDefault = *LookUpAction("default").value;
        const bool wasDefault = work.regAddr == kDefault.regAddr &&
                                std::equal(work.bytes.begin(), work.bytes.end(),
                                           kDefault.bytes.begin(), kDefault.bytes.end());
        if (wasDefault && m_undoPressed.camera == work.camera && work.camera == m_selected &&
            !m_undoPressed.values.empty()) {
            m_undo = std::exchange(m_undoPressed, {});
            m_undoTimer.start();
            emit UndoDefaultChanged(true);
        }
        state->ForgetValues();
        ShowSelected();
        if (work.camera == m_selected) ReadBack();
        return;
    }
    if (work.camera == m_selected && !setting.empty()) ShowSelected(setting, succeeded);
}

void CameraManager::OnReadBackRead(const PendingWork& work, TransferOutcome outcome,
                                   const RegisterBytes& bytes) {
    if (TakeReadBackRead(StateOf(work.camera), m_readBack, work.readBack, work.seq, work.regAddr,
                         outcome == XFER_SUCCESS ? bytes : RegisterBytes{})) {
        FinishReadBack();
    }
}

void CameraManager::FinishReadBack() {
    const LogLine summary = ReadBackLine(m_readBack.Outcome());
    AppendLog(summary);
    if (m_readBackCamera == m_selected) ShowSelected();
    if (!m_compareAfterReadBack.empty() && m_compareAfterReadBack == m_readBackCamera) {
        m_compareAfterReadBack.clear();
        if (m_readBackCamera == m_selected) OfferRestoreIfDiffers();
    }
    if (m_keepAfterReadBack.empty() || m_keepAfterReadBack != m_readBackCamera) return;
    const std::string camera = std::exchange(m_keepAfterReadBack, std::string());
    if (camera != m_selected) return;
    if (m_readBack.Failed()) {
        // Nothing is kept that was not read: the box stays clear, and the status line says why.
        AppendLog({LogLineId::NotKept, EnglishText(summary), TranslatedText(summary)});
        emit KeptChanged();
        return;
    }
    KeepSelected();
}

// ---- Profiles --------------------------------------------------------------------------

FileError CameraManager::SaveProfile(const std::string& path, const QString& name) {
    // What the selected camera holds, as read back and as changed since.
    const CameraState* state = SelectedState();
    std::map<std::string, std::string> values =
        state ? state->KnownValues() : std::map<std::string, std::string>{};
    if (auto video = SelectedVideoValues()) values.merge(*video);
    const std::string text = FormatProfileFollowingModes(values);
    if (FileError error = WriteProfileFile(path, text); !error.empty()) return error;
    AppendLog({LogLineId::ProfileSaved, name});
    return {};
}

FileError CameraManager::ApplyProfile(const std::string& path) {
    ParsedProfile profile;
    if (FileError error = LoadProfileFile(path, profile); !error.empty()) return error;
    ApplyEntries(profile.entries);
    ApplyVideoEntries(std::move(profile.video), m_batch.number);
    return {};
}

void CameraManager::ApplyEntries(const std::vector<ProfileEntry>& entries) {
    ApplyBatch(entries, BatchKind::Profile);
}

void CameraManager::ApplyBatch(const std::vector<ProfileEntry>& entries, BatchKind kind) {
    // Its writes make one batch: once the camera took (or refused) the last of them, the log
    // says how it went.
    ModeFiltered filtered = FollowSelectedModes(entries);
    const int number = m_batch.number + 1;
    m_batch = ProfileBatch{};
    m_batch.number = number;
    m_batch.kind = kind;
    m_batch.asked = static_cast<int>(filtered.entries.size());
    m_batch.leftOut = std::move(filtered.leftOut);
    QueueEntries(filtered.entries, m_batch.number);
    m_batch.closed = true;
    QMetaObject::invokeMethod(this, &CameraManager::ReportBatch, Qt::QueuedConnection);
}

void CameraManager::QueueEntries(const std::vector<ProfileEntry>& entries, int batch) {
    for (const ProfileEntry& entry : entries) {
        // The write the panel's control makes for this value, so that a slider's waiting
        // write takes the newer value as the panel's own would.
        const ControlRow* row = RowForValue(entry.name, entry.value);
        PendingWork work;
        work.kind = PendingWork::Write;
        work.camera = m_selected;
        work.regAddr = entry.write.regAddr;
        work.bytes = entry.write.bytes;
        work.slider = row && row->kind == RowKind::Slider ? row->controlId : 0;
        work.batch = batch;
        QueueWrite(std::move(work));
    }
}

void CameraManager::EndBatchWrite(const PendingWork& work, bool succeeded) {
    if (work.batch == 0 || work.batch != m_batch.number) return;  // none, or an older apply's
    ++m_batch.ended;
    if (!succeeded) ++m_batch.failed;
    // Said after the lines of what ends it (the transfer's status, a drop).
    if (m_batch.closed && m_batch.ended == m_batch.asked) {
        QMetaObject::invokeMethod(this, &CameraManager::ReportBatch, Qt::QueuedConnection);
    }
}

void CameraManager::ReportBatch() {
    if (!m_batch.closed || m_batch.reported || m_batch.ended < m_batch.asked) return;
    m_batch.reported = true;
    ReportBatchLines();
    // The profile's video lines follow the camera's own settings.
    SendWaitingVideo();
}

void CameraManager::ReportBatchLines() {
    const QString asked = QString::number(m_batch.asked);
    if (m_batch.kind != BatchKind::Profile) {
        // The snapshot (or the kept settings) held every known value, those the modes leave
        // out too: they are passed over without a word, as the panel never wrote them.
        const LogLineId done =
            m_batch.kind == BatchKind::Undo ? LogLineId::DefaultUndone : LogLineId::KeptRestored;
        AppendLog(m_batch.failed == 0 ? LogLine{done, asked}
                  : m_batch.failed < m_batch.asked
                      ? LogLine{LogLineId::ProfileAppliedInPart, QString::number(m_batch.failed)}
                      : LogLine{LogLineId::ProfileNotApplied});
        return;
    }
    if (m_batch.failed == 0 && !m_batch.leftOut.empty()) {
        auto text = [&](bool translated) {
            return QString::fromStdString(ModelText(
                QT_TRANSLATE_NOOP("Model", "%1 settings; left out because %2"),
                {asked.toStdString(), LeftOutText(m_batch.leftOut, translated)}, translated));
        };
        AppendLog({LogLineId::ProfileAppliedLeavingOut, text(false), text(true)});
        return;
    }
    if (m_batch.failed == 0) {
        AppendLog({LogLineId::ProfileApplied, asked});
    } else if (m_batch.failed < m_batch.asked) {
        AppendLog({LogLineId::ProfileAppliedInPart, QString::number(m_batch.failed)});
    } else {
        AppendLog({LogLineId::ProfileNotApplied});
    }
    if (!m_batch.leftOut.empty()) {
        AppendLog({LogLineId::LeftOutByModes,
                   QString::fromStdString(LeftOutText(m_batch.leftOut, false)),
                   QString::fromStdString(LeftOutText(m_batch.leftOut, true))});
    }
}

void CameraManager::UndoDefault() {
    if (m_undo.values.empty() || m_undo.camera != m_selected) return;
    std::vector<ProfileEntry> entries;
    for (const std::string& name : SettingNames()) {
        const auto found = m_undo.values.find(name);
        if (found == m_undo.values.end()) continue;
        SettingResult write = LookUpSetting(name, found->second);
        if (write.value) entries.push_back({name, found->second, *write.value});
    }
    EndUndoDefault();
    ApplyBatch(entries, BatchKind::Undo);
}

void CameraManager::EndUndoDefault() {
    m_undoPressed = {};
    m_undoTimer.stop();
    if (std::exchange(m_undo, {}).values.empty()) return;
    emit UndoDefaultChanged(false);
}

ModeFiltered CameraManager::FollowSelectedModes(const std::vector<ProfileEntry>& entries) const {
    const CameraState* state = SelectedState();
    return FollowModes(entries, [state](std::string_view mode) -> std::optional<std::string> {
        const SettingState* held = state ? state->Find(mode) : nullptr;
        return held ? held->value : std::nullopt;
    });
}

// ---- Kept settings ---------------------------------------------------------------------

KeptFileState CameraManager::SelectedKeptState(FileError& why) const {
    const KeptFileState state = m_kept.State(SelectedIdentity(), why);
    if (state != KeptFileState::Kept) return state;
    // A kept file that does not parse is no more use than something else in its place.
    ParsedProfile ignored;
    why = LoadSelectedKept(ignored);
    return why.empty() ? KeptFileState::Kept : KeptFileState::Unusable;
}

FileError CameraManager::LoadSelectedKept(ParsedProfile& profile) const {
    return m_kept.Load(SelectedIdentity(), profile);
}

std::string CameraManager::SelectedKeptPath() const {
    const std::string identity = SelectedIdentity();
    return identity.empty() ? std::string() : m_kept.PathOf(identity);
}

void CameraManager::SayKeptProblem() {
    FileError why;
    const bool unusable = SelectedKeptState(why) == KeptFileState::Unusable;
    // Said once for each problem, which stays on the status line until the user acts.
    if (unusable && why != m_keptProblemShown) {
        AppendLog({LogLineId::KeptUnusable, QString::fromStdString(why)});
    }
    m_keptProblemShown = unusable ? why : FileError();
}

void CameraManager::KeptFolderChanged() {
    if (m_bDestroyed) return;
    FileError why;
    if (SelectedKeptState(why) != KeptFileState::Kept) EndRestoreOffer();
    SayKeptProblem();
    emit KeptChanged();
}

void CameraManager::RestoreKeptNow() {
    EndRestoreOffer();
    if (m_selected.empty()) {
        emit Failure(IDS_SELECT_CAMERA, BoxIcon::Information, {});
        return;
    }
    FlushKept();
    FileError why;
    ParsedProfile profile;
    if (m_kept.State(SelectedIdentity(), why) == KeptFileState::None) {
        why = ModelText(QT_TRANSLATE_NOOP("Model", "no settings are kept for this camera"));
    } else if (why.empty()) {
        why = LoadSelectedKept(profile);
    }
    // Changes on their way to the file are part of what is kept.
    if (why.empty()) LayUnwritten(SelectedIdentity(), profile);
    if (!why.empty()) {
        // Nothing of it is sent; the status line says why.
        m_keptProblemShown = why;
        AppendLog({LogLineId::KeptNotRestored, QString::fromStdString(why)});
        return;
    }
    ApplyBatch(profile.entries, BatchKind::Kept);
    // The kept video controls follow the camera's own settings, as for a profile.
    ApplyVideoEntries(std::move(profile.video), m_batch.number);
}

void CameraManager::OfferRestoreIfDiffers() {
    ParsedProfile kept;
    FileError why;
    if (SelectedKeptState(why) != KeptFileState::Kept || !LoadSelectedKept(kept).empty()) return;
    const CameraState* state = SelectedState();
    // Only what Restore now would write counts: what the modes leave out is no difference.
    std::vector<std::string> differing;
    for (const ProfileEntry& entry : FollowSelectedModes(kept.entries).entries) {
        const SettingState* held = state ? state->Find(entry.name) : nullptr;
        if (held && held->value && *held->value != entry.value) differing.push_back(entry.name);
    }
    if (differing.empty()) return;
    QStringList names;
    for (const std::string& name : differing) names << QString::fromStdString(name);
    AppendLog({LogLineId::KeptDiffers, names.join(", ")});
    m_restoreOffered = true;
    emit RestoreOfferChanged(true);
}

void CameraManager::EndRestoreOffer() {
    if (!std::exchange(m_restoreOffered, false)) return;
    emit RestoreOfferChanged(false);
}

void CameraManager::SetKept(bool kept) {
    const std::string identity = SelectedIdentity();
    if (identity.empty()) return;
    if (!kept) {
        EndRestoreOffer();
        if (m_keepAfterReadBack == m_selected) m_keepAfterReadBack.clear();
        if (FileError error = m_kept.Forget(identity); !error.empty()) {
            emit Failure(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
        }
        emit KeptChanged();
        return;
    }
    const CameraState* state = SelectedState();
    if (state && state->Complete()) {
        KeepSelected();
        return;
    }
    // What the camera holds is not known yet: it is read first, and kept once it has been.
    emit KeptChanged();
    m_keepAfterReadBack = m_selected;
    ReadBack();
}

void CameraManager::KeepSelected() {
    const CameraState* state = SelectedState();
    const auto video = SelectedVideoValues();
    const FileError error =
        state ? KeepState(m_kept, SelectedIdentity(), *state, video ? &*video : nullptr)
              : FileError();
    if (!error.empty()) {
        emit Failure(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
    }
    emit KeptChanged();
}

void CameraManager::KeepChange(const std::string& camera, const std::string& setting) {
    const CameraState* state = StateOf(camera);
    const SettingState* held = state ? state->Find(setting) : nullptr;
    if (held && held->value) KeepValue(IdentityOf(camera), setting, *held->value);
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
    for (const auto& [identity, values] : changes) {
        Unwritten& sent = m_keptUnwritten[identity];
        ++sent.writes;
        for (const auto& [name, value] : values) sent.values[name] = value;
    }
    m_keptWriter->Write(std::move(changes));
}

void CameraManager::KeptWritten(const std::string& identity, const FileError& error,
                                bool unusable) {
    if (const auto sent = m_keptUnwritten.find(identity);
        sent != m_keptUnwritten.end() && --sent->second.writes <= 0) {
        m_keptUnwritten.erase(sent);
    }
    if (unusable) {
        // The kept file is left as it is; the change is said once per write.
        AppendLog({LogLineId::KeptNotUpdated, QString::fromStdString(error)});
        return;
    }
    // One box for each run of failures (a full disk fails every second), none again until a
    // write of that camera's settings succeeded.
    if (error.empty()) {
        m_keptFailing.erase(identity);
    } else if (m_keptFailing.insert(identity).second) {
        emit Failure(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
    }
}

void CameraManager::LayUnwritten(const std::string& identity, ParsedProfile& profile) const {
    const auto sent = m_keptUnwritten.find(identity);
    if (sent == m_keptUnwritten.end()) return;
    for (const auto& [name, value] : sent->second.values) {
        if (name.starts_with(kVideoKeyPrefix)) {
            auto kept = std::find_if(profile.video.begin(), profile.video.end(),
                                     [&](const VideoProfileEntry& e) { return e.key == name; });
            if (kept != profile.video.end()) kept->value = value;
            continue;
        }
        SettingResult write = LookUpSetting(name, value);
        if (!write.value) continue;
        auto kept = std::find_if(profile.entries.begin(), profile.entries.end(),
                                 [&](const ProfileEntry& e) { return e.name == name; });
        if (kept != profile.entries.end()) *kept = {name, value, *write.value};
    }
}

bool CameraManager::RestoreKept(const std::string& identity) {
    if (identity.empty() || !m_kept.IsKept(identity)) return false;
    ParsedProfile profile;
    if (FileError error = m_kept.Load(identity, profile); !error.empty()) {
        // Nothing of it is sent; the status line says why (once: the check of the box that
        // follows finds the same).
        m_keptProblemShown = error;
        AppendLog({LogLineId::KeptNotRestored, QString::fromStdString(error)});
        return false;
    }
    // Kept settings hold every value the camera had; those its modes leave out are passed
    // over without a word, as the panel would never have written them.
    QueueEntries(FollowSelectedModes(profile.entries).entries, 0);
    ApplyVideoEntries(std::move(profile.video), 0);
    return true;
}

// ---- Video controls in profiles and kept settings --------------------------------------

std::optional<std::map<std::string, std::string>> CameraManager::SelectedVideoValues() const {
    if (m_video->Camera() != m_selected || !m_video->Listed() || !m_videoListFailure.empty()) {
        return std::nullopt;
    }
    return VideoValuesToKeep(m_video->Controls());
}

void CameraManager::ApplyVideoEntries(std::vector<VideoProfileEntry> entries, int afterBatch) {
    if (entries.empty() || m_selected.empty()) return;
    m_videoWaiting = {m_selected, afterBatch, std::move(entries)};
    SendWaitingVideo();
}

void CameraManager::SendWaitingVideo() {
    const VideoWaiting& waiting = m_videoWaiting;
    if (waiting.entries.empty() || waiting.camera != m_selected) return;
    if (m_video->Camera() != m_selected || !m_video->Listed()) return;
    if (waiting.afterBatch != 0 && waiting.afterBatch == m_batch.number && !m_batch.reported) {
        return;
    }
    const std::vector<VideoProfileEntry> entries = std::exchange(m_videoWaiting, {}).entries;
    if (!m_videoListFailure.empty()) {
        for (const VideoProfileEntry& entry : entries) {
            PassOverVideo(
                {VideoPassedOver::NoControls, entry.key, entry.value, m_videoListFailure});
        }
        return;
    }
    const VideoPlan plan = PlanVideoEntries(m_video->Controls(), entries);
    for (const VideoPassedOver& passed : plan.passedOver) PassOverVideo(passed);
    for (const VideoChange& change : plan.changes) {
        m_videoAsked[change.control->info.id] = change.value;
        m_video->Set(change.control->info.id, change.value);
    }
}

void CameraManager::PassOverVideo(const VideoPassedOver& passed) {
    AppendLog({LogLineId::VideoPassedOver, QString::fromStdString(PassedOverText(passed, false)),
               QString::fromStdString(PassedOverText(passed, true))});
}

void CameraManager::KeepVideoChange(const VideoControl& control) {
    // A change of ours that the camera took, as a slider's write that reached it.
    if (m_video->Camera() != m_selected || !control.Keepable() || !control.value) return;
    KeepValue(SelectedIdentity(), control.key, VideoValueText(control, *control.value));
}

}  // namespace kamvio
