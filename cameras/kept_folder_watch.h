// The watch on the kept folder: what another program keeps or forgets there (kamvio-ctl
// remember, forget) reaches the camera layer at once. It watches the folder (or, until it is
// made, the nearest folder above it) and the selected camera's kept file.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>

#include <string>

namespace kamvio {

class KeptFolderWatch : public QObject {
    Q_OBJECT
public:
    // Watches `folder` (the kept settings' folder; empty: none).
    explicit KeptFolderWatch(std::string folder, QObject* parent = nullptr);

    // Watches the folder again where it was made meanwhile, and `keptFile` (the selected
    // camera's kept file; empty: none) in place of the file watched before.
    void Follow(const std::string& keptFile);

signals:
    // Something in the folder or the file watched changed; also once after the folder itself
    // is first watched, for what changed in it before.
    void Changed();

private:
    std::string m_folder;
    QFileSystemWatcher m_watcher;
};

}  // namespace kamvio
