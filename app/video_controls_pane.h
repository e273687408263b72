// The "Video controls" part beside the panel: the selected camera's standard video controls
// (brightness, power-line frequency, focus...), one group per class of controls and one row
// per control: a slider with its number for an integer, a check box for a boolean, a list for
// a menu, a button for a button, each with a "Default" button that sets the driver's default.
// The rows show what the camera holds, as CameraVideoControls reports it; a change goes to
// it as one request and the row shows the camera's answer. The pane never waits for the
// camera. A control the camera does not take now (inactive, read-only, used by another
// program) is shown disabled, its reason in the tooltip.
#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cameras/camera_video_controls.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kamvio {

class VideoControlsPane : public QWidget {
    Q_OBJECT
public:
    explicit VideoControlsPane(CameraVideoControls& controls, QWidget* parent = nullptr);
    ~VideoControlsPane() override;

    // The selected camera changed (or was chosen again): the rows of another camera go at
    // once, and the new camera's come when its controls are listed.
    void FollowSelection();

    // What the pane says instead of rows (no camera, no video device, no controls, reading
    // them); empty while rows are shown.
    QString Message() const;
    // The widget of kind `Widget` in the row of control `id` (a QSlider, a QSpinBox, a
    // QCheckBox, a QComboBox, the control's QPushButton), or null.
    template <class Widget>
    Widget* Editor(std::uint32_t id) const {
        for (QWidget* widget : WidgetsOf(id)) {
            if (auto* found = qobject_cast<Widget*>(widget)) return found;
        }
        return nullptr;
    }
    // The row's "Default" button, or null (a button control has none).
    QWidget* DefaultButton(std::uint32_t id) const;
    // The title of each class's group, in the order shown.
    QStringList GroupTitles() const;

signals:
    // A value was not taken (the camera refused it, or a typed number is out of range):
    // why, in one line, for the status line.
    void ValueRefused(const QString& why);
    // The rows were made anew: the window puts them into its reading order.
    void RowsMade();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Row;

    void OnListed(const VideoControlSet& set, const VideoStatus& status);
    void OnChanged(const VideoControl& control);
    void OnRefused(const VideoControl& control, std::int64_t asked, int error);
    void Rebuild(const VideoControlSet& set);
    void Clear(const QString& message);
    std::unique_ptr<Row> MakeRow(const VideoControl& control, QWidget* group);
    void ShowRow(Row& row, const VideoControl& control);
    std::vector<QWidget*> WidgetsOf(std::uint32_t id) const;

    CameraVideoControls& m_controls;
    // Whose rows are shown (or were asked for); none before the first FollowSelection.
    std::optional<std::string> m_shownCamera;
    std::vector<std::uint32_t> m_shownIds;
    std::map<std::uint32_t, std::unique_ptr<Row>> m_rows;
    QLabel* m_message = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_groups = nullptr;  // the rows' groups, inside the scroll area
};

}  // namespace kamvio
