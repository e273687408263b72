#include "app/kamvio_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/app_docs.h"
#include "app/kamvio_dlg.h"
#include "kamvio_version.h"
#include "model/profile.h"
#include "model/profile_file.h"
#include "platform/hidraw_bus.h"
#include "platform/simulated_bus.h"
#include "res/string_table.h"
#include "res/translations.h"

namespace kamvio {

namespace {

constexpr int kMaxSimulatedCameras = 16;

bool HaveDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::string(platform).rfind("xcb", 0) != 0 &&
        std::string(platform).rfind("wayland", 0) != 0) {
        return true;  // offscreen, vnc, eglfs...: no display server needed
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            line.showHelp = true;
        } else if (arg == "-V" || arg == "--version") {
            line.showVersion = true;
        } else if (arg == "--simulate") {
            line.simulatedCameras = 1;
        } else if (arg.rfind("--simulate=", 0) == 0) {
            const std::string count = arg.substr(11);
            const bool digits = !count.empty() && count.size() <= 2 &&
                                count.find_first_not_of("0123456789") == std::string::npos;
            const int n = digits ? std::stoi(count) : 0;
            if (n < 1 || n > kMaxSimulatedCameras) {
                line.error =
                    "--simulate takes a number of cameras from 1 to 16, not '" + count + "'";
                return line;
            }
            line.simulatedCameras = n;
        } else if (arg == "--simulate-state" || arg.rfind("--simulate-state=", 0) == 0) {
            if (arg.size() > 16) {
                line.simulatedState = arg.substr(17);
            } else if (i + 1 < args.size()) {
                line.simulatedState = args[++i];
            }
            if (line.simulatedState.empty()) {
                line.error = "--simulate-state needs a profile file";
                return line;
            }
        } else {
            line.error = "unknown argument '" + arg + "'";
            return line;
        }
    }
    if (!line.simulatedState.empty() && line.simulatedCameras == 0) {
        line.error = "--simulate-state goes with --simulate";
    }
    return line;
}

int CKamvioApp::Run(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (!line.error.empty()) {
        std::fprintf(stderr, "kamvio-cam-control: %s\nTry 'kamvio-cam-control --help'.\n",
                     line.error.c_str());
        return 2;
    }
    if (line.showHelp) {
        std::fputs(AppHelp().c_str(), stdout);
        return 0;
    }
    if (line.showVersion) {
        std::printf("kamvio-cam-control %s\n", kVersionText);
        return 0;
    }
    // A state file that cannot be used is refused before any window opens.
    ParsedProfile state;
    if (!line.simulatedState.empty()) {
        if (FileError error = LoadProfileFile(line.simulatedState, state); !error.empty()) {
            std::fprintf(stderr, "kamvio-cam-control: %s\n", error.c_str());
            return 2;
        }
    }
    if (!HaveDisplay()) {
        std::fprintf(stderr,
                     "kamvio-cam-control: no display to show the window on "
                     "(DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return 1;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    InstallTranslations(QLocale::system());
    QApplication::setApplicationName(LoadString(IDS_APP_TITLE));
    QApplication::setApplicationVersion(kVersionText);
    std::shared_ptr<HidBus> bus;
    if (line.simulatedCameras > 0) {
        auto simulated = SimulatedBus::WithTracedCameras(line.simulatedCameras, kCameraVendorId,
                                                         kCameraProductIds[0]);
        for (const auto& [address, value] : RegistersOf(state)) {
            simulated->SetRegisterInEvery(static_cast<std::uint8_t>(address), value);
        }
        bus = std::move(simulated);
    } else {
        bus = std::make_shared<HidrawBus>();
    }
    return InitInstance(std::move(bus));
}

int CKamvioApp::InitInstance(std::shared_ptr<HidBus> bus) {
    QtMessageBoxService boxes;
    {
        CKamvioDlg dialog(std::move(bus), boxes);
        dialog.exec();
    }
    return 0;
}

}  // namespace kamvio
