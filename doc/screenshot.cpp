// Takes the screenshot of the main window that the AppStream metadata shows: the program's
// own window on a simulated camera in the example state, once its settings are read back.
// Run by scripts/take-screenshot.sh under Xvfb.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <cstdio>

#include "app/kamvio_app.h"
#include "app/kamvio_dlg.h"
#include "app/video_controls_pane.h"
#include "link/camera_ids.h"
#include "model/profile.h"
#include "model/profile_file.h"
#include "panel/message_box.h"
#include "platform/simulated_bus.h"
#include "preview/preview_pane.h"
#include "res/string_table.h"
#include "res/translations.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "Usage: kamvio-screenshot STATE-PROFILE OUTPUT.png [LOCALE]\n");
        return 2;
    }
    QApplication application(argc, argv);
    if (argc == 4) kamvio::InstallTranslations(QLocale(QString::fromUtf8(argv[3])));
    QApplication::setApplicationName(kamvio::LoadString(kamvio::IDS_APP_TITLE));

    kamvio::ParsedProfile state;
    if (const kamvio::FileError error = kamvio::LoadProfileFile(argv[1], state); !error.empty()) {
        std::fprintf(stderr, "kamvio-screenshot: %s\n", error.c_str());
        return 1;
    }
    auto bus = kamvio::MakeSimulatedBus();
    bus->Plug(kamvio::kCameraVendorId, kamvio::kCameraProductIds[0]);
    for (const auto& [address, value] : kamvio::RegistersOf(state)) {
        bus->SetRegisterInEvery(static_cast<std::uint8_t>(address), value);
    }
    kamvio::QtMessageBoxService boxes;
    const auto made = kamvio::MakeMainWindow(bus, kamvio::SimulatedSourceFactory(bus), boxes);
    kamvio::CKamvioDlg& window = *made;
    // KAMVIO_SCREENSHOT_SIZE=WxH: the window at another size, to check how it grows.
    if (const QByteArray size = qgetenv("KAMVIO_SCREENSHOT_SIZE"); !size.isEmpty()) {
        const QList<QByteArray> parts = size.split('x');
        if (parts.size() == 2) window.resize(parts[0].toInt(), parts[1].toInt());
    }
    // KAMVIO_SCREENSHOT_VIDEO_CONTROLS=1: with the video controls beside the panel.
    const bool videoControls = qgetenv("KAMVIO_SCREENSHOT_VIDEO_CONTROLS") == "1";
    if (videoControls) window.VideoControlsButton()->setChecked(true);
    // KAMVIO_SCREENSHOT_PREVIEW=1: with the simulated picture beside the panel.
    const bool preview = qgetenv("KAMVIO_SCREENSHOT_PREVIEW") == "1";
    window.show();
    // Pressed once the window is on screen, as a user would, so that it grows as it does then.
    if (preview) window.PreviewButton()->setChecked(true);

    // Until the read-back has filled the panel (or a bound passes), then a moment to paint.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000 &&
           (window.IsPassRunning() || window.PendingCount() > 0 ||
            !window.LogText().contains("Settings read from the camera") ||
            (videoControls && !window.VideoControlsPart()->Message().isEmpty()) ||
            (preview && window.Preview()->PicturesShown() == 0))) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    // KAMVIO_SCREENSHOT_SCREEN=1: the whole screen, to see where the window lies on it.
    const bool wholeScreen = qgetenv("KAMVIO_SCREENSHOT_SCREEN") == "1";
    const QPixmap shot = wholeScreen ? window.screen()->grabWindow(0) : window.grab();
    const bool saved = shot.save(QString::fromUtf8(argv[2]));
    // Not shown again at the user's next start.
    if (videoControls) window.VideoControlsButton()->setChecked(false);
    if (preview) window.PreviewButton()->setChecked(false);
    if (!saved) {
        std::fprintf(stderr, "kamvio-screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
