// The panel's sliders: which of a slider's events make a write, the number beside each slider,
// and a slider whose value is not known drawn without its thumb. The panel owns the tables and
// the writes; this tells it when a slider's position is to be written.
#pragma once

#include <QObject>

#include <optional>
#include <span>
#include <unordered_map>

#include "model/control_tables.h"

class QAbstractSlider;
class QSlider;
class QWidget;

namespace kamvio {

class SettingSpinBox;

class PanelSliders : public QObject {
    Q_OBJECT
public:
    struct Slider {
        QSlider* slider;
        const SliderRow* row;
    };

    // Adds a number box beside each slider in `panel`'s grid and watches the sliders. The
    // sliders' ranges and start values are set already; each starts with its value known.
    PanelSliders(QWidget* panel, std::span<const Slider> sliders);

    // Sets a slider to `position` as the user would: it and its number move, and the
    // position is reported once.
    void Choose(QSlider* slider, int position);
    // Shows a value as the camera holds it, reporting nothing; no value: no thumb, no number.
    void Show(QSlider* slider, std::optional<int> value);

signals:
    // One notification of a slider: `position` is to be written to `row`'s register.
    void Notification(const kamvio::SliderRow& row, int position);
    // A number typed beside a slider was refused (out of its range): why.
    void ValueRefused(const QString& why);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void AddSliderValueBoxes(std::span<const Slider> sliders);
    void OnSliderNotification(QAbstractSlider* slider);
    void FilterSliderEvent(QAbstractSlider* slider, QEvent* e);
    void SetSliderQuietly(QSlider* slider, int position);
    void SetValueKnown(QSlider* slider, bool known);
    static void PaintUnknownSlider(QSlider* slider);
    // The number box of a slider, or null for any other control.
    SettingSpinBox* ValueBoxOf(const QObject* control) const;

    QWidget* m_panel;
    std::unordered_map<const QObject*, const SliderRow*> m_sliderRows;
    // The number beside each slider.
    std::unordered_map<const QObject*, SettingSpinBox*> m_sliderValues;
};

}  // namespace kamvio
