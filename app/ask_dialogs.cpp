/*
 * Wraps Qt's file, text and question dialogs as three blocking calls that return plain values. The
 * folder of the last accepted profile file is the only state kept; it lives in the user's
 * settings, where ProfileFolder reads it for the next dialog.
 */
#include "app/ask_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>

#include "app/kamvio_dlg.h"
#include "res/config_paths.h"

namespace kamvio {

namespace {

constexpr char kProfileFolderKey[] = "profiles/folder";
constexpr char kProfileSuffix[] = "kamvio";

// Where the profile dialogs start: the folder last used, else the program's own folder
// under the user's configuration directory.
QString ProfileFolder() {
    // The stored folder is used only while it still exists as a directory; a deleted or unmounted
    // one falls back to ProfilesFolder.
    const QString last =
        QSettings(kSettingsOrganization, kSettingsApplication).value(kProfileFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    return QString::fromStdString(ProfilesFolder());
}

}  // namespace

QString AskProfileFile(QWidget* parent, bool save) {
    const QString folder = ProfileFolder();
    // Only saving creates the folder; importing from a missing one would find no files anyway.
    if (save) QDir().mkpath(folder);
    QFileDialog dialog(parent,
                       save ? CKamvioDlg::tr("Export to file") : CKamvioDlg::tr("Import from file"),
                       folder, CKamvioDlg::tr("Kamvio profiles (*.kamvio);;All files (*)"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(kProfileSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QString path = dialog.selectedFiles().front();
    // A name typed without a suffix gets the profiles' own, so the Apply dialog shows it.
    if (save && QFileInfo(path).suffix().isEmpty()) path += QString(".") + kProfileSuffix;
    // Reached only after a file was accepted, so a cancelled dialog leaves the remembered folder
    // as it was.
    QSettings(kSettingsOrganization, kSettingsApplication)
        .setValue(kProfileFolderKey, QFileInfo(path).absolutePath());
    return path;
}

QString AskName(QWidget* parent, const QString& title, const QString& label, const QString& text) {
    bool ok = false;
    const QString name = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    // Keeps cancel and an empty answer apart for callers that test isNull: cancel gives a null
    // string, while OK on an empty field gives an empty one that is not null.
    return !ok ? QString() : name.isNull() ? QString("") : name;
}

bool AskYesNo(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, parent->windowTitle(), question) == QMessageBox::Yes;
}

}  // namespace kamvio
