// The attached cameras as a list model: one row per camera, in the system's order, as the
// window's camera list and `kamvio-ctl list` show them. Views bind to it; the cameras'
// state and requests belong to the CameraManager that feeds it.
#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <string>
#include <vector>

namespace kamvio {

struct ListedCamera {
    std::string path;      // the device path its requests go to
    std::string identity;  // serial number or USB port, as the device gave them (untrusted)
    std::string product;   // what the device calls itself (untrusted)
    std::uint16_t productId = 0;
    std::string videoNode;  // filled only where it was looked up (it may open video nodes)
    std::string name;       // the name the user gave it, or empty
};

class CameraList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        IdentityRole,
        ProductRole,
        VideoNodeRole,
        NameRole,
    };
    // A list entry's item data (Qt::UserRole): the product id with this flag, which marks the
    // entry as one of our HID cameras.
    static constexpr int kCameraItemFlag = 0x100000;

    explicit CameraList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: "Camera N", then the name given; ToolTipRole: the identity, escaped.
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the cameras found now (the model is reset).
    void Take(std::vector<ListedCamera> cameras);
    void SetNames(const std::vector<std::string>& names);

    const std::vector<ListedCamera>& Cameras() const { return m_cameras; }
    int Count() const { return static_cast<int>(m_cameras.size()); }
    // The row of the camera at `path`, or -1.
    int RowOf(const std::string& path) const;
    // The camera in `row`, or null.
    const ListedCamera* At(int row) const;
    const ListedCamera* Find(const std::string& path) const;

private:
    std::vector<ListedCamera> m_cameras;
};

}  // namespace kamvio
