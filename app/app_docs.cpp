/*
 * Holds the program's option table and builds two texts from it: the plain text of --help and the
 * roff source of the manual page. The one constant table goes through HelpRows for the first and
 * ManRows for the second, so both list the same options, while the usage line, synopsis and
 * description around them are written by hand. Nothing here prints or keeps state; CKamvioApp::Run
 * writes the help text to standard output.
 */
#include "app/app_docs.h"

#include "kamvio_version.h"

namespace kamvio {

namespace {

// A row is the option as typed, its argument and its explanation. The argument text carries its
// own joining sign: "[=N]" is optional and attached to the word, "FILE" is a separate word, and an
// empty string means the option takes none. The table only documents: ParseCommandLine decides
// what is accepted, so a new option has to be added in both places, and in the usage line and
// synopsis if it belongs there.
constexpr OptionDoc kOptions[] = {
    {"--simulate", "[=N]",
     "attach N simulated cameras (default 1, at most 16) instead of\n"
     "the real ones, and print every report they see on standard error"},
    {"--simulate-state", "FILE", "start the simulated cameras in the state a profile describes"},
    {"-h, --help", "", "show this help and exit"},
    {"-V, --version", "", "show the version and exit"},
    {"-style, -platform, ...", "",
     "the options every Qt program takes (-style STYLE, -platform NAME,\n"
     "-platformtheme NAME, -stylesheet FILE, -reverse, -qwindowgeometry\n"
     "GEOMETRY, -qwindowtitle TITLE, -display DISPLAY, ...), with one\n"
     "or two dashes"},
};

}  // namespace

// The span views an array with static storage, so it stays valid for the life of the program and
// the caller frees nothing.
std::span<const OptionDoc> AppOptions() {
    return kOptions;
}

// The brackets in the usage line nest, because --simulate-state has a use only together with
// --simulate.
std::string AppHelp() {
    return "Usage: kamvio-cam-control [--simulate[=N] [--simulate-state FILE]]\n"
           "Sets the image of USB cameras with a vendor-specific HID interface.\n"
           "\n" +
           HelpRows(kOptions, 18);
}

// Roff requests such as .SH, .TP and .PP count only at the start of a line, so a piece placed
// before one has to end in a newline. A text line must not itself begin with a dot or an
// apostrophe. Backslashes are doubled for C++: "\\-" reaches roff as an escaped minus, and "\\fB"
// and "\\fR" switch to bold and back. The exit codes listed near the end repeat what
// CKamvioApp::Run returns and have to change with it.
std::string AppManPage() {
    return ManHeader("kamvio-cam-control", kVersionText,
                     "set the image of USB cameras with a vendor-specific HID interface") +
           ".SH SYNOPSIS\n"
           "\\fBkamvio\\-cam\\-control\\fR [\\fB\\-\\-simulate\\fR[=\\fIN\\fR] "
           "[\\fB\\-\\-simulate\\-state\\fR \\fIFILE\\fR]]\n"
           ".SH DESCRIPTION\n"
           "\\fBkamvio\\-cam\\-control\\fR finds the attached USB cameras with a "
           "vendor\\-specific HID interface (vendor 04b4, products 00d0, 01d0, 00d1, 01d1), lets "
           "you pick one, and sets its image: white balance, exposure, back light, day/night, "
           "flip, mirror, defog, negative, contrast, saturation, sharpness, noise reduction, "
           "gamma and black level. It drives the camera's on\\-screen menu, restores or saves "
           "the camera's defaults, and reads any register by number.\n"
           ".PP\n"
           "When a camera is chosen, the window reads every setting back from it and shows "
           "what it read. \"Export to file...\" and \"Import from file...\" keep the settings "
           "in a profile, a small text file that \\fBkamvio\\-ctl apply\\fR(1) takes as well; "
           "the \"Profiles\" menu keeps profiles by name (the presets), applied with one "
           "click. "
           "Each slider's number can be typed exactly, every control explains itself in a "
           "tooltip, and \"Name this camera...\" gives a camera a name shown in the list. "
           "\"Preview\" shows the camera's picture beside the controls, read from the video "
           "device of the same USB device (with \\fB\\-\\-simulate\\fR, a drawn picture that "
           "follows the simulated camera's settings); \"Save picture\" under it saves the "
           "newest picture at full size in the Kamvio folder of the Pictures folder (an "
           "MJPEG picture as it came, any other as PNG), named by the time, and the status "
           "line names the file.\n"
           ".PP\n"
           "Alt with a button's underlined letter presses it, \\fBCtrl+Q\\fR quits, and Tab "
           "follows the window's reading order.\n"
           ".PP\n"
           "Every setting is one register write in a HID output report through the kernel's "
           "hidraw driver (Linux 5.11 or later), carried by a background worker, so the window "
           "never waits for the camera.\n"
           ".SH OPTIONS\n" +
           ManRows(kOptions) + ".SH FILES\n" + kRulesFileEntry +
           ".TP\n"
           "\\fI~/.config/kamvio/kamvio\\-cam\\-control.conf\\fR\n"
           "the folder of the last profile, the window's size and position, and whether the "
           "preview is shown.\n"
           ".TP\n"
           "\\fI~/.config/kamvio/profiles/\\fR\n"
           "the named profiles of the Profiles menu (the presets), one file each, named "
           "\\fINAME\\fR.kamvio.\n"
           ".TP\n"
           "\\fI~/.config/kamvio/camera\\-names\\fR\n"
           "the names given to cameras, by serial number or USB port.\n"
           ".SH EXIT STATUS\n"
           "0 when the window was closed, 1 when there is no display, 2 for a wrong command "
           "line or a state file that cannot be used.\n"
           ".SH SEE ALSO\n"
           "\\fBkamvio\\-ctl\\fR(1), \\fBudev\\fR(7)\n";
}

}  // namespace kamvio
