/*
 * Carries one command line from its argument vector to an exit status. RunCtl hands the arguments
 * to RunLine, which parses them and answers --help and --version on the spot; anything else goes
 * to RunCommand, which checks the line against its table row, makes the bus and a Session, and
 * calls the row's run. A step that fails returns its status at once, so later steps can count on
 * the earlier ones. After the run, RunCtl flushes the output and may still replace the status.
 */
#include "cli/ctl.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "cli/ctl_commands.h"
#include "cli/ctl_docs.h"
#include "cli/ctl_line.h"
#include "cli/ctl_session.h"
#include "cli/ctl_suggest.h"
#include "cli/ctl_text.h"
#include "kamvio_version.h"
#include "model/profile_file.h"
#include "startup/startup.h"

namespace kamvio {

namespace {

int Usage(std::ostream& err, const std::string& why) {
    err << "kamvio-ctl: " << why << "\n" << Say(KamvioCtl::tr("Try 'kamvio-ctl --help'.")) << "\n";
    return CTL_USAGE;
}

// Finds the command's row, checks the whole line against it, and only then makes the bus
// and runs it: a wrong line sends nothing.
int RunCommand(const CtlLine& line, const BusFactory& makeBus, std::ostream& out,
               std::ostream& err) {
    if (line.words.empty()) return Usage(err, Say(KamvioCtl::tr("a command is needed")));
    const std::string& name = line.words[0];
    const CtlCommand* command = FindCtlCommand(name);
    if (!command) {
        const std::string nearest = NearestCtlCommand(name);
        return Usage(err, nearest.empty()
                              ? Say(KamvioCtl::tr("unknown command '%1'").arg(Q(name)))
                              : Say(KamvioCtl::tr("unknown command '%1'; did you mean '%2'?")
                                        .arg(Q(name), Q(nearest))));
    }
    // An option that the row does not take is refused here rather than ignored, before the row's
    // own check sees the line.
    if (line.countGiven && !command->takesCount)
        return Usage(err, Say(KamvioCtl::tr("-n belongs to read")));
    if (line.json && !command->takesJson)
        return Usage(err,
                     Say(KamvioCtl::tr("--json belongs to list, read, get, show and controls")));
    if (line.force && !command->takesForce)
        return Usage(err, Say(KamvioCtl::tr("--force belongs to set and apply")));
    CtlArgs args;
    if (const std::string error = command->check(line, args); !error.empty())
        return Usage(err, error);

    // Stays empty when no state file is given, and goes to StartSimulatedCamerasIn either way.
    ParsedProfile state;
    if (!line.simulateState.empty()) {
        if (line.simulate == 0)
            return Usage(err, Say(KamvioCtl::tr("--simulate-state goes with --simulate")));
        if (FileError error = LoadProfileFile(line.simulateState, state); !error.empty())
            return Usage(err, error);
    }
    std::shared_ptr<HidBus> bus = makeBus(line.simulate);
    StartSimulatedCamerasIn(*bus, state);
    Session session(line, std::move(bus), out, err);
    // A row with CameraUse::None, such as list, passes both branches and runs with no camera
    // chosen, so a camera that cannot be opened does not stop it.
    if (command->camera == CameraUse::Selected) {
        if (int status = session.SelectCamera(); status != CTL_OK) return status;
    } else if (command->camera == CameraUse::Opened) {
        if (int status = session.OpenCamera(); status != CTL_OK) return status;
    }
    return command->run(session, args);
}

int RunLine(const std::vector<std::string>& args, const BusFactory& makeBus, std::ostream& out,
            std::ostream& err) {
    CtlLine line;
    std::string error;
    if (!ParseLine(args, line, error)) return Usage(err, error);
    if (line.help) {
        out << CtlHelp();
        return CTL_OK;
    }
    if (line.version) {
        out << "kamvio-ctl " << kVersionText << "\n";
        return CTL_OK;
    }
    return RunCommand(line, makeBus, out, err);
}

}  // namespace

int RunCtl(const std::vector<std::string>& args, const BusFactory& makeBus, std::ostream& out,
           std::ostream& err) {
    int status = RunLine(args, makeBus, out, err);
    // Output that did not reach its file (a full disk, a closed pipe) is a failure, never a
    // silent success. A write that failed during the run (a long output) left its reason in
    // errno already.
    if (out) {
        // Cleared so that a reason reported below comes from this flush and not from an earlier,
        // unrelated call.
        errno = 0;
        out.flush();
    }
    if (!out) {
        // Copied at once, because the translation and the writes to err may change errno before
        // strerror gets it.
        const int error = errno;
        err << "kamvio-ctl: "
            << Say(error ? KamvioCtl::tr("cannot write the output: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(error)))
                         : KamvioCtl::tr("cannot write the output"))
            << "\n";
        // Replaces whatever the command returned, a usage error included.
        status = CTL_FAILED;
    }
    return status;
}

}  // namespace kamvio
