/*
 * Sends register reads and writes through a simulated camera bus, first by way of the whole window
 * and then with a bare transfer worker. In the window tests a request passes from the dialog to
 * the worker and the bus, and comes back as log text and a result signal; Settle lets that chain
 * finish before the checks. The spies collect what was reported, and the worker's spy is fed by
 * queued signals, so it fills only while the test handles events. Tests that need a hanging
 * transfer wait for BlockedCount first, because the transfer hangs on the worker's side and not in
 * the call that queued it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "link/transfer_worker.h"
#include "res/string_table.h"
#include "startup/startup.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// Records the results the window hands to the panel.
struct ResultSpy {
    struct Received {
        TransferMode mode;
        TransferOutcome outcome;
        std::vector<std::uint8_t> bytes;
    };
    // The signal's third argument is left unnamed and dropped: the tests compare the mode, the
    // outcome and the bytes. The bytes go into a vector of the spy's own, so they can be checked
    // long after the signal.
    void Watch(CKamvioDlg& dlg) {
        QObject::connect(
            &dlg.Cameras(), &CameraManager::XferResult,
            [this](TransferMode mode, TransferOutcome outcome, std::uint16_t, RegisterBytes bytes) {
                received.push_back({mode, outcome, bytes});
            });
    }
    std::vector<Received> received;
};

// Records what a worker reports, in order, as the window would receive it (queued).
struct WorkerSpy : QObject {
    // The spy is the context of these queued connections, so the lambdas run on the thread it was
    // made on and `received` needs no lock. Deleting the spy also drops reports that are queued
    // but not yet delivered.
    explicit WorkerSpy(TransferWorker& worker) {
        connect(
            &worker, &TransferWorker::PassStarted, this, [this] { received.push_back("started"); },
            Qt::QueuedConnection);
        connect(
            &worker, &TransferWorker::PassEnded, this, [this] { received.push_back("ended"); },
            Qt::QueuedConnection);
        connect(
            &worker, &TransferWorker::OpenFailed, this,
            [this] { received.push_back("open failed"); }, Qt::QueuedConnection);
        connect(
            &worker, &TransferWorker::XferComplete, this,
            [this] { received.push_back("complete"); }, Qt::QueuedConnection);
    }
    std::vector<std::string> received;
};

// Starts the program with one camera plugged in and watches its results. Log checks are relative
// to `startLog`, which a test may set again to leave out what its own preparation wrote.
class TransferTest : public OneCameraTest {
protected:
    void SetUp() override {
        StartWithCamera();
        results.Watch(*dlg);
        // Taken after the start, so that whatever the start logged does not count as the test's
        // own text.
        startLog = Log();
    }
    void Write(std::uint16_t reg, std::vector<std::uint8_t> bytes) {
        PostWrite(dlg.get(), reg, std::move(bytes));
    }
    void Read(std::uint16_t reg, int count) { PostRead(dlg.get(), reg, count); }
    // Cuts by length, not by content: this holds as long as the log only grows at its end.
    QString NewLog() const { return Log().mid(startLog.size()); }

    ResultSpy results;
    QString startLog;
};

TEST_F(TransferTest, WriteTravelsToTheCameraAndReportsBack) {
    Write(0x12, {0xAB});
    Settle();
    // The whole trace is compared, so a second write or a stray read on the bus would fail here as
    // well.
    EXPECT_EQ(Trace(), std::vector<std::string>{WriteLine(k, 0x12, 0xab)});
    EXPECT_EQ(NewLog(), "Writing camera data...\nTransfer status: success.\n");
    ASSERT_EQ(results.received.size(), 1u);
    EXPECT_EQ(results.received[0].mode, XFER_WRITE);
    EXPECT_EQ(results.received[0].outcome, XFER_SUCCESS);
    EXPECT_TRUE(dlg->CameraButton()->isEnabled());
}

TEST_F(TransferTest, ReadTravelsToTheCameraAndBringsItsBytes) {
    // The two values sit in neighbouring registers, so a read of 2 from 0x40 must return 0x5A and
    // then 0x01, in register order.
    bus->SetRegister(k, 0x40, 0x5A);
    bus->SetRegister(k, 0x41, 0x01);
    Read(0x40, 2);
    Settle();
    // One read is two transfers on the bus: a request with the register and the count, then the
    // reply with the bytes.
    EXPECT_EQ(Trace(), (std::vector<std::string>{ReadRequestLine(k, 0x40, 2),
                                                 ReadReplyLine(k, {0x5a, 0x01})}));
    EXPECT_EQ(NewLog(), "Reading camera data...\nTransfer status: success.\n");
    ASSERT_EQ(results.received.size(), 1u);
    EXPECT_EQ(results.received[0].mode, XFER_READ);
    EXPECT_EQ(results.received[0].bytes, (std::vector<std::uint8_t>{0x5A, 0x01}));
}

TEST_F(TransferTest, FailedTransfersAreLoggedAndStillReported) {
    struct Row {
        const char* name;
        SimFaults faults;
        bool read;
        const char* log;
    };
    // A read can fail at either half: `outputRefused` stops its request, `inputRefused` its reply,
    // and a short reply arrives with too little in it. The log text is the same for all three.
    const Row rows[] = {
        {"write refused",
         {.outputRefused = true},
         false,
         "Writing camera data...\nTransfer status: failed.\n"},
        {"read request refused",
         {.outputRefused = true},
         true,
         "Reading camera data...\nTransfer status: failed.\n"},
        {"read reply refused",
         {.inputRefused = true},
         true,
         "Reading camera data...\nTransfer status: failed.\n"},
        {"short reply",
         {.shortInputReply = true},
         true,
         "Reading camera data...\nTransfer status: failed.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same camera serves all rows, so the faults, the results and the log mark are set
        // anew for each one; otherwise the size check below would count earlier rows.
        bus->SetFaults(k, row.faults);
        results.received.clear();
        startLog = Log();
        if (row.read) {
            Read(0x06, 1);
        } else {
            Write(0x06, {1});
        }
        Settle();
        EXPECT_EQ(NewLog(), row.log);
        ASSERT_EQ(results.received.size(), 1u);
        EXPECT_EQ(results.received[0].mode, row.read ? XFER_READ : XFER_WRITE);
        EXPECT_EQ(results.received[0].outcome, XFER_FAILED);
        EXPECT_TRUE(results.received[0].bytes.empty()) << "a failed read brings no bytes";
    }
    // Empty faults make the camera work again, which shows that the failures left nothing behind
    // in the worker.
    bus->SetFaults(k, {});
    Write(0x06, {2});
    Settle();
    EXPECT_TRUE(Log().endsWith("Transfer status: success.\n")) << "later requests work again";
}

TEST_F(TransferTest, EveryRequestReopensTheCamera) {
    const HidHandle before = dlg->Device();
    Write(0x06, {1});
    Settle();
    // A new handle shows the camera was opened again, and the count of one shows that the earlier
    // handle was closed and not left over.
    EXPECT_NE(dlg->Device(), before);
    EXPECT_EQ(bus->OpenHandleCount(), 1);
}

TEST_F(TransferTest, OpenRefusedShowsOnlyTheErrorBox) {
    bus->SetFaults(k, {.openRefused = true});
    Write(0x06, {1});
    Settle();
    EXPECT_EQ(boxes.Ids(), std::vector<int>{IDS_OPEN_DENIED}) << "refused for want of access";
    // The open comes before the transfer, so a refused open leaves no "Writing" line, no bus
    // traffic and no result.
    EXPECT_EQ(NewLog(), "");
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(dlg->Device(), kInvalidHidHandle);
    EXPECT_TRUE(results.received.empty());
}

TEST_F(TransferTest, NoCameraSelectedShowsOnlyTheSelectBox) {
    bus->Unplug(k);
    // The unplugging has to be handled before the log mark is taken, so that anything logged about
    // it stays out of NewLog.
    ProcessEvents();
    Settle();
    startLog = Log();
    Write(0x06, {1});
    Settle();
    EXPECT_EQ(boxes.Ids(), std::vector<int>{IDS_SELECT_CAMERA});
    EXPECT_EQ(NewLog(), "");
    EXPECT_TRUE(results.received.empty());
}

TEST_F(TransferTest, WritesOfMoreThan32BytesFailWithoutReachingTheCamera) {
    // 33 bytes is one past the limit. The request is still logged as started and then as failed,
    // but the trace stays empty.
    Write(0x06, std::vector<std::uint8_t>(33, 0x11));
    Settle();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(NewLog(), "Writing camera data...\nTransfer status: failed.\n");
}

TEST_F(TransferTest, BurstOnASlowCameraArrivesOnceEachInOrder) {
    bus->SetFaults(k, {.delay = std::chrono::microseconds(200)});
    std::vector<std::string> expected;
    for (int i = 0; i < 1000; ++i) {
        // The register is i % 256 and the value i / 4, so two writes to the same register differ
        // by at least 64: number 0 sends 0 to register 0 and number 256 sends 64. A lost, doubled
        // or swapped write therefore shows in the trace. The last value is 999 / 4 = 249, which
        // still fits a byte.
        Write(static_cast<std::uint16_t>(i % 256), {static_cast<std::uint8_t>(i / 4)});
        expected.push_back(WriteLine(k, i % 256, i / 4));
    }
    Settle();
    EXPECT_EQ(Trace(), expected);
    EXPECT_EQ(NewLog().count("Writing camera data...\n"), 1000);
    EXPECT_EQ(NewLog().count("Transfer status: success.\n"), 1000);
    EXPECT_EQ(results.received.size(), 1000u);
}

TEST_F(TransferTest, GuiThreadQueuesWhileTheCameraHangs) {
    bus->SetFaults(k, {.blockTransfers = true});
    Write(0x06, {0});
    // The worker takes the first at once and hangs in it; the rest fill the queue.
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
    // With one request hanging in the worker, 1024 more fill the queue exactly. Waiting for
    // BlockedCount beforehand matters: until the worker has taken the first request, that one
    // would hold a place in the queue too.
    for (int i = 1; i < 1024 + 1; ++i) Write(0x06, {static_cast<std::uint8_t>(i)});
    // Reaching this point at all shows the GUI thread does not wait for the camera.
    // The Camera button goes off once the worker's TransferStarted has been handled.
    ASSERT_TRUE(WaitUntil([&] {
        return bus->BlockedCount() == 1 && dlg->PendingCount() == 1024 &&
               !dlg->CameraButton()->isEnabled();
    }));
    // One more than the queue holds. Its value 0xFF differs from the last accepted one, so it
    // would show as the last write if it had been sent.
    Write(0x06, {0xFF});
    ProcessEvents();
    EXPECT_TRUE(NewLog().endsWith("Transfer refused: too many pending requests.\n"));
    bus->SetFaults(k, {});
    Settle();
    const auto writes = Writes();
    // The one that hung and the 1024 that waited; the last of them carries 1024 % 256 = 0.
    ASSERT_EQ(writes.size(), 1025u);
    EXPECT_EQ(writes.front(), WriteLine(k, 0x06, 0));
    EXPECT_EQ(writes.back(), WriteLine(k, 0x06, 1024 % 256));
    EXPECT_EQ(NewLog().count("Transfer status: success.\n"), 1025);
    EXPECT_TRUE(dlg->CameraButton()->isEnabled());
}

TEST_F(TransferTest, ACameraChoiceDuringAPassWaitsForItsEnd) {
    bus->SetFaults(k, {.blockTransfers = true});
    Write(0x06, {1});
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
    const HidHandle during = dlg->Device();
    // Entry 0 is the camera already in use, so the new handle after Settle comes from reopening
    // it, not from changing to another one. The single write shows that the choice did not repeat
    // the request.
    emit dlg->CameraList()->activated(0);
    ProcessEvents();
    EXPECT_EQ(dlg->Device(), during) << "the handle stays while the pass runs";
    bus->SetFaults(k, {});
    Settle();
    EXPECT_NE(dlg->Device(), during);
    EXPECT_EQ(Writes().size(), 1u);
}

// ---- The worker on its own --------------------------------------------------------

TEST(TransferWorkerTest, StopsAtOnceWhenAsleepOrNeverRun) {
    auto bus = MakeSimulatedBus();
    {
        // This worker is given no work at all, and its stop must still succeed well within the
        // bound.
        TransferWorker never(bus);
        EXPECT_TRUE(never.Stop(std::chrono::seconds(5)));
    }
    const int k = bus->Plug(kVendor, kProduct);
    TransferWorker worker(bus);
    WorkerSpy spy(worker);
    worker.PushOpen(bus->PathOf(k));
    ASSERT_TRUE(WaitUntil([&] { return spy.received.size() == 1; }));
    EXPECT_NE(worker.Device(), kInvalidHidHandle) << "the camera stays open after the pass";
    EXPECT_TRUE(worker.Stop(std::chrono::seconds(5)));
    ProcessEvents();
    EXPECT_EQ(spy.received, (std::vector<std::string>{"ended"}))
        << "an open-only pass transfers nothing";
    EXPECT_EQ(bus->OpenHandleCount(), 0) << "the stop closes the camera";
}

// A write of one byte, ready to push. A test that wants a read takes this and changes the kind and
// the count.
PendingWork WriteOf(const std::string& camera, std::uint16_t reg, std::uint8_t byte) {
    PendingWork work;
    work.kind = PendingWork::Write;
    work.camera = camera;
    work.regAddr = reg;
    work.bytes = {byte};
    return work;
}

// The worker goes from one request to the next without waiting for the thread that queued
// them: all of them reach the camera even while that thread handles no event.
TEST(TransferWorkerTest, TakesTheNextRequestItself) {
    auto bus = MakeSimulatedBus();
    const int k = bus->Plug(kVendor, kProduct);
    TransferWorker worker(bus);
    for (int i = 0; i < 50; ++i) {
        worker.Push(WriteOf(bus->PathOf(k), 0x06, static_cast<std::uint8_t>(i)));
    }
    // No event is processed here: only the worker moves.
    for (int spins = 0; bus->Trace().size() < 50 && spins < 30000; ++spins) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(bus->Trace().size(), 50u);
    EXPECT_EQ(bus->Trace().back(), WriteLine(k, 0x06, 49));
    EXPECT_TRUE(worker.Stop(std::chrono::seconds(5)));
}

// A camera that cannot be opened stops the worker until the failure has been dealt with, so
// that what was queued for it can be dropped as one failure; then it goes on.
TEST(TransferWorkerTest, AFailedOpenHoldsTheQueueUntilResumed) {
    auto bus = MakeSimulatedBus();
    const int k = bus->Plug(kVendor, kProduct);
    bus->SetFaults(k, {.openRefused = true});
    TransferWorker worker(bus);
    WorkerSpy spy(worker);
    for (int i = 0; i < 3; ++i) worker.Push(WriteOf(bus->PathOf(k), 0x06, 1));
    // The first request is used up by the failed open and gives two reports; the other two stay
    // queued, which is the 2 that Pending and DropCamera return.
    ASSERT_TRUE(WaitUntil([&] { return spy.received.size() == 2; }));
    EXPECT_EQ(spy.received, (std::vector<std::string>{"open failed", "ended"}));
    EXPECT_EQ(worker.Pending(), 2u) << "nothing more is taken";
    EXPECT_EQ(worker.DropCamera(bus->PathOf(k)).size(), 2u);
    bus->SetFaults(k, {});
    // Pushed while the worker is still held, so after Resume this must be the one write on the
    // bus; the dropped ones carried the value 1.
    worker.Push(WriteOf(bus->PathOf(k), 0x06, 7));
    worker.Resume();
    ASSERT_TRUE(WaitUntil([&] { return !worker.PassRunning() && worker.Pending() == 0; }));
    EXPECT_EQ(bus->Trace(), std::vector<std::string>{WriteLine(k, 0x06, 7)});
    EXPECT_TRUE(worker.Stop(std::chrono::seconds(5)));
}

// A failed transfer reports the system's error number with its reason: callers decide by
// the number, the words are for people.
TEST(TransferWorkerTest, AFailureCarriesItsErrorNumber) {
    struct Case {
        const char* name;
        SimFaults faults;
        TransferMode mode;
        int error;
    };
    const Case cases[] = {
        {"refused write", {.outputRefused = true}, XFER_WRITE, EPIPE},
        {"refused read", {.inputRefused = true}, XFER_READ, EPIPE},
        {"short reply", {.shortInputReply = true}, XFER_READ, EPROTO},
        {"unplugged during the write", {.unplugDuringTransfer = true}, XFER_WRITE, ENODEV},
        {"succeeded", {}, XFER_WRITE, 0},
    };
    for (const Case& c : cases) {
        // A bus of its own for each case, since one of the faults unplugs the camera and would
        // leave none for the next.
        auto bus = MakeSimulatedBus();
        const int k = bus->Plug(kVendor, kProduct);
        bus->SetFaults(k, c.faults);
        TransferWorker worker(bus);
        std::vector<int> errors;
        QObject::connect(&worker, &TransferWorker::XferComplete,
                         [&](const PendingWork&, TransferOutcome, const RegisterBytes&,
                             const std::string&, int error) { errors.push_back(error); });
        PendingWork work = WriteOf(bus->PathOf(k), 0x06, 1);
        if (c.mode == XFER_READ) {
            work.kind = PendingWork::Read;
            work.count = 1;
        }
        worker.Push(work);
        ASSERT_TRUE(WaitUntil([&] { return !errors.empty(); })) << c.name;
        EXPECT_EQ(errors, std::vector<int>{c.error}) << c.name;
        EXPECT_TRUE(worker.Stop(std::chrono::seconds(5)));
    }
}

TEST(TransferWorkerTest, StopWhileATransferHangsReturnsAfterTheBound) {
    auto bus = MakeSimulatedBus();
    const int k = bus->Plug(kVendor, kProduct);
    bus->SetFaults(k, {.blockTransfers = true});
    // Declared outside the block so that it outlives the worker object and can be deleted
    // separately, while the transfer is still hanging.
    std::unique_ptr<WorkerSpy> spy;
    {
        TransferWorker worker(bus);
        spy = std::make_unique<WorkerSpy>(worker);
        worker.Push(WriteOf(bus->PathOf(k), 0x06, 1));
        ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
        // False means that the bound ran out before the worker had ended. The block then closes,
        // and the worker object goes while its transfer is still blocked in the bus.
        EXPECT_FALSE(worker.Stop(std::chrono::milliseconds(50)));
    }
    spy.reset();  // the receiver is gone; the worker must not report to it
    // Released only after both the worker object and the spy are gone, so the late end of the
    // transfer finds no one to report to.
    bus->ReleaseBlocked();
    EXPECT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 0; }));
    // The worker that outlived its stop leaves the camera to be closed on this thread.
    EXPECT_TRUE(WaitUntil([&] { return bus->OpenHandleCount() == 0; }));
}

}  // namespace
}  // namespace kamvio::test
