// The manual pages and the bash completion, as built, against the tool they describe.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sstream>

#include "cli/ctl.h"
#include "cli/ctl_line.h"
#include "model/settings.h"

// Readable failures: gtest prints a QString as its text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kamvio::test {
namespace {

struct Rendered {
    int status;
    QString text;
    QString errors;
};

// The page as `man -l` shows it, plain text, wide enough that no row wraps.
Rendered Man(const QString& page) {
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MANPAGER", "cat");
    env.insert("MANWIDTH", "200");
    env.insert("MAN_KEEP_FORMATTING", "");
    env.insert("LC_ALL", "C.UTF-8");
    man.setProcessEnvironment(env);
    man.start("man", {"-l", page});
    if (!man.waitForFinished(30000)) return {-1, {}, "man did not finish"};
    return {man.exitCode(), QString::fromUtf8(man.readAllStandardOutput()),
            QString::fromUtf8(man.readAllStandardError())};
}

// The lines of one section of a rendered page, without their indent.
QStringList Section(const QString& text, const QString& heading) {
    QStringList lines;
    bool inside = false;
    for (const QString& line : text.split('\n')) {
        if (!line.isEmpty() && !line[0].isSpace()) {
            inside = line == heading;
            continue;
        }
        if (inside && !line.trimmed().isEmpty()) lines << line.trimmed();
    }
    return lines;
}

QString Help() {
    std::ostringstream out, err;
    RunCtl(
        {"kamvio-ctl", "--help"}, [](int) { return nullptr; }, out, err);
    return QString::fromStdString(out.str());
}

TEST(DocsTest, BothManualPagesRenderWithoutWarnings) {
    for (const char* page : {"kamvio-ctl.1", "kamvio-cam-control.1"}) {
        SCOPED_TRACE(page);
        const Rendered rendered = Man(QString(KAMVIO_DOC_DIR) + "/" + page + ".gz");
        EXPECT_EQ(rendered.status, 0);
        EXPECT_EQ(rendered.errors, "");
        EXPECT_TRUE(rendered.text.contains("SYNOPSIS"));
        QProcess groff;  // the strictest warnings roff has
        groff.start("groff", {"-man", "-Tutf8", "-ww", "-z", QString(KAMVIO_DOC_DIR) + "/" + page});
        ASSERT_TRUE(groff.waitForFinished(30000));
        EXPECT_EQ(QString(groff.readAllStandardError()), "");
    }
}

// --help fits a terminal of 80 columns in every language it speaks (a character is one).
TEST(DocsTest, HelpFitsEightyColumnsInEveryLanguage) {
    for (const char* lang : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(lang);
        QProcess ctl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LANG", lang);
        environment.remove("LC_ALL");
        environment.remove("LANGUAGE");
        ctl.setProcessEnvironment(environment);
        ctl.start(KAMVIO_CTL_PATH, {"--help"});
        ASSERT_TRUE(ctl.waitForFinished(20000));
        const QString help = QString::fromUtf8(ctl.readAllStandardOutput());
        ASSERT_TRUE(help.contains(lang[0] == 'C' ? "Options:" : "Optionen:")) << help.toStdString();
        for (const QString& line : help.split('\n')) {
            EXPECT_LE(line.size(), 80) << line.toStdString();
        }
    }
}

TEST(DocsTest, TheManualListsTheSettingsAndOptionsOfTheTool) {
    const Rendered rendered = Man(QString(KAMVIO_DOC_DIR) + "/kamvio-ctl.1.gz");
    ASSERT_EQ(rendered.status, 0);
    // SETTINGS: an introduction, then each name above its values.
    QStringList settings = Section(rendered.text, "SETTINGS");
    ASSERT_FALSE(settings.isEmpty());
    settings.removeFirst();
    QStringList expected;
    for (const std::string& name : SettingNames()) {
        expected << QString::fromStdString(name) << QString::fromStdString(SettingValues(name));
    }
    // A short name shares its line with its values.
    QStringList manual;
    for (const QString& line : settings)
        manual << line.split(QRegularExpression("\\s{2,}|(?<=\\S) (?=\\S+$)"));
    EXPECT_EQ(manual, expected);

    // FILES names where settings are kept, the profile folder, the restore unit and the
    // profile format.
    const QString files = Section(rendered.text, "FILES").join(' ');
    for (const char* item : {"~/.config/kamvio/cameras/", "~/.config/kamvio/profiles/",
                             "kamvio-restore@.service", "70-kamvio-cam.rules", "name = value"}) {
        EXPECT_TRUE(files.contains(item)) << item;
    }

    // Every option and command of --help is in the manual, and the manual names no other.
    const QString help = Help();
    const QStringList options = Section(rendered.text, "OPTIONS");
    QRegularExpression flag("(?:^|\\s)(--?[a-zA-Z][-a-z]*)");
    QStringList helpFlags, manualFlags;
    for (const QString& line : Section(help, "Options:")) {
        for (const auto& m : flag.globalMatch(line.left(25))) helpFlags << m.captured(1);
    }
    for (const QString& line : options) {
        if (!line.startsWith('-')) continue;
        for (const auto& m : flag.globalMatch(line.section("  ", 0, 0)))
            manualFlags << m.captured(1);
    }
    EXPECT_FALSE(helpFlags.isEmpty());
    EXPECT_EQ(manualFlags, helpFlags);
    // The commands: the rows of --help's Commands section (a continuation is indented more).
    const QString commandRows = help.section("Commands:\n", 1).section("\n\n", 0, 0);
    for (const QString& line : commandRows.split('\n')) {
        if (!line.startsWith("  ") || line.at(2).isSpace()) continue;
        const QString command = line.mid(2).section(' ', 0, 0);
        EXPECT_TRUE(Section(rendered.text, "COMMANDS")
                        .join('\n')
                        .contains(QRegularExpression("(^|\\n)" +
                                                     QRegularExpression::escape(command) + "\\b")))
            << command.toStdString();
    }
}

// Whether a camera plugged in already must be plugged in again after installing: the manual
// pages and the README say the same, and it is what the package's installation does.
TEST(DocsTest, EveryTextSaysHowTheRuleReachesACameraPluggedInAlready) {
    const QString trigger = "udevadm trigger --subsystem-match=hidraw --action=change";
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const std::pair<const char*, QString> texts[] = {
        {"kamvio-ctl.1", Man(QString(KAMVIO_DOC_DIR) + "/kamvio-ctl.1.gz").text},
        {"kamvio-cam-control.1", Man(QString(KAMVIO_DOC_DIR) + "/kamvio-cam-control.1.gz").text},
        {"README.md", read(QString(KAMVIO_SOURCE_DIR) + "/README.md")},
        {"postinst", read(QString(KAMVIO_SOURCE_DIR) + "/res/packaging/postinst")},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        const QString words = text.simplified();
        EXPECT_TRUE(words.contains(trigger));
        EXPECT_FALSE(words.contains("must be plugged in again"));
    }
}

// What the completion offers for a line typed up to its end.
QStringList Complete(const QString& line, const QProcessEnvironment& environment = {},
                     const QString& folder = {}) {
    QProcess bash;
    if (!environment.isEmpty()) bash.setProcessEnvironment(environment);
    if (!folder.isEmpty()) bash.setWorkingDirectory(folder);
    bash.start("bash", {"--norc", "--noprofile", "-c",
                        "source \"$0\"; COMP_LINE=$1; COMP_POINT=${#1}; "
                        "COMP_WORDBREAKS=$' \\t\\n\"\\'><=;|&(:'; _kamvio_ctl; "
                        "printf '%s\\n' \"${COMPREPLY[@]}\"",
                        QString(KAMVIO_DOC_DIR) + "/kamvio-ctl.bash", line});
    if (!bash.waitForFinished(30000)) return {"bash did not finish"};
    QStringList words = QString(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QString errors = QString(bash.readAllStandardError());
    if (!errors.isEmpty()) words << "error: " + errors;
    return words;
}

QStringList All(const std::vector<std::string>& names) {
    QStringList words;
    for (const std::string& name : names) words << QString::fromStdString(name);
    return words;
}

TEST(DocsTest, TheCompletionOffersCommandsSettingsValuesAndOptions) {
    struct Case {
        QString line;
        QStringList offered;
    };
    const Case cases[] = {
        {"kamvio-ctl ",
         {"list", "read", "write", "set", "press", "apply", "get", "controls", "show", "remember",
          "forget", "restore", "snapshot"}},
        {"kamvio-ctl --device /dev/hidraw3 re", {"read", "remember", "restore"}},
        {"kamvio-ctl s", {"set", "show", "snapshot"}},
        {"kamvio-ctl set ", All(SettingNames())},
        {"kamvio-ctl set wh", {"white-balance"}},
        {"kamvio-ctl set white-balance ", {"awb", "atw", "push", "manual"}},
        {"kamvio-ctl set white-balance manual ", {}},
        {"kamvio-ctl set red ", {}},
        {"kamvio-ctl set red=1 fl", {"flip="}},    // a pair after a pair
        {"kamvio-ctl set flip=o", {"on", "off"}},  // bash keeps "flip=" itself
        {"kamvio-ctl set black-level -32 ", {}},
        {"kamvio-ctl --camera 2 press m", {"menu"}},
        {"kamvio-ctl press ", All(ActionNames())},
        {"kamvio-ctl get exp", {"exposure", "exp-comp"}},
        {"kamvio-ctl --sim", {"--simulate", "--simulate-state"}},
        {"kamvio-ctl --camera ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(Complete(c.line), c.offered);
    }
}

// After apply: the files here and the presets of the profile folder by name, as the tool finds
// them (a name it would not take is not offered); for a path, only files.
TEST(DocsTest, TheCompletionOffersPresetsAfterApply) {
    QTemporaryDir home, here;
    ASSERT_TRUE(home.isValid() && here.isValid());
    const QString profiles = home.filePath(".config/kamvio/profiles");
    ASSERT_TRUE(QDir().mkpath(profiles) && QDir().mkpath(profiles + "/Eve.kamvio"));
    for (const QString& file : {profiles + "/Evening.kamvio", profiles + "/Evening light.kamvio",
                                profiles + "/-Evil.kamvio", profiles + "/Event.txt",
                                here.filePath("Everything.kamvio")}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly)) << file.toStdString();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    // A relative XDG_CONFIG_HOME counts for nothing, as for the tool.
    for (const QString& config : {home.filePath(".config"), QString("relative")}) {
        SCOPED_TRACE(config.toStdString());
        environment.insert("XDG_CONFIG_HOME", config);
        QStringList offered = Complete("kamvio-ctl apply Ev", environment, here.path());
        offered.sort();
        EXPECT_EQ(offered, (QStringList{"Evening", "Evening light", "Everything.kamvio"}));
    }
    QStringList all = Complete("kamvio-ctl apply ", environment, here.path());
    all.sort();
    EXPECT_EQ(all, (QStringList{"Evening", "Evening light", "Everything.kamvio"}));
    EXPECT_EQ(Complete("kamvio-ctl apply ./Ev", environment, here.path()),
              QStringList{"./Everything.kamvio"});
    EXPECT_EQ(Complete("kamvio-ctl apply Evening E", environment, here.path()), QStringList{});
}

// The word after an option that takes one is its value, never the command, even where it is
// a command's name: the commands are offered after it.
TEST(DocsTest, TheCompletionSkipsTheValueOfEveryOptionThatTakesOne) {
    for (const CtlOption& option : CtlOptionTable()) {
        if (option.value != OptionValue::Required) continue;
        for (const std::string_view spelling : OptionSpellings(option)) {
            const QString line =
                "kamvio-ctl " + QString::fromUtf8(spelling.data(), spelling.size()) + " set s";
            SCOPED_TRACE(line.toStdString());
            EXPECT_EQ(Complete(line), (QStringList{"set", "show", "snapshot"}));
        }
    }
}

}  // namespace
}  // namespace kamvio::test
