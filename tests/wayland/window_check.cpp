// Checks a compositor's screenshot of the main window: the window is where the compositor's
// tree says, its panel is drawn (controls and text from top to bottom, not one colour), and
// beside the panel the preview shows the simulated camera's colour bars.
//   wayland_window_check TREE.json SHOT.png [WIDTHxHEIGHT]
// TREE.json is `swaymsg -t get_tree`; WIDTHxHEIGHT is the window's expected size. Prints what
// it found; exits 0 when everything holds, 1 when something does not, 2 on a wrong call.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr char kTitle[] = "Kamvio Cam Control";

QRect RectOf(const QJsonObject& object) {
    return QRect(object["x"].toInt(), object["y"].toInt(), object["width"].toInt(),
                 object["height"].toInt());
}

// The window's content in the compositor's coordinates: its container's place plus the
// content's place inside the container (borders and title bar left out).
std::optional<QRect> FindWindow(const QJsonObject& node) {
    if (node["name"].toString() == kTitle && node["pid"].toInt() > 0) {
        const QRect content = RectOf(node["window_rect"].toObject());
        return content.translated(RectOf(node["rect"].toObject()).topLeft());
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node[children].toArray()) {
            if (auto found = FindWindow(child.toObject())) return found;
        }
    }
    return std::nullopt;
}

// The colour bars' hues in their order on the picture; a pixel of little colour is none.
enum Hue { kRed, kYellow, kGreen, kCyan, kBlue, kMagenta, kNoHue };
constexpr std::array<Hue, 6> kBarOrder = {kYellow, kCyan, kGreen, kMagenta, kRed, kBlue};

Hue HueOf(QRgb pixel) {
    const QColor colour = QColor::fromRgb(pixel).toHsv();
    if (colour.hsvSaturationF() < 0.4 || colour.valueF() < 0.3 || colour.hsvHue() < 0) {
        return kNoHue;
    }
    return static_cast<Hue>(((colour.hsvHue() + 30) / 60) % 6);
}

// Where on one row the bars run, left to right: each bar a run of its hue at least
// `minimum` pixels wide, the next bar right after it. The first bar's start, or -1.
int BarsOnRow(const QImage& image, int y, int minimum) {
    struct Run {
        Hue hue;
        int start, length;
    };
    std::vector<Run> runs;
    for (int x = 0; x < image.width(); ++x) {
        const Hue hue = HueOf(image.pixel(x, y));
        if (!runs.empty() && runs.back().hue == hue) {
            ++runs.back().length;
        } else {
            runs.push_back({hue, x, 1});
        }
    }
    // Scaling blends two bars at their border into a pixel or two of another colour.
    std::erase_if(runs, [&](const Run& run) { return run.length < minimum; });
    for (std::size_t first = 0; first + kBarOrder.size() <= runs.size(); ++first) {
        bool bars = true;
        for (std::size_t i = 0; i < kBarOrder.size() && bars; ++i) {
            bars = runs[first + i].hue == kBarOrder[i];
        }
        if (bars) return runs[first].start;
    }
    return -1;
}

// The window's own background: the commonest colour of its top row of buttons.
QRgb BackgroundOf(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < std::max(1, image.height() / 20); ++y) {
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

struct PanelInk {
    double background;  // the share of the window's background
    double least;       // the smallest share of drawn pixels in any band
};

// What the panel's area shows: mostly the window's background (not the picture, not a
// blank), with controls and text (pixels clearly lighter or darker) in each of ten bands
// from top to bottom.
PanelInk InkOf(const QImage& image, const QRect& area, QRgb background) {
    constexpr int kBands = 10;
    int plain = 0;
    double least = 1.0;
    for (int band = 0; band < kBands; ++band) {
        const int top = area.top() + area.height() * band / kBands;
        const int bottom = area.top() + area.height() * (band + 1) / kBands;
        int ink = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const int difference = std::abs(qGray(image.pixel(x, y)) - qGray(background));
                plain += difference <= 8;
                ink += difference > 60;
            }
        }
        least = std::min(least, double(ink) / std::max(1, (bottom - top) * area.width()));
    }
    return {double(plain) / std::max(1, area.width() * area.height()), least};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: wayland_window_check TREE.json SHOT.png [WIDTHxHEIGHT]\n");
        return 2;
    }
    QFile treeFile(QString::fromLocal8Bit(argv[1]));
    if (!treeFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const QJsonObject tree = QJsonDocument::fromJson(treeFile.readAll()).object();
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
        std::fprintf(stderr, "cannot read the screenshot %s\n", argv[2]);
        return 1;
    }
    const std::optional<QRect> found = FindWindow(tree);
    if (!found) {
        std::printf("no window \"%s\" in the compositor's tree\n", kTitle);
        return 1;
    }
    // The screenshot is in the output's pixels, the tree in its logical coordinates.
    const QRect screen = RectOf(tree["rect"].toObject());
    const double scale = screen.width() > 0 ? double(shot.width()) / screen.width() : 1.0;
    const QRect window = QRect(found->x() * scale, found->y() * scale, found->width() * scale,
                               found->height() * scale)
                             .intersected(shot.rect());
    std::printf("window %dx%d at %d,%d (screen %dx%d, scale %.2f)\n", found->width(),
                found->height(), found->x(), found->y(), screen.width(), screen.height(), scale);
    bool good = true;
    if (argc == 4) {
        int width = 0, height = 0;
        if (std::sscanf(argv[3], "%dx%d", &width, &height) != 2) return 2;
        if (found->size() != QSize(width, height)) {
            std::printf("the window is not at its kept size %dx%d\n", width, height);
            good = false;
        }
    }
    if (window.width() < 100 || window.height() < 100) {
        std::printf("the window is not on the screenshot\n");
        return 1;
    }
    const QImage area = shot.copy(window);

    // The preview: rows across the colour bars, each bar at least a pixel in 60 of the window.
    int rows = 0, left = area.width();
    for (int y = 0; y < area.height(); ++y) {
        if (const int start = BarsOnRow(area, y, std::max(3, area.width() / 60)); start >= 0) {
            ++rows;
            left = std::min(left, start);
        }
    }
    std::printf("preview: colour bars on %d rows, from x %d\n", rows, left);
    if (rows < area.height() / 10) {
        std::printf("the preview does not show the simulated picture\n");
        good = false;
    } else if (left < area.width() / 3) {
        std::printf("the picture is not beside the panel\n");
        good = false;
    }

    // The panel: left of the picture (or of the window's middle when there is none), below
    // the window's top rows and above the restore box.
    const QRect panel(0, area.height() * 12 / 100, std::min(left, area.width() / 2),
                      area.height() * 76 / 100);
    const PanelInk ink = InkOf(area, panel, BackgroundOf(area));
    std::printf(
        "panel: %.0f%% window background, at least %.1f%% drawn in each tenth of its height\n",
        ink.background * 100, ink.least * 100);
    if (ink.background < 0.25 || ink.least < 0.01) {
        std::printf("the panel is not drawn\n");
        good = false;
    }
    return good ? 0 : 1;
}
