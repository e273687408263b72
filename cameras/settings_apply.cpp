/*
 * Plans which values are written to a camera and words the outcome. PlanApply needs to know the
 * modes that ModesNeeded lists, and lets FollowModes split the entries into writes and those left
 * out. An ApplyBatch made from that plan then counts each write through WriteEnded, and TakeLines
 * gives the report a single time, after the last.
 */
#include "cameras/settings_apply.h"

#include <algorithm>

#include "model/model_text.h"
#include "model/settings.h"

namespace kamvio {

std::vector<std::string> ModesNeeded(const std::vector<ProfileEntry>& entries) {
    auto sets = [&entries](std::string_view name) {
        return std::any_of(entries.begin(), entries.end(),
                           [name](const ProfileEntry& entry) { return entry.name == name; });
    };
    std::vector<std::string> needed;
    for (const ProfileEntry& entry : entries) {
        const std::optional<ModeGate> gate = GateOf(entry.name);
        // A mode the entries set themselves need not be asked of the camera, and one that gates
        // several entries is listed once.
        if (gate && !sets(gate->mode) &&
            std::find(needed.begin(), needed.end(), gate->mode) == needed.end()) {
            needed.emplace_back(gate->mode);
        }
    }
    return needed;
}

ApplyPlan PlanApply(const std::vector<ProfileEntry>& entries, std::vector<VideoProfileEntry> video,
                    const ModeLookup& cameraMode) {
    ModeFiltered filtered = FollowModes(entries, cameraMode);
    return {std::move(filtered.entries), std::move(filtered.leftOut), std::move(video)};
}

std::vector<ProfileEntry> EntriesOfValues(const std::map<std::string, std::string>& values) {
    std::vector<ProfileEntry> entries;
    // Walking SettingNames() rather than the map gives the order of the writes, as the map is
    // sorted by name.
    for (const std::string& name : SettingNames()) {
        const auto found = values.find(name);
        if (found == values.end()) continue;
        SettingResult write = LookUpSetting(name, found->second);
        if (write.value) entries.push_back({name, found->second, *write.value});
    }
    return entries;
}

bool ApplyBatch::WriteEnded(bool succeeded) {
    ++m_ended;
    if (!succeeded) ++m_failed;
    // True for exactly one call. A batch with no writes is done from the start and never gets
    // here, so its lines must be taken without waiting for this.
    return m_ended == m_asked;
}

std::vector<LogLine> ApplyBatch::TakeLines() {
    if (!Done() || m_reported) return {};
    m_reported = true;
    const QString asked = QString::number(m_asked);
    const LogLine inPart{LogLineId::ProfileAppliedInPart, QString::number(m_failed)};
    if (m_kind != Kind::Profile) {
        // The snapshot (or the kept settings) held every known value, those the modes leave
        // out too: they are passed over without a word, as the panel never wrote them.
        const LogLineId done =
            m_kind == Kind::Undo ? LogLineId::DefaultUndone : LogLineId::KeptRestored;
        if (m_failed == 0) return {{done, asked}};
        // With 5 writes asked, 2 failures say "in part" with the number 2, and 5 failures say that
        // nothing was applied.
        return {m_failed < m_asked ? inPart : LogLine{LogLineId::ProfileNotApplied}};
    }
    // Full success with values left out is told in one line that holds both; after a failure the
    // left-out values get a line of their own below.
    if (m_failed == 0 && !m_leftOut.empty()) {
        auto text = [&](bool translated) {
            return QString::fromStdString(
                ModelText(QT_TRANSLATE_NOOP("Model", "%1 settings; left out because %2"),
                          {asked.toStdString(), LeftOutText(m_leftOut, translated)}, translated));
        };
        return {{LogLineId::ProfileAppliedLeavingOut, text(false), text(true)}};
    }
    std::vector<LogLine> lines;
    if (m_failed == 0) {
        lines.push_back({LogLineId::ProfileApplied, asked});
    } else {
        lines.push_back(m_failed < m_asked ? inPart : LogLine{LogLineId::ProfileNotApplied});
    }
    if (!m_leftOut.empty()) {
        lines.push_back({LogLineId::LeftOutByModes,
                         QString::fromStdString(LeftOutText(m_leftOut, false)),
                         QString::fromStdString(LeftOutText(m_leftOut, true))});
    }
    return lines;
}

}  // namespace kamvio
