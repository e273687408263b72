// kamvio-ctl's commands on the camera: set and press send the panel's own bytes, several
// settings in the panel's order; read prints as the console does; list shows ids, paths and
// video nodes; and the camera's failures exit with one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSlider>
#include <QTest>

#include "cli/ctl.h"
#include "model/control_tables.h"
#include "model/mode_rule.h"
#include "panel/dlg_cam_control.h"
#include "tests/ctl_run.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// What the panel's own control sends for a setting, next to what `set` sends.
class CliMatchesPanelTest : public OneCameraTest {
protected:
    void SetUp() override { StartWithCamera(true); }
    // The trace is cleared first, so the result holds only what this action sent. Settle has to
    // come before Writes, or a write the panel has not yet passed on would be missed. The result
    // can hold more than one write, in the order they were sent.
    std::vector<std::string> PanelWrites(const std::function<void()>& act) {
        bus->ClearTrace();
        act();
        Settle();
        return Writes();
    }
};

TEST_F(CliMatchesPanelTest, EverySettingSendsThePanelsBytes) {
    // One setting or button asked for on both roads: words is the tool's command line, act does
    // the same thing on the panel's control.
    struct Row {
        std::vector<std::string> words;
        std::function<void(CDlgCamControl*)> act;
    };
    // The actions run only after all four loops are done. They may hold their table row by
    // reference because the loops bind to the table's own entries, not to copies.
    std::vector<Row> rows;
    for (const ButtonDownRow& row : kButtonDownRows) {
        const bool action = row.use == kAction;
        rows.push_back({action ? std::vector<std::string>{"press", row.value}
                               : std::vector<std::string>{"set", row.setting, row.value},
                        [&row](CDlgCamControl* p) {
                            // Only the press is sent, with no release, so these controls have to
                            // write on the way down.
                            QTest::mousePress(p->Control(row.controlId), Qt::LeftButton);
                        }});
    }
    for (const ClickRow& row : kClickRows) {
        const bool action = row.use == kAction;
        rows.push_back({action ? std::vector<std::string>{"press", row.value}
                               : std::vector<std::string>{"set", row.setting, row.value},
                        [&row](CDlgCamControl* p) {
                            // click() does nothing on a disabled button, and the panel would then
                            // send no bytes to compare.
                            p->Control(row.controlId)->setEnabled(true);
                            p->Control<QAbstractButton>(row.controlId)->click();
                        }});
    }
    for (const CheckRow& row : kCheckRows) {
        // A click toggles the box, so the order counts: from an unchecked box the first click
        // turns it on and the second turns it off again.
        for (const bool on : {true, false}) {
            rows.push_back({{"set", row.setting, on ? "on" : "off"}, [&row](CDlgCamControl* p) {
                                p->Control<QAbstractButton>(row.controlId)->click();
                            }});
        }
    }
    for (const SliderRow& row : kSliderRows) {
        // Both ends and the middle; a range of -32 to 64, for example, gives -32, 64 and 16.
        for (const int position : {row.minimum, row.maximum, (row.minimum + row.maximum) / 2}) {
            rows.push_back({{"set", row.setting, std::to_string(position)},
                            [&row, position](CDlgCamControl* p) {
                                auto* slider = p->Control<QSlider>(row.controlId);
                                slider->setEnabled(true);
                                // A slider reports only a change. One that already stands at the
                                // wanted position is first moved one step on, so that the second
                                // call has something to send; otherwise this call makes the move
                                // and the second changes nothing.
                                slider->setSliderPosition(position == slider->value() ? position + 1
                                                                                      : position);
                                slider->setSliderPosition(position);
                            }});
        }
    }
    for (const Row& row : rows) {
        std::string name;
        for (const auto& word : row.words) name += word + " ";
        SCOPED_TRACE(name);
        const auto panelWrites = PanelWrites([&] { row.act(panel); });
        // This must stop the test, because back() below may not be called on an empty list.
        ASSERT_FALSE(panelWrites.empty());
        // The panel's control was enabled by hand whatever the mode; --force is the same.
        std::vector<std::string> words = row.words;
        // words[1] is a setting's name only after "set", and it has to be looked up before the
        // insertion shifts the words along.
        if (words[0] == "set" && GateOf(words[1])) words.insert(words.begin(), "--force");
        const CtlRun run = Ctl(words);
        EXPECT_EQ(run.status, CTL_OK) << run.err;
        // The tool must send exactly one write. It is compared with the panel's last one, since
        // moving a slider off its position and back can send an earlier one.
        EXPECT_EQ(run.trace, std::vector<std::string>{panelWrites.back()});
    }
    // The terms follow the four loops, with two rows for each check box and three for each slider:
    // 68 in all. As a lower bound it lets the tables grow, but an emptied table cannot pass
    // unnoticed.
    EXPECT_GE(rows.size(), 21u + 3 + 8 + 36);
}

TEST(CliTest, SeveralSettingsAreWrittenInThePanelsOrder) {
    // Flip is given first, yet white balance (register 0x05) is written before it. One word may
    // carry several pairs, split at commas.
    const CtlRun run = Ctl({"set", "flip=on", "red=180,blue=90", "white-balance=manual"});
    EXPECT_EQ(run.status, CTL_OK) << run.err;
    EXPECT_EQ(run.trace,
              (std::vector<std::string>{WriteLine(1, 0x05, 0x00), WriteLine(1, 0x09, 1),
                                        WriteLine(1, 0x06, 180), WriteLine(1, 0x07, 90)}));

    // A transfer that fails stops the run and names the pair it stopped at.
    auto bus = MakeSimulatedBus();
    bus->SetFaults(bus->Plug(kVendor, kProduct), {.outputRefused = true});
    // Gamma is given first, but flip comes earlier in the panel's order, so flip is the pair the
    // refused transfer stops at.
    const CtlRun failed = Ctl({"set", "gamma=3", "flip=on"}, bus);
    EXPECT_EQ(failed.status, CTL_FAILED);
    EXPECT_NE(failed.err.find("transfer failed at flip=on"), std::string::npos) << failed.err;
}

TEST(CliTest, FailuresOfTheCameraExitWithOne) {
    auto none = MakeSimulatedBus();
    CtlRun run = Ctl({"set", "flip", "on"}, none);
    EXPECT_EQ(run.status, CTL_FAILED);
    EXPECT_NE(run.err.find("no camera"), std::string::npos);

    EXPECT_EQ(Ctl({"--camera", "2", "set", "flip", "on"}).status, CTL_FAILED);

    auto refused = MakeSimulatedBus();
    refused->SetFaults(refused->Plug(kVendor, kProduct), {.openRefused = true});
    run = Ctl({"press", "menu"}, refused);
    EXPECT_EQ(run.status, CTL_FAILED);
    EXPECT_NE(run.err.find("Permission denied"), std::string::npos);
    EXPECT_NE(run.err.find("udev rule"), std::string::npos);
    // The advice must not send the user to root or sudo; these words may not appear anywhere in
    // the message.
    EXPECT_EQ(run.err.find("root"), std::string::npos);
    EXPECT_EQ(run.err.find("sudo"), std::string::npos);

    auto failing = MakeSimulatedBus();
    // Here the camera can be opened and only reading from it fails, so the message is a different
    // one.
    failing->SetFaults(failing->Plug(kVendor, kProduct), {.inputRefused = true});
    run = Ctl({"read", "0x06"}, failing);
    EXPECT_EQ(run.status, CTL_FAILED);
    EXPECT_NE(run.err.find("transfer failed"), std::string::npos);
    EXPECT_TRUE(run.out.empty());
}

TEST(CliTest, ReadPrintsLikeTheConsoleAndAsJson) {
    auto bus = MakeSimulatedBus();
    const int k = bus->Plug(kVendor, kProduct);
    bus->SetRegister(k, 0x3C, 0x5A);
    bus->SetRegister(k, 0x3D, 0x01);
    EXPECT_EQ(Ctl({"read", "0x3C"}, bus).out, "0x5a\n");
    // A count reads on from the given register: 0x3C, then 0x3D.
    EXPECT_EQ(Ctl({"read", "0x3C", "-n", "2"}, bus).out, "0x5a 0x01\n") << "no trailing space";
    // JSON has no hex numbers, so 0x3C appears as 60 and 0x5A as 90.
    EXPECT_EQ(Ctl({"--json", "read", "0x3C", "-n=2"}, bus).out,
              "{\"camera\": 1, \"register\": 60, \"bytes\": [90, 1]}\n");
}

TEST(CliTest, ListsCamerasOnlyWithTheirIdsAndPaths) {
    auto bus = MakeSimulatedBus();
    // A device of another vendor takes the bus's first place. It is not listed, so the cameras are
    // numbered 1 and 2 while their paths end in hid-2 and hid-3.
    bus->Plug(0x046D, 0x0825);
    bus->Plug(kVendor, 0x01D1);
    bus->Plug(kVendor, 0x00D0);
    EXPECT_EQ(Ctl({"list"}, bus).out,
              "1  04b4:01d1  simulated:hid-2  serial KAMSIM0002\n"
              "2  04b4:00d0  simulated:hid-3  serial KAMSIM0003\n");
    EXPECT_EQ(Ctl({"list", "--json"}, bus).out,
              "[{\"index\": 1, \"vendor\": \"04b4\", \"product\": \"01d1\", \"path\": "
              "\"simulated:hid-2\", \"serial\": \"KAMSIM0002\", \"port\": \"\", \"name\": \"\", "
              "\"video\": \"\"}, "
              "{\"index\": 2, \"vendor\": \"04b4\", \"product\": \"00d0\", \"path\": "
              "\"simulated:hid-3\", \"serial\": \"KAMSIM0003\", \"port\": \"\", \"name\": \"\", "
              "\"video\": \"\"}]\n");
    const CtlRun second = Ctl({"--camera=2", "set", "gamma", "3"}, bus);
    // Camera 2 of the list is the third device on the bus, and the trace counts devices on the
    // bus, hence the 3.
    EXPECT_EQ(second.trace, std::vector<std::string>{WriteLine(3, 0x45, 3)});
}

// A camera whose USB device has a picture: its video node follows it in the list.
TEST(CliTest, ListsTheVideoNodeOfACameraThatHasOne) {
    struct BusWithVideo : SimulatedBus {
        using SimulatedBus::SimulatedBus;
        std::string VideoNodeOf(const std::string& path) override {
            // Only the second device has a node; an empty string stands for none, and the plain
            // list then leaves out the word "video" altogether.
            return path == PathOf(2) ? "/dev/video4" : "";
        }
    };
    auto bus = std::make_shared<BusWithVideo>(ControlTableStartRegisters());
    bus->Plug(kVendor, kProduct);
    bus->Plug(kVendor, kProduct);
    EXPECT_EQ(Ctl({"list"}, bus).out,
              "1  04b4:00d0  simulated:hid-1  serial KAMSIM0001\n"
              "2  04b4:00d0  simulated:hid-2  serial KAMSIM0002  video /dev/video4\n");
    const QJsonArray cameras =
        QJsonDocument::fromJson(QByteArray::fromStdString(Ctl({"--json", "list"}, bus).out))
            .array();
    ASSERT_EQ(cameras.size(), 2);
    EXPECT_EQ(cameras.at(0).toObject().value("video").toString(), "");
    EXPECT_EQ(cameras.at(1).toObject().value("video").toString(), "/dev/video4");
}

}  // namespace
}  // namespace kamvio::test
