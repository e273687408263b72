#include "app/kamvio_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_docs.h"
#include "app/kamvio_dlg.h"
#include "kamvio_version.h"
#include "model/profile.h"
#include "model/profile_file.h"
#include "res/string_table.h"
#include "res/translations.h"
#include "startup/startup.h"

namespace kamvio {

namespace {

bool HaveDisplay(std::string platform) {
    if (platform.empty()) {
        const char* variable = std::getenv("QT_QPA_PLATFORM");
        platform = variable ? variable : "";
    }
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) {
        return true;  // offscreen, vnc, eglfs...: no display server needed
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

}  // namespace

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
    qtWords.insert(qtWords.end(), line.qtArgs.begin(), line.qtArgs.end());
    std::vector<char*> qtArgv;
    for (std::string& word : qtWords) qtArgv.push_back(word.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtWords.size());
    QApplication application(qtArgc, qtArgv.data());
    InstallTranslations(QLocale::system());
    QApplication::setApplicationName(LoadString(IDS_APP_TITLE));
    QApplication::setApplicationVersion(kVersionText);
    std::shared_ptr<HidBus> bus = MakeBus(line.simulatedCameras);
    StartSimulatedCamerasIn(*bus, state);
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
