#include "cameras/kept_folder_watch.h"

#include <QFileInfo>

#include <utility>

namespace kamvio {

KeptFolderWatch::KeptFolderWatch(std::string folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &KeptFolderWatch::Changed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &KeptFolderWatch::Changed);
}

void KeptFolderWatch::Follow(const std::string& keptFile) {
    QString folder = QString::fromStdString(m_folder);
    // Until the folder is made, the nearest folder above it tells when it is.
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).path();
        folder = above == folder ? QString() : above;
    }
    const QStringList watched = m_watcher.directories();
    if (!watched.isEmpty() && watched != QStringList{folder}) m_watcher.removePaths(watched);
    if (!folder.isEmpty() && !watched.contains(folder) && m_watcher.addPath(folder)) {
        // What changed in it before it was watched is looked at once more.
        QMetaObject::invokeMethod(this, &KeptFolderWatch::Changed, Qt::QueuedConnection);
    }
    // A kept file written over in place changes no folder. It is watched anew each time, as
    // one replaced by another program is a new file.
    if (!m_watcher.files().isEmpty()) m_watcher.removePaths(m_watcher.files());
    const QString kept = QString::fromStdString(keptFile);
    if (!kept.isEmpty() && QFileInfo(kept).isFile()) m_watcher.addPath(kept);
}

}  // namespace kamvio
