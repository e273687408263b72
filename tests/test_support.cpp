/*
 * Starts a test program on a headless Qt platform and gives the fixtures their ways to drive the
 * window and wait for it. Requests go out as the panel's own signals, and what reaches the
 * simulated bus is compared with trace lines built here byte by byte. Waiting rests on one shared
 * progress source: starting a window points it at the bus's report count, and teardown clears it.
 * A test calls Start before anything that uses the window, then Settle after its requests and
 * before it looks at the results.
 */
#include "tests/test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#include "panel/dlg_cam_control.h"
#include "tests/wait_until.h"

namespace kamvio::test {

namespace {

// Only the low eight bits count, always as two lower-case digits: 0x0F gives "0f", and 300 (0x12C)
// gives "2c".
std::string Hex(int byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[(byte >> 4) & 0xF], kDigits[byte & 0xF]};
}

std::string Line(int k, const std::string& what, const std::vector<int>& bytes) {
    std::string line = "camera " + std::to_string(k) + " " + what;
    for (int byte : bytes) {
        line += ' ';
        line += Hex(byte);
    }
    return line;
}

}  // namespace

int RunTestProgram(int argc, char** argv, TestScreen screen) {
    // Declared before the application, so the folder with the screen file outlives it.
    const QTemporaryDir platformFolder;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Any other platform the caller chose is left as it is, and then the screen's size and scale
    // have no effect.
    if (platform.isEmpty() || platform == "offscreen") {
        QFile config(platformFolder.filePath("screen.json"));
        const QByteArray json = QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, )"
                                               R"("width": %1, "height": %2}]})")
                                    .arg(screen.width)
                                    .arg(screen.height)
                                    .toUtf8();
        if (!config.open(QIODevice::WriteOnly) || config.write(json) != json.size() ||
            !config.flush()) {
            std::fprintf(stderr, "cannot write the test screen %s: %s\n",
                         qPrintable(config.fileName()), qPrintable(config.errorString()));
            return 1;
        }
        config.close();
        setenv("QT_QPA_PLATFORM", qPrintable("offscreen:configfile=" + config.fileName()), 1);
        if (screen.scale != 1) {
            setenv("QT_SCALE_FACTOR", QByteArray::number(screen.scale).constData(), 1);
        }
    }
    QApplication app(argc, argv);
    // What the program remembers (the last profile folder) goes to a folder of the test's own.
    const QTemporaryDir configFolder;
    setenv("XDG_CONFIG_HOME", configFolder.path().toLocal8Bit().constData(), 1);
    // Nor its Pictures folder, which this variable could name beside the configuration's.
    unsetenv("XDG_PICTURES_DIR");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

void ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

namespace {
std::function<std::uint64_t()> g_progress;
}  // namespace

void WatchProgress(std::function<std::uint64_t()> progress) {
    g_progress = std::move(progress);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds quiet) {
    return WaitUntil(done, g_progress, quiet);
}

void PostWrite(CKamvioDlg* dlg, std::uint16_t reg, RegisterBytes bytes) {
    emit dlg->CamControl()->XferSetRegister(reg, std::move(bytes), 0);
}

void PostRead(CKamvioDlg* dlg, std::uint16_t reg, int count) {
    emit dlg->CamControl()->XferRequest(reg, count);
}

// The report is 36 bytes: five leading ones and 31 zeros. Register and value are cut to a byte, so
// register 0x142 is written as 42.
std::string WriteLine(int k, int reg, int byte) {
    std::vector<int> bytes(36, 0);
    bytes[0] = 0x11;
    bytes[2] = reg & 0xFF;
    bytes[3] = 1;
    bytes[4] = byte & 0xFF;
    return Line(k, "set-output", bytes);
}

std::string ReadRequestLine(int k, int reg, int count) {
    return Line(k, "set-output", {0x0F, 0x00, reg & 0xFF, count});
}

// At most 32 data bytes fit behind the leading 0x10; the copy has no bounds check.
std::string ReadReplyLine(int k, const std::vector<int>& data) {
    std::vector<int> bytes(33, 0);
    bytes[0] = 0x10;
    for (std::size_t i = 0; i < data.size(); ++i) bytes[1 + i] = data[i];
    return Line(k, "get-input", bytes);
}

// The watcher holds the bus weakly, so it doesn't keep it alive, and reports 0 once it is gone.
CKamvioDlg& AppTest::Start(CKamvioDlg::Options options) {
    // A test may swap its bus before it starts: the one in use is watched.
    WatchProgress([watched = std::weak_ptr<SimulatedBus>(bus)]() -> std::uint64_t {
        const std::shared_ptr<SimulatedBus> watching = watched.lock();
        return watching ? watching->ReportCount() : 0;
    });
    dlg = MakeMainWindow(bus, SimulatedSourceFactory(bus), boxes, options);
    Settle();
    return *dlg;
}

// Handling events can queue new requests, so idle is checked again in three rounds. A failed wait
// ends only this method; the calling test runs on.
void AppTest::Settle() {
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(WaitUntil([&] { return !dlg->IsPassRunning() && dlg->PendingCount() == 0; }));
        ProcessEvents();
    }
}

std::vector<std::string> AppTest::Writes() const {
    std::vector<std::string> writes;
    for (const std::string& line : bus->Trace()) {
        if (line.find("set-output 11 ") != std::string::npos) writes.push_back(line);
    }
    return writes;
}

void OneCameraTest::StartWithCamera(bool shown, CKamvioDlg::Options options) {
    k = bus->Plug(kVendor, kProduct);
    Start(options);
    panel = dlg->CamControl();
    if (shown) {
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        Settle();
    }
    // Cleared last, so transfers made while starting and showing the window stay out of the test's
    // trace.
    bus->ClearTrace();
}

QSlider* OneCameraTest::Slider(int id) const {
    return dlg->CamControl()->Control<QSlider>(id);
}

QLineEdit* OneCameraTest::Edit(int id) const {
    return dlg->CamControl()->Control<QLineEdit>(id);
}

// The window goes while the bus and the boxes, members of the fixture, still exist.
void AppTest::TearDown() {
    WatchProgress(nullptr);
    dlg.reset();
    ProcessEvents();
}

}  // namespace kamvio::test
