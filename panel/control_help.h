// What each control of the panel does, in the camera's terms: its tooltip and the description
// that assistive technology reads. Kept apart from the form so that the texts stay together
// and are translated in one context.
#pragma once

#include <QString>
#include <QWidget>

#include <string_view>

namespace kamvio {

// The help text of the panel's control named `objectName` (a slider's number box takes its
// slider's), in the user's language; empty for a control without one.
QString PanelControlHelp(std::string_view objectName);

// Gives `control` its help: the tooltip, the accessible description, and the "help" property
// that a description made later (an active mode's, say) builds on.
void SetHelp(QWidget* control, const QString& help);

}  // namespace kamvio
