// The questions the main window asks with Qt's own dialogs: a profile file, a name, yes or no.
// Tests replace them (CKamvioDlg::SetProfileChooser, SetNameAsker, SetConfirmer).
#pragma once

#include <QString>

class QWidget;

namespace kamvio {

// A profile file to save to (a new name; the profiles' suffix added when none was typed) or
// to apply, starting in the folder last used; empty when cancelled.
QString AskProfileFile(QWidget* parent, bool save);
// A name, with `text` to start from: null when cancelled, empty when none was given.
QString AskName(QWidget* parent, const QString& title, const QString& label, const QString& text);
bool AskYesNo(QWidget* parent, const QString& question);

}  // namespace kamvio
