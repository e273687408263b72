// The window fits its screen: built once per screen (its own main names the screen), so that
// each behaviour is seen on a laptop's screen, a small one, a scaled one and a desktop's.
// Showing the preview or the video controls keeps the top row on screen, every control of the
// panel's part can be scrolled to, a place kept on a larger screen comes back on this one, and
// where the screen has room nothing scrolls.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include <string>
#include <vector>

#include "app/video_controls_pane.h"
#include "app/window_geometry.h"
#include "preview/preview_pane.h"
#include "tests/test_support.h"

#ifndef KAMVIO_TEST_SCREEN
#error "KAMVIO_TEST_SCREEN (width, height, scale) names the screen these tests run on"
#endif

int main(int argc, char** argv) {
    return kamvio::test::RunTestProgram(argc, argv, {KAMVIO_TEST_SCREEN});
}

namespace kamvio::test {
namespace {

QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

std::string Text(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" +
           std::to_string(r.x()) + "+" + std::to_string(r.y());
}

QRect GlobalRect(const QWidget* w) {
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

class WindowFitTest : public AppTest {
protected:
    void SetUp() override { Settings().clear(); }
    void TearDown() override {
        AppTest::TearDown();
        Settings().clear();
    }
    static QSettings Settings() { return QSettings("kamvio", "kamvio-cam-control"); }

    void StartShown() {
        bus->Plug(kVendor, kProduct);
        Start();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        ProcessEvents();
    }
    // The window's frame and every control of its top row (Exit among them), and the button
    // that showed a part, lie on the screen's free area.
    void ExpectTopRowOnScreen(QAbstractButton* partButton) const {
        EXPECT_TRUE(Available().contains(dlg->frameGeometry()))
            << "window " << Text(dlg->frameGeometry()) << " on " << Text(Available());
        const auto* topRow = dlg->findChild<QHBoxLayout*>("topRow");
        ASSERT_NE(topRow, nullptr);
        std::vector<QWidget*> controls{partButton};
        for (int i = 0; i < topRow->count(); ++i) {
            if (QWidget* w = topRow->itemAt(i)->widget(); w && w->isVisible()) {
                controls.push_back(w);
            }
        }
        ASSERT_GT(controls.size(), 6u);
        for (const QWidget* w : controls) {
            EXPECT_TRUE(Available().contains(GlobalRect(w)))
                << w->objectName().toStdString() << " at " << Text(GlobalRect(w));
        }
    }
};

// Each part, and both, shown by their buttons: the window grows only as far as the screen
// lets it, Exit and the top row stay on screen, and hiding the parts gives the width back.
TEST_F(WindowFitTest, ShowingThePartsKeepsTheTopRowOnScreenAndGivesTheRoomBack) {
    StartShown();
    struct Row {
        const char* name;
        bool preview;
        bool videoControls;
    };
    for (const Row& row : {Row{"preview", true, false}, Row{"video controls", false, true},
                           Row{"both", true, true}}) {
        SCOPED_TRACE(row.name);
        const int before = dlg->width();
        ExpectTopRowOnScreen(dlg->PreviewButton());
        QAbstractButton* last = nullptr;
        if (row.videoControls) QTest::mouseClick(last = dlg->VideoControlsButton(), Qt::LeftButton);
        if (row.preview) QTest::mouseClick(last = dlg->PreviewButton(), Qt::LeftButton);
        ProcessEvents();
        ASSERT_TRUE(!row.preview || dlg->Preview()->isVisible());
        ASSERT_TRUE(!row.videoControls || dlg->VideoControlsPart()->isVisible());
        ExpectTopRowOnScreen(last);
        if (row.preview) {
            ASSERT_TRUE(WaitUntil([&] { return dlg->Preview()->PicturesShown() > 0; }));
            // The picture is made for the room the pane has.
            const QSize picture = dlg->Preview()->Picture().size();
            EXPECT_LE(picture.width(), dlg->Preview()->width());
            // Where the screen has room for the panel and half the pane it asks for, the pane
            // is shown whole, not scrolled.
            const int least = dlg->CamControl()->minimumSizeHint().width() +
                              dlg->Preview()->sizeHint().width() / 2 + 40;
            if (!row.videoControls && Available().width() >= least) {
                const QWidget* viewport = dlg->PanelScroll()->viewport();
                EXPECT_TRUE(GlobalRect(viewport).contains(GlobalRect(dlg->Preview())))
                    << Text(GlobalRect(dlg->Preview())) << " in " << Text(GlobalRect(viewport));
            }
        }
        if (row.preview) QTest::mouseClick(dlg->PreviewButton(), Qt::LeftButton);
        if (row.videoControls) QTest::mouseClick(dlg->VideoControlsButton(), Qt::LeftButton);
        ProcessEvents();
        EXPECT_EQ(dlg->width(), before) << "the room is given back";
        ExpectTopRowOnScreen(dlg->PreviewButton());
    }
}

// However small the screen, every control below the camera's row, the restore box and its
// button among them, can be scrolled into view.
TEST_F(WindowFitTest, EveryControlOfThePanelsPartCanBeScrolledTo) {
    StartShown();
    for (QAbstractButton* button : {dlg->VideoControlsButton(), dlg->PreviewButton()}) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    ProcessEvents();
    QScrollArea* scroll = dlg->PanelScroll();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(Available().contains(dlg->frameGeometry()));
    EXPECT_TRUE(Available().contains(GlobalRect(scroll->viewport())))
        << "viewport " << Text(GlobalRect(scroll->viewport()));
    std::vector<QWidget*> controls{dlg->RestoreBox(), dlg->RestoreNowButton()};
    for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QAbstractSlider*>(w) || qobject_cast<QLineEdit*>(w);
        if (control && w->isVisible() && !w->parentWidget()->inherits("QAbstractSpinBox")) {
            controls.push_back(w);
        }
    }
    ASSERT_GT(controls.size(), 40u);
    for (QWidget* w : controls) {
        // Margins of its own size: an edit would only have its cursor shown.
        scroll->ensureWidgetVisible(w, w->width(), w->height());
        const QRect inViewport(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport))
            << w->objectName().toStdString() << " at " << Text(inViewport) << " in "
            << Text(scroll->viewport()->rect());
    }
    for (QAbstractButton* button : {dlg->VideoControlsButton(), dlg->PreviewButton()}) {
        button->setChecked(false);  // not shown at the next start
    }
}

// A place and size kept on a larger screen (or, as under Wayland, a size alone) is brought
// back onto this one at start.
TEST_F(WindowFitTest, AGeometryKeptOnALargerScreenComesBackOnIt) {
    const QRect screen = Available();
    struct Row {
        const char* name;
        QRect kept;
        bool placeKept;
    };
    const Row rows[] = {
        {"to the right and below", QRect(screen.right() - 100, screen.bottom() - 80, 900, 700),
         true},
        {"larger than the screen", QRect(-300, -200, screen.width() + 700, screen.height() + 500),
         true},
        {"a size alone", QRect(0, 0, screen.width() + 600, screen.height() + 400), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settings().clear();
        {
            QWidget larger;
            larger.setGeometry(row.kept);
            QSettings settings = Settings();
            KeepWindowGeometry(settings, larger, row.placeKept ? "xcb" : "wayland");
        }
        bus->Plug(kVendor, kProduct);
        Start();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        ProcessEvents();
        EXPECT_TRUE(screen.contains(dlg->frameGeometry()))
            << Text(dlg->frameGeometry()) << " on " << Text(screen);
        EXPECT_TRUE(screen.contains(GlobalRect(dlg->findChild<QWidget*>("btnExit"))));
        dlg.reset();
    }
}

// Cut to the screen on every platform; moved onto it only where the window chooses its place.
TEST(BringOnScreen, CutsTheSizeAndMovesTheWindowWhereItPlacesItself) {
    const QRect screen = Available();
    const QSize large = screen.size() + QSize(300, 200);
    struct Row {
        const char* platform;
        QRect start;
        bool moved;
    };
    for (const Row& row :
         {Row{"xcb", QRect(QPoint(screen.right() - 50, 40), QSize(400, 300)), true},
          Row{"offscreen", QRect(QPoint(-500, -400), large), true},
          Row{"wayland", QRect(QPoint(0, 0), large), false}}) {
        SCOPED_TRACE(row.platform);
        QWidget window;
        window.setGeometry(row.start);
        BringOnScreen(window, row.platform);
        EXPECT_LE(window.width(), screen.width());
        EXPECT_LE(window.height(), screen.height());
        EXPECT_EQ(window.size(), row.start.size().boundedTo(screen.size()));
        if (row.moved) {
            EXPECT_TRUE(screen.contains(window.frameGeometry())) << Text(window.frameGeometry());
        } else {
            EXPECT_EQ(window.pos(), row.start.topLeft());
        }
    }
}

// Where the screen has room, the window is as it always was: as large as its controls ask,
// never smaller than they need, and without a scroll bar, also with both parts shown.
TEST_F(WindowFitTest, OnALargeScreenNothingScrolls) {
    bus->Plug(kVendor, kProduct);
    Start();
    QScrollArea* scroll = dlg->PanelScroll();
    QWidget* content = scroll->widget();
    const QSize wanted = dlg->sizeHint();
    // With both parts and a frame around it.
    const QSize largest = wanted + QSize(dlg->Preview()->sizeHint().width() +
                                             dlg->VideoControlsPart()->sizeHint().width() + 40,
                                         20);
    if (largest.width() > Available().width() || largest.height() > Available().height()) {
        GTEST_SKIP() << "the screen is smaller than the window with both parts";
    }
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    ProcessEvents();
    EXPECT_EQ(dlg->size(), wanted) << "as large as its controls ask";
    EXPECT_EQ(scroll->minimumSizeHint(), content->minimumSizeHint())
        << "never smaller than the panel needs";
    EXPECT_TRUE(dlg->findChild<QWidget*>("labelVersion")->isVisible());
    for (QAbstractButton* button : {dlg->VideoControlsButton(), dlg->PreviewButton()}) {
        QTest::mouseClick(button, Qt::LeftButton);
        ProcessEvents();
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        EXPECT_EQ(content->size(), scroll->viewport()->size());
        EXPECT_GE(content->width(), content->minimumSizeHint().width());
    }

    // The next window starts with both parts, and nothing scrolls either.
    dlg.reset();
    Settings().remove("window");
    Start();
    scroll = dlg->PanelScroll();
    content = scroll->widget();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    ProcessEvents();
    ASSERT_TRUE(dlg->Preview()->isVisible() && dlg->VideoControlsPart()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    for (QAbstractButton* button : {dlg->VideoControlsButton(), dlg->PreviewButton()}) {
        button->setChecked(false);
    }
}

}  // namespace
}  // namespace kamvio::test
