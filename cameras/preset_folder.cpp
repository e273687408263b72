/*
 * Keeps a list of preset names in step with a folder on disk and turns a name into its file's
 * path. Construction, a change the watcher reports and the end of a rename or delete all go
 * through Reload, which rebuilds the list and emits it. The folder is asked for again on each
 * call, so no path is held here.
 */
#include "cameras/preset_folder.h"

#include <QDir>
#include <QFileInfo>

#include <string>

#include "model/presets.h"
#include "res/config_paths.h"

namespace kamvio {

PresetFolder::PresetFolder(QObject* parent) : QObject(parent) {
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &PresetFolder::Reload);
    // The signal this emits reaches nobody, as nothing can be connected yet: the owner takes the
    // first list from Names().
    Reload();
}

void PresetFolder::Reload() {
    const QString folder = QString::fromStdString(ProfilesFolder());
    // QFileSystemWatcher cannot watch a folder that is not there, and drops one that is removed,
    // so each reload tries again while nothing is watched.
    if (!folder.isEmpty() && m_watcher.directories().isEmpty() && QFileInfo(folder).isDir()) {
        m_watcher.addPath(folder);
    }
    m_names.clear();
    for (const std::string& name : ListPresets(folder.toStdString())) {
        m_names << QString::fromStdString(name);
    }
    emit NamesChanged(m_names);
}

void PresetFolder::ReloadUnlessWatched() {
    if (m_watcher.directories().isEmpty()) Reload();
}

QString PresetFolder::PathOf(const QString& name) const {
    return QString::fromStdString(PresetPath(ProfilesFolder(), name.toStdString()));
}

bool PresetFolder::Exists(const QString& name) const {
    return QFileInfo::exists(PathOf(name));
}

Checked<QString> PresetFolder::PathForNew(const QString& name) const {
    std::string why;
    const std::string folder = ProfilesFolder(&why);
    // The name is checked before mkpath, so a refused name leaves no new folder behind.
    FileError error = folder.empty() ? why : CheckPresetName(name.toStdString());
    if (error.empty() && !QDir().mkpath(QString::fromStdString(folder))) {
        error = folder + ": " + tr("the folder cannot be made").toStdString();
    }
    if (!error.empty()) return {std::nullopt, error};
    return {QString::fromStdString(PresetPath(folder, name.toStdString())), {}};
}

FileError PresetFolder::Rename(const QString& from, const QString& to) {
    const FileError error = RenamePreset(ProfilesFolder(), from.toStdString(), to.toStdString());
    Reload();
    return error;
}

FileError PresetFolder::Delete(const QString& name) {
    const FileError error = DeletePreset(ProfilesFolder(), name.toStdString());
    Reload();
    return error;
}

}  // namespace kamvio
