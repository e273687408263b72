#include "panel/panel_sliders.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

#include "panel/setting_spin_box.h"

namespace kamvio {

namespace {

bool IsSliderKey(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

}  // namespace

PanelSliders::PanelSliders(QWidget* panel, std::span<const Slider> sliders) : m_panel(panel) {
    for (const Slider& wired : sliders) {
        QSlider* slider = wired.slider;
        m_sliderRows.emplace(slider, wired.row);
        slider->setProperty("valueKnown", true);  // the panel's start state, as drawn
        slider->installEventFilter(this);
        connect(slider, &QAbstractSlider::actionTriggered, this, [this, slider](int action) {
            if (action != QAbstractSlider::SliderNoAction) OnSliderNotification(slider);
        });
        // Letting go of the thumb reports its final position and then the end of the drag.
        connect(slider, &QAbstractSlider::sliderReleased, this, [this, slider] {
            OnSliderNotification(slider);
            OnSliderNotification(slider);
        });
    }
    AddSliderValueBoxes(sliders);
}

void PanelSliders::Choose(QSlider* slider, int position) {
    SetSliderQuietly(slider, position);
    OnSliderNotification(slider);
}

void PanelSliders::Show(QSlider* slider, std::optional<int> value) {
    if (value) {
        SetSliderQuietly(slider, *value);
    } else if (SettingSpinBox* box = ValueBoxOf(slider)) {
        box->ShowValue(std::nullopt);
    }
    SetValueKnown(slider, value.has_value());
}

bool PanelSliders::eventFilter(QObject* watched, QEvent* e) {
    auto* slider = static_cast<QSlider*>(watched);  // only the sliders are watched
    if (e->type() == QEvent::Paint && !slider->property("valueKnown").toBool()) {
        PaintUnknownSlider(slider);
        return true;
    }
    if (e->type() == QEvent::EnabledChange) {
        // A slider's number goes with it.
        if (SettingSpinBox* box = ValueBoxOf(slider)) box->setEnabled(slider->isEnabled());
    }
    FilterSliderEvent(slider, e);
    return false;  // the slider otherwise goes on to handle the event itself
}

void PanelSliders::FilterSliderEvent(QAbstractSlider* slider, QEvent* e) {
    if (!slider->isEnabled()) return;
    if (e->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Releasing a step key ends the operation, which reports the position once more.
        if (!key->isAutoRepeat() && IsSliderKey(key->key())) OnSliderNotification(slider);
    } else if (e->type() == QEvent::MouseButtonRelease) {
        // A release after paging beside the thumb ends that operation; a release of the
        // thumb itself is reported by sliderReleased.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && !slider->isSliderDown()) {
            OnSliderNotification(slider);
        }
    }
}

void PanelSliders::OnSliderNotification(QAbstractSlider* slider) {
    // The user's newest choice shows until the camera has answered it.
    SetValueKnown(static_cast<QSlider*>(slider), true);
    emit Notification(*m_sliderRows.at(slider), slider->sliderPosition());
}

void PanelSliders::SetSliderQuietly(QSlider* slider, int position) {
    // Set up or shown from the camera: no notification, so nothing is written.
    {
        const QSignalBlocker quiet(slider);
        slider->setValue(position);
    }
    if (SettingSpinBox* box = ValueBoxOf(slider)) box->ShowValue(slider->value());
}

void PanelSliders::SetValueKnown(QSlider* slider, bool known) {
    if (slider->property("valueKnown").toBool() == known) return;
    slider->setProperty("valueKnown", known);
    slider->setAccessibleDescription(known ? QString() : tr("Value not known"));
    slider->update();
}

void PanelSliders::PaintUnknownSlider(QSlider* slider) {
    // The groove alone: where the camera's value is not known there is no thumb to show it.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_SliderGroove;
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->orientation() == Qt::Horizontal
                            ? slider->invertedAppearance() != (option.direction == Qt::RightToLeft)
                            : !slider->invertedAppearance();
    QPainter painter(slider);
    slider->style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, slider);
}

void PanelSliders::AddSliderValueBoxes(std::span<const Slider> sliders) {
    // A number beside each slider, in the column after it, where an exact value can be typed.
    // The slider's own label stays its buddy, so the slider keeps its accessible name; the box
    // is named after the same label.
    for (const Slider& wired : sliders) {
        QSlider* slider = wired.slider;
        for (auto* grid : m_panel->findChildren<QGridLayout*>()) {
            const int index = grid->indexOf(slider);
            if (index < 0) continue;
            int r = 0, c = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &r, &c, &rowSpan, &columnSpan);
            auto* box = new SettingSpinBox(m_panel);
            box->setObjectName(slider->objectName() + "Value");
            box->setRange(wired.row->minimum, wired.row->maximum);
            box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            box->setEnabled(slider->isEnabled());
            for (QLabel* label : m_panel->findChildren<QLabel*>()) {
                if (label->buddy() == slider) box->setAccessibleName(label->text());
            }
            grid->addWidget(box, r, c + columnSpan);
            m_sliderValues[slider] = box;
            // The box follows the slider as it moves, and a chosen number moves the slider and
            // is written once, as the slider's own write.
            connect(slider, &QAbstractSlider::valueChanged, box,
                    [box](int value) { box->ShowValue(value); });
            connect(box, &SettingSpinBox::ValueChosen, this,
                    [this, slider](int value) { Choose(slider, value); });
            connect(box, &SettingSpinBox::Refused, this, &PanelSliders::ValueRefused);
            QWidget::setTabOrder(slider, box);
            break;
        }
        if (SettingSpinBox* box = ValueBoxOf(slider)) box->ShowValue(slider->value());
    }
    // One width for all, that of the widest number, so that they stand in line.
    int width = 0;
    for (const auto& [slider, box] : m_sliderValues)
        width = std::max(width, box->sizeHint().width());
    for (const auto& [slider, box] : m_sliderValues) box->setMinimumWidth(width);
}

SettingSpinBox* PanelSliders::ValueBoxOf(const QObject* control) const {
    const auto found = m_sliderValues.find(control);
    return found == m_sliderValues.end() ? nullptr : found->second;
}

}  // namespace kamvio
