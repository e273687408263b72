// kamvio-ctl's commands, one row each: what --help, the manual page and the completion say
// about it, what it needs, how its arguments are checked and how it runs. The tool looks a
// command up here and nowhere else.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ctl_line.h"
#include "cli/ctl_session.h"
#include "model/profile.h"
#include "model/settings.h"

namespace kamvio {

// What a command's arguments came to once checked: what each command needs of it.
struct CtlArgs {
    RegisterWrite write;                // write, press
    std::vector<ProfileEntry> entries;  // set, apply
    std::uint16_t regAddr = 0;          // read
    int count = 1;                      // read -n
    std::vector<std::string> names;     // get, show
    // set, get and press: the camera's standard video controls by key ("video.brightness")
    // and the value's text (empty for get and press). Only the camera knows which it has and
    // what they take: they are checked against its list before anything is sent.
    std::vector<std::pair<std::string, std::string>> video;
    // apply: the profile's video lines, set after its settings where the camera has them.
    std::vector<VideoProfileEntry> videoLines;
    std::string file;  // snapshot: where to save; empty for the Pictures folder
};

// How much of the camera a command needs before it runs: the camera the line names, or
// that camera opened.
enum class CameraUse { None, Selected, Opened };

// One way to call a command, for --help and the manual page. A help text may run over
// several lines: "\n" in it starts a new, indented one.
struct CtlUsage {
    const char* arguments = nullptr;  // "REG [-n COUNT]"
    const char* help = nullptr;       // untranslated; nullptr for no second form
};

struct CtlCommand {
    const char* name;
    std::array<CtlUsage, 2> usages;  // `set` has two forms; the others one
    CameraUse camera;
    bool takesJson = false;   // --json
    bool takesCount = false;  // -n
    bool takesForce = false;  // --force
    // Checks the words after the name into `args`; empty when they are right, else why not.
    // Nothing is sent before every command's check has passed.
    std::string (*check)(const CtlLine& line, CtlArgs& args) = nullptr;
    // Runs with the camera in the state `camera` asks for; returns the exit status.
    int (*run)(Session& session, const CtlArgs& args) = nullptr;
};

std::span<const CtlCommand> CtlCommandTable();
// The row named `name`, or nullptr.
const CtlCommand* FindCtlCommand(std::string_view name);

}  // namespace kamvio
