// Shared fixtures: the main window on a simulated bus (with one camera and its panel, for
// most tests), a recording message box service,
// and the expected trace lines of the camera's reports written out independently.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QString>

#include <sys/resource.h>

#include <csignal>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/kamvio_app.h"
#include "app/kamvio_dlg.h"
#include "panel/dlg_cam_control.h"
#include "panel/message_box.h"
#include "platform/simulated_bus.h"
#include "startup/startup.h"

// Failures show a QString as its text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kamvio::test {

struct ShownBox {
    int stringId;
    BoxIcon icon;
    QString detail;
};

class RecordingBoxes : public MessageBoxService {
public:
    void Show(QWidget*, int stringId, BoxIcon icon, const QString& detail) override {
        shown.push_back({stringId, icon, detail});
        if (whileShowing) whileShowing();
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& box : shown) ids.push_back(box.stringId);
        return ids;
    }
    std::vector<ShownBox> shown;
    // Runs while a box is "up", as a real modal box runs its own event loop.
    std::function<void()> whileShowing;
};

// Processes events until `done` holds; returns whether it holds. It gives up only when
// nothing moved for `quiet` (no report reached a simulated camera, see WatchProgress), so
// that a wait holds on a loaded machine however long the work takes.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds quiet = std::chrono::seconds(30));
// What WaitUntil watches for progress (a count that grows while work goes on); none: the
// wait gives up `quiet` after it began.
void WatchProgress(std::function<std::uint64_t()> progress);
void ProcessEvents();

// A register write or read as the panel asks for it: posted to the window, handled in turn.
void PostWrite(CKamvioDlg* dlg, std::uint16_t reg, RegisterBytes bytes);
void PostRead(CKamvioDlg* dlg, std::uint16_t reg, int count);

// "camera K set-output 11 00 RR 01 BB" followed by 31 zero bytes.
std::string WriteLine(int k, int reg, int byte);
// "camera K set-output 0f 00 RR NN".
std::string ReadRequestLine(int k, int reg, int count);
// "camera K get-input 10" with the bytes, then zeros up to 33 bytes.
std::string ReadReplyLine(int k, const std::vector<int>& bytes);

// Files larger than `bytes` cannot be written while it lives, as on a full disk: writes past
// the limit fail with EFBIG (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// The screen a test program's windows are shown on: its size in the screen's own pixels, and
// how many of them make one of the window's (QT_SCALE_FACTOR).
struct TestScreen {
    int width;
    int height;
    int scale = 1;
};
inline constexpr TestScreen kDesktopScreen{1920, 1200};

// Runs the program's tests headless: on the offscreen platform with `screen` when no platform
// or the plain offscreen one is asked for (that one's own screen is smaller than the window),
// with the user's configuration in a temporary folder.
int RunTestProgram(int argc, char** argv, TestScreen screen);

inline constexpr std::uint16_t kVendor = 0x04B4;
inline constexpr std::uint16_t kProduct = 0x00D0;

// The main window on a simulated bus with a recording message box service.
class AppTest : public ::testing::Test {
protected:
    void TearDown() override;

    // The window without reading a chosen camera's settings back (the tests of the
    // read-back turn it on), so that a test sees only the transfers it asks for.
    static CKamvioDlg::Options WithoutReadBack(CKamvioDlg::Options options = {}) {
        options.readBackOnChoice = false;
        return options;
    }
    CKamvioDlg& Start(CKamvioDlg::Options options = WithoutReadBack());
    // Waits until every posted message has been handled and the worker is idle.
    void Settle();
    std::vector<std::string> Trace() const { return bus->Trace(); }
    QString Log() const { return dlg->LogText(); }
    // Lines of the trace that are output reports of the register write kind.
    std::vector<std::string> Writes() const;

    std::shared_ptr<SimulatedBus> bus = MakeSimulatedBus();
    RecordingBoxes boxes;
    std::unique_ptr<CKamvioDlg> dlg;
};

// The window with one simulated camera plugged in, and its panel: what most window tests
// start from.
class OneCameraTest : public AppTest {
protected:
    // Plugs the camera (its number in `k`), starts the window and, when `shown`, shows it and
    // waits until it is on screen and active. The trace starts empty.
    void StartWithCamera(bool shown = false, CKamvioDlg::Options options = WithoutReadBack());
    QSlider* Slider(int id) const;
    QLineEdit* Edit(int id) const;

    int k = 0;
    CDlgCamControl* panel = nullptr;
};

}  // namespace kamvio::test
