// kamvio-ctl's command line: wrong lines refused before a camera is looked for, the command
// and option tables as what the tool accepts, one number rule everywhere, --help and
// --version, output that cannot be written, and the README's examples run as written.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <sstream>

#include "cli/ctl.h"
#include "cli/ctl_commands.h"
#include "cli/ctl_line.h"
#include "model/settings.h"
#include "tests/ctl_run.h"
#include "tests/number_cases.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// A row passes only if four things hold together: the usage status, the expected text on the error
// stream, an empty trace and no bus made. So the whole line has to be judged before anything is
// sent. With "set red=180 blue", the good first pair must not go out before the bad second one is
// found.
TEST(CliTest, WrongCommandLinesSendNothing) {
    struct Refusal {
        std::vector<std::string> words;
        // It is looked for anywhere in the error text, so a row may give just the telling part.
        // Rows that end in a newline check more: "unknown command 'x'\n" would not match if a "did
        // you mean" suggestion followed the name.
        std::string message;  // a part of what the tool says
    };
    // Setting values, data bytes and registers share this text, so the rows that use it also check
    // that one range is worded alike in all three places.
    const std::string byteRange = "a number from 0 to 255 (0x00 to 0xff)";
    // Some rows differ by one character on purpose. "--5" is taken for an option, while "-3-" is a
    // value that is no number. "red=180," splits at the comma and leaves an empty last pair. 256
    // is out of range, but a number of twenty digits is refused as not a number, and so is
    // 0x000000001, although its value would be 1.
    const Refusal refusals[] = {
        {{}, "a command is needed"},
        {{"frobnicate"}, "unknown command 'frobnicate'\n"},
        {{"lst"}, "unknown command 'lst'; did you mean 'list'?"},
        {{"gte", "red"}, "unknown command 'gte'; did you mean 'get'?"},
        {{"remmeber"}, "unknown command 'remmeber'; did you mean 'remember'?"},
        {{"x"}, "unknown command 'x'\n"},
        {{"set", "red"}, "'red' is no NAME=VALUE pair"},
        {{"set"}, "set takes a name and a value"},
        {{"set", "red", "256"}, "red: '256' is out of range; it takes " + byteRange},
        {{"set", "red", "-1"}, "red: '-1' has a minus sign"},
        {{"set", "red", "12abc"}, "red: '12abc' is not a number"},
        {{"set", "contrast", "010"}, "contrast: '010' has a leading zero"},
        {{"set", "contrast", "0x"}, "contrast: '0x' has no digits"},
        {{"set", "contrast", "+5"}, "contrast: '+5' is not a number"},
        {{"set", "contrast", " 5"}, "contrast: ' 5' is not a number"},
        {{"set", "black-level", "-33"}, "black-level: '-33' is out of range"},
        // The same number rule as in a profile.
        {{"set", "black-level", "-0"}, "black-level: '-0' is a negative zero"},
        {{"set", "black-level", "-0x0"}, "black-level: '-0x0' is a negative zero"},
        {{"set", "contrast", "0x000000001"}, "contrast: '0x000000001' is not a number"},
        {{"--json", "--json", "list"}, "--json is given twice"},
        {{"set", "black-level", "--5"}, "unknown option '--5'"},
        {{"set", "black-level", "-3-"}, "black-level: '-3-' is not a number"},
        {{"set", "white-balance", "daylight"}, "'daylight' is not a value of white-balance"},
        {{"set", "white-balance", "manul"}, "(did you mean 'manual'?)"},
        {{"set", "whitebalance", "awb"},
         "unknown setting 'whitebalance' (did you mean "
         "'white-balance'?)"},
        {{"set", "colour", "on"}, "unknown setting 'colour'"},
        {{"set", "flip", "yes"}, "'yes' is not a value of flip (on|off)"},
        {{"set", "red=180", "red=90"}, "red is given twice"},
        {{"set", "red=180", "blue"}, "'blue' is no NAME=VALUE pair"},
        {{"set", "red=180,blue=x", "flip=on"}, "blue: 'x' is not a number"},
        {{"set", "red=180,"}, "'' is no NAME=VALUE pair"},
        {{"set", "red="}, "red: the number is empty"},
        {{"press", "menu", "twice"}, "press takes one key"},
        {{"press", "mneu"}, "unknown key 'mneu' (did you mean 'menu'?)"},
        {{"press", "awb"}, "unknown key 'awb'"},
        {{"write", "0x05"}, "write takes a register and bytes"},
        {{"write", "0x06", "abc"}, "data byte 1: 'abc' is not a number; it takes " + byteRange},
        {{"write", "0x06", "0x1ff"}, "data byte 1: '0x1ff' is out of range"},
        {{"write", "0x06", "-1"}, "data byte 1: '-1' has a minus sign"},
        {{"write", "0x06", "1", ""}, "data byte 2: the number is empty"},
        {{"write", "0x06", " "}, "data byte 1: ' ' is not a number"},
        {{"write", "0x06", "1,2"}, "data byte 1: '1,2' is not a number"},
        {{"write", "0x1234", "1"}, "register: '0x1234' is out of range; it takes " + byteRange},
        {{"write", "", "1"}, "register: the number is empty"},
        {{"write", "99999999999999999999", "1"},
         "register: '99999999999999999999' is not a number"},
        {{"read"}, "read takes one register"},
        {{"read", "zz"}, "register: 'zz' is not a number"},
        {{"read", "0x100"}, "register: '0x100' is out of range"},
        {{"read", "0x05", "-n", "0"}, "-n: '0' is out of range; it takes a number from 1 to 32"},
        {{"read", "0x05", "-n", "33"}, "-n: '33' is out of range"},
        {{"read", "0x05", "-n", ""}, "-n: the number is empty"},
        {{"read", "0x05", "-n", "2x"}, "-n: '2x' is not a number"},
        {{"read", "0x05", "-n"}, "-n needs a value"},
        {{"--camera", "0", "list"}, "--camera: '0' is out of range"},
        {{"--camera", "x", "list"}, "--camera: 'x' is not a number"},
        {{"--camera=01", "list"}, "--camera: '01' has a leading zero"},
        {{"--simulate=01", "list"}, "--simulate: '01' has a leading zero"},
        {{"--simulate=17", "list"}, "--simulate: '17' is out of range"},
        {{"--camera", "1", "--camera", "2", "list"}, "--camera is given twice"},
        {{"--simulate", "--simulate=2", "list"}, "--simulate is given twice"},
        {{"read", "6", "-n", "2", "-n", "3"}, "-n is given twice"},
        {{"--device", "/dev/hidraw0", "--device=/dev/hidraw1", "list"}, "--device is given twice"},
        {{"--device", "/dev/hidraw0", "--camera", "1", "restore"},
         "--camera and --device both pick a camera"},
        {{"--bogus", "list"}, "unknown option '--bogus'"},
        {{"--json", "set", "flip", "on"}, "--json belongs to"},
        {{"-n", "2", "set", "flip", "on"}, "-n belongs to read"},
        {{"list", "extra"}, "list takes no arguments"},
    };
    for (const Refusal& refusal : refusals) {
        std::string name;
        // The brackets keep empty and blank words visible in a failure: write, 0x06 and a single
        // space show as "[write] [0x06] [ ] ".
        for (const auto& word : refusal.words) name += "[" + word + "] ";
        SCOPED_TRACE(name);
        const CtlRun run = Ctl(refusal.words);
        EXPECT_EQ(run.status, CTL_USAGE);
        EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.trace.empty());
        // This asks for more than the empty trace does, since a bus could be made and then have
        // nothing sent over it.
        EXPECT_FALSE(run.busMade) << "the camera is not even looked for";
    }
}

// Every command takes a number in the same forms; each of these sends the same byte.
// The commands the tool runs are the rows of its table, and each row's flags are what the
// tool checks: a command the table lacks is unknown, and --json is refused exactly where the
// row says so, with a message that names the same commands.
TEST(CliTest, TheCommandTableIsWhatTheToolAccepts) {
    // The names are written out here and compared in order, so adding, removing or moving a row in
    // the table needs the same change in this list.
    const std::vector<std::string> commands = {"list",   "read",    "write",    "set",  "press",
                                               "apply",  "get",     "controls", "show", "remember",
                                               "forget", "restore", "snapshot"};
    std::vector<std::string> rows;
    for (const CtlCommand& row : CtlCommandTable()) rows.emplace_back(row.name);
    EXPECT_EQ(rows, commands);

    // One refusal is enough for the whole loop, because its text lists the commands that do take
    // --json. It is fetched with write, which is not among them.
    const std::string jsonRefusal = Ctl({"--json", "write", "6", "1"}).err;
    for (const CtlCommand& row : CtlCommandTable()) {
        SCOPED_TRACE(row.name);
        // Arguments no command takes: each is refused by the command, not as unknown.
        const CtlRun wrong = Ctl({row.name, "=", "=", "=", "="});
        // An unknown command gives the usage status too, so the status alone does not show that
        // the row was recognised. The check of the text that follows tells the two apart.
        EXPECT_EQ(wrong.status, CTL_USAGE);
        EXPECT_EQ(wrong.err.find("unknown command"), std::string::npos) << wrong.err;
        EXPECT_FALSE(wrong.busMade);

        const CtlRun json = Ctl({"--json", row.name});
        // The status is left out here, because a bare "read" fails for want of a register whether
        // or not --json suits it. Comparing with the flag tests both directions: a row that takes
        // --json must not get this refusal, and a row that does not must get it.
        EXPECT_EQ(json.err.find("--json belongs to") == std::string::npos, row.takesJson)
            << json.err;
        // The word boundaries matter because one command name can sit inside another: without them
        // "get" would be found in "forget".
        const bool named = QString::fromStdString(jsonRefusal)
                               .contains(QRegularExpression(QString("\\b%1\\b").arg(row.name)));
        EXPECT_EQ(named, row.takesJson) << jsonRefusal;

        // The option is given a valid value, so that a refusal for a missing or bad number cannot
        // stand in for the one about the command.
        const CtlRun count = Ctl({"-n", "2", row.name});
        EXPECT_EQ(count.err.find("-n belongs to read") == std::string::npos, row.takesCount)
            << count.err;
    }
    // The loop looks at refusals only. This line adds that a complete command with --json really
    // runs.
    EXPECT_EQ(Ctl({"--json", "list"}).status, CTL_OK);
}

// The options the tool takes are the rows of its option table: each spelling is accepted, its
// value in the next word or after '=' where the row takes one (and refused where it takes
// none), an option with a value is refused given twice, and every row is in --help: under
// Options with its own help text, else in the usage of its command.
TEST(CliTest, TheOptionTableIsWhatTheToolAccepts) {
    const std::string help = Ctl({"--help"}).out;
    // The help is cut at its Options heading. If the heading were missing, find would return npos,
    // this part would hold the whole help and the other would be empty, so the search for an
    // option with its own help text would fail.
    const std::string commands = help.substr(0, help.find("Options:\n"));
    const std::string options = help.substr(commands.size());
    for (const CtlOption& option : CtlOptionTable()) {
        // The last spelling is the one the tool uses in its "given twice" and "needs a value"
        // messages, whichever spelling was typed. The "unknown option" message repeats the word as
        // typed, which is why the lines below use both name and flag.
        const std::string name(OptionSpellings(option).back());
        SCOPED_TRACE(name);
        for (const std::string_view spelling : OptionSpellings(option)) {
            const std::string flag(spelling);
            struct Line {
                std::vector<std::string> words;
                std::string refusal;  // empty where the option is taken
            };
            std::vector<Line> lines;
            switch (option.value) {
                // With "=1" attached the whole word is refused as unknown, so the flag is not
                // accepted with its value dropped. Repeating a plain flag is refused too.
                case OptionValue::None:
                    lines = {{{flag, "list"}, ""},
                             {{flag + "=1", "list"}, "unknown option '" + flag + "=1'"},
                             {{flag, flag, "list"}, name + " is given twice"}};
                    break;
                // For the missing value the option must come last. Put before "list", it would
                // take that word as its value. The repeated case mixes both ways of giving a
                // value, so they have to count as the same option.
                case OptionValue::Required:
                    lines = {{{flag, "1", "list"}, ""},
                             {{flag + "=1", "list"}, ""},
                             {{"list", flag}, name + " needs a value"},
                             {{flag, "1", flag + "=1", "list"}, name + " is given twice"}};
                    break;
                // The value is given only after '='. A separate word after the bare flag is the
                // command, as in "--simulate list".
                case OptionValue::Optional:
                    lines = {{{flag, "list"}, ""},
                             {{flag + "=1", "list"}, ""},
                             {{flag, flag + "=1", "list"}, name + " is given twice"}};
                    break;
            }
            for (const Line& line : lines) {
                SCOPED_TRACE(line.words[0] + " " + line.words[1]);
                const CtlRun run = Ctl(line.words);
                // A line counts as accepted when none of the three parsing refusals appears. The
                // status is not checked, since an option can be read correctly and still not suit
                // the command: "-n 1 list" is refused because -n belongs to read.
                if (line.refusal.empty()) {
                    EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << run.err;
                    EXPECT_EQ(run.err.find("needs a value"), std::string::npos) << run.err;
                    EXPECT_EQ(run.err.find("given twice"), std::string::npos) << run.err;
                } else {
                    EXPECT_EQ(run.status, CTL_USAGE);
                    EXPECT_NE(run.err.find(line.refusal), std::string::npos) << run.err;
                    EXPECT_FALSE(run.busMade);
                }
            }
        }
        std::string shown = option.flags;
        // An empty argument text means that the option takes no value. The pointer is read without
        // a test, so a row must not leave it null.
        if (*option.argument) {
            // An argument that starts with a bracket is joined straight on and others get a space.
            // Flags "--x" with "[=N]" become "--x[=N]", and with "N" they become "--x N".
            if (option.argument[0] != '[') shown += ' ';
            shown += option.argument;
        }
        if (option.help) {
            // The line break and indent in front and the space behind make the entry start its own
            // line and end there, so a longer option with the same beginning does not match.
            EXPECT_NE(options.find("\n  " + shown + " "), std::string::npos) << options;
        } else {
            EXPECT_NE(commands.find("[" + shown + "]"), std::string::npos) << commands;
        }
    }
}

TEST(CliTest, NumbersTakeTheSameFormsInEveryCommand) {
    struct Form {
        std::vector<std::string> words;
        std::string write;
    };
    // Negative values go out in two's complement: -32 is sent as 256 - 32 = 224, which is 0xE0.
    // The rows for red use --force and expect a single write. Without it, "set red" first reads
    // the white balance, as one of the README examples below shows.
    const Form forms[] = {
        {{"write", "0x06", "0x96"}, WriteLine(1, 0x06, 0x96)},
        {{"write", "6", "150"}, WriteLine(1, 0x06, 0x96)},
        {{"write", "0X06", "0X96"}, WriteLine(1, 0x06, 0x96)},
        {{"write", "0xff", "0"}, WriteLine(1, 0xFF, 0x00)},
        {{"--force", "set", "red", "0x96"}, WriteLine(1, 0x06, 0x96)},
        {{"--force", "set", "red", "150"}, WriteLine(1, 0x06, 0x96)},
        {{"--force", "set", "red=0x96"}, WriteLine(1, 0x06, 0x96)},
        {{"set", "contrast", "0x10"}, WriteLine(1, 0x76, 0x10)},
        {{"set", "black-level", "-32"}, WriteLine(1, 0x25, 0xE0)},
        {{"set", "black-level", "-0x20"}, WriteLine(1, 0x25, 0xE0)},
        {{"set", "black-level", "0"}, WriteLine(1, 0x25, 0x00)},
    };
    for (const Form& form : forms) {
        // The label uses the second, third and last words, so each row needs at least three.
        SCOPED_TRACE(form.words[1] + " " + form.words[2] + " " + form.words.back());
        const CtlRun run = Ctl(form.words);
        EXPECT_EQ(run.status, CTL_OK) << run.err;
        // The whole trace is compared, so a second write or a read before it would fail the row as
        // surely as a wrong byte.
        EXPECT_EQ(run.trace, std::vector<std::string>{form.write});
    }
}

// Every number on the command line follows the one rule of the shared table: a slider's value
// in both spellings of set, and a data byte (which takes no sign).
TEST(CliTest, NumbersFollowTheRuleOfProfilesAndKeptFiles) {
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        // The cast wraps a negative value to the byte that is sent, so -1 becomes 0xFF.
        const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
        // The two spellings reach the number by different ways. As a word of its own, a value with
        // a minus sign must not be mistaken for an option; after '=' it is part of the pair.
        for (const auto& words :
             {std::vector<std::string>{"set", "black-level", c.text},
              std::vector<std::string>{"set", "black-level=" + std::string(c.text)}}) {
            const CtlRun run = Ctl(words);
            // A case with a value has to be accepted by black-level, so the values in the shared
            // table must stay within that setting's range. A case without one must be refused with
            // nothing sent.
            EXPECT_EQ(run.status, c.value ? CTL_OK : CTL_USAGE) << words.back() << ": " << run.err;
            EXPECT_EQ(run.trace, c.value
                                     ? std::vector<std::string>{WriteLine(1, 0x25, byte(*c.value))}
                                     : std::vector<std::string>{})
                << words.back();
        }
        // The same text can be right for the slider and wrong for a byte: a value of -5 is
        // accepted by set and refused by write, while 0 is taken by both. The value is tested for
        // presence before it is read.
        const bool takenAsByte = c.value && *c.value >= 0;
        const CtlRun write = Ctl({"write", "0x25", c.text});
        EXPECT_EQ(write.status, takenAsByte ? CTL_OK : CTL_USAGE) << write.err;
        EXPECT_EQ(write.trace, takenAsByte
                                   ? std::vector<std::string>{WriteLine(1, 0x25, byte(*c.value))}
                                   : std::vector<std::string>{});
    }
}

// A stream whose writes all fail, as standard output on a full disk does.
class FullDisk : public std::streambuf {
protected:
    // The stream has no buffer, so a single character comes straight here, and the end-of-file
    // result makes the ostream set its bad bit.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Strings arrive as blocks. Reporting that none of the characters were taken makes the ostream
    // fail in the same way.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CliTest, OutputThatCannotBeWrittenIsAFailure) {
    auto bus = MakeSimulatedBus();
    // A camera is plugged in so that the read itself succeeds, which leaves the output as the only
    // thing that can fail.
    bus->Plug(kVendor, kProduct);
    FullDisk full;
    std::ostream out(&full);
    std::ostringstream err;
    // RunCtl is called directly because this case needs its own output stream. The error stream
    // stays a working one, so the message can still be read.
    const int status = RunCtl(
        {"kamvio-ctl", "read", "6"}, [&](int) { return bus; }, out, err);
    EXPECT_EQ(status, CTL_FAILED);
    EXPECT_NE(err.str().find("cannot write the output"), std::string::npos);

    // The installed tool, with standard output on a full device and on a closed pipe.
    QProcess process;
    // On Linux this device opens normally and fails each write with ENOSPC, which is where the
    // system's text in the expected message comes from.
    process.setStandardOutputFile("/dev/full");
    process.start(KAMVIO_CTL_PATH, {"--simulate", "read", "6"});
    // The assertion stops the test here on a timeout, so the exit code is not read from a process
    // that is still running.
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), CTL_FAILED);
    EXPECT_TRUE(QString(process.readAllStandardError())
                    .contains("cannot write the output: No space left on device"));

    // A pipe whose reader has gone: the tool is not killed by SIGPIPE but says so.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The reading end is closed before the tool starts, so its very first write meets a broken
    // pipe and the result does not depend on timing.
    close(ends[0]);
    QProcess closed;
    // The shell joins standard output to the inherited writing end by its number. The tool's path
    // arrives as $0, and exec puts the tool in the shell's place. Without exec the shell would
    // outlive a tool killed by SIGPIPE and exit normally itself, hiding the signal from the check
    // below.
    closed.start("bash", {"-c", "exec \"$0\" --simulate --help >&" + QString::number(ends[1]),
                          KAMVIO_CTL_PATH});
    ASSERT_TRUE(closed.waitForFinished(20000));
    close(ends[1]);
    // A process ended by a signal is reported as CrashExit, so this is the check that the tool
    // survived the failed write.
    EXPECT_EQ(closed.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(closed.exitCode(), CTL_FAILED);
    EXPECT_TRUE(QString(closed.readAllStandardError()).contains("Broken pipe"));
}

TEST(CliTest, ThirtyThreeBytesAreTooManyButThirtyTwoFit) {
    std::vector<std::string> words = {"write", "0x40"};
    // The values 0 to 31 are all valid bytes, and so is the 32 added later. The count is then the
    // only thing that can turn the accepted line into a refused one.
    for (int i = 0; i < 32; ++i) words.push_back(std::to_string(i));
    EXPECT_EQ(Ctl(words).status, CTL_OK);
    words.push_back("32");
    EXPECT_EQ(Ctl(words).status, CTL_USAGE);
}

TEST(CliTest, HelpNamesEverySettingAndVersionIsTheProgramsOwn) {
    const CtlRun help = Ctl({"--help"});
    EXPECT_EQ(help.status, CTL_OK);
    for (const std::string& name : SettingNames()) {
        // The spaces around the name keep a short one such as "red" from being found inside
        // another word of the help.
        EXPECT_NE(help.out.find("  " + name + " "), std::string::npos) << name;
    }
    EXPECT_FALSE(help.busMade);
    // The full output is compared, so this text has to change together with the program's version.
    EXPECT_EQ(Ctl({"--version"}).out, "kamvio-ctl 1.0.4.1\n");
}

// The README's examples, run as written against the built tool.
TEST(CliTest, TheInstalledToolRunsTheReadmeExamples) {
    struct Example {
        QStringList args;
        int status;
        QString stdoutText;
        // Only the beginning of the error output is compared, so for an example that sends several
        // reports just the first is checked. Standard output has to match in full.
        QString stderrStart;
    };
    // The statuses are plain numbers, which ties down the exit codes a shell sees. In the write
    // reports the third byte is the register and the fifth the value: -32 for black-level gives 25
    // and e0. In the read reports the last byte is the count, 02 for "-n 2".
    const Example examples[] = {
        {{"--simulate", "set", "black-level", "-32"},
         0,
         "",
         "camera 1 set-output 11 00 25 01 e0 00"},
        {{"--simulate", "set", "white-balance", "manual"},
         0,
         "",
         "camera 1 set-output 11 00 05 01 00 00"},
        {{"--simulate", "press", "menu"}, 0, "", "camera 1 set-output 11 00 80 01 10 00"},
        {{"--simulate", "read", "0x06", "-n", "2"},
         0,
         "0x96 0x8c\n",
         "camera 1 set-output 0f 00 06 02"},
        {{"--simulate", "list"}, 0, "1  04b4:00d0  simulated:hid-1  serial KAMSIM0001\n", ""},
        {{"--simulate", "set", "white-balance=manual", "red=180", "blue=90", "flip=on"},
         0,
         "",
         "camera 1 set-output 11 00 05 01 00 00"},
        // Only the white balance is read, to know that it leaves red out.
        {{"--simulate", "set", "red", "180"}, 2, "", "camera 1 set-output 0f 00 05 01"},
        {{"--simulate=2", "--camera", "2", "set", "gamma", "3"},
         0,
         "",
         "camera 2 set-output 11 00 45 01 03 00"},
        {{"--simulate", "write", "0x06", "0x96"}, 0, "", "camera 1 set-output 11 00 06 01 96 00"},
        {{"--simulate", "write", "0x1234", "1"}, 2, "", "kamvio-ctl: register: '0x1234'"},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.args.join(' ').toStdString());
        QProcess process;
        // Each example starts its own process, so simulated settings do not carry over. "set red
        // 180" is still refused, although the example before it switched the white balance to
        // manual.
        process.start(KAMVIO_CTL_PATH, example.args);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), example.status);
        EXPECT_EQ(QString(process.readAllStandardOutput()), example.stdoutText);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        // An empty expected text leaves the error output unchecked, as for the list example.
        EXPECT_TRUE(example.stderrStart.isEmpty() || errors.startsWith(example.stderrStart))
            << errors.toStdString();
    }
}

}  // namespace
}  // namespace kamvio::test
