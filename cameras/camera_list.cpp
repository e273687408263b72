#include "cameras/camera_list.h"

#include <algorithm>

#include "model/device_text.h"

namespace kamvio {

CameraList::CameraList(QObject* parent) : QAbstractListModel(parent) {}

int CameraList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant CameraList::data(const QModelIndex& index, int role) const {
    const ListedCamera* camera = index.isValid() ? At(index.row()) : nullptr;
    if (!camera) return {};
    switch (role) {
        case Qt::DisplayRole: {
            QString text = tr("Camera %1").arg(index.row() + 1);
            if (!camera->name.empty()) text += " \u2013 " + QString::fromStdString(camera->name);
            return text;
        }
        case Qt::ToolTipRole:
            // Tells cameras of the same model apart; what the device says is shown escaped.
            return QString::fromStdString(ShownIdentity(camera->identity));
        case Qt::UserRole:
            return static_cast<int>(camera->productId) | kCameraItemFlag;
        case PathRole:
            return QString::fromStdString(camera->path);
        case IdentityRole:
            return QString::fromStdString(camera->identity);
        case ProductRole:
            return QString::fromStdString(camera->product);
        case VideoNodeRole:
            return QString::fromStdString(camera->videoNode);
        case NameRole:
            return QString::fromStdString(camera->name);
        default:
            return {};
    }
}

QHash<int, QByteArray> CameraList::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names[PathRole] = "path";
    names[IdentityRole] = "identity";
    names[ProductRole] = "product";
    names[VideoNodeRole] = "videoNode";
    names[NameRole] = "name";
    return names;
}

void CameraList::Take(std::vector<ListedCamera> cameras) {
    beginResetModel();
    m_cameras = std::move(cameras);
    endResetModel();
}

void CameraList::SetNames(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < m_cameras.size() && i < names.size(); ++i) {
        if (m_cameras[i].name == names[i]) continue;
        m_cameras[i].name = names[i];
        const QModelIndex changed = index(static_cast<int>(i));
        emit dataChanged(changed, changed, {Qt::DisplayRole, NameRole});
    }
}

int CameraList::RowOf(const std::string& path) const {
    const auto found = std::find_if(m_cameras.begin(), m_cameras.end(),
                                    [&](const ListedCamera& c) { return c.path == path; });
    return found == m_cameras.end() || path.empty() ? -1
                                                    : static_cast<int>(found - m_cameras.begin());
}

const ListedCamera* CameraList::At(int row) const {
    if (row < 0 || row >= Count()) return nullptr;
    return &m_cameras[static_cast<std::size_t>(row)];
}

const ListedCamera* CameraList::Find(const std::string& path) const {
    return At(RowOf(path));
}

}  // namespace kamvio
