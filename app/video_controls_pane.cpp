/*
 * Builds a scrolling column of editors for the selected camera's video controls and keeps them
 * showing what the camera holds. A listing reaches OnListed, which makes new rows when the control
 * ids differ from the shown ones and then fills them through OnChanged and ShowRow. The other way,
 * an editor's signal passes the control's id to Set or SetToDefault, and changes and refusals come
 * back as signals. Rows hold plain pointers to widgets owned by the m_groups tree, so Clear drops
 * both together. With no controls to show, a message takes the scroll area's place.
 */
#include "app/video_controls_pane.h"

#include <QCoreApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "panel/setting_spin_box.h"

namespace kamvio {

namespace {

// A class with a fixed title is translated under this pane's context; any other shows the name
// held in the set, untranslated.
QString ClassTitle(const VideoControlSet& set, std::uint32_t classId) {
    if (const char* title = VideoControlSet::ClassTitle(classId)) {
        return QCoreApplication::translate("VideoControlsPane", title);
    }
    return QString::fromStdString(set.ClassName(classId));
}

// Why the camera does not take a value of the control now, in words; empty when it does.
QString WhyDisabled(const VideoControl& control) {
    switch (control.Blocked()) {
        case VideoControl::Block::ReadOnly:
            return VideoControlsPane::tr("read-only");
        case VideoControl::Block::Grabbed:
            return VideoControlsPane::tr("in use by another program");
        case VideoControl::Block::Inactive:
            return VideoControlsPane::tr("inactive while its automatic partner is on");
        case VideoControl::Block::None:
            break;
    }
    return {};
}

// A menu value is matched against the items' own index, not their place in the list. With an
// integer menu whose item 2 stands for 50, the value 2 gives "50". A value that no item has falls
// through to the bare number.
QString ValueText(const VideoControlInfo& info, std::int64_t value) {
    switch (info.kind) {
        case VideoControlKind::Boolean:
            return value ? VideoControlsPane::tr("on") : VideoControlsPane::tr("off");
        case VideoControlKind::Menu:
        case VideoControlKind::IntegerMenu:
            for (const VideoMenuItem& item : info.menu) {
                if (item.index != value) continue;
                return info.kind == VideoControlKind::Menu ? QString::fromStdString(item.name)
                                                           : QString::number(item.value);
            }
            break;
        default:
            break;
    }
    return QString::number(value);
}

// What a control takes, for its tooltip.
QString HelpOf(const VideoControlInfo& info) {
    switch (info.kind) {
        case VideoControlKind::Integer:
            // A step below 1 is given as 1, the same floor that the slider and the number box use.
            return VideoControlsPane::tr(
                       "From %1 to %2 in steps of %3; the driver's default is %4.")
                .arg(info.minimum)
                .arg(info.maximum)
                .arg(std::max<std::int64_t>(info.step, 1))
                .arg(info.defaultValue);
        case VideoControlKind::Button:
            return VideoControlsPane::tr("Makes the camera do this once.");
        default:
            return VideoControlsPane::tr("The driver's default is %1.")
                .arg(ValueText(info, info.defaultValue));
    }
}

// An integer control on a slider: one position per step, and (for a range wider than a
// slider holds) several steps per position.
struct SliderScale {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    // How far the value moves per slider position; a whole multiple of the control's step.
    std::int64_t unit = 1;

    // A maximum below the minimum is raised to it, which leaves a range of one value and keeps the
    // bounds in the order std::clamp requires.
    explicit SliderScale(const VideoControlInfo& info)
        : minimum(info.minimum), maximum(std::max(info.maximum, info.minimum)) {
        const std::int64_t step = std::max<std::int64_t>(info.step, 1);
        const std::int64_t steps = (maximum - minimum) / step;
        // The unit grows until the positions fit an int. For 0 to 255 by 1 the division gives 0
        // and the unit is 1. For 0 to 4294967295 by 1 it gives 2, so the unit is 3 and the slider
        // has 1431655765 positions.
        unit = step * (steps / INT_MAX + 1);
    }
    int Positions() const { return static_cast<int>((maximum - minimum) / unit); }
    // Rounds down to a position after bringing the value into the range. With 0 to 255 by 10, the
    // value 57 sits at position 5, which Value turns back into 50, so showing a value and reading
    // it back from the slider is not exact.
    int Position(std::int64_t value) const {
        return static_cast<int>((std::clamp(value, minimum, maximum) - minimum) / unit);
    }
    // unit is 64 bits wide, so the product is too, even where position times unit is more than an
    // int holds.
    std::int64_t Value(int position) const { return minimum + position * unit; }
};

// The number box works in int, while a control's values have 64 bits: what lies outside stops at
// the nearer end instead of wrapping round.
int ToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

// One control's widgets, and how the camera's state is shown on them.
struct VideoControlsPane::Row {
    std::vector<QWidget*> widgets;  // the label first, the Default button last when there is one
    // Two for an integer (slider, then number), one for every other kind; Rebuild chooses the
    // layout by this count.
    std::vector<QWidget*> editors;  // what the user changes the value with
    QLabel* label = nullptr;
    // Null for a Button control, which has no value to put back.
    QToolButton* reset = nullptr;
    // Set for every kind, since ShowRow calls it without a check. It captures the row's widgets by
    // plain pointer, so it must not run once Clear has deleted them.
    std::function<void(const VideoControl&)> show;  // the range and the value
};

VideoControlsPane::VideoControlsPane(CameraVideoControls& controls, QWidget* parent)
    : QWidget(parent), m_controls(controls) {
    setObjectName("videoControls");
    auto* layout = new QVBoxLayout(this);
    // Level with the panel's first groups, which sit below its own margin.
    layout->setContentsMargins(0, style()->pixelMetric(QStyle::PM_LayoutTopMargin), 0, 0);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(m_message);
    // However many controls a camera has, the window keeps its height: they scroll.
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    connect(&m_controls, &CameraVideoControls::ControlsListed, this, &VideoControlsPane::OnListed);
    connect(&m_controls, &CameraVideoControls::ControlChanged, this,
            [this](const VideoControl& control, std::uint32_t) { OnChanged(control); });
    // The signal's own text is left out: OnRefused words the refusal from the error number.
    connect(&m_controls, &CameraVideoControls::SetRefused, this,
            [this](const VideoControl& control, std::int64_t asked, int error, const QString&) {
                OnRefused(control, asked, error);
            });
    // The first call gets past the same-camera check even with no camera selected, because
    // m_shownCamera is still unset. It puts up a message, which the listing below replaces if the
    // controls were already read before this pane connected to the signals.
    FollowSelection();
    if (!m_controls.Controls().controls.empty()) {
        OnListed(m_controls.Controls(), VideoStatus::Success());
    }
}

// Defined here, where Row is a complete type, so that the pointers in m_rows can destroy their
// rows.
VideoControlsPane::~VideoControlsPane() = default;

void VideoControlsPane::FollowSelection() {
    // For the camera already shown nothing is cleared, so its rows or its message stay. For
    // another one the old rows go at once, before its listing arrives, so they cannot be used on
    // the wrong camera.
    if (m_shownCamera && m_controls.Camera() == *m_shownCamera) return;
    m_shownCamera = m_controls.Camera();
    Clear(m_shownCamera->empty() ? tr("No camera selected.")
                                 : tr("Reading the camera's video controls..."));
}

QString VideoControlsPane::Message() const {
    // isHidden tells whether the label itself was hidden, so the message is still reported while
    // the whole pane is not on screen.
    return m_message->isHidden() ? QString() : m_message->text();
}

QWidget* VideoControlsPane::DefaultButton(std::uint32_t id) const {
    const auto row = m_rows.find(id);
    // Null both for an id without a row and for a Button control's row.
    return row == m_rows.end() ? nullptr : row->second->reset;
}

QStringList VideoControlsPane::GroupTitles() const {
    QStringList titles;
    if (!m_groups) return titles;
    // Finds the titles by the object name that Rebuild gives them; the controls' labels have none
    // and are passed over.
    for (const QLabel* title : m_groups->findChildren<QLabel*>("groupTitle")) {
        titles << title->text();
    }
    return titles;
}

std::vector<QWidget*> VideoControlsPane::WidgetsOf(std::uint32_t id) const {
    const auto row = m_rows.find(id);
    return row == m_rows.end() ? std::vector<QWidget*>{} : row->second->widgets;
}

void VideoControlsPane::Clear(const QString& message) {
    // The rows go before the widgets they point to. Emptying m_shownIds makes the next listing
    // with controls differ from it, so OnListed builds the rows anew.
    m_rows.clear();
    m_shownIds.clear();
    m_groups = nullptr;
    // takeWidget hands the column over to the caller, so it is deleted here, and the groups and
    // editors go with it as its children. Before the first Rebuild it returns null, which delete
    // accepts.
    delete m_scroll->takeWidget();
    m_scroll->hide();
    m_message->setText(message);
    m_message->show();
}

void VideoControlsPane::OnListed(const VideoControlSet& set, const VideoStatus& status) {
    // Noted for failures too, so that a later FollowSelection for the same camera does not replace
    // the outcome with the "Reading" message.
    m_shownCamera = m_controls.Camera();
    if (!status) {
        Clear(status.error == ENODEV
                  ? tr("This camera has no video device, so it has no video controls.")
                  : tr("The camera's video controls cannot be read: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(status.error))));
        return;
    }
    if (set.controls.empty()) {
        Clear(tr("This camera's video device offers no controls."));
        return;
    }
    // Listed again with the same controls (the same camera chosen again): the rows stay, so
    // that nothing jumps or loses the focus; only what they show follows.
    std::vector<std::uint32_t> ids;
    for (const VideoControl& control : set.controls) ids.push_back(control.info.id);
    // The order counts as well as the ids: Rebuild notes them class by class, and a listing in
    // another order makes new rows.
    if (ids != m_shownIds) Rebuild(set);
    // Needed after a Rebuild as well as for kept rows, since MakeRow gives the editors no range,
    // value or enabled state.
    for (const VideoControl& control : set.controls) OnChanged(control);
}

void VideoControlsPane::Rebuild(const VideoControlSet& set) {
    Clear({});
    // Clear has just shown the message label with an empty text; hidden, it takes no room above
    // the groups.
    m_message->hide();
    m_groups = new QWidget;
    auto* column = new QVBoxLayout(m_groups);
    column->setContentsMargins(0, 0, 0, 0);
    for (const VideoControlClass& videoClass : set.classes) {
        QFrame* group = nullptr;
        QGridLayout* grid = nullptr;
        for (const VideoControl& control : set.controls) {
            // The whole set is gone through once per class, and the box is made at the first
            // match, so a class without controls leaves no empty box.
            if (control.info.ClassId() != videoClass.id) continue;
            // A group as the panel's are: a framed box with its title in bold at the top.
            if (!group) {
                group = new QFrame(m_groups);
                group->setFrameShape(QFrame::StyledPanel);
                grid = new QGridLayout(group);
                grid->setColumnStretch(1, 1);
                auto* title = new QLabel(ClassTitle(set, videoClass.id), group);
                title->setObjectName("groupTitle");
                title->setTextFormat(Qt::PlainText);
                title->setStyleSheet("font-weight: bold;");
                grid->addWidget(title, 0, 0, 1, 4);
                column->addWidget(group);
            }
            std::unique_ptr<Row> row = MakeRow(control, group);
            // Taken once, before the label is added, because adding a widget there raises the
            // count. The title fills row 0, so the first control gets row 1.
            const int line = grid->rowCount();
            grid->addWidget(row->label, line, 0);
            // An integer's slider and number; every other kind's one editor spans both.
            if (row->editors.size() == 2) {
                grid->addWidget(row->editors[0], line, 1);
                grid->addWidget(row->editors[1], line, 2);
            } else if (qobject_cast<QPushButton*>(row->editors[0])) {
                grid->addWidget(row->editors[0], line, 1, 1, 2, Qt::AlignLeft);  // its own size
            } else {
                grid->addWidget(row->editors[0], line, 1, 1, 2);
            }
            if (row->reset) grid->addWidget(row->reset, line, 3);
            m_shownIds.push_back(control.info.id);
            m_rows[control.info.id] = std::move(row);
        }
    }
    // Takes up the spare height, so that a few groups stay together at the top.
    column->addStretch(1);
    m_scroll->setWidget(m_groups);
    // The horizontal scroll bar is switched off, so a narrower area would cut off the right-hand
    // ends of the rows. The vertical bar's width is added because it takes its room from the same
    // area.
    m_scroll->setMinimumWidth(m_groups->minimumSizeHint().width() +
                              m_scroll->verticalScrollBar()->sizeHint().width());
    m_scroll->show();
    // Emitted once the column and its width are in place, but before OnListed has filled the rows
    // with values.
    emit RowsMade();
}

std::unique_ptr<VideoControlsPane::Row> VideoControlsPane::MakeRow(const VideoControl& control,
                                                                   QWidget* group) {
    auto row = std::make_unique<Row>();
    // The handlers keep the id and not the control, which is a reference into a set that a later
    // listing may replace; those that need the control look it up again.
    const std::uint32_t id = control.info.id;
    const QString name = QString::fromStdString(control.info.name);
    row->label = new QLabel(name, group);
    row->label->setTextFormat(Qt::PlainText);
    switch (control.info.kind) {
        case VideoControlKind::Integer: {
            auto* slider = new QSlider(Qt::Horizontal, group);
            auto* number = new SettingSpinBox(group);
            number->setAccessibleName(name);
            slider->setAccessibleName(name);
            // Shared by the slider's handler and show, so that when show takes over a changed
            // range, the next move of the slider is converted with it.
            auto scale = std::make_shared<SliderScale>(control.info);
            // Each position the user moves to is a change; the camera layer keeps only the
            // newest of a control's changes waiting, so a drag sends what the camera can take.
            connect(slider, &QSlider::valueChanged, this, [this, id, number, scale](int position) {
                const std::int64_t value = scale->Value(position);
                number->ShowValue(ToInt(value));
                m_controls.Set(id, value);
            });
            // Let go: the slider shows what the camera holds, which it did not while held (when
            // a change is still on its way, its answer shows it).
            connect(slider, &QSlider::sliderReleased, this, [this, id] {
                const VideoControl* now = m_controls.Controls().Find(id);
                if (now && !m_controls.Busy()) OnChanged(*now);
            });
            connect(number, &SettingSpinBox::ValueChosen, this, [this, id](int typed) {
                // The typed number is fitted to the step of the control as it is listed now. If
                // the control is no longer there, nothing is sent.
                const VideoControl* now = m_controls.Controls().Find(id);
                if (now) m_controls.Set(id, VideoValueOnStep(now->info, typed));
            });
            connect(number, &SettingSpinBox::Refused, this, &VideoControlsPane::ValueRefused);
            row->editors = {slider, number};
            row->show = [slider, number, scale](const VideoControl& shown) {
                *scale = SliderScale(shown.info);
                // Without this, setRange or setValue could emit valueChanged and write to the
                // camera what was merely being shown: a held 57 on a scale of tens would be set to
                // 50.
                const QSignalBlocker quietSlider(slider);
                const QSignalBlocker quietNumber(number);
                slider->setRange(0, scale->Positions());
                // A page is a tenth of the slider, but at least one position: 25 positions give 2,
                // and 5 give 1 instead of 0.
                slider->setPageStep(std::max(1, scale->Positions() / 10));
                number->setRange(ToInt(shown.info.minimum), ToInt(shown.info.maximum));
                number->setSingleStep(ToInt(std::max<std::int64_t>(shown.info.step, 1)));
                // While the user holds the slider, it and its number stay under their hand.
                if (slider->isSliderDown()) return;
                // With no value known the slider keeps its place, and the number box is told that
                // there is none.
                if (shown.value) slider->setValue(scale->Position(*shown.value));
                number->ShowValue(shown.value ? std::optional<int>(ToInt(*shown.value))
                                              : std::nullopt);
            };
            break;
        }
        case VideoControlKind::Boolean: {
            auto* check = new QCheckBox(group);
            check->setAccessibleName(name);
            // clicked comes from a user's action and not from setChecked, so showing a state does
            // not send it back.
            connect(check, &QCheckBox::clicked, this,
                    [this, id](bool on) { m_controls.Set(id, on ? 1 : 0); });
            row->editors = {check};
            row->show = [check](const VideoControl& shown) {
                const QSignalBlocker quiet(check);
                // A value not known yet shows as unchecked, as 0 does.
                check->setChecked(shown.value.value_or(0) != 0);
            };
            break;
        }
        case VideoControlKind::Menu:
        case VideoControlKind::IntegerMenu: {
            auto* list = new QComboBox(group);
            list->setAccessibleName(name);
            for (const VideoMenuItem& item : control.info.menu) {
                // The item's index is kept as data because it can differ from the place in the
                // list: with items 1 and 3, choosing the second line must send 3, not 1.
                list->addItem(ValueText(control.info, item.index),
                              QVariant::fromValue<qlonglong>(item.index));
            }
            connect(list, &QComboBox::activated, this, [this, id, list](int index) {
                m_controls.Set(id, list->itemData(index).toLongLong());
            });
            row->editors = {list};
            row->show = [list](const VideoControl& shown) {
                const QSignalBlocker quiet(list);
                // An unknown value, or one that no item has, gives -1, which leaves the list with
                // nothing selected.
                list->setCurrentIndex(
                    shown.value ? list->findData(QVariant::fromValue<qlonglong>(*shown.value))
                                : -1);
            };
            break;
        }
        case VideoControlKind::Button: {
            auto* button = new QPushButton(tr("Press"), group);
            button->setAccessibleName(name);
            // In a dialog a push button is otherwise auto-default and would take over from Exit as
            // the default button while it has the focus.
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, id] { m_controls.Set(id, 1); });
            row->editors = {button};
            // A button has no value to show, but ShowRow still needs something to call.
            row->show = [](const VideoControl&) {};
            break;
        }
    }
    row->label->setBuddy(row->editors.front());
    if (control.info.kind != VideoControlKind::Button) {
        row->reset = new QToolButton(group);
        row->reset->setText(tr("Default"));
        row->reset->setAccessibleName(tr("Default of %1").arg(name));
        connect(row->reset, &QToolButton::clicked, this,
                [this, id] { m_controls.SetToDefault(id); });
    }
    row->widgets.push_back(row->label);
    row->widgets.insert(row->widgets.end(), row->editors.begin(), row->editors.end());
    if (row->reset) row->widgets.push_back(row->reset);
    return row;
}

void VideoControlsPane::OnChanged(const VideoControl& control) {
    const auto found = m_rows.find(control.info.id);
    // A change can name a control without a row, for example after Clear; it is dropped.
    if (found == m_rows.end()) return;
    ShowRow(*found->second, control);
}

void VideoControlsPane::ShowRow(Row& row, const VideoControl& control) {
    // Runs for a blocked control too, so a greyed editor still follows the camera's value.
    row.show(control);
    // A control the camera does not take now is greyed, and says why.
    const QString why = WhyDisabled(control);
    const QString help = why.isEmpty() ? HelpOf(control.info) : why;
    for (QWidget* editor : row.editors) {
        editor->setEnabled(why.isEmpty());
        editor->setToolTip(help);
        editor->setAccessibleDescription(help);
        editor->setProperty("help", help);  // what a number box shows again after a refusal
    }
    row.label->setToolTip(help);
    if (row.reset) {
        row.reset->setEnabled(why.isEmpty());
        row.reset->setToolTip(why.isEmpty()
                                  ? tr("Sets the driver's default: %1")
                                        .arg(ValueText(control.info, control.info.defaultValue))
                                  : why);
    }
}

void VideoControlsPane::OnRefused(const VideoControl& control, std::int64_t asked, int error) {
    const QString name = QString::fromStdString(control.info.name);
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    // A button has no value worth naming, so its message leaves out what was asked. For a menu,
    // ValueText gives the item's text instead of its index.
    emit ValueRefused(
        control.info.kind == VideoControlKind::Button
            ? tr("%1 was not pressed: %2").arg(name, why)
            : tr("%1 was not set to %2: %3").arg(name, ValueText(control.info, asked), why));
}

void VideoControlsPane::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape stay in the pane: they must not end the program (Exit is the window's
    // default button). Enter on a button or a box does what a click does.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The cast gives null when the focus is on something other than a button or check box.
        // Enter then does nothing, but is still accepted so that it does not travel up to the
        // window.
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        if (button && isAncestorOf(button)) button->click();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace kamvio
