// Which of a slider's events ask for a write, on a slider of its own: no panel, no camera.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "model/control_tables.h"
#include "panel/panel_sliders.h"

namespace kamvio::test {
namespace {

// Returns the table's own row, not a copy, because the tests compare its address with the one each
// notification carries. The search result is dereferenced unchecked, so kSliderRows must hold a
// gamma row.
const SliderRow& GammaRow() {
    return *std::find_if(std::begin(kSliderRows), std::end(kSliderRows),
                         [](const SliderRow& row) { return row.controlId == IDC_SLIDER_GAMMA; });
}

// Delivers the event before returning, so the event can live on the stack. Unlike QTest::keyClick
// it can send a press without its release and mark an event as auto-repeat, which the held-key
// case needs.
void SendKey(QSlider* slider, QEvent::Type type, Qt::Key key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(slider, &event);
}

// Near the end of the groove, to the right of a thumb that stands in the middle.
QPoint BesideTheThumb(const QSlider* slider) {
    return {slider->width() - 3, slider->height() / 2};
}

class PanelSlidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* grid = new QGridLayout(&panel);
        auto* label = new QLabel("Gamma", &panel);
        slider = new QSlider(Qt::Horizontal, &panel);
        label->setBuddy(slider);
        grid->addWidget(label, 0, 0);
        grid->addWidget(slider, 0, 1);
        slider->setRange(row.minimum, row.maximum);  // 0 to 10, as on the panel
        // A page of 2 keeps the two kinds of move apart: from 5 a page lands on 7, a single step
        // on 6.
        slider->setPageStep(2);
        const PanelSliders::Slider wired[] = {{slider, &row}};
        // Built here rather than with the fixture, since the slider it is wired to exists only
        // now.
        sliders.emplace(&panel, wired);
        QObject::connect(&*sliders, &PanelSliders::Notification,
                         [this](const SliderRow& from, int position) {
                             EXPECT_EQ(&from, &row);
                             reported.push_back(position);
                         });
        // Clicks are aimed by the slider's width, which the layout settles once the panel has its
        // size and is shown. If the window is never exposed, the assertion stops the test before
        // its body runs.
        panel.resize(300, 40);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    const SliderRow& row = GammaRow();
    QWidget panel;
    QSlider* slider = nullptr;
    std::optional<PanelSliders> sliders;  // goes before the panel
    std::vector<int> reported;
};

TEST_F(PanelSlidersTest, EachOperationReportsItsStepsAndItsEnd) {
    struct Row {
        const char* name;
        std::function<void(QSlider*)> operate;
        std::vector<int> reported;  // positions, from 5
    };
    const Row rows[] = {
        {"a step key: the step, then its release",
         [](QSlider* s) { QTest::keyClick(s, Qt::Key_Right); },
         {6, 6}},
        {"a held step key: each step, then the last release only",
         [](QSlider* s) {
             // The first press moves 5 to 6 and the repeated one moves it to 7. The release
             // between them is marked as auto-repeat and reports nothing; only the last release
             // adds the second 7.
             SendKey(s, QEvent::KeyPress, Qt::Key_Right);
             SendKey(s, QEvent::KeyRelease, Qt::Key_Right, true);
             SendKey(s, QEvent::KeyPress, Qt::Key_Right, true);
             SendKey(s, QEvent::KeyRelease, Qt::Key_Right);
         },
         {6, 7, 7}},
        {"a key that is no step", [](QSlider* s) { QTest::keyClick(s, Qt::Key_A); }, {}},
        {"a page beside the thumb, then the release",
         [](QSlider* s) { QTest::mouseClick(s, Qt::LeftButton, {}, BesideTheThumb(s)); },
         {7, 7}},
        {"a right click beside the thumb",
         [](QSlider* s) { QTest::mouseClick(s, Qt::RightButton, {}, BesideTheThumb(s)); },
         {}},
        {"a position set by the program", [](QSlider* s) { s->setSliderPosition(9); }, {9}},
        {"keys and clicks while disabled",
         [](QSlider* s) {
             s->setEnabled(false);
             QTest::keyClick(s, Qt::Key_Right);
             QTest::mouseClick(s, Qt::LeftButton, {}, BesideTheThumb(s));
         },
         {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        slider->setEnabled(true);
        // Each case starts from 5, whatever the one before left. The list is cleared after Show,
        // so it holds only what the operation itself reports.
        sliders->Show(slider, 5);
        reported.clear();
        r.operate(slider);
        EXPECT_EQ(reported, r.reported);
    }
}

// A value not known has no thumb and no number until the user picks one.
TEST_F(PanelSlidersTest, AnUnknownValueBecomesKnownByTheUsersChoiceOnly) {
    // The fixture adds no spin box, so the one found here was made by PanelSliders.
    auto* box = panel.findChild<QAbstractSpinBox*>();
    ASSERT_NE(box, nullptr);
    sliders->Show(slider, 5);
    sliders->Show(slider, std::nullopt);
    EXPECT_FALSE(slider->property("valueKnown").toBool());
    EXPECT_EQ(slider->accessibleDescription(), "Value not known");
    EXPECT_EQ(box->text(), "");
    sliders->Show(slider, std::nullopt);
    EXPECT_TRUE(reported.empty());

    // The slider kept 5 beneath the unknown state, so one step left gives 4, reported once for the
    // press and once for the release.
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_TRUE(slider->property("valueKnown").toBool());
    EXPECT_EQ(slider->accessibleDescription(), "");
    EXPECT_EQ(box->text(), "4");
    EXPECT_EQ(reported, (std::vector<int>{4, 4}));
}

}  // namespace
}  // namespace kamvio::test
