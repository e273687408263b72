// The preview pane beside the panel: the selected camera's picture, scaled with its aspect
// kept, what the camera delivers under it (the format it took, the pictures a second that
// arrive), and a choice of the sizes, formats and rates the camera offers.
// The pictures come from a PreviewWorker; the pane draws the newest one when told it
// waits. What stops the picture (another program streaming, an unplug, a failure) is said
// in the pane, with a button to try again; there is no box.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

#include "preview/preview_worker.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kamvio {

// A format as the size list offers it, in the user's language: "1280×720 MJPEG 30 fps", or
// without the rate where the driver chooses it.
QString FormatChoiceText(const VideoFormat& format);

class PreviewPane : public QWidget, public StoppableWorker {
    Q_OBJECT
public:
    explicit PreviewPane(FrameSourceFactory factory, QWidget* parent = nullptr);
    ~PreviewPane() override;
    // The preview's and the saver's threads, asked to end beside the program's other threads.
    void AskStop() override;
    bool WaitStopped(Deadline deadline) override;

    // The camera whose picture is shown (its HID path; empty for none), in `wanted` where
    // the camera offers it (the choice kept for it), else in a format of the preview's choice.
    void SetCamera(const std::string& camera, const VideoFormat& wanted = {});

    PreviewState State() const { return m_state; }
    // What the pane says instead of a picture (empty while pictures come).
    QString Message() const;
    // Under the picture: where it comes from, the size and format the camera took and the
    // pictures a second it delivers.
    QString Caption() const;
    QImage Picture() const { return m_picture; }
    VideoFormat Format() const { return m_report.current; }
    std::uint64_t PicturesShown() const { return m_shown; }
    std::uint64_t PicturesDropped() const;
    QComboBox* SizeList() const { return m_sizes; }
    QPushButton* RetryButton() const { return m_retry; }
    // "Save picture": the newest full-size frame into the user's Pictures folder.
    QPushButton* SaveButton() const { return m_save; }

signals:
    void StateChanged(kamvio::PreviewState state);
    void PictureShown();
    // A line for the status line: the saved picture's path, or why it was not saved.
    void SnapshotSaid(const QString& line, bool failed);
    // The user chose a format from the list for the camera shown.
    void FormatChosen(const kamvio::VideoFormat& format);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    class PictureView;
    void Start();
    // The worker's notice: its reports, then its newest picture.
    Q_INVOKABLE void OnNews();
    void OnReport(const PreviewReport& report);
    void OnPicture(QImage picture);
    void OnSizeChosen(int index);
    void OnSaveClicked();
    // The saver's notice: the outcomes of the saves.
    Q_INVOKABLE void OnSaved();
    // A snapshot asked for that no frame will come for now.
    void DropSnapshotWish();
    void ShowReport();
    void UpdateCaption();

    FrameSourceFactory m_factory;
    std::unique_ptr<PreviewWorker> m_worker;  // made when the pane is first shown
    std::string m_camera;
    VideoFormat m_wanted;  // the format chosen for this camera, used where it offers it
    PreviewState m_state = PreviewState::Off;
    PreviewReport m_report;
    QImage m_picture;
    std::uint64_t m_shown = 0;
    QTimer m_rateTimer;
    PictureView* m_view = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_caption = nullptr;
    QComboBox* m_sizes = nullptr;
    QPushButton* m_save = nullptr;
    bool m_snapshotAsked = false;
    std::unique_ptr<SnapshotSaver> m_saver;  // made at the first save
};

}  // namespace kamvio
