// Fault soaks against the simulated camera: hot-plug cycles, faults in the middle of a
// stream, a burst far past the queue limit, and hostile text in every field.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "model/text_rules.h"
#include "panel/dlg_cam_control.h"
#include "res/string_table.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

class SoakTest : public AppTest {
protected:
    void Write(int sequence) {
        PostWrite(dlg.get(), static_cast<std::uint16_t>(sequence & 0xFF),
                  {static_cast<std::uint8_t>((sequence >> 8) & 0xFF)});
    }
    int Count(const QString& what) { return static_cast<int>(Log().count(what)); }
};

TEST_F(SoakTest, TenThousandPlugCyclesKeepTheListAndHandlesRight) {
    const int camera = bus->Plug(kVendor, kProduct);
    CKamvioDlg::Options options;
    options.logLineLimit = 0;  // every line kept, to count them
    Start(WithoutReadBack(options));
    constexpr int kCycles = 10000;
    for (int i = 0; i < kCycles; ++i) {
        const int other = bus->Plug(kVendor, kProduct);
        ProcessEvents();
        bus->Unplug(other);
        ProcessEvents();
        if (i % 500 == 0) Settle();
        ASSERT_LE(bus->OpenHandleCount(), 1) << "cycle " << i;
    }
    Settle();
    EXPECT_EQ(dlg->DevicePaths(), std::vector<std::string>{bus->PathOf(camera)});
    EXPECT_EQ(dlg->CameraList()->currentIndex(), 0);
    EXPECT_EQ(Count("2 device(s) detected.\n"), kCycles);
    EXPECT_EQ(Count("1 device(s) detected.\n"), kCycles + 1);
    EXPECT_TRUE(Log().endsWith("1 device(s) detected.\n"));
    EXPECT_EQ(bus->OpenHandleCount(), 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SoakTest, UnplugMidTransferThenBackAgain) {
    int k = bus->Plug(kVendor, kProduct);
    Start();
    bus->SetFaults(k, {.unplugDuringTransfer = true});
    Write(1);
    Settle();
    ProcessEvents();
    Settle();
    // The unplug notice may be handled between the request's two lines.
    EXPECT_TRUE(
        Log().endsWith("Writing camera data...\n0 device(s) detected.\nTransfer status: failed.\n"))
        << Log().toStdString();
    EXPECT_EQ(dlg->CameraList()->count(), 0);
    k = bus->Plug(kVendor, kProduct);
    ProcessEvents();
    Settle();
    Write(2);
    Settle();
    EXPECT_EQ(Writes(), std::vector<std::string>{WriteLine(k, 2, 0)});
    EXPECT_TRUE(Log().endsWith("Transfer status: success.\n"));
}

TEST_F(SoakTest, RandomFaultsInAStreamEndEveryAcceptedRequestOnce) {
    const int k = bus->Plug(kVendor, kProduct);
    Start();
    // A quarter of all output and input reports are refused, at random.
    bus->SetFaults(k, {.refusePercent = 25});
    auto stream = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (i % 3 == 0) {
                PostRead(dlg.get(), 0x06, 1);
            } else {
                Write(i);
            }
            if (i % 7 == 0) ProcessEvents();
        }
        Settle();
    };
    stream(0, 1000);
    // The camera refuses to be opened in the middle of the stream.
    bus->SetFaults(k, {.openRefused = true, .refusePercent = 25});
    const int startedBefore = Count("camera data...\n");
    stream(1000, 1010);
    EXPECT_EQ(Count("camera data...\n"), startedBefore) << "a refused open starts no transfer";
    // One box for what was queued when the open failed; requests made later try again.
    EXPECT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.Ids(), std::vector<int>(boxes.shown.size(), IDS_OPEN_DENIED));
    bus->SetFaults(k, {.refusePercent = 25});
    stream(1010, 2000);

    const int started = Count("Writing camera data...\n") + Count("Reading camera data...\n");
    const int ended = Count("Transfer status: success.\n") + Count("Transfer status: failed.\n");
    EXPECT_EQ(started, 1990);
    EXPECT_EQ(ended, started) << "exactly one status line for each accepted request";
    EXPECT_GT(Count("Transfer status: failed.\n"), 200);
    EXPECT_GT(Count("Transfer status: success.\n"), 200);
    bus->SetFaults(k, {});
    Write(0x4242);
    Settle();
    EXPECT_EQ(Writes().back(), WriteLine(k, 0x42, 0x42)) << "requests work again";
    EXPECT_TRUE(Log().endsWith("Transfer status: success.\n"));
}

TEST_F(SoakTest, BurstOfAHundredThousandStaysWithinTheQueueLimit) {
    const int k = bus->Plug(kVendor, kProduct);
    CKamvioDlg::Options options;
    options.logLineLimit = 0;  // every line kept, to count them
    Start(WithoutReadBack(options));
    bus->SetTraceKept(true);
    constexpr int kBurst = 100000;
    for (int i = 0; i < kBurst; ++i) Write(i);
    std::size_t mostPending = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            mostPending = std::max(mostPending, dlg->PendingCount());
            return !dlg->IsPassRunning() && dlg->PendingCount() == 0 &&
                   Count("Transfer status: success.\n") + Count("Transfer refused") == kBurst;
        },
        std::chrono::seconds(120)));
    EXPECT_LE(mostPending, kMaxPendingRequests);
    const auto writes = Writes();
    const int refused = Count("Transfer refused: too many pending requests.\n");
    EXPECT_EQ(static_cast<int>(writes.size()) + refused, kBurst);
    // The accepted ones reach the camera each once and in the burst's order (the worker
    // frees room as it goes, so later ones may be accepted after some were refused).
    int next = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        while (next < kBurst && writes[i] != WriteLine(k, next & 0xFF, (next >> 8) & 0xFF)) {
            ++next;
        }
        ASSERT_LT(next, kBurst) << "write " << i << " is out of order: " << writes[i];
        ++next;
    }
}

TEST_F(SoakTest, TheActivityLogKeepsOnlyItsLatestLines) {
    const int k = bus->Plug(kVendor, kProduct);
    Start();                       // the program's own limit
    constexpr int kWrites = 6000;  // two lines each, 12,000 lines in all
    for (int i = 0; i < kWrites; ++i) {
        Write(i);
        if (i % 500 == 499) Settle();  // within the queue's limit
    }
    Settle();
    EXPECT_EQ(bus->Register(k, (kWrites - 1) & 0xFF), ((kWrites - 1) >> 8) & 0xFF);
    const QString log = Log();
    EXPECT_EQ(log.count('\n'), 10000);
    EXPECT_TRUE(log.startsWith("Writing camera data...\nTransfer status: success.\n"))
        << "the oldest lines went first, whole";
    EXPECT_TRUE(log.endsWith("Writing camera data...\nTransfer status: success.\n"));
    EXPECT_EQ(dlg->StatusText(), "Transfer status: success.");

    // Shown, the log's widget holds the same lines.
    auto* widget = dlg->findChild<QPlainTextEdit*>("m_editLog");
    ASSERT_NE(widget, nullptr);
    dlg->show();
    widget->show();
    Write(1);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return widget->toPlainText() == Log(); }));
    EXPECT_EQ(Log().count('\n'), 10000);
}

TEST_F(SoakTest, HostileTextInEveryFieldFollowsTheRules) {
    const int k = bus->Plug(kVendor, kProduct);
    Start();
    CDlgCamControl* panel = dlg->CamControl();
    auto* regEdit = panel->Control<QLineEdit>(IDC_EDIT_REG_ADDR);
    const QString texts[] = {
        "",
        " \t ",
        "-",
        "+",
        "0x",
        "-0x7f",
        "0x7f;DROP",
        QString(10000, QChar('9')),
        QString(10000, QChar(' ')),
        QString::fromUtf8("\xe2\x80\x83"
                          "5"),             // an em space is no separator
        QString::fromUtf8("\xef\xbc\x95"),  // a full-width digit is no digit
        QString::fromUtf8("\xf0\x9f\x93\xb7 0x10"),
        QString("1") + QChar(0) + QString("2 3"),
        QString("%s%n%d"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        const std::string utf8 = text.toUtf8().toStdString();
        // As data text.
        bus->ClearTrace();
        boxes.shown.clear();
        panel->WriteRegister("0x20", text);
        Settle();
        const auto bytes = ParseDataBytes(utf8);
        if (bytes.empty()) {
            EXPECT_EQ(boxes.Ids(), std::vector<int>{IDS_NO_DATA_BYTES});
        } else if (bytes.size() <= 32) {
            ASSERT_EQ(Writes().size(), 1u);
            EXPECT_EQ(bus->Register(k, 0x20), bytes[0]);
        } else {
            EXPECT_TRUE(Writes().empty()) << "more than 32 bytes never reach the camera";
        }
        // As the register address of a read, typed into the edit.
        bus->ClearTrace();
        regEdit->clear();
        regEdit->setText(text);
        panel->Control<QLineEdit>(IDC_EDIT_NUM_BYTES)->setText("1");
        panel->OnBnClickedRead();
        Settle();
        ASSERT_FALSE(Trace().empty());
        EXPECT_EQ(Trace().front(),
                  ReadRequestLine(k, static_cast<int>(ParseNumber(utf8) & 0xFF), 1));
        // As the byte count.
        regEdit->setText("0x00");
        boxes.shown.clear();
        bus->ClearTrace();
        panel->Control<QLineEdit>(IDC_EDIT_NUM_BYTES)->setText(text);
        panel->OnBnClickedRead();
        Settle();
        const std::uint32_t count = ParseNumber(utf8);
        if (count == 0 || count > 32) {
            EXPECT_EQ(boxes.shown.size(), 1u);
            EXPECT_TRUE(Trace().empty());
        } else {
            EXPECT_EQ(Trace().front(), ReadRequestLine(k, 0, static_cast<int>(count)));
        }
    }
}

}  // namespace
}  // namespace kamvio::test
