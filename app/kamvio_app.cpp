/*
 * Takes the program from its command line to the end of the main window. Run handles whatever can
 * end the program early (a wrong option, help, version, an unusable state file, no display) before
 * it creates the QApplication, then picks the bus together with its picture source and hands both
 * to InitInstance. The bus is shared by the camera layer and, with simulated cameras, by the
 * preview, so both work on the same cameras.
 */
#include "app/kamvio_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/app_docs.h"
#include "cameras/camera_manager.h"
#include "kamvio_version.h"
#include "model/profile.h"
#include "model/profile_file.h"
#include "platform/simulated_bus.h"
#include "res/config_paths.h"
#include "res/string_table.h"
#include "res/translations.h"
#include "startup/startup.h"

namespace kamvio {

namespace {

// QApplication ends the process itself when it cannot reach a display, so this is asked first and
// Run can give its own message and exit code. The platform option wins over QT_QPA_PLATFORM.
bool HaveDisplay(std::string platform) {
    if (platform.empty()) {
        const char* variable = std::getenv("QT_QPA_PLATFORM");
        platform = variable ? variable : "";
    }
    // rfind with position 0 tests the prefix only, so "wayland-egl" counts as wayland. An empty
    // platform goes on to the display test.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) {
        return true;  // offscreen, vnc, eglfs...: no display server needed
    }
    // One of the two variables is enough, and one that is set but empty counts as not set.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

// The bus, and where the preview's pictures come from on it: the simulated cameras' own
// picture, else each camera's video node.
std::pair<std::shared_ptr<HidBus>, FrameSourceFactory> MakeBusAndPictures(int simulatedCameras) {
    // Zero or fewer simulated cameras means the real ones.
    if (simulatedCameras <= 0) return {MakeBus(0), V4l2SourceFactory()};
    std::shared_ptr<SimulatedBus> simulated = MakeTracedSimulatedBus(simulatedCameras);
    return {simulated, SimulatedSourceFactory(simulated)};
}

}  // namespace

std::unique_ptr<CKamvioDlg> MakeMainWindow(std::shared_ptr<HidBus> bus, FrameSourceFactory pictures,
                                           MessageBoxService& boxes,
                                           const CKamvioDlg::Options& options) {
    auto cameras = std::make_unique<CameraManager>(std::move(bus), options, UsersKeptSettings(),
                                                   UsersCameraNames());
    return std::make_unique<CKamvioDlg>(std::move(cameras), std::move(pictures), boxes, options);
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
    if (!HaveDisplay(line.qtPlatform)) {
        std::fprintf(stderr,
                     "kamvio-cam-control: no display to show the window on "
                     "(DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return 1;
    }
    // Qt's own options go to the application object, which keeps argc and argv for its life.
    std::vector<std::string> qtWords = {argv[0]};
    // From here qtWords must not change: qtArgv points into its strings, and QApplication goes on
    // using those pointers and qtArgc by reference. They are declared before the application, so
    // they are destroyed after it.
    qtWords.insert(qtWords.end(), line.qtArgs.begin(), line.qtArgs.end());
    std::vector<char*> qtArgv;
    for (std::string& word : qtWords) qtArgv.push_back(word.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtWords.size());
    QApplication application(qtArgc, qtArgv.data());
    InstallTranslations(QLocale::system());
    QApplication::setApplicationName(LoadString(IDS_APP_TITLE));
    QApplication::setApplicationVersion(kVersionText);
    auto [bus, pictures] = MakeBusAndPictures(line.simulatedCameras);
    // Has to come before the bus is moved into InitInstance. Without a state file the profile
    // passed here is the empty one.
    StartSimulatedCamerasIn(*bus, state);
    return InitInstance(std::move(bus), std::move(pictures));
}

int CKamvioApp::InitInstance(std::shared_ptr<HidBus> bus, FrameSourceFactory pictures) {
    // Declared before the window is made, which uses it by reference. The window is a temporary
    // that ends with the next statement, so the service outlives it.
    QtMessageBoxService boxes;
    MakeMainWindow(std::move(bus), std::move(pictures), boxes)->exec();
    return 0;
}

}  // namespace kamvio
