// The attached cameras as a list model: one row per camera, in the system's order, as the
// window's camera list and `kamvio-ctl list` show them. The list holds each camera's object
// (Camera) for as long as the camera is attached; views bind to it and never own a camera.
#pragma once

#include <QAbstractListModel>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cameras/camera.h"

namespace kamvio {

class CameraList : public QAbstractListModel {
    Q_OBJECT
public:
    // A list entry's item data (Qt::UserRole): the product id with this flag, which marks the
    // entry as one of our HID cameras.
    static constexpr int kCameraItemFlag = 0x100000;

    explicit CameraList(QObject* parent = nullptr);
    ~CameraList() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: "Camera N", then the name given; ToolTipRole: the identity, escaped.
    QVariant data(const QModelIndex& index, int role) const override;

    // Takes the cameras found now, in their order (the model is reset): a camera still there
    // keeps its object, a new one gets one from `make`. Those that went are handed back.
    using MakeCamera = std::function<std::unique_ptr<Camera>(ListedCamera)>;
    std::vector<std::unique_ptr<Camera>> Take(std::vector<ListedCamera> found,
                                              const MakeCamera& make);
    void SetNames(const std::vector<std::string>& names);

    // What the list shows of each camera, in its order.
    std::vector<ListedCamera> Cameras() const;
    int Count() const { return static_cast<int>(m_cameras.size()); }
    // The row of the camera at `path`, or -1.
    int RowOf(const std::string& path) const;
    // The camera in `row`, or null.
    const ListedCamera* At(int row) const;
    Camera* CameraAt(int row) const;
    // The camera at `path`, or the first with `identity`; null when none is listed.
    Camera* Find(const std::string& path) const;
    Camera* FindIdentity(const std::string& identity) const;

private:
    std::vector<std::unique_ptr<Camera>> m_cameras;
};

}  // namespace kamvio
