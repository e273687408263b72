// The rule by which modes decide what else a profile, a kept file or the command line may set.
#include <gtest/gtest.h>

#include "model/mode_rule.h"
#include "model/profile.h"

namespace kamvio {
namespace {

// A profile that does not parse fails the test but does not end it: the ASSERT macros need a
// function returning void, so the error is recorded and whatever entries came back go on to the
// checks.
std::vector<ProfileEntry> Entries(const std::string& text) {
    ParsedProfile profile = ParseProfile(text);
    EXPECT_TRUE(profile.error.empty()) << profile.error;
    return profile.entries;
}

std::vector<std::string> Names(const std::vector<ProfileEntry>& entries) {
    std::vector<std::string> names;
    for (const ProfileEntry& entry : entries) names.push_back(entry.name);
    return names;
}

TEST(ModeRuleTest, ValuesAreWrittenOnlyWhereTheResultingModesAllowThem) {
    struct Row {
        const char* what;
        std::string profile;
        std::map<std::string, std::string> camera;  // the camera's modes, where known
        // Compared as a sequence, so order counts too: in the last row the text starts with flip,
        // yet back-light is expected first.
        std::vector<std::string> written;
        std::string leftOut;  // as the log says it
    };
    const Row rows[] = {
        {"red and blue outside MANUAL",
         "red = 1\nblue = 2\ngamma = 3\n",
         {{"white-balance", "awb"}, {"exposure", "auto"}},
         {"gamma"},
         "white balance is not MANUAL: red, blue"},
        {"the profile's own mode counts over the camera's",
         "white-balance = manual\nred = 1\n",
         {{"white-balance", "awb"}},
         {"white-balance", "red"},
         ""},
        {"and a profile's mode can forbid what the camera's allows",
         "white-balance = push\nred = 1\n",
         {{"white-balance", "manual"}},
         {"white-balance"},
         "white balance is not MANUAL: red"},
        {"each exposure mode its own",
         "exposure = manual\ndeblur = on\nexp-comp = 3\n"
         "gain = 4\nagc-limit = 5\nshutter = 6\n",
         {},
         {"exposure", "gain", "shutter"},
         "exposure is not AUTO: deblur; exposure is not AUTO or SHUT pri: exp-comp, agc-limit"},
        {"an unknown mode allows only what every mode allows",
         "gain = 1\nshutter = 2\nred = 3\ncontrast = 4\n",
         {},
         {"gain", "contrast"},
         "white balance is not known to be MANUAL: red; exposure is not known to be SHUT pri "
         "or MANUAL: shutter"},
        {"settings without a gate always",
         "flip = on\nback-light = wdr\nblack-level = -3\n",
         {},
         {"back-light", "flip", "black-level"},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The lookup answers nothing for a mode the row's camera lacks. With the profile silent as
        // well, the mode is unknown, which the log words as "is not known to be" instead of "is
        // not". The fourth row has no camera modes either, but its own exposure = manual settles
        // the mode, so gain and shutter pass while deblur, exp-comp and agc-limit are held back.
        const ModeFiltered filtered = FollowModes(Entries(row.profile), [&](std::string_view mode) {
            const auto found = row.camera.find(std::string(mode));
            return found == row.camera.end() ? std::nullopt
                                             : std::optional<std::string>(found->second);
        });
        EXPECT_EQ(Names(filtered.entries), row.written);
        EXPECT_EQ(LeftOutText(filtered.leftOut, false), row.leftOut);
    }
}

TEST(ModeRuleTest, ASavedProfileKeepsWhatItsModesLeaveOutAsComments) {
    const std::string text = FormatProfileFollowingModes(
        {{"white-balance", "atw"}, {"red", "10"}, {"blue", "20"}, {"gamma", "3"}});
    // FormatProfile({}) supplies the text that precedes the entries, so its wording is not fixed
    // here. A left-out value stays at its own place, between white-balance and gamma, with its
    // reason in brackets.
    EXPECT_EQ(text, FormatProfile({}) +
                        "white-balance = atw\n"
                        "# red = 10 (white balance is not MANUAL)\n"
                        "# blue = 20 (white balance is not MANUAL)\n"
                        "gamma = 3\n");
    // Applied again, it leaves nothing out: it holds only what the panel could write.
    const ModeFiltered again = FollowModes(Entries(text), nullptr);
    // red and blue are comments now, so the parser yields no entries for them. The text brings its
    // own white-balance, and gamma passes without a known exposure, so no camera lookup is needed.
    EXPECT_EQ(Names(again.entries), (std::vector<std::string>{"white-balance", "gamma"}));
    EXPECT_TRUE(again.leftOut.empty());
}

}  // namespace
}  // namespace kamvio
