#include "preview/preview_pane.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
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

    auto* retryRow = new QHBoxLayout;
    retryRow->addStretch(1);
    retryRow->addWidget(m_retry);
    retryRow->addStretch(1);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(m_sizes);
    sizeRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_message);
    layout->addLayout(retryRow);
    layout->addWidget(m_caption);
    layout->addLayout(sizeRow);

    m_view->setToolTip(tr("The selected camera's picture, as it comes."));
    m_sizes->setToolTip(tr("The picture size to stream; the camera offers these."));
    m_retry->setToolTip(tr("Tries to show the camera's picture again."));
    m_view->setAccessibleName(tr("Camera picture"));
    m_sizes->setAccessibleName(tr("Picture size"));

    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_worker) m_worker->Retry();
    });
    connect(m_sizes, &QComboBox::activated, this, &PreviewPane::OnSizeChosen);
    m_rateTimer.setInterval(kRateEveryMs);
    connect(&m_rateTimer, &QTimer::timeout, this, &PreviewPane::UpdateCaption);
    m_clock.start();
    ShowReport();
}

PreviewPane::~PreviewPane() {
    // No report or notice reaches the pane after this.
    m_worker.reset();
}

std::uint64_t PreviewPane::PicturesDropped() const {
    return m_worker ? m_worker->PicturesDropped() : 0;
}

void PreviewPane::SetCamera(const std::string& camera) {
    if (camera == m_camera) return;
    m_camera = camera;
    if (m_worker && isVisible()) Start();
}

void PreviewPane::Start() {
    m_picture = QImage();
    m_view->SetPicture(nullptr);
    m_shownAt.clear();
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
    if (m_state == PreviewState::Streaming) m_streamingSince = m_clock.elapsed();
    if (m_state != PreviewState::Streaming) {
        m_picture = QImage();
        m_view->SetPicture(nullptr);
    }
    m_sizes->clear();
    for (const VideoFormat& format : report.formats) {
        m_sizes->addItem(SizeText(format) + "  " + FormatName(format.fourcc));
        if (format == report.current) m_sizes->setCurrentIndex(m_sizes->count() - 1);
    }
    ShowReport();
    emit StateChanged(m_state);
}

void PreviewPane::OnSizeChosen(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_report.formats.size()) return;
    m_wanted = m_report.formats[static_cast<std::size_t>(index)];
    if (m_wanted != m_report.current) Start();
}

void PreviewPane::OnNews() {
    if (!m_worker) return;
    PreviewNews news = m_worker->TakeNews();
    for (const PreviewReport& report : news.reports) OnReport(report);
    if (!news.picture.isNull()) OnPicture(std::move(news.picture));
}

void PreviewPane::OnPicture(QImage picture) {
    if (!isVisible() || m_state != PreviewState::Streaming) return;
    m_picture = std::move(picture);
    m_view->SetPicture(&m_picture);
    ++m_shown;
    m_shownAt.push_back(m_clock.elapsed());
    if (m_shownAt.size() == 1) UpdateCaption();  // the rate from the first picture on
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
    m_sizes->setEnabled(m_state == PreviewState::Streaming && m_sizes->count() > 1);
    UpdateCaption();
}

void PreviewPane::UpdateCaption() {
    if (m_state != PreviewState::Streaming) {
        m_caption->clear();
        return;
    }
    const qint64 now = m_clock.elapsed();
    while (!m_shownAt.empty() && now - m_shownAt.front() > 1000) m_shownAt.pop_front();
    // Pictures of the last second; in the stream's first second, per the time it has run.
    const double seconds = std::clamp((now - m_streamingSince) / 1000.0, 0.25, 1.0);
    const VideoFormat& format = m_report.current;
    const QString caption = tr("%1  \u00b7  %2 %3  \u00b7  %4 frames/s")
                                .arg(QString::fromStdString(m_report.source), SizeText(format),
                                     FormatName(format.fourcc))
                                .arg(std::lround(static_cast<double>(m_shownAt.size()) / seconds));
    // A label's new text lays the whole window out again: only when it changed.
    if (caption != m_caption->text()) m_caption->setText(caption);
}

}  // namespace kamvio
