#include "cameras/camera.h"

#include <QStringList>

#include <algorithm>
#include <utility>

#include "cameras/camera_steps.h"
#include "cameras/camera_video_controls.h"
#include "model/control_tables.h"
#include "model/model_text.h"
#include "model/settings.h"
#include "model/video_control_names.h"

namespace kamvio {

Camera::Camera(ListedCamera listed, CameraHost& host, std::chrono::milliseconds undoDefaultFor)
    : m_listed(std::move(listed)), m_host(host) {
    m_undoTimer.setSingleShot(true);
    m_undoTimer.setInterval(undoDefaultFor);
    connect(&m_undoTimer, &QTimer::timeout, this, &Camera::EndUndoDefault);
}

void Camera::ShowState(const std::string& only, bool followModes) {
    emit StateChanged(m_state, only, followModes);
}

// ---- Requests --------------------------------------------------------------------------

void Camera::Write(std::uint16_t regAddr, RegisterBytes bytes, int control) {
    PendingWork work;
    work.kind = PendingWork::Write;
    work.camera = Path();
    work.regAddr = regAddr;
    work.bytes = std::move(bytes);
    const ControlRow* row = FindControl(control);
    work.slider = row && row->kind == RowKind::Slider ? control : 0;
    work.readBackAfter = ReadBackAfter(control);
    if (control == IDC_BTN_DEFAULT) {
        // What the press is about to replace; offered for Undo once it reached the camera.
        EndUndoDefault();
        m_undoPressed = m_state.KnownValues();
    }
    QueueWrite(std::move(work));
}

void Camera::Read(std::uint16_t regAddr, int count) {
    PendingWork work;
    work.kind = PendingWork::Read;
    work.camera = Path();
    work.regAddr = regAddr;
    work.count = count;
    Queue(std::move(work));
}

void Camera::QueueWrite(PendingWork work) {
    work.seq = m_state.WriteAsked(work.regAddr);
    Queue(std::move(work));
}

void Camera::Queue(PendingWork work) {
    const PendingWork::Kind kind = work.kind;
    const std::uint64_t seq = work.seq;
    const std::uint16_t regAddr = work.regAddr;
    PendingWork batchWrite;
    batchWrite.kind = kind;
    batchWrite.batch = work.batch;
    if (m_host.Queue(std::move(work))) return;
    m_host.Log({LogLineId::TransferRefused});
    EndBatchWrite(batchWrite, false);
    if (kind == PendingWork::Write) m_state.WriteEnded(seq, regAddr, {}, false);
}

void Camera::ReadBack(bool compare) {
    if (compare) m_compareAfterReadBack = true;
    const auto& registers = ReadBackRegisters();
    const int number = m_readBack.Begin(static_cast<int>(registers.size()));
    std::vector<PendingWork> reads;
    for (const SettingRegister& setting : registers) {
        PendingWork work;
        work.kind = PendingWork::Read;
        work.camera = Path();
        work.regAddr = setting.regAddr;
        work.count = 1;
        work.readBack = number;
        work.seq = m_state.ReadQueued();
        reads.push_back(std::move(work));
    }
    if (!m_host.QueueReadBack(std::move(reads))) {
        m_readBack.Abandon(number, "too many pending requests");
        m_host.Log({LogLineId::TransferRefused});
    }
}

// ---- Results ---------------------------------------------------------------------------

void Camera::WriteEnded(const PendingWork& work, TransferOutcome outcome) {
    const bool succeeded = outcome == XFER_SUCCESS;
    EndBatchWrite(work, succeeded);
    const std::string setting =
        work.seq != 0 ? m_state.WriteEnded(work.seq, work.regAddr, work.bytes, succeeded)
                      : std::string();
    if (succeeded && !setting.empty()) {
        const SettingState* held = m_state.Find(setting);
        if (held && held->value) m_host.KeepValue(Identity(), setting, *held->value);
    }
    const bool selected = m_host.IsSelected(*this);
    // "Default" (and "Save") change what the camera holds beyond one register: it is read
    // again, and nothing of it counts as known meanwhile.
    if (succeeded && work.readBackAfter) {
        static const RegisterWrite kDefault = *LookUpAction("default").value;
        const bool wasDefault = work.regAddr == kDefault.regAddr &&
                                std::equal(work.bytes.begin(), work.bytes.end(),
                                           kDefault.bytes.begin(), kDefault.bytes.end());
        if (wasDefault && selected && !m_undoPressed.empty()) {
            m_undo = std::exchange(m_undoPressed, {});
            m_undoTimer.start();
            emit UndoDefaultChanged(true);
        }
        m_state.ForgetValues();
        ShowState();
        if (selected) ReadBack();
        return;
    }
    if (selected && !setting.empty()) ShowState(setting, succeeded);
}

void Camera::ReadBackRead(const PendingWork& work, TransferOutcome outcome,
                          const RegisterBytes& bytes) {
    if (TakeReadBackRead(&m_state, m_readBack, work.readBack, work.seq, work.regAddr,
                         outcome == XFER_SUCCESS ? bytes : RegisterBytes{})) {
        FinishReadBack();
    }
}

void Camera::Settle(const std::vector<PendingWork>& dropped, const std::string& why) {
    bool readBackEnded = false;
    for (const PendingWork& work : dropped) {
        if (work.kind == PendingWork::Write) {
            EndBatchWrite(work, false);
            if (work.seq != 0) m_state.WriteEnded(work.seq, work.regAddr, {}, false);
        }
        if (work.readBack != 0 && m_readBack.Abandon(work.readBack, why)) readBackEnded = true;
    }
    if (readBackEnded) FinishReadBack();
    // The controls whose writes were dropped show what the camera holds again; a declined
    // press keeps the enabled states it set.
    if (!dropped.empty()) ShowState({}, false);
}

void Camera::FinishReadBack() {
    const LogLine summary = ReadBackLine(m_readBack.Outcome());
    m_host.Log(summary);
    const bool selected = m_host.IsSelected(*this);
    if (selected) ShowState();
    if (std::exchange(m_compareAfterReadBack, false) && selected) OfferRestoreIfDiffers();
    if (!std::exchange(m_keepAfterReadBack, false) || !selected) return;
    if (m_readBack.Failed()) {
        // Nothing is kept that was not read: the box stays clear, and the status line says why.
        m_host.Log({LogLineId::NotKept, EnglishText(summary), TranslatedText(summary)});
        emit KeptChanged();
        return;
    }
    KeepNow();
}

// ---- Applying values -------------------------------------------------------------------

ModeLookup Camera::Modes() const {
    return [this](std::string_view mode) -> std::optional<std::string> {
        const SettingState* held = m_state.Find(mode);
        return held ? held->value : std::nullopt;
    };
}

void Camera::Apply(const std::vector<ProfileEntry>& entries, std::vector<VideoProfileEntry> video,
                   ApplyBatch::Kind kind) {
    // Its writes make one batch: once the camera took (or refused) the last of them, the log
    // says how it went; its video lines follow the camera's own settings.
    ApplyPlan plan = PlanApply(entries, std::move(video), Modes());
    m_batch = ApplyBatch(m_host.NextBatchNumber(), kind, plan);
    QueueEntries(plan.writes, m_batch.Number());
    QMetaObject::invokeMethod(this, &Camera::ReportBatch, Qt::QueuedConnection);
    if (!plan.video.empty()) {
        m_videoAfterBatch = m_batch.Number();
        m_videoWaiting = std::move(plan.video);
        SendWaitingVideo();
    }
}

void Camera::QueueEntries(const std::vector<ProfileEntry>& entries, int batch) {
    for (const ProfileEntry& entry : entries) {
        // The write the panel's control makes for this value, so that a slider's waiting
        // write takes the newer value as the panel's own would.
        const ControlRow* row = RowForValue(entry.name, entry.value);
        PendingWork work;
        work.kind = PendingWork::Write;
        work.camera = Path();
        work.regAddr = entry.write.regAddr;
        work.bytes = entry.write.bytes;
        work.slider = row && row->kind == RowKind::Slider ? row->controlId : 0;
        work.batch = batch;
        QueueWrite(std::move(work));
    }
}

void Camera::EndBatchWrite(const PendingWork& work, bool succeeded) {
    if (work.batch == 0 || work.batch != m_batch.Number()) return;  // none, or an older apply's
    // Said after the lines of what ends it (the transfer's status, a drop).
    if (m_batch.WriteEnded(succeeded)) {
        QMetaObject::invokeMethod(this, &Camera::ReportBatch, Qt::QueuedConnection);
    }
}

void Camera::ReportBatch() {
    const std::vector<LogLine> lines = m_batch.TakeLines();
    if (lines.empty()) return;
    for (const LogLine& line : lines) m_host.Log(line);
    SendWaitingVideo();
}

void Camera::UndoDefault() {
    if (m_undo.empty()) return;
    const std::vector<ProfileEntry> entries = EntriesOfValues(m_undo);
    EndUndoDefault();
    Apply(entries, {}, ApplyBatch::Kind::Undo);
}

void Camera::EndUndoDefault() {
    m_undoPressed.clear();
    m_undoTimer.stop();
    if (std::exchange(m_undo, {}).empty()) return;
    emit UndoDefaultChanged(false);
}

// ---- Kept settings ---------------------------------------------------------------------

FileError Camera::LoadKept(ParsedProfile& profile) const {
    return m_host.Kept().Load(Identity(), profile);
}

FileError Camera::LoadKeptWithUnwritten(ParsedProfile& profile) const {
    if (FileError error = LoadKept(profile); !error.empty() || m_keptSent.empty()) return error;
    // As the writer will lay them over the file: every value, new ones too, in the panel's
    // order as the file holds them.
    std::map<std::string, std::string> values;
    for (const ProfileEntry& entry : profile.entries) values[entry.name] = entry.value;
    std::map<std::string, std::string> video;
    for (const VideoProfileEntry& entry : profile.video) video[entry.key] = entry.value;
    for (const auto& [name, value] : m_keptSent) {
        (name.starts_with(kVideoKeyPrefix) ? video : values)[name] = value;
    }
    profile.entries = EntriesOfValues(values);
    profile.video.clear();
    for (const auto& [key, value] : video) profile.video.push_back({key, value});
    return {};
}

void Camera::DropUnwritten() {
    m_host.KeptReplaced(Identity());
    m_keptSentWrites = 0;
    m_keptSent.clear();
}

KeptFileState Camera::KeptState(FileError& why) const {
    const KeptFileState state = m_host.Kept().State(Identity(), why);
    if (state != KeptFileState::Kept) return state;
    // A kept file that does not parse is no more use than something else in its place.
    ParsedProfile ignored;
    why = LoadKept(ignored);
    return why.empty() ? KeptFileState::Kept : KeptFileState::Unusable;
}

std::string Camera::KeptPath() const {
    return Identity().empty() ? std::string() : m_host.Kept().PathOf(Identity());
}

void Camera::SayKeptProblem() {
    FileError why;
    const bool unusable = KeptState(why) == KeptFileState::Unusable;
    // Said once for each problem, which stays on the status line until the user acts.
    if (unusable && why != m_keptProblemShown) {
        m_host.Log({LogLineId::KeptUnusable, QString::fromStdString(why)});
    }
    m_keptProblemShown = unusable ? why : FileError();
}

void Camera::KeptFolderChanged() {
    FileError why;
    if (KeptState(why) != KeptFileState::Kept) EndRestoreOffer();
    SayKeptProblem();
    emit KeptChanged();
}

void Camera::SetKept(bool kept) {
    if (Identity().empty()) return;
    if (!kept) {
        EndRestoreOffer();
        m_keepAfterReadBack = false;
        DropUnwritten();
        if (FileError error = m_host.Kept().Forget(Identity()); !error.empty()) {
            m_host.Fail(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
        }
        emit KeptChanged();
        return;
    }
    if (m_state.Complete()) {
        KeepNow();
        return;
    }
    // What the camera holds is not known yet: it is read first, and kept once it has been.
    emit KeptChanged();
    m_keepAfterReadBack = true;
    ReadBack();
}

void Camera::KeepNow() {
    DropUnwritten();
    const auto video = VideoValues();
    const FileError error =
        KeepState(m_host.Kept(), Identity(), m_state, video ? &*video : nullptr);
    if (!error.empty()) {
        m_host.Fail(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
    }
    emit KeptChanged();
}

void Camera::RestoreKeptNow() {
    EndRestoreOffer();
    m_host.FlushKept();
    FileError why;
    ParsedProfile profile;
    if (m_host.Kept().State(Identity(), why) == KeptFileState::None) {
        why = ModelText(QT_TRANSLATE_NOOP("Model", "no settings are kept for this camera"));
    } else if (why.empty()) {
        // Changes on their way to the file are part of what is kept.
        why = LoadKeptWithUnwritten(profile);
    }
    if (!why.empty()) {
        // Nothing of it is sent; the status line says why.
        m_keptProblemShown = why;
        m_host.Log({LogLineId::KeptNotRestored, QString::fromStdString(why)});
        return;
    }
    Apply(profile.entries, std::move(profile.video), ApplyBatch::Kind::Kept);
}

bool Camera::RestoreAtPlug() {
    if (Identity().empty() || !m_host.Kept().IsKept(Identity())) return false;
    ParsedProfile profile;
    if (FileError error = LoadKept(profile); !error.empty()) {
        // Nothing of it is sent; the status line says why (once: the check of the box that
        // follows finds the same).
        m_keptProblemShown = error;
        m_host.Log({LogLineId::KeptNotRestored, QString::fromStdString(error)});
        return false;
    }
    // Kept settings hold every value the camera had; those its modes leave out are passed
    // over without a word, as the panel would never have written them.
    ApplyPlan plan = PlanApply(profile.entries, std::move(profile.video), Modes());
    QueueEntries(plan.writes, 0);
    if (!plan.video.empty()) {
        m_videoAfterBatch = 0;
        m_videoWaiting = std::move(plan.video);
        SendWaitingVideo();
    }
    return true;
}

void Camera::OfferRestoreIfDiffers() {
    ParsedProfile kept;
    FileError why;
    if (KeptState(why) != KeptFileState::Kept || !LoadKeptWithUnwritten(kept).empty()) return;
    // Only what Restore now would write counts: what the modes leave out is no difference.
    QStringList differing;
    for (const ProfileEntry& entry : PlanApply(kept.entries, {}, Modes()).writes) {
        const SettingState* held = m_state.Find(entry.name);
        if (held && held->value && *held->value != entry.value) {
            differing << QString::fromStdString(entry.name);
        }
    }
    if (differing.isEmpty()) return;
    m_host.Log({LogLineId::KeptDiffers, differing.join(", ")});
    m_restoreOffered = true;
    emit RestoreOfferChanged(true);
}

void Camera::EndRestoreOffer() {
    if (!std::exchange(m_restoreOffered, false)) return;
    emit RestoreOfferChanged(false);
}

void Camera::KeptSent(const KeptSettings::Values& values, bool ownReport) {
    if (ownReport) ++m_keptSentWrites;
    for (const auto& [name, value] : values) m_keptSent[name] = value;
}

void Camera::KeptWritten(const FileError& error, bool unusable) {
    if (--m_keptSentWrites <= 0) {
        m_keptSentWrites = 0;
        m_keptSent.clear();
    }
    if (unusable) {
        // The kept file is left as it is; the change is said once per write.
        m_host.Log({LogLineId::KeptNotUpdated, QString::fromStdString(error)});
        return;
    }
    // One box for each run of failures (a full disk fails every second), none again until a
    // write of the camera's settings succeeded.
    if (error.empty()) {
        m_keptWriteFailing = false;
    } else if (!std::exchange(m_keptWriteFailing, true)) {
        m_host.Fail(IDS_PROFILE_NOT_SAVED, BoxIcon::Error, QString::fromStdString(error));
    }
}

// ---- Video controls --------------------------------------------------------------------

std::optional<std::map<std::string, std::string>> Camera::VideoValues() const {
    const CameraVideoControls& video = m_host.Video();
    if (video.Camera() != Path() || !video.Listed() || !m_videoListFailure ||
        !m_videoListFailure->empty()) {
        return std::nullopt;
    }
    return VideoValuesToKeep(video.Controls());
}

void Camera::VideoListed(const std::string& failure) {
    m_videoListFailure = failure;
    SendWaitingVideo();
}

void Camera::DropWaitingVideo() {
    m_videoWaiting.clear();
    m_videoAfterBatch = 0;
    m_videoAsked.clear();
    m_videoListFailure.reset();
}

void Camera::SendWaitingVideo() {
    if (m_videoWaiting.empty() || !m_host.IsSelected(*this)) return;
    CameraVideoControls& video = m_host.Video();
    if (video.Camera() != Path() || !video.Listed() || !m_videoListFailure) return;
    if (m_videoAfterBatch != 0 && m_videoAfterBatch == m_batch.Number() && !m_batch.Reported()) {
        return;
    }
    const std::vector<VideoProfileEntry> entries = std::exchange(m_videoWaiting, {});
    if (!m_videoListFailure->empty()) {
        for (const VideoProfileEntry& entry : entries) {
            PassOverVideo(
                {VideoPassedOver::NoControls, entry.key, entry.value, *m_videoListFailure});
        }
        return;
    }
    const VideoPlan plan = PlanVideoEntries(video.Controls(), entries);
    for (const VideoPassedOver& passed : plan.passedOver) PassOverVideo(passed);
    for (const VideoChange& change : plan.changes) {
        m_videoAsked[change.control->info.id] = change.value;
        video.Set(change.control->info.id, change.value);
    }
}

void Camera::PassOverVideo(const VideoPassedOver& passed) {
    m_host.Log({LogLineId::VideoPassedOver, QString::fromStdString(PassedOverText(passed, false)),
                QString::fromStdString(PassedOverText(passed, true))});
}

void Camera::VideoSetTaken(const VideoControl& control) {
    m_videoAsked.erase(control.info.id);
    // A change of ours that the camera took, as a slider's write that reached it.
    if (!control.Keepable() || !control.value) return;
    m_host.KeepValue(Identity(), control.key, VideoValueText(control, *control.value));
}

void Camera::VideoSetRefused(const VideoControl& control, std::int64_t asked,
                             const QString& reason) {
    const auto found = m_videoAsked.find(control.info.id);
    if (found == m_videoAsked.end() || found->second != asked) return;
    m_videoAsked.erase(found);
    PassOverVideo({VideoPassedOver::Refused, control.key, VideoValueText(control, asked),
                   reason.toStdString()});
}

}  // namespace kamvio
