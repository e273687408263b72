#include "preview/preview_pane.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kamvio {

namespace {

constexpr QSize kSmallestPicture{320, 240};
constexpr int kRateEveryMs = 500;

QString FormatName(std::uint32_t fourcc) {
    return fourcc == kFourccMjpeg ? QStringLiteral("MJPEG") : QStringLiteral("YUYV");
}

QString SizeText(const VideoFormat& format) {
    return QStringLiteral("%1\u00d7%2").arg(format.width).arg(format.height);
}

}  // namespace

QString FormatChoiceText(const VideoFormat& format) {
    const double rate = FramesPerSecond(format.interval);
    if (rate <= 0) return SizeText(format) + " " + FormatName(format.fourcc);
    // Up to four digits: 30, 7.5, 29.97.
    return PreviewPane::tr("%1 %2 %3 fps")
        .arg(SizeText(format), FormatName(format.fourcc), QLocale().toString(rate, 'g', 4));
}

// Draws the newest picture in the middle, as large as fits with its aspect kept.
class PreviewPane::PictureView : public QWidget {
public:
    explicit PictureView(QWidget* parent) : QWidget(parent) {
        // It asks for kSmallestPicture, and gives way to half of it where the screen has no
        // more room beside the panel.
        setMinimumSize(kSmallestPicture / 2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QSize sizeHint() const override { return kSmallestPicture; }
    void SetPicture(const QImage* picture) {
        m_picture = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!m_picture || m_picture->isNull()) return;
        const QSize fitted = m_picture->size().scaled(size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(rect().center());
        // The worker scaled it for this size already; after a resize it is stretched until
        // the next picture, without smoothing, which costs little.
        painter.drawImage(target, *m_picture);
    }

private:
    const QImage* m_picture = nullptr;
};

PreviewPane::PreviewPane(FrameSourceFactory factory, QWidget* parent)
    : QWidget(parent), m_factory(std::move(factory)) {
    setObjectName("previewPane");
    m_view = new PictureView(this);
    m_view->setObjectName("previewPicture");
    m_message = new QLabel(this);
    m_message->setObjectName("previewMessage");
    m_message->setTextFormat(Qt::PlainText);  // it may hold a device's words
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_retry = new QPushButton(tr("Re&try"), this);
    m_retry->setObjectName("previewRetry");
    m_retry->setAutoDefault(false);
    m_retry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_caption = new QLabel(this);
    m_caption->setObjectName("previewCaption");
    m_caption->setTextFormat(Qt::PlainText);
    // It gives way with the picture where the screen has no more room (its end cut off).
    m_caption->setMinimumWidth(kSmallestPicture.width() / 2);
    m_sizes = new QComboBox(this);
    m_sizes->setObjectName("previewSizes");
    m_sizes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* sizeLabel = new QLabel(tr("Si&ze:"), this);
    sizeLabel->setBuddy(m_sizes);
    m_save = new QPushButton(tr("S&ave picture"), this);
    m_save->setObjectName("previewSave");
    m_save->setAutoDefault(false);
    m_save->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_save->setEnabled(false);

    auto* retryRow = new QHBoxLayout;
    retryRow->addStretch(1);
    retryRow->addWidget(m_retry);
    retryRow->addStretch(1);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(m_sizes);
    sizeRow->addStretch(1);
    sizeRow->addWidget(m_save);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_message);
    layout->addLayout(retryRow);
    layout->addWidget(m_caption);
    layout->addLayout(sizeRow);

    m_view->setToolTip(tr("The selected camera's picture, as it comes."));
    m_sizes->setToolTip(
        tr("The picture size, format and frame rate to stream; the camera offers these."));
    m_retry->setToolTip(tr("Tries to show the camera's picture again."));
    m_save->setToolTip(
        tr("Saves the camera's newest picture at full size in the Kamvio folder of your "
           "Pictures folder."));
    m_view->setAccessibleName(tr("Camera picture"));
    m_sizes->setAccessibleName(tr("Picture size"));

    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_worker) m_worker->Retry();
    });
    connect(m_sizes, &QComboBox::activated, this, &PreviewPane::OnSizeChosen);
    connect(m_save, &QPushButton::clicked, this, &PreviewPane::OnSaveClicked);
    m_rateTimer.setInterval(kRateEveryMs);
    connect(&m_rateTimer, &QTimer::timeout, this, &PreviewPane::UpdateCaption);
    ShowReport();
}

PreviewPane::~PreviewPane() {
    // No report or notice reaches the pane after this.
    m_worker.reset();
    m_saver.reset();
}

void PreviewPane::AskStop() {
    if (m_worker) m_worker->AskStop();
    if (m_saver) m_saver->AskStop();
}

bool PreviewPane::WaitStopped(Deadline deadline) {
    const bool worker = !m_worker || m_worker->WaitStopped(deadline);
    const bool saver = !m_saver || m_saver->WaitStopped(deadline);
    return worker && saver;
}

std::uint64_t PreviewPane::PicturesDropped() const {
    return m_worker ? m_worker->PicturesDropped() : 0;
}

void PreviewPane::SetCamera(const std::string& camera, const VideoFormat& wanted) {
    if (camera == m_camera) return;
    m_camera = camera;
    m_wanted = wanted;
    if (m_worker && isVisible()) Start();
}

void PreviewPane::Start() {
    DropSnapshotWish();  // the worker forgets it with the stream
    m_picture = QImage();
    m_view->SetPicture(nullptr);
    m_state = PreviewState::Starting;
    m_report = PreviewReport{PreviewState::Starting, m_camera, {}, {}, {}, {}, 0};
    ShowReport();
    m_worker->Show(m_camera, m_wanted);
}

void PreviewPane::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!m_worker) {
        // The notice comes from the preview's thread: a queued call by name, carrying
        // nothing; what it announces is taken under the worker's mutex.
        m_worker = std::make_unique<PreviewWorker>(
            m_factory, [this] { QMetaObject::invokeMethod(this, "OnNews", Qt::QueuedConnection); });
    }
    m_worker->SetPictureSize(m_view->size());
    Start();
    m_rateTimer.start();
}

void PreviewPane::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // A hidden pane holds no camera: another program may stream it.
    if (m_worker) m_worker->Hide();
    DropSnapshotWish();
    m_rateTimer.stop();
    m_state = PreviewState::Off;
    m_picture = QImage();
    m_view->SetPicture(nullptr);
}

void PreviewPane::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) ShowReport();
    QWidget::changeEvent(e);
}

void PreviewPane::OnReport(const PreviewReport& report) {
    // A report of a camera shown before, or of a pane hidden since, is out of date.
    if (report.camera != m_camera || !isVisible() || report.state == PreviewState::Off) return;
    m_report = report;
    m_state = report.state;
    if (m_state != PreviewState::Streaming) DropSnapshotWish();
    if (m_state != PreviewState::Streaming) {
        m_picture = QImage();
        m_view->SetPicture(nullptr);
    }
    m_sizes->clear();
    for (const VideoFormat& format : report.formats) m_sizes->addItem(FormatChoiceText(format));
    // The entry of what the camera took: the same rate, else the nearest rate of the same size
    // and format (a driver may take a rate near the one asked for). When it took none (it could
    // not start), the entry that was asked for.
    const auto& offered = report.formats;
    const VideoFormat& taken = m_state == PreviewState::Streaming ? report.current : m_wanted;
    auto shown = std::find(offered.begin(), offered.end(), taken);
    if (shown == offered.end()) {
        // The nearest rate of the same size and format.
        const double rate = FramesPerSecond(taken.interval);
        for (auto it = offered.begin(); it != offered.end(); ++it) {
            if (!SameFrames(*it, taken)) continue;
            if (shown == offered.end() || std::abs(FramesPerSecond(it->interval) - rate) <
                                              std::abs(FramesPerSecond(shown->interval) - rate)) {
                shown = it;
            }
        }
    }
    if (shown != offered.end()) m_sizes->setCurrentIndex(static_cast<int>(shown - offered.begin()));
    ShowReport();
    emit StateChanged(m_state);
}

void PreviewPane::OnSizeChosen(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_report.formats.size()) return;
    m_wanted = m_report.formats[static_cast<std::size_t>(index)];
    emit FormatChosen(m_wanted);
    if (m_wanted != m_report.current) Start();
}

void PreviewPane::OnSaveClicked() {
    if (!m_worker || m_state != PreviewState::Streaming) return;
    m_snapshotAsked = true;
    m_worker->TakeSnapshot();
}

void PreviewPane::DropSnapshotWish() {
    if (!m_snapshotAsked) return;
    m_snapshotAsked = false;
    emit SnapshotSaid(tr("Picture not saved: the camera's picture stopped."), true);
}

void PreviewPane::OnSaved() {
    if (!m_saver) return;
    for (const SnapshotResult& result : m_saver->TakeResults()) {
        if (result) {
            emit SnapshotSaid(tr("Picture saved: %1").arg(QString::fromStdString(result.path)),
                              false);
        } else {
            emit SnapshotSaid(tr("Picture not saved: %1").arg(QString::fromStdString(result.error)),
                              true);
        }
    }
}

void PreviewPane::OnNews() {
    if (!m_worker) return;
    PreviewNews news = m_worker->TakeNews();
    if (!news.snapshot.bytes.empty() && m_snapshotAsked) {
        m_snapshotAsked = false;
        if (!m_saver) {
            // Like the worker's notice: a queued call by name, from the saver's thread.
            m_saver = std::make_unique<SnapshotSaver>(
                [this] { QMetaObject::invokeMethod(this, "OnSaved", Qt::QueuedConnection); });
        }
        m_saver->Save(std::move(news.snapshot));
    }
    for (const PreviewReport& report : news.reports) OnReport(report);
    if (!news.picture.isNull()) OnPicture(std::move(news.picture));
}

void PreviewPane::OnPicture(QImage picture) {
    if (!isVisible() || m_state != PreviewState::Streaming) return;
    m_picture = std::move(picture);
    m_view->SetPicture(&m_picture);
    if (!m_save->isEnabled()) m_save->setEnabled(true);  // pictures come
    ++m_shown;
    // The size the next pictures are made for follows the pane.
    m_worker->SetPictureSize(m_view->size());
    emit PictureShown();
}

QString PreviewPane::Message() const {
    return m_message->isHidden() ? QString() : m_message->text();
}

QString PreviewPane::Caption() const {
    return m_caption->text();
}

void PreviewPane::ShowReport() {
    QString message;
    switch (m_state) {
        case PreviewState::Off:
        case PreviewState::Streaming:
            break;
        case PreviewState::NoCamera:
            message = tr("No camera is selected.");
            break;
        case PreviewState::Starting:
            message = tr("Opening the camera's picture...");
            break;
        case PreviewState::NoVideo:
            message = tr("This camera has no video device: there is no picture to show.");
            break;
        case PreviewState::Busy:
            message =
                tr("Another program is showing this camera's picture. Close it, then "
                   "retry.");
            break;
        case PreviewState::Gone:
            message = tr("The camera went away: there is no picture.");
            break;
        case PreviewState::Failed:
            message =
                tr("The picture cannot be shown: %1").arg(QString::fromStdString(m_report.reason));
            break;
    }
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    const bool again = m_state == PreviewState::Busy || m_state == PreviewState::Gone ||
                       m_state == PreviewState::Failed;
    m_retry->setVisible(again);
    // Open also when the stream could not start in the format asked for: another may.
    m_sizes->setEnabled((m_state == PreviewState::Streaming && m_sizes->count() > 1) ||
                        (m_state == PreviewState::Failed && m_sizes->count() > 0));
    m_save->setEnabled(m_state == PreviewState::Streaming && !m_picture.isNull());
    UpdateCaption();
}

void PreviewPane::UpdateCaption() {
    if (m_state != PreviewState::Streaming) {
        m_caption->clear();
        return;
    }
    const VideoFormat& format = m_report.current;
    const double rate = m_worker ? m_worker->MeasuredRate() : 0.0;
    const QString source = QString::fromStdString(m_report.source);
    // The rate as measured, once pictures come: a driver's word on its rate may not hold.
    const QString caption = rate > 0
                                ? tr("%1  \u00b7  Camera delivers %2 %3 at %4 fps")
                                      .arg(source, SizeText(format), FormatName(format.fourcc),
                                           QLocale().toString(rate, 'f', 1))
                                : tr("%1  \u00b7  Camera delivers %2 %3")
                                      .arg(source, SizeText(format), FormatName(format.fourcc));
    // A label's new text lays the whole window out again: only when it changed.
    if (caption != m_caption->text()) m_caption->setText(caption);
}

}  // namespace kamvio
