// The presets' folder behind the window's "Profiles" menu: the presets' names, read again
// whenever the folder changes (it is watched once it is there), and the file work of saving,
// renaming and deleting a preset by its name. The rules of the names and files are
// model/presets.h; the window asks the user and shows the menu.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include "model/checked.h"
#include "model/profile_file.h"

namespace kamvio {

class PresetFolder : public QObject {
    Q_OBJECT
public:
    // The user's profile folder (ProfilesFolder), read at once.
    explicit PresetFolder(QObject* parent = nullptr);

    const QStringList& Names() const { return m_names; }
    // Reads the folder again, watching it from when it is there, and tells the names.
    void Reload();
    // Reads it again only while it is not watched: another program may have made it meanwhile.
    void ReloadUnlessWatched();

    // The file of the preset `name`.
    QString PathOf(const QString& name) const;
    bool Exists(const QString& name) const;
    // Where a new preset `name` is saved, its folder made first; or why it cannot be (no
    // configuration folder, a name that cannot be one, a folder that cannot be made).
    Checked<QString> PathForNew(const QString& name) const;
    // Each reads the folder again, whether it worked or not.
    FileError Rename(const QString& from, const QString& to);
    FileError Delete(const QString& name);

signals:
    void NamesChanged(const QStringList& names);

private:
    QFileSystemWatcher m_watcher;
    QStringList m_names;
};

}  // namespace kamvio
