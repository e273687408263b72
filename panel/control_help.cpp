/*
 * Finds the help text for a widget's object name and puts it on the widget. PanelControlHelp
 * searches one constant table and translates the text it finds, and SetHelp stores the result in
 * three places on the control. The panel's constructor runs the two over its child widgets, and
 * MarkActiveMode later reads the stored property to rebuild a button's description. Object names
 * are the only link between the table and the form: a name changed on one side alone leaves the
 * control without help, and no error is raised.
 */
#include "panel/control_help.h"

#include <QCoreApplication>

#include <iterator>

namespace kamvio {

namespace {

// Both members point at string literals, which live as long as the program. `text` is the
// untranslated source text, because the table is a compile-time constant, made before a translator
// can be installed.
struct Help {
    std::string_view objectName;
    const char* text;
};

// QT_TRANSLATE_NOOP only marks a text for the translation tools and leaves it unchanged. Its
// context has to stay the same as the one in PanelControlHelp, or the translation isn't found.
// Names must be distinct, since the first match ends the search, and must not end in "Value",
// since that ending is cut off before the search.
constexpr Help kHelp[] = {
    {"btnAwb", QT_TRANSLATE_NOOP(
                   "ControlHelp",
                   "Automatic white balance: the camera sets the colours for the light it sees.")},
    {"btnAtw",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Auto-tracking white balance: follows changes of the light continuously.")},
    {"btnWbManual",
     QT_TRANSLATE_NOOP("ControlHelp", "Manual white balance: RED and BLUE below set the colours.")},
    {"btnPush",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "One-push white balance: measures the white balance once when pressed, then "
                       "keeps it.")},
    {"m_btnTrig",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Measures the white balance again in PUSH mode. Point the camera at "
                       "something white first.")},
    {"m_sliderRed", QT_TRANSLATE_NOOP("ControlHelp", "Red gain of the manual white balance.")},
    {"m_sliderBlue", QT_TRANSLATE_NOOP("ControlHelp", "Blue gain of the manual white balance.")},
    {"btnExpAuto",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Automatic exposure: the camera sets shutter and gain for the light.")},
    {"btnShutPri",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Shutter priority: you set the shutter; the camera sets the gain.")},
    {"btnExpManual",
     QT_TRANSLATE_NOOP("ControlHelp", "Manual exposure: you set the shutter and the gain.")},
    {"m_btnNormal",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Automatic exposure that balances shutter and gain as usual.")},
    {"m_btnDeblur",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Automatic exposure that prefers short shutter times, so that moving "
                       "subjects blur less, at the cost of more gain and noise.")},
    {"m_sliderExpComp",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Exposure compensation: makes the automatic exposure brighter or "
                       "darker; the middle is neutral.")},
    {"m_sliderGain",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Gain of the manual exposure: brightens the picture electronically, "
                       "with more noise.")},
    {"m_sliderAgcLimit",
     QT_TRANSLATE_NOOP("ControlHelp", "The highest gain the automatic exposure may use.")},
    {"m_sliderShutter",
     QT_TRANSLATE_NOOP("ControlHelp", "Shutter of the manual exposure and of shutter priority.")},
    {"btnBlOff", QT_TRANSLATE_NOOP("ControlHelp", "No back-light compensation.")},
    {"btnWdr",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Wide dynamic range: keeps bright and dark parts of the scene visible at "
                       "once.")},
    {"btnBlc",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Back-light compensation: brightens a subject in front of a bright "
                       "background.")},
    {"btnSpot",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Spot metering: the exposure is measured on one area of the picture rather "
                       "than on all of it.")},
    {"m_sliderContrast",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Contrast: the difference between the light and the dark parts.")},
    {"m_sliderSaturation",
     QT_TRANSLATE_NOOP("ControlHelp", "Saturation: how strong the colours are.")},
    {"m_sliderSharpness",
     QT_TRANSLATE_NOOP("ControlHelp", "Sharpness: how much edges are enhanced.")},
    {"m_sliderNoiseReduction",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Noise reduction: how strongly picture noise is smoothed; "
                       "more smoothing softens fine detail.")},
    {"m_sliderGamma",
     QT_TRANSLATE_NOOP("ControlHelp", "Gamma: the brightness curve of the mid-tones.")},
    {"m_sliderBlackLevel",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Black level: how dark the darkest parts of the picture are.")},
    {"btnUp", QT_TRANSLATE_NOOP("ControlHelp", "Up in the camera's on-screen menu.")},
    {"btnDown", QT_TRANSLATE_NOOP("ControlHelp", "Down in the camera's on-screen menu.")},
    {"btnLeft",
     QT_TRANSLATE_NOOP("ControlHelp", "Left in the camera's on-screen menu: the previous value.")},
    {"btnRight",
     QT_TRANSLATE_NOOP("ControlHelp", "Right in the camera's on-screen menu: the next value.")},
    {"btnMenu", QT_TRANSLATE_NOOP("ControlHelp",
                                  "Opens the camera's on-screen menu, or chooses the item shown.")},
    {"btnColor", QT_TRANSLATE_NOOP("ControlHelp", "Day mode: a colour picture.")},
    {"btnBw",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Night mode: a black and white picture, more sensitive in little light.")},
    {"btnDnAuto",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Switches between colour and black and white by itself as the light "
                       "changes.")},
    {"checkFlip",
     QT_TRANSLATE_NOOP("ControlHelp", "Mirrors the picture vertically (upside down).")},
    {"checkMirror",
     QT_TRANSLATE_NOOP("ControlHelp", "Mirrors the picture horizontally (left and right).")},
    {"checkDefog",
     QT_TRANSLATE_NOOP("ControlHelp", "Raises the contrast to see through fog and haze.")},
    {"checkNegative", QT_TRANSLATE_NOOP("ControlHelp", "Shows the picture as a negative.")},
    {"btnDefault",
     QT_TRANSLATE_NOOP("ControlHelp", "Returns the camera's settings to its factory values.")},
    {"btnSave",
     QT_TRANSLATE_NOOP("ControlHelp",
                       "Stores the current settings in the camera's own memory, so that it starts "
                       "with them. It replaces what the camera kept before and cannot be "
                       "undone.")},
    {"m_editDevAddr", QT_TRANSLATE_NOOP("ControlHelp", "Not used by these cameras.")},
    {"m_editRegAddr",
     QT_TRANSLATE_NOOP("ControlHelp", "The register to read, as a number: 69 or 0x45.")},
    {"m_editNumBytes", QT_TRANSLATE_NOOP("ControlHelp", "How many bytes to read, 1 to 32.")},
    {"m_editReadData", QT_TRANSLATE_NOOP("ControlHelp", "The bytes last read from the camera.")},
    {"btnRead", QT_TRANSLATE_NOOP("ControlHelp", "Reads the register from the camera.")},
    {"m_editWriteData", QT_TRANSLATE_NOOP("ControlHelp", "Writing from here is turned off.")},
    {"btnWrite", QT_TRANSLATE_NOOP("ControlHelp", "Writing from here is turned off.")},
};

}  // namespace

// Shortening the view leaves the caller's string as it was: "m_sliderGainValue" is looked up as
// "m_sliderGain". The view is used only during the call, so the constructor can pass a temporary
// string.
QString PanelControlHelp(std::string_view objectName) {
    // A slider's number box ("m_sliderRedValue") explains its slider.
    if (objectName.ends_with("Value")) objectName.remove_suffix(5);
    for (const Help& help : kHelp) {
        // The whole name has to match, including case and the "m_" that some names carry and
        // others lack.
        if (help.objectName == objectName) {
            // Translated at each call, into the language installed at that moment. Texts already
            // on the widgets don't change with a later switch of language. Without a translation
            // the source text comes back.
            return QCoreApplication::translate("ControlHelp", help.text);
        }
    }
    // Empty means "no help": the constructor tests for it and leaves such widgets untouched.
    return {};
}

// `control` must not be null. A second call replaces all three texts, including the "Active" that
// MarkActiveMode puts before a description. MarkActiveMode doesn't restore it while the mode stays
// the same, so help belongs on the buttons before modes are marked.
void SetHelp(QWidget* control, const QString& help) {
    control->setToolTip(help);
    control->setAccessibleDescription(help);
    // Keeps the plain text apart from the description. MarkActiveMode starts from it each time,
    // both to add "Active" and to take it away again. Building on the description itself would
    // carry the old mark along. The property name must match the one read there.
    control->setProperty("help", help);
}

}  // namespace kamvio
