// One way to apply a set of values to a camera: a profile, a preset, kept settings or Undo's
// values. The window (through each Camera's queue) and kamvio-ctl (at once, on SyncCamera)
// both plan with it, so the same values on the same camera send the same bytes in the same
// order: the modes' rule first (a value its mode leaves out is not written, as the panel
// would not write it), then the camera's own settings as register writes, then the video
// controls' lines. A batch counts the writes as they end and says how it went in one line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cameras/log_line.h"
#include "model/mode_rule.h"
#include "model/profile.h"

namespace kamvio {

struct ApplyPlan {
    std::vector<ProfileEntry> writes;      // what the modes allow, in the given order
    std::vector<LeftOut> leftOut;          // what they left out, and why
    std::vector<VideoProfileEntry> video;  // set once the writes have ended
};

// The modes that `entries` depend on without setting them: what must be known of the camera
// before the plan can be made (kamvio-ctl reads them; the window knows them from its state).
std::vector<std::string> ModesNeeded(const std::vector<ProfileEntry>& entries);

// The plan for `entries` and `video` on a camera whose modes `cameraMode` tells.
ApplyPlan PlanApply(const std::vector<ProfileEntry>& entries, std::vector<VideoProfileEntry> video,
                    const ModeLookup& cameraMode);

// Values by setting name (what Undo of "Default" keeps) as entries, in the panel's order;
// names or values that are no setting are passed over.
std::vector<ProfileEntry> EntriesOfValues(const std::map<std::string, std::string>& values);

// The writes of one applied plan, counted as they end; its line once the last has.
class ApplyBatch {
public:
    // What the batch is, for its line: a profile (or preset), Undo of "Default", or the kept
    // settings (Restore now).
    enum class Kind { Profile, Undo, Kept };

    ApplyBatch() = default;
    ApplyBatch(int number, Kind kind, const ApplyPlan& plan)
        : m_number(number),
          m_kind(kind),
          m_asked(static_cast<int>(plan.writes.size())),
          m_leftOut(plan.leftOut) {}

    int Number() const { return m_number; }
    // A write of this batch ended; true when it was the last.
    bool WriteEnded(bool succeeded);
    bool Done() const { return m_ended >= m_asked; }
    // Whether its lines were said (once, when it is done).
    bool Reported() const { return m_reported; }
    // The lines that say how it went, once: empty when it is not done or was said already.
    std::vector<LogLine> TakeLines();

private:
    int m_number = 0;
    Kind m_kind = Kind::Profile;
    int m_asked = 0;
    int m_ended = 0;
    int m_failed = 0;
    bool m_reported = false;
    std::vector<LeftOut> m_leftOut;
};

}  // namespace kamvio
