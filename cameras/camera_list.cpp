/*
 * Keeps the camera objects in one vector whose index is the model row, and answers views and
 * lookups from it. Take rebuilds that vector inside a model reset, carrying over the objects of
 * cameras still present, while SetNames renames in place and announces just the rows it changed. A
 * lookup by path goes through the row to the object, with -1 or null for no match. Pointers handed
 * out are borrowed and last only as long as their Camera object.
 */
#include "cameras/camera_list.h"

#include <algorithm>

#include "model/device_text.h"

namespace kamvio {

CameraList::CameraList(QObject* parent) : QAbstractListModel(parent) {}

CameraList::~CameraList() = default;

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
            // The product id fills the low 16 bits and the flag is bit 20, so they never overlap:
            // id 0x0102 gives 0x100102.
            return static_cast<int>(camera->productId) | kCameraItemFlag;
        default:
            return {};
    }
}

std::vector<std::unique_ptr<Camera>> CameraList::Take(std::vector<ListedCamera> found,
                                                      const MakeCamera& make) {
    beginResetModel();
    std::vector<std::unique_ptr<Camera>> before = std::move(m_cameras);
    m_cameras.clear();
    for (ListedCamera& listed : found) {
        // A matched object is moved out and leaves a null slot in `before`; the null check skips
        // it, so no object is taken twice.
        const auto same = std::find_if(before.begin(), before.end(), [&](const auto& camera) {
            // The same node with another identity is another camera (replugged in between).
            return camera && camera->Path() == listed.path &&
                   camera->Identity() == listed.identity &&
                   camera->Listed().productId == listed.productId;
        });
        if (same != before.end()) {
            (*same)->SetName(listed.name);
            m_cameras.push_back(std::move(*same));
        } else {
            m_cameras.push_back(make(std::move(listed)));
        }
    }
    endResetModel();
    // Only the slots of matched cameras are null, so what remains are the cameras that went, now
    // owned by the caller.
    std::erase(before, nullptr);
    return before;
}

void CameraList::SetNames(const std::vector<std::string>& names) {
    // Names pair with cameras by row; cameras beyond the end of `names` keep theirs.
    for (std::size_t i = 0; i < m_cameras.size() && i < names.size(); ++i) {
        if (m_cameras[i]->Listed().name == names[i]) continue;
        m_cameras[i]->SetName(names[i]);
        const QModelIndex changed = index(static_cast<int>(i));
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

std::vector<ListedCamera> CameraList::Cameras() const {
    std::vector<ListedCamera> listed;
    for (const auto& camera : m_cameras) listed.push_back(camera->Listed());
    return listed;
}

int CameraList::RowOf(const std::string& path) const {
    // An empty path means no camera; Find passes the -1 on to CameraAt, which turns it into null.
    if (path.empty()) return -1;
    const auto found = std::find_if(m_cameras.begin(), m_cameras.end(),
                                    [&](const auto& c) { return c->Path() == path; });
    return found == m_cameras.end() ? -1 : static_cast<int>(found - m_cameras.begin());
}

const ListedCamera* CameraList::At(int row) const {
    const Camera* camera = CameraAt(row);
    return camera ? &camera->Listed() : nullptr;
}

Camera* CameraList::CameraAt(int row) const {
    if (row < 0 || row >= Count()) return nullptr;
    return m_cameras[static_cast<std::size_t>(row)].get();
}

Camera* CameraList::Find(const std::string& path) const {
    return CameraAt(RowOf(path));
}

Camera* CameraList::FindIdentity(const std::string& identity) const {
    // Cameras without an identity cannot be told apart by it, so an empty one matches none.
    if (identity.empty()) return nullptr;
    const auto found = std::find_if(m_cameras.begin(), m_cameras.end(),
                                    [&](const auto& c) { return c->Identity() == identity; });
    return found == m_cameras.end() ? nullptr : found->get();
}

}  // namespace kamvio
