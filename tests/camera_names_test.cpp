// Camera names: the names file keeps what it can read, and a name given in the window shows
// after "Camera N" and stays with its camera by identity, in the window and in kamvio-ctl list.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ctl.h"
#include "model/camera_names.h"
#include "res/config_paths.h"
#include "res/string_table.h"
#include "tests/comfort_fixture.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// The names file: a bad line costs only itself, a name set keeps the others, and nothing but
// a regular file is read as the names.
TEST(CameraNamesFile, BadLinesAreSkippedAndOtherNamesKept) {
    const auto parsed = CameraNames::Parse(
        "# comment\n"
        "serial%20A Front door\n"
        "serial%20B\n"                // no name
        "serial B Back\n"             // a space in the identity: "B Back" is no name of it
        "../x Up\n"                   // no escaped identity
        "serial%20C bad\x1b[31m\n"    // a control character
        "serial%20D  two  spaces \n"  // kept as written
        "serial%20A Gate");           // the last line wins, with or without its newline
    EXPECT_EQ(parsed,
              (std::map<std::string, std::string>{
                  {"serial", "B Back"}, {"serial%20A", "Gate"}, {"serial%20D", " two  spaces "}}));

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    CameraNames names(folder);
    ASSERT_EQ(names.SetName("serial A", "Gate"), "");
    CameraNames other(folder);
    ASSERT_EQ(other.SetName("port 1-2", "Desk"), "");
    ASSERT_EQ(names.SetName("serial B", "Hall"), "") << "reads what the other wrote first";
    CameraNames fresh(folder);
    ASSERT_EQ(fresh.Load(), "");
    EXPECT_EQ(fresh.NameOf("serial A"), "Gate");
    EXPECT_EQ(fresh.NameOf("port 1-2"), "Desk");
    EXPECT_EQ(fresh.NameOf("serial B"), "Hall");
    EXPECT_EQ(fresh.NameOf(""), "");

    QFile::remove(dir.filePath(kCameraNamesFile));
    QFile::link(dir.filePath("elsewhere"), dir.filePath(kCameraNamesFile));
    EXPECT_NE(fresh.Load(), "");
    EXPECT_EQ(fresh.NameOf("serial A"), "") << "nothing of a link";
    EXPECT_NE(fresh.SetName("serial A", "Gate"), "");
    EXPECT_FALSE(QFile::exists(dir.filePath("elsewhere"))) << "nothing written through it";
}

// A camera's row says what it is; a name given to it shows after "Camera N" and stays with
// that camera (by its serial number) across runs and in `kamvio-ctl list`.
TEST_F(ComfortTest, ACameraNameIsShownAndKeptByIdentity) {
    const std::string namesFile = ConfigHome() + "/kamvio/" + kCameraNamesFile;
    std::remove(namesFile.c_str());
    bus->Plug(kVendor, kProduct);
    StartShown();
    EXPECT_EQ(dlg->CameraInfoText(), "Kamvio simulated camera  \u00b7  serial KAMSIM0001");
    EXPECT_EQ(dlg->CameraList()->itemText(1), "Camera 2");
    QString answer = "  Front door ";
    dlg->SetNameAsker([&](const QString&, const QString&, const QString&) { return answer; });
    dlg->CameraList()->setCurrentIndex(1);
    emit dlg->CameraList()->activated(1);
    ASSERT_TRUE(dlg->NameSelectedCamera());
    EXPECT_EQ(dlg->CameraList()->itemText(0), "Camera 1");
    EXPECT_EQ(dlg->CameraList()->itemText(1), "Camera 2 \u2013 Front door");
    EXPECT_EQ(dlg->CameraInfoText(),
              "\u201cFront door\u201d  \u00b7  Kamvio simulated camera  \u00b7  serial KAMSIM0002");

    // Refused names keep the old one.
    for (const QString& bad : {QString("a\\b"), QString("line\nbreak"), QString(65, 'x')}) {
        answer = bad;
        EXPECT_FALSE(dlg->NameSelectedCamera()) << bad.toStdString();
    }
    EXPECT_EQ(boxes.Ids(), std::vector<int>(3, IDS_CAMERA_NOT_NAMED));
    answer = QString();  // cancelled
    EXPECT_FALSE(dlg->NameSelectedCamera());
    dlg.reset();

    // The next run, with the cameras plugged the other way round: the name follows the serial.
    auto swapped = MakeSimulatedBus();
    swapped->Plug(kVendor, kProduct, "KAMSIM0002");
    swapped->Plug(kVendor, kProduct, "KAMSIM0001");
    bus = swapped;
    Start();
    EXPECT_EQ(dlg->CameraList()->itemText(0), "Camera 1 \u2013 Front door");
    EXPECT_EQ(dlg->CameraList()->itemText(1), "Camera 2");

    std::ostringstream out, err;
    ASSERT_EQ(RunCtl(
                  {"kamvio-ctl", "list"}, [&](bool) { return swapped; }, out, err),
              CTL_OK)
        << err.str();
    EXPECT_NE(out.str().find("serial KAMSIM0002  \"Front door\"\n"), std::string::npos)
        << out.str();
    std::ostringstream json;
    RunCtl(
        {"kamvio-ctl", "--json", "list"}, [&](bool) { return swapped; }, json, err);
    EXPECT_NE(json.str().find("\"name\": \"Front door\""), std::string::npos) << json.str();

    // An empty answer takes the name away.
    dlg->SetNameAsker([](const QString&, const QString&, const QString&) { return QString(""); });
    ASSERT_TRUE(dlg->NameSelectedCamera());
    EXPECT_EQ(dlg->CameraList()->itemText(0), "Camera 1");
    EXPECT_EQ(dlg->CameraInfoText(), "Kamvio simulated camera  \u00b7  serial KAMSIM0002");
}

}  // namespace
}  // namespace kamvio::test
