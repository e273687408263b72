/*
 * Checks the bytes, the locking and the failure paths of register transfers against a scripted
 * bus, and the ordering and limits of the request queue. A test sets a reply or a refusal on a
 * RecordingBus, runs WriteTransfer or ReadTransfer once, and then compares the reports and calls
 * the bus noted. A bus serves a single transfer, so its records need no clearing. The queue tests
 * use no bus: they push writes built by Write and check what Push returns and what Take hands
 * back.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "link/reports.h"
#include "link/request_queue.h"

namespace kamvio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills up with zeros to `size`, so Padded({0x10}, 33) is 0x10 and 32 zeros. Comparing whole
// reports this way also checks that the unused tail is zero.
Bytes Padded(Bytes head, std::size_t size) {
    head.resize(size, 0);
    return head;
}

// Records every report handed to it and answers input reports from a script.
class RecordingBus : public HidBus {
public:
    std::vector<HidInterfaceInfo> Enumerate() override { return {}; }
    HidOpenResult Open(const std::string&) override { return HidOpenResult::Opened(1); }
    void Close(HidHandle) override {}
    HidStatus SendOutputReport(HidHandle, const std::uint8_t* buf, std::size_t len) override {
        // The lock's state goes into the text, so one comparison of `calls` shows both the order
        // of the calls and that each report went out under the lock. The report is noted before
        // the refusal: a refused one still counts as sent.
        calls.push_back(locked ? "send locked" : "send");
        sent.emplace_back(buf, buf + len);
        return refuseOutput ? HidStatus::Failure("refused") : HidStatus::Success();
    }
    HidStatus GetInputReport(HidHandle, std::uint8_t* buf, std::size_t len) override {
        calls.push_back(locked ? "get locked" : "get");
        // On entry the first byte holds the id of the report asked for. It has to be copied here,
        // before the reply overwrites the buffer.
        asked.emplace_back(buf, buf + 1);
        askedLength.push_back(len);
        if (refuseInput) return HidStatus::Failure("refused");
        std::copy_n(reply.begin(), std::min(len, reply.size()), buf);
        return HidStatus::Success();
    }

    HidStatus Lock(HidHandle, std::chrono::milliseconds bound) override {
        calls.push_back("lock " + std::to_string(bound.count()));
        // A busy camera leaves `locked` false, so a report sent in spite of the failure would be
        // noted as "send" and not as "send locked".
        if (busy) return HidStatus::Failure(kCameraBusy);
        locked = true;
        return HidStatus::Success();
    }
    void Unlock(HidHandle) override {
        calls.push_back("unlock");
        locked = false;
    }

    std::vector<std::string> calls;
    bool locked = false;
    bool busy = false;
    std::vector<Bytes> sent;
    std::vector<Bytes> asked;
    std::vector<std::size_t> askedLength;
    Bytes reply = Padded({0x10}, 33);
    bool refuseOutput = false;
    bool refuseInput = false;
};

TEST(WriteTransferTest, ReportBytes) {
    Bytes thirtyTwo(32);
    for (std::size_t i = 0; i < 32; ++i) thirtyTwo[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Four bytes of header and 32 of data make 36, the full report, so nothing is left to pad. The
    // count 0x20 is 32.
    Bytes fullReport{0x11, 0x00, 0x06, 0x20};
    fullReport.insert(fullReport.end(), thirtyTwo.begin(), thirtyTwo.end());
    struct Row {
        const char* name;
        std::uint16_t reg;
        Bytes data;
        Bytes expected;
    };
    // The expected header is 0x11, a zero, the low byte of the address and the number of data
    // bytes. Of 0x1234 the low byte 0x34 stays.
    const Row rows[] = {
        {"one byte 0xAB to 0x12", 0x12, {0xAB}, Padded({0x11, 0x00, 0x12, 0x01, 0xAB}, 36)},
        {"address 0x1234 travels as 0x34",
         0x1234,
         {0x07},
         Padded({0x11, 0x00, 0x34, 0x01, 0x07}, 36)},
        {"three bytes", 0x05, {1, 2, 3}, Padded({0x11, 0x00, 0x05, 0x03, 1, 2, 3}, 36)},
        {"32 bytes fill the report", 0x06, thirtyTwo, fullReport},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingBus bus;
        ASSERT_TRUE(WriteTransfer(bus, 1, row.reg, row.data));
        ASSERT_EQ(bus.sent.size(), 1u);
        EXPECT_EQ(bus.sent[0], row.expected);
    }
}

TEST(WriteTransferTest, MoreThan32BytesFailWithoutSending) {
    RecordingBus bus;
    const Bytes tooMany(33, 0xEE);
    HidStatus status = WriteTransfer(bus, 1, 0x06, tooMany);
    EXPECT_FALSE(status);
    EXPECT_FALSE(status.reason.empty());
    EXPECT_TRUE(bus.sent.empty());
}

TEST(WriteTransferTest, RefusedReportFails) {
    RecordingBus bus;
    bus.refuseOutput = true;
    EXPECT_FALSE(WriteTransfer(bus, 1, 0x06, Bytes{1}));
}

TEST(ReadTransferTest, OneByte) {
    RecordingBus bus;
    // 0x99 follows the one byte asked for. It would turn up in `out` if the data were taken one
    // place too late, as 0x10 would if taken too early.
    bus.reply = Padded({0x10, 0x5A, 0x99}, 33);
    std::array<std::uint8_t, 1> out{};
    ASSERT_TRUE(ReadTransfer(bus, 1, 0x40, out));
    // The request is four bytes with no padding, unlike a write's 36. The reply is asked for with
    // 33 bytes: the id and room for 32 of data.
    EXPECT_EQ(bus.sent, std::vector<Bytes>{Bytes({0x0F, 0x00, 0x40, 0x01})});
    EXPECT_EQ(bus.asked, std::vector<Bytes>{Bytes{0x10}});
    EXPECT_EQ(bus.askedLength, std::vector<std::size_t>{33});
    EXPECT_EQ(out[0], 0x5A);
}

TEST(ReadTransferTest, FourBytesComeFromOffsetsOneToFour) {
    RecordingBus bus;
    bus.reply = Padded({0x10, 1, 2, 3, 4, 5}, 33);
    std::array<std::uint8_t, 4> out{};
    ASSERT_TRUE(ReadTransfer(bus, 1, 0x1234, out));
    EXPECT_EQ(bus.sent[0], Bytes({0x0F, 0x00, 0x34, 0x04}));
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

TEST(ReadTransferTest, RefusedRequestFetchesNoReplyAndKeepsTheBytes) {
    RecordingBus bus;
    bus.refuseOutput = true;
    // Values other than zero, so that a buffer cleared on failure is noticed too.
    std::array<std::uint8_t, 2> out{0xC1, 0xC2};
    EXPECT_FALSE(ReadTransfer(bus, 1, 0x40, out));
    EXPECT_TRUE(bus.asked.empty());
    EXPECT_EQ(out, (std::array<std::uint8_t, 2>{0xC1, 0xC2}));
}

TEST(ReadTransferTest, RefusedReplyKeepsTheBytes) {
    RecordingBus bus;
    bus.refuseInput = true;
    std::array<std::uint8_t, 2> out{0xC1, 0xC2};
    EXPECT_FALSE(ReadTransfer(bus, 1, 0x40, out));
    EXPECT_EQ(out, (std::array<std::uint8_t, 2>{0xC1, 0xC2}));
}

TEST(ReadTransferTest, CountsOutsideOneTo32FailWithoutSending) {
    // The two counts just outside the range of 1 to 32.
    for (std::size_t count : {std::size_t{0}, std::size_t{33}}) {
        RecordingBus bus;
        Bytes out(count);
        EXPECT_FALSE(ReadTransfer(bus, 1, 0x40, out)) << count;
        EXPECT_TRUE(bus.sent.empty()) << count;
    }
}

// Another client's request must never come between a read's request and its reply, so each
// transfer holds the camera's lock around all of its reports, and a busy camera sends nothing.
TEST(TransferLockTest, EveryTransferHoldsTheCameraForAllOfItsReports) {
    struct Row {
        const char* name;
        bool busy;
        bool refuseOutput;
        bool read;
        std::vector<std::string> calls;
    };
    // A refused request skips the reply but still unlocks. A busy camera was never locked, so
    // there must be no unlock either: it would release a lock that another client holds.
    const Row rows[] = {
        {"write", false, false, false, {"lock 2000", "send locked", "unlock"}},
        {"read", false, false, true, {"lock 2000", "send locked", "get locked", "unlock"}},
        {"refused request", false, true, true, {"lock 2000", "send locked", "unlock"}},
        {"busy write", true, false, false, {"lock 2000"}},
        {"busy read", true, false, true, {"lock 2000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingBus bus;
        bus.busy = row.busy;
        bus.refuseOutput = row.refuseOutput;
        std::array<std::uint8_t, 1> out{};
        const HidStatus status =
            row.read ? ReadTransfer(bus, 1, 0x40, out) : WriteTransfer(bus, 1, 0x06, Bytes{1});
        EXPECT_EQ(bus.calls, row.calls);
        EXPECT_EQ(static_cast<bool>(status), !row.busy && !row.refuseOutput);
        if (row.busy) {
            EXPECT_EQ(status.reason, kCameraBusy);
        }
    }
}

// The request queue: each request for its camera; a slider's waiting write takes the newer
// position.
PendingWork Write(const std::string& camera, int slider, std::uint8_t byte) {
    PendingWork work;
    work.kind = PendingWork::Write;
    work.camera = camera;
    work.regAddr = 0x06;
    work.bytes = {byte};
    // Slider 0 marks a write that belongs to no slider, and such writes are never merged.
    work.slider = slider;
    return work;
}

TEST(RequestQueueTest, ASlidersWaitingWriteIsReplacedOnlyAtTheTailForItsOwnCamera) {
    RequestQueue queue;
    using Added = RequestQueue::Added;
    EXPECT_EQ(queue.Push(Write("A", 1036, 1)), Added::Queued);
    // Same camera and same slider at the tail: byte 2 takes the place of byte 1, and the queue
    // still holds one request.
    EXPECT_EQ(queue.Push(Write("A", 1036, 2)), Added::Merged);
    EXPECT_EQ(queue.Push(Write("B", 1036, 3)), Added::Queued) << "another camera's";
    EXPECT_EQ(queue.Push(Write("B", 0, 4)), Added::Queued) << "not a slider";
    EXPECT_EQ(queue.Push(Write("B", 0, 5)), Added::Queued);
    // Two opens in a row for one camera leave a single entry, the one -1 in the order below.
    queue.PushOpen("B");
    queue.PushOpen("B");
    // The tail is now the open, so the slider's write 3 further up must stay as it is and 6 queues
    // behind the open.
    EXPECT_EQ(queue.Push(Write("B", 1036, 6)), Added::Queued) << "an open between";
    std::vector<std::pair<std::string, int>> order;
    while (auto work = queue.Take()) {
        // An open carries no byte to show; -1 stands for it because no byte has that value.
        order.emplace_back(work->camera, work->kind == PendingWork::Open ? -1 : work->bytes[0]);
    }
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int>>{
                         {"A", 2}, {"B", 3}, {"B", 4}, {"B", 5}, {"B", -1}, {"B", 6}}));
}

TEST(RequestQueueTest, HoldsAtMost1024RequestsAndDropsByCamera) {
    RequestQueue queue;
    using Added = RequestQueue::Added;
    // Even numbers go to B and odd ones to A: 512 writes for B and 511 for A. The slider's write
    // below makes it 512 each.
    for (int i = 0; i < 1023; ++i) {
        ASSERT_EQ(queue.Push(Write(i % 2 ? "A" : "B", 0, 1)), Added::Queued);
    }
    EXPECT_EQ(queue.Push(Write("A", 1036, 1)), Added::Queued) << "the 1024th";
    EXPECT_EQ(queue.Push(Write("B", 0, 1)), Added::Refused);
    EXPECT_EQ(queue.Push(Write("A", 1036, 2)), Added::Merged)
        << "a slider's newer position still takes its place";
    queue.PushOpen("B");  // an open is no request: it always gets in
    EXPECT_FALSE(queue.Fits(1));
    // The 511 plain writes and the slider's one, which counts once although it was merged.
    EXPECT_EQ(queue.DropCamera("A").size(), 512u);
    // B's 512 writes remain, so 1024 - 512 = 512 more fit. The open still waiting takes no place.
    EXPECT_TRUE(queue.Fits(512));
    EXPECT_FALSE(queue.Fits(513));
    std::size_t left = 0;
    while (auto work = queue.Take()) {
        EXPECT_EQ(work->camera, "B");
        ++left;
    }
    EXPECT_EQ(left, 513u) << "512 writes and the open";
    EXPECT_TRUE(queue.Fits(1024));
}

}  // namespace
}  // namespace kamvio
