// The German translation, as a user with a German locale sees the window: captions, the
// panel, the boxes' texts and the status line, while the activity log stays English.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include "app/status_line.h"
#include "cameras/log_line.h"
#include "panel/dlg_cam_control.h"
#include "res/string_table.h"
#include "res/translations.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

class GermanTest : public AppTest {};

// First in this program: no translator is installed yet.
TEST_F(GermanTest, ALocaleWithoutATranslationKeepsEnglish) {
    EXPECT_FALSE(InstallTranslations(QLocale(QLocale::French, QLocale::France)));
    bus->Plug(kVendor, kProduct);
    Start();
    EXPECT_EQ(dlg->findChild<QPushButton*>("btnExit")->text(), "Exit");
    EXPECT_EQ(dlg->CameraList()->itemText(0), "Camera 1");
}

// Every control the user can reach explains itself in a tooltip and to assistive technology,
// in English and in German: the English window first, then the German one.
std::map<QString, std::pair<QString, QString>> Explanations(const QWidget& window) {
    std::map<QString, std::pair<QString, QString>> found;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            (qobject_cast<QLineEdit*>(w) && !w->parentWidget()->inherits("QAbstractSpinBox"));
        if (!control || w->isHidden() || w->objectName().isEmpty()) continue;
        found[w->objectName()] = {w->toolTip(), w->accessibleDescription()};
    }
    return found;
}

// At the smallest size the window takes, no control is narrower than its text needs and no
// two overlap.
void ExpectNothingCutOrOverlapping(QWidget& window, const char* language) {
    SCOPED_TRACE(language);
    window.show();
    window.resize(window.minimumSizeHint());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ProcessEvents();
    std::vector<std::pair<QWidget*, QRect>> shown;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(w);
        const bool leaf =
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            (label && !label->text().isEmpty()) ||
            (qobject_cast<QLineEdit*>(w) && !w->parentWidget()->inherits("QAbstractSpinBox"));
        if (!leaf || !w->isVisible()) continue;
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
        shown.emplace_back(w, QRect(w->mapTo(&window, QPoint(0, 0)), w->size()));
    }
    EXPECT_GT(shown.size(), 80u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
                << shown[i].first->objectName().toStdString() << " and "
                << shown[j].first->objectName().toStdString();
        }
    }
}

TEST_F(GermanTest, EveryControlExplainsItselfAndFitsInBothLanguages) {
    bus->Plug(kVendor, kProduct);
    Start();
    const auto english = Explanations(*dlg);
    EXPECT_GT(english.size(), 60u);
    for (const auto& [name, help] : english) {
        EXPECT_FALSE(help.first.isEmpty()) << name.toStdString();
        EXPECT_TRUE(help.second.endsWith(help.first) || help.first.startsWith(help.second))
            << name.toStdString() << ": the description says what the tooltip says";
    }
    EXPECT_EQ(english.at("btnAtw").first,
              "Auto-tracking white balance: follows changes of the light continuously.");
    ExpectNothingCutOrOverlapping(*dlg, "English");
    dlg.reset();

    ASSERT_TRUE(InstallTranslations(QLocale(QLocale::German, QLocale::Germany)));
    Start();
    const auto german = Explanations(*dlg);
    EXPECT_EQ(german.size(), english.size());
    for (const auto& [name, help] : german) {
        EXPECT_FALSE(help.first.isEmpty()) << name.toStdString();
        EXPECT_NE(help.first, english.at(name).first) << name.toStdString() << " in German";
    }
    EXPECT_EQ(german.at("checkFlip").first, "Spiegelt das Bild vertikal (auf den Kopf gestellt).");
    ExpectNothingCutOrOverlapping(*dlg, "German");
}

TEST_F(GermanTest, TheWindowSpeaksGermanAndTheLogStaysEnglish) {
    ASSERT_TRUE(InstallTranslations(QLocale(QLocale::German, QLocale::Germany)));
    bus->Plug(kVendor, kProduct);
    Start();
    EXPECT_EQ(dlg->findChild<QPushButton*>("btnExit")->text(), "Beenden");
    EXPECT_EQ(dlg->findChild<QPushButton*>("btnReadCamera")->text(), "Aus Kamera &lesen");
    EXPECT_EQ(dlg->CameraButton()->text(), "Kamera");
    EXPECT_EQ(dlg->CameraList()->itemText(0), "Kamera 1");
    CDlgCamControl* panel = dlg->CamControl();
    EXPECT_EQ(panel->windowTitle(), "Kamerasteuerung");
    EXPECT_EQ(panel->findChild<QLabel*>("labelWhiteBalance")->text(), "Weißabgleich");
    EXPECT_EQ(panel->Control<QPushButton>(IDC_BTN_WB_MANUAL)->text(), "MANUELL");
    EXPECT_EQ(panel->Control<QPushButton>(IDC_BTN_SHUT_PRI)->text(), "Zeitvorw.");
    panel->ShowState(nullptr);  // nothing known: every slider says so
    EXPECT_EQ(panel->Control(IDC_SLIDER_GAMMA)->accessibleDescription(), "Wert nicht bekannt");
    EXPECT_EQ(LoadString(IDS_SELECT_CAMERA),
              "Bitte wählen Sie zuerst eines der angeschlossenen USB-Geräte.");

    // A write: the status line in German, the log as scripts read it.
    PostWrite(dlg.get(), 0x05, {0x01});
    Settle();
    EXPECT_EQ(dlg->StatusText(), "Übertragung: erfolgreich.");
    EXPECT_TRUE(Log().contains("Transfer status: success.\n"));
    EXPECT_TRUE(Log().startsWith("Kamvio Cam Control\n"));
    // A line with a number in it keeps the number.
    EXPECT_EQ(TranslatedText({LogLineId::CamerasDetected, "3"}), "3 Gerät(e) gefunden.");
    // Every line of the log has its German text, and keeps its argument.
    for (int id = 0; id <= static_cast<int>(kLastLogLine); ++id) {
        const LogLine line{static_cast<LogLineId>(id), "ARG"};
        SCOPED_TRACE(EnglishText(line).toStdString());
        EXPECT_NE(TranslatedText(line), EnglishText(line));
        EXPECT_EQ(TranslatedText(line).contains("ARG"), EnglishText(line).contains("ARG"));
    }

    // Why a profile is refused, in the same language as the box around it.
    const QTemporaryDir folder;
    const QString profile = folder.filePath("bad.kamvio");
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("gamma = 5x\n");
    file.close();
    EXPECT_FALSE(dlg->ApplyProfile(profile));
    ASSERT_EQ(boxes.Ids(), std::vector<int>{IDS_PROFILE_NOT_APPLIED});
    EXPECT_TRUE(boxes.shown[0].detail.endsWith(
        "Zeile 1: „5x“ ist kein Wert von gamma (eine ganze Zahl von 0 bis 10): sie ist keine Zahl"))
        << boxes.shown[0].detail.toStdString();
}

// The command-line tool picks its language from the locale too; its exit status does not
// depend on it.
TEST(GermanCtlTest, TheToolSpeaksTheUsersLanguage) {
    struct Run {
        QString lang;
        QStringList args;
        int status;
        QString out, err;
        QByteArray input = {};  // standard input
    };
    const Run runs[] = {
        {"de_DE.UTF-8", {"--help"}, 0, "Aufruf: kamvio-ctl [OPTIONEN] BEFEHL [ARGUMENTE]\n", ""},
        {"de_DE.UTF-8", {"bogus"}, 2, "", "kamvio-ctl: unbekannter Befehl „bogus“\n"},
        {"de_DE.UTF-8",
         {"--simulate", "read", "0x100"},
         2,
         "",
         "kamvio-ctl: register: „0x100“ liegt außerhalb des Bereichs"},
        {"de_DE.UTF-8",
         {"--simulate", "set", "rde", "1"},
         2,
         "",
         "kamvio-ctl: unbekannte Einstellung „rde“ (meinten Sie „red“?)\n"},
        // The camera's identity and standard input are named in German; the words of --json
        // stay as they are, for scripts.
        {"de_DE.UTF-8",
         {"--simulate", "list"},
         0,
         "1  04b4:00d0  simulated:hid-1  Seriennummer KAMSIM0001\n",
         ""},
        {"de_DE.UTF-8",
         {"--simulate", "--json", "list"},
         0,
         "[{\"index\": 1, \"vendor\": \"04b4\", \"product\": \"00d0\", \"path\": "
         "\"simulated:hid-1\", \"serial\": \"KAMSIM0001\"",
         ""},
        {"de_DE.UTF-8",
         {"--simulate", "apply", "-"},
         2,
         "",
         "kamvio-ctl: Standardeingabe: Zeile 1: „5x“ ist kein Wert von red",
         "red = 5x\n"},
        {"C", {"--simulate", "list"}, 0, "1  04b4:00d0  simulated:hid-1  serial KAMSIM0001\n", ""},
        {"C", {"--help"}, 0, "Usage: kamvio-ctl [OPTIONS] COMMAND [ARGS]\n", ""},
        {"C",
         {"--simulate", "set", "rde", "1"},
         2,
         "",
         "kamvio-ctl: unknown setting 'rde' (did you mean 'red'?)\n"},
        {"C", {"bogus"}, 2, "", "kamvio-ctl: unknown command 'bogus'\nTry 'kamvio-ctl --help'.\n"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE((run.lang + " " + run.args.join(' ')).toStdString());
        QProcess ctl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("LC_ALL");
        env.remove("LC_MESSAGES");
        env.remove("LANGUAGE");
        env.insert("LANG", run.lang);
        ctl.setProcessEnvironment(env);
        ctl.start(KAMVIO_CTL_PATH, run.args);
        ctl.write(run.input);
        ctl.closeWriteChannel();
        ASSERT_TRUE(ctl.waitForFinished(20000));
        EXPECT_EQ(ctl.exitCode(), run.status);
        const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
        EXPECT_TRUE(run.out.isEmpty() ? out.isEmpty() : out.startsWith(run.out))
            << out.toStdString();
        const QString err = QString::fromUtf8(ctl.readAllStandardError());
        EXPECT_TRUE(run.err.isEmpty() ? err.isEmpty() : err.startsWith(run.err))
            << err.toStdString();
    }
}

}  // namespace
}  // namespace kamvio::test
