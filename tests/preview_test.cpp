// The camera's picture: frames converted from YUYV and MJPEG, the simulated camera's
// picture following its registers, the preview's thread keeping only the newest picture,
// the pane's states, and the window's Preview button.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "app/kamvio_dlg.h"
#include "model/control_tables.h"
#include "model/settings.h"
#include "panel/dlg_cam_control.h"
#include "preview/frame_convert.h"
#include "preview/preview_pane.h"
#include "preview/simulated_picture.h"
#include "startup/startup.h"
#include "test_support.h"
#include "tests/jpeg_frames.h"

namespace kamvio::test {
namespace {

// Each channel within `tolerance` of the expected colour.
::testing::AssertionResult Near(QRgb actual, QRgb expected, int tolerance) {
    if (std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
        std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        std::abs(qBlue(actual) - qBlue(expected)) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << qRed(actual) << ", " << qGreen(actual) << ", " << qBlue(actual)
           << ") is not near (" << qRed(expected) << ", " << qGreen(expected) << ", "
           << qBlue(expected) << ")";
}

// --- YUYV -------------------------------------------------------------------------------

TEST(FrameConvertTest, YuyvColoursOfAKnownFrame) {
    struct Case {
        const char* name;
        std::uint8_t y, u, v;
        QRgb rgb;
    };
    // ITU-R BT.601 studio range, as UVC cameras send it.
    const Case cases[] = {
        {"black", 16, 128, 128, qRgb(0, 0, 0)},       {"white", 235, 128, 128, qRgb(255, 255, 255)},
        {"grey", 126, 128, 128, qRgb(128, 128, 128)}, {"red", 81, 90, 240, qRgb(255, 0, 0)},
        {"green", 145, 54, 34, qRgb(0, 255, 0)},      {"blue", 41, 240, 110, qRgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        // Two lines of 4 pixels with 4 bytes of padding at each line's end: the first pair
        // shows the colour, the second pair black and white (each pixel its own Y).
        constexpr int kStride = 12;
        std::vector<std::uint8_t> frame(kStride * 2, 0xEE);
        for (int line = 0; line < 2; ++line) {
            std::uint8_t* at = frame.data() + line * kStride;
            const std::uint8_t pixels[] = {c.y, c.u, c.y, c.v, 16, 128, 235, 128};
            std::copy(std::begin(pixels), std::end(pixels), at);
        }
        const ConvertedFrame converted = YuyvToImage(frame.data(), frame.size(), 4, 2, kStride);
        ASSERT_FALSE(converted.image.isNull()) << c.name << ": " << converted.error.toStdString();
        EXPECT_EQ(converted.image.size(), QSize(4, 2));
        for (int line = 0; line < 2; ++line) {
            EXPECT_TRUE(Near(converted.image.pixel(0, line), c.rgb, 2)) << c.name;
            EXPECT_TRUE(Near(converted.image.pixel(1, line), c.rgb, 2)) << c.name;
            EXPECT_TRUE(Near(converted.image.pixel(2, line), qRgb(0, 0, 0), 0)) << c.name;
            EXPECT_TRUE(Near(converted.image.pixel(3, line), qRgb(255, 255, 255), 0)) << c.name;
        }
    }
}

TEST(FrameConvertTest, YuyvFramesThatDoNotHoldTheirPictureAreRefused) {
    const std::vector<std::uint8_t> bytes(64 * 2 * 48, 0x80);
    struct Case {
        const char* name;
        std::size_t size;
        int width, height, stride;
    };
    const Case cases[] = {
        {"one byte short", 64 * 2 * 48 - 1, 64, 48, 128},
        {"a stride shorter than a line", bytes.size(), 64, 48, 127},
        {"an odd width", bytes.size(), 63, 48, 128},
        {"no width", bytes.size(), 0, 48, 128},
        {"a negative height", bytes.size(), 64, -1, 128},
        {"wider than any camera", bytes.size(), 16384, 1, 32768},
    };
    for (const Case& c : cases) {
        const ConvertedFrame converted =
            YuyvToImage(bytes.data(), c.size, c.width, c.height, c.stride);
        EXPECT_TRUE(converted.image.isNull()) << c.name;
        EXPECT_FALSE(converted.error.isEmpty()) << c.name;
    }
    // The last line needs no padding after it.
    const std::vector<std::uint8_t> padded(130 * 47 + 128, 0x80);
    EXPECT_FALSE(YuyvToImage(padded.data(), padded.size(), 64, 48, 130).image.isNull());
}

// --- MJPEG ------------------------------------------------------------------------------

// The same JPEG without its Huffman tables (DHT segments), as many UVC cameras send MJPEG.
std::vector<std::uint8_t> WithoutHuffmanTables(const std::vector<std::uint8_t>& jpeg) {
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]) + 2;
        if (marker == 0xDA) break;  // the scan: copied whole below
        if (marker != 0xC4) out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + length);
        at += length;
    }
    out.insert(out.end(), jpeg.begin() + at, jpeg.end());
    return out;
}

QImage Quarters() {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 30, 220), qRgb(30, 200, 30),
                                    qRgb(240, 240, 240)};
            image.setPixel(x, y, colours[(y >= 24) * 2 + (x >= 32)]);
        }
    }
    return image;
}

TEST(FrameConvertTest, MjpegFramesDecodeWithAndWithoutHuffmanTables) {
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Quarters(), 95);
    const std::vector<std::uint8_t> bare = WithoutHuffmanTables(jpeg);
    ASSERT_LT(bare.size(), jpeg.size()) << "the tables were taken out";
    for (const auto* frame : {&jpeg, &bare}) {
        const ConvertedFrame converted = MjpegToImage(frame->data(), frame->size(), 64, 48);
        ASSERT_FALSE(converted.image.isNull()) << converted.error.toStdString();
        EXPECT_EQ(converted.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(converted.image.size(), QSize(64, 48));
        EXPECT_TRUE(Near(converted.image.pixel(16, 12), qRgb(220, 30, 30), 12));
        EXPECT_TRUE(Near(converted.image.pixel(48, 12), qRgb(30, 30, 220), 12));
        EXPECT_TRUE(Near(converted.image.pixel(16, 36), qRgb(30, 200, 30), 12));
        EXPECT_TRUE(Near(converted.image.pixel(48, 36), qRgb(240, 240, 240), 12));
    }
}

TEST(FrameConvertTest, BrokenOrOversizedJpegsGiveNoPictureAndAReason) {
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Quarters(), 95);
    // The start-of-frame segment's height and width, to claim another size.
    std::vector<std::uint8_t> huge = jpeg;
    for (std::size_t at = 2; at + 9 < huge.size(); ++at) {
        if (huge[at] == 0xFF && huge[at + 1] == 0xC0) {
            huge[at + 5] = huge[at + 7] = 0xEA;  // 60000 x 60000
            huge[at + 6] = huge[at + 8] = 0x60;
            break;
        }
    }
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    const std::vector<std::uint8_t> onlyStart = {0xFF, 0xD8, 0xFF, 0xD9};
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        int width, height;
        const char* says;
    };
    const Case cases[] = {
        {"text", &text, 0, 0, "not a JPEG"},
        {"markers and nothing", &onlyStart, 0, 0, ""},
        {"a size larger than any camera", &huge, 0, 0, "out of bounds"},
        {"another size than the stream's", &jpeg, 640, 480, "not the size"},
    };
    for (const Case& c : cases) {
        const ConvertedFrame converted =
            MjpegToImage(c.bytes->data(), c.bytes->size(), c.width, c.height);
        EXPECT_TRUE(converted.image.isNull()) << c.name;
        EXPECT_TRUE(converted.error.contains(c.says))
            << c.name << ": " << converted.error.toStdString();
    }
    // A stream without a size takes no picture of any size (the fuzzer's find).
    VideoFrame noHeight{{kFourccMjpeg, 64, 0}, 0, jpeg.data(), jpeg.size(), 0};
    EXPECT_TRUE(ConvertFrame(noHeight).image.isNull());
    // Every cut of a frame (a frame broken off in the camera) gives a whole picture or none.
    for (std::size_t cut = 0; cut < jpeg.size(); cut += 7) {
        const ConvertedFrame converted = MjpegToImage(jpeg.data(), cut, 64, 48);
        if (!converted.image.isNull()) {
            EXPECT_EQ(converted.image.size(), QSize(64, 48)) << cut;
        }
    }
}

// --- The simulated camera's picture -----------------------------------------------------

class SimulatedPictureTest : public ::testing::Test {
protected:
    // The picture of a simulated camera in its start state, changed by `settings`.
    QImage Picture(const std::vector<std::pair<const char*, const char*>>& settings) {
        SimulatedBus bus{ControlTableStartRegisters()};
        const int k = bus.Plug(kVendor, kProduct);
        CameraRegisters registers = bus.Registers(k);
        for (const auto& [name, value] : settings) {
            const SettingResult result = LookUpSetting(name, value);
            registers[result.value->regAddr] = result.value->bytes[0];
        }
        return SimulatedPicture(registers, 70, 60, 0);
    }
    static QRgb TopLeft(const QImage& p) { return p.pixel(0, 0); }
    static QRgb BottomLeft(const QImage& p) { return p.pixel(0, p.height() - 1); }
    static QRgb BottomRight(const QImage& p) { return p.pixel(p.width() - 1, p.height() - 1); }
    static int RampMiddle(const QImage& p) {
        return qGreen(p.pixel(p.width() / 2, p.height() - 1));
    }
};

TEST_F(SimulatedPictureTest, EverySettingShowsOnThePicture) {
    const QImage start = Picture({});
    // As drawn: a white bar at the top left, the grey ramp from black to white at the bottom.
    EXPECT_TRUE(Near(TopLeft(start), qRgb(235, 235, 235), 0));
    EXPECT_TRUE(Near(BottomLeft(start), qRgb(0, 0, 0), 0));
    EXPECT_TRUE(Near(BottomRight(start), qRgb(255, 255, 255), 0));
    EXPECT_NEAR(RampMiddle(start), 127, 2);

    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        std::function<bool(const QImage&)> shows;
    };
    const Case cases[] = {
        {"negative",
         {{"negative", "on"}},
         [](const QImage& p) { return Near(TopLeft(p), qRgb(20, 20, 20), 0); }},
        {"flip: the ramp on top",
         {{"flip", "on"}},
         [](const QImage& p) {
             return Near(TopLeft(p), qRgb(0, 0, 0), 0) &&
                    Near(BottomLeft(p), qRgb(235, 235, 235), 0);
         }},
        {"mirror: the blue bar at the left",
         {{"mirror", "on"}},
         [](const QImage& p) {
             return Near(TopLeft(p), qRgb(16, 16, 235), 0) &&
                    Near(BottomLeft(p), qRgb(255, 255, 255), 0);
         }},
        {"no red gain",
         {{"red", "0"}},
         [](const QImage& p) { return Near(TopLeft(p), qRgb(0, 235, 235), 0); }},
        {"no blue gain",
         {{"blue", "0"}},
         [](const QImage& p) { return Near(TopLeft(p), qRgb(235, 235, 0), 0); }},
        {"black and white: the yellow bar grey",
         {{"day-night", "bw"}},
         [](const QImage& p) {
             const QRgb yellow = p.pixel(p.width() * 3 / 14, 0);
             return qRed(yellow) == qGreen(yellow) && qGreen(yellow) == qBlue(yellow);
         }},
        {"no saturation: grey too",
         {{"saturation", "0"}},
         [](const QImage& p) {
             const QRgb red = p.pixel(p.width() * 11 / 14, 0);
             return qRed(red) == qBlue(red);
         }},
        {"no contrast: everything mid grey",
         {{"contrast", "0"}},
         [](const QImage& p) {
             return Near(TopLeft(p), qRgb(128, 128, 128), 0) &&
                    Near(BottomRight(p), qRgb(128, 128, 128), 0);
         }},
        {"exposure compensation lifts black",
         {{"exp-comp", "20"}},
         [](const QImage& p) { return Near(BottomLeft(p), qRgb(80, 80, 80), 0); }},
        {"gain lifts black",
         {{"gain", "10"}},
         [](const QImage& p) { return Near(BottomLeft(p), qRgb(40, 40, 40), 0); }},
        {"black level lifts black",
         {{"black-level", "33"}},
         [](const QImage& p) { return Near(BottomLeft(p), qRgb(64, 64, 64), 0); }},
        {"black level below 0 keeps black black",
         {{"black-level", "-32"}},
         [](const QImage& p) {
             return Near(BottomLeft(p), qRgb(0, 0, 0), 0) && RampMiddle(p) < 80;
         }},
        {"low gamma brightens the ramp",
         {{"gamma", "0"}},
         [](const QImage& p) { return RampMiddle(p) > 160; }},
        {"high gamma darkens it",
         {{"gamma", "10"}},
         [](const QImage& p) { return RampMiddle(p) < 80; }},
    };
    for (const Case& c : cases) {
        const QImage picture = Picture(c.settings);
        EXPECT_TRUE(c.shows(picture)) << c.name;
        EXPECT_NE(picture, start) << c.name;
    }
}

// --- The preview's thread and pane --------------------------------------------------------

// A camera's picture source for tests: what it does is set from the test's thread.
struct FakeCamera {
    std::mutex mutex;
    int openError = 0;  // Open fails with this error number
    std::string openReason = "open: Device or resource busy";
    std::atomic<int> failAfter{-1};  // NextPicture fails with ENODEV after this many pictures
    std::chrono::milliseconds openTime{0};
    std::chrono::milliseconds frameTime{5};
    std::vector<VideoFormat> formats{{kFourccYuyv, 1280, 720}, {kFourccYuyv, 640, 480}};
    std::atomic<int> opens{0};
    std::atomic<int> alive{0};
    std::atomic<int> made{0};
    VideoFormat started;
};

class FakeSource : public FrameSource {
public:
    explicit FakeSource(std::shared_ptr<FakeCamera> camera) : m_camera(std::move(camera)) {
        ++m_camera->alive;
    }
    ~FakeSource() override { --m_camera->alive; }
    std::string Name() const override { return "/dev/video9"; }
    VideoStatus Open() override {
        ++m_camera->opens;
        std::this_thread::sleep_for(m_camera->openTime);
        std::lock_guard lock(m_camera->mutex);
        if (m_camera->openError) {
            return VideoStatus::Failure(m_camera->openReason, m_camera->openError);
        }
        return VideoStatus::Success();
    }
    std::vector<VideoFormat> Formats() override {
        std::lock_guard lock(m_camera->mutex);
        return m_camera->formats;
    }
    VideoStatus Start(const VideoFormat& format) override {
        std::lock_guard lock(m_camera->mutex);
        m_camera->started = m_current = format;
        return VideoStatus::Success();
    }
    VideoFormat Current() const override { return m_current; }
    VideoStatus NextPicture(std::chrono::milliseconds, QImage& picture, QString&) override {
        std::this_thread::sleep_for(m_camera->frameTime);
        const int n = m_camera->made;
        if (m_camera->failAfter >= 0 && n >= m_camera->failAfter) {
            return VideoStatus::Failure("ioctl (VIDIOC_DQBUF): No such device", ENODEV);
        }
        // The picture's number in its first pixel.
        picture = QImage(64, 48, QImage::Format_RGB32);
        picture.fill(qRgb(n & 0xFF, (n >> 8) & 0xFF, 0));
        ++m_camera->made;
        return VideoStatus::Success();
    }

private:
    std::shared_ptr<FakeCamera> m_camera;
    VideoFormat m_current;
};

int NumberOf(const QImage& picture) {
    return qRed(picture.pixel(0, 0)) | qGreen(picture.pixel(0, 0)) << 8;
}

TEST(PreviewWorkerTest, PicturesTheWindowDoesNotTakeAreDroppedWithOneNoticeQueued) {
    auto camera = std::make_shared<FakeCamera>();
    camera->frameTime = std::chrono::milliseconds(1);
    std::atomic<int> notices{0};
    PreviewWorker worker(
        [camera](const std::string&) { return std::make_unique<FakeSource>(camera); },
        [&] { ++notices; });
    worker.Show("camera");
    ASSERT_TRUE(WaitUntil([&] { return camera->made >= 100; }));
    EXPECT_EQ(notices, 1) << "one notice, however many reports and pictures came";
    const int madeBefore = camera->made;
    const PreviewNews news = worker.TakeNews();
    std::vector<PreviewState> states;
    for (const PreviewReport& report : news.reports) states.push_back(report.state);
    EXPECT_EQ(states, (std::vector<PreviewState>{PreviewState::Starting, PreviewState::Streaming}));
    ASSERT_FALSE(news.picture.isNull());
    EXPECT_GE(NumberOf(news.picture), madeBefore - 1) << "the newest picture wins";
    EXPECT_GE(worker.PicturesDropped(), static_cast<std::uint64_t>(madeBefore - 2));
    const QImage again = worker.TakeNews().picture;
    EXPECT_TRUE(again.isNull() || NumberOf(again) > NumberOf(news.picture))
        << "a picture is taken once";
    ASSERT_TRUE(WaitUntil([&] { return notices >= 2; })) << "taken: the next picture is told";
    worker.Hide();
    ASSERT_TRUE(WaitUntil([&] { return camera->alive == 0; })) << "hidden: the camera is let go";
}

TEST(PreviewWorkerTest, TheStartingFormatIsTheOneWantedOrNear640x480) {
    const std::vector<VideoFormat> offered = {{kFourccMjpeg, 1920, 1080}, {kFourccYuyv, 1280, 720},
                                              {kFourccYuyv, 800, 600},    {kFourccYuyv, 640, 480},
                                              {kFourccMjpeg, 640, 480},   {kFourccYuyv, 320, 240}};
    EXPECT_EQ(ChooseFormat(offered, {}), (VideoFormat{kFourccYuyv, 640, 480}));
    EXPECT_EQ(ChooseFormat(offered, {kFourccYuyv, 1280, 720}),
              (VideoFormat{kFourccYuyv, 1280, 720}));
    EXPECT_EQ(ChooseFormat(offered, {kFourccYuyv, 1024, 768}), (VideoFormat{kFourccYuyv, 640, 480}))
        << "a size this camera does not offer";
    EXPECT_EQ(ChooseFormat({{kFourccYuyv, 1920, 1080}, {kFourccYuyv, 1280, 720}}, {}),
              (VideoFormat{kFourccYuyv, 1280, 720}));
    EXPECT_EQ(ChooseFormat({}, {}), VideoFormat{});
}

class PreviewPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane = std::make_unique<PreviewPane>(
            [this](const std::string& name) -> std::unique_ptr<FrameSource> {
                auto it = cameras.find(name);
                if (it == cameras.end()) return nullptr;
                return std::make_unique<FakeSource>(it->second);
            });
        pane->resize(400, 360);
    }
    void TearDown() override {
        pane.reset();
        ProcessEvents();
    }
    std::shared_ptr<FakeCamera> Camera(const std::string& name) {
        auto camera = std::make_shared<FakeCamera>();
        cameras[name] = camera;
        return camera;
    }
    bool WaitForState(PreviewState state) {
        return WaitUntil([&] { return pane->State() == state; });
    }
    bool WaitForPictures(int n) {
        const std::uint64_t from = pane->PicturesShown();
        return WaitUntil([&] { return pane->PicturesShown() >= from + n; });
    }

    std::map<std::string, std::shared_ptr<FakeCamera>> cameras;
    std::unique_ptr<PreviewPane> pane;
};

TEST_F(PreviewPaneTest, ShowsPicturesWithTheirSizeAndRateAndLetsTheCameraGoWhenHidden) {
    auto camera = Camera("a");
    pane->SetCamera("a");
    EXPECT_EQ(camera->opens, 0) << "nothing is opened while the pane is hidden";
    pane->show();
    ASSERT_TRUE(WaitForState(PreviewState::Streaming));
    ASSERT_TRUE(WaitForPictures(5));
    EXPECT_EQ(pane->Message(), "");
    EXPECT_FALSE(pane->RetryButton()->isVisible());
    EXPECT_EQ(camera->started, (VideoFormat{kFourccYuyv, 640, 480}));
    EXPECT_EQ(pane->Picture().size(), QSize(64, 48));
    QTest::qWait(1100);  // a second of pictures for the rate
    EXPECT_TRUE(pane->Caption().startsWith("/dev/video9  \u00b7  640\u00d7480 YUYV  \u00b7  "))
        << pane->Caption().toStdString();
    EXPECT_TRUE(pane->Caption().endsWith("frames/s")) << pane->Caption().toStdString();
    EXPECT_FALSE(pane->Caption().contains(" 0 frames/s")) << pane->Caption().toStdString();

    // Another size from the list restarts the stream in it.
    ASSERT_EQ(pane->SizeList()->count(), 2);
    EXPECT_EQ(pane->SizeList()->currentIndex(), 1);
    pane->SizeList()->setCurrentIndex(0);
    emit pane->SizeList()->activated(0);
    ASSERT_TRUE(WaitUntil([&] { return pane->Format() == VideoFormat{kFourccYuyv, 1280, 720}; }));
    EXPECT_EQ(camera->started, (VideoFormat{kFourccYuyv, 1280, 720}));
    EXPECT_TRUE(pane->Caption().contains("1280\u00d7720")) << pane->Caption().toStdString();

    pane->hide();
    EXPECT_EQ(pane->State(), PreviewState::Off);
    ASSERT_TRUE(WaitUntil([&] { return camera->alive == 0; }));
}

TEST_F(PreviewPaneTest, SaysWhyThereIsNoPictureAndRetries) {
    struct Case {
        const char* name;
        std::function<void(FakeCamera&)> make;
        PreviewState state;
        const char* says;
        bool retry;
    };
    const Case cases[] = {
        {"busy", [](FakeCamera& c) { c.openError = EBUSY; }, PreviewState::Busy,
         "Another program is showing this camera's picture", true},
        {"refused",
         [](FakeCamera& c) {
             c.openError = EACCES;
             c.openReason = "open: Permission denied";
         },
         PreviewState::Failed, "The picture cannot be shown: open: Permission denied", true},
        {"unplugged while streaming", [](FakeCamera& c) { c.failAfter = 3; }, PreviewState::Gone,
         "The camera went away", true},
    };
    for (const Case& c : cases) {
        SetUp();
        auto camera = Camera("a");
        c.make(*camera);
        pane->SetCamera("a");
        pane->show();
        ASSERT_TRUE(WaitForState(c.state)) << c.name;
        EXPECT_TRUE(pane->Message().startsWith(c.says))
            << c.name << ": " << pane->Message().toStdString();
        EXPECT_EQ(pane->RetryButton()->isVisible(), c.retry) << c.name;
        EXPECT_TRUE(pane->Picture().isNull()) << c.name;
        EXPECT_EQ(pane->Caption(), "") << c.name;
        // Retry once the camera is free again: the picture comes.
        {
            std::lock_guard lock(camera->mutex);
            camera->openError = 0;
            camera->failAfter = -1;
        }
        QTest::mouseClick(pane->RetryButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitForState(PreviewState::Streaming)) << c.name;
        ASSERT_TRUE(WaitForPictures(1)) << c.name;
        EXPECT_FALSE(pane->RetryButton()->isVisible()) << c.name;
        TearDown();
    }
}

TEST_F(PreviewPaneTest, NoCameraAndACameraWithoutVideoSaySo) {
    pane->show();
    ASSERT_TRUE(WaitForState(PreviewState::NoCamera));
    EXPECT_EQ(pane->Message(), "No camera is selected.");
    pane->SetCamera("no video here");
    ASSERT_TRUE(WaitForState(PreviewState::NoVideo));
    EXPECT_TRUE(pane->Message().contains("no video device")) << pane->Message().toStdString();
    EXPECT_FALSE(pane->RetryButton()->isVisible());
}

// What the pane shows is the selected camera's: a slow camera chosen before it cannot put its
// failure or its pictures in place of the one chosen after it.
TEST_F(PreviewPaneTest, AnEarlierCamerasLateAnswerIsNotShown) {
    auto slow = Camera("slow");
    slow->openTime = std::chrono::milliseconds(300);
    slow->openError = EBUSY;
    auto quick = Camera("quick");
    pane->SetCamera("slow");
    pane->show();
    ASSERT_TRUE(WaitUntil([&] { return slow->opens == 1; }));
    std::vector<PreviewState> states;
    QObject::connect(pane.get(), &PreviewPane::StateChanged,
                     [&](PreviewState s) { states.push_back(s); });
    pane->SetCamera("quick");
    ASSERT_TRUE(WaitForState(PreviewState::Streaming));
    QTest::qWait(400);
    EXPECT_EQ(pane->State(), PreviewState::Streaming);
    EXPECT_EQ(states, (std::vector<PreviewState>{PreviewState::Starting, PreviewState::Streaming}))
        << "the slow camera's refusal never showed";
    ASSERT_TRUE(WaitForPictures(3));
    EXPECT_GT(quick->made, 0);
}

// --- In the window --------------------------------------------------------------------------

class PreviewWindowTest : public AppTest {};

TEST_F(PreviewWindowTest, ThePreviewButtonShowsThePaneGrowsTheWindowAndIsRemembered) {
    bus->Plug(kVendor, kProduct);
    Start();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    EXPECT_FALSE(dlg->PreviewButton()->isChecked()) << "off at first";
    EXPECT_FALSE(dlg->Preview()->isVisible());
    const int narrow = dlg->width();
    QTest::mouseClick(dlg->PreviewButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg->Preview()->isVisible());
    EXPECT_GT(dlg->width(), narrow + 200);
    ASSERT_TRUE(WaitUntil([&] { return dlg->Preview()->PicturesShown() > 0; }));
    EXPECT_TRUE(dlg->Preview()->Caption().startsWith("simulated picture"))
        << dlg->Preview()->Caption().toStdString();
    EXPECT_TRUE(dlg->CamControl()->isVisible());

    // The next window starts with the pane shown; unchecking it gives the room back.
    dlg.reset();
    Start();
    dlg->show();
    EXPECT_TRUE(dlg->PreviewButton()->isChecked());
    EXPECT_TRUE(dlg->Preview()->isVisible());
    const int wide = dlg->width();
    QTest::mouseClick(dlg->PreviewButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg->Preview()->isVisible());
    EXPECT_LT(dlg->width(), wide - 200);
    EXPECT_FALSE(QSettings("kamvio", "kamvio-cam-control").value("preview/shown").toBool());
}

// The simulated camera's picture shows what the camera took: a click on Negative inverts it
// once the write reached the camera, and on the camera chosen, not on another one.
TEST_F(PreviewWindowTest, TheSimulatedPictureFollowsTheSelectedCamerasRegisters) {
    bus->Plug(kVendor, kProduct);
    const int second = bus->Plug(kVendor, kProduct);
    QSettings("kamvio", "kamvio-cam-control").setValue("preview/shown", true);
    Start();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    PreviewPane* preview = dlg->Preview();
    auto topLeftGrey = [&] {
        const QImage picture = preview->Picture();
        return picture.isNull() ? -1 : qGreen(picture.pixel(1, 1));
    };
    ASSERT_TRUE(WaitUntil([&] { return topLeftGrey() > 200; })) << "white bar";
    auto* negative = dlg->CamControl()->findChild<QCheckBox*>("checkNegative");
    ASSERT_NE(negative, nullptr);
    QTest::mouseClick(negative, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return topLeftGrey() >= 0 && topLeftGrey() < 40; })) << "inverted";

    // The second camera was not inverted: its picture is the white bar again.
    dlg->CameraList()->setCurrentIndex(1);
    emit dlg->CameraList()->activated(1);
    ASSERT_TRUE(WaitUntil([&] { return topLeftGrey() > 200; }));
    EXPECT_EQ(bus->Register(second, 0x15), 0);
}

}  // namespace
}  // namespace kamvio::test
