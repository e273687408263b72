#include "app/window_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "app/window_geometry.h"
#include "res/config_paths.h"

namespace kamvio {

WindowFit::WindowFit(QWidget& window, Rows rows,
                     std::initializer_list<std::pair<QWidget*, int>> beside)
    : QObject(&window), m_window(window), m_rows(rows) {
    auto* row = new QHBoxLayout;
    for (const auto& [part, stretch] : beside) row->addWidget(part, stretch);
    // All of it asked for where the screen has room, scrolled where it has not.
    auto* column = new QWidget;
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(m_rows.main->spacing());
    m_column->addLayout(row);
    m_scroll = new FittingScrollArea(&m_window);
    m_scroll->setObjectName("panelScroll");
    m_scroll->setWidget(column);
    m_rows.panelArea->addWidget(m_scroll);
}

void WindowFit::GiveFirstSize() {
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    if (RestoreKeptGeometry(settings, m_window, QGuiApplication::platformName())) return;
    // The first time, the size its controls ask for (a window manager would cut a new window
    // to two thirds of the screen, eliding the status line), with the panel's part laid out as
    // it is now.
    m_column->activate();
    m_window.resize(m_window.sizeHint());
}

void WindowFit::Fit() {
    const QScreen* shownOn = m_window.screen();
    if (!shownOn) return;
    // The panel's part as its controls are now (a part may have come or gone just now), and
    // the height of the rows above it with the window's margins, as the layout adds them up.
    m_column->activate();
    m_scroll->SetMinimumBound({});
    m_rows.panelArea->invalidate();
    const int rest = m_rows.main->minimumSize().height() - m_scroll->minimumSizeHint().height();
    const QMargins margins = m_rows.main->contentsMargins();
    const QSize frame = m_window.frameGeometry().size() - m_window.size();
    const QSize room =
        shownOn->availableGeometry().size() - frame - QSize(margins.left() + margins.right(), 0);
    m_scroll->SetMinimumBound(room - QSize(0, rest));
    // On a screen too narrow for all of the top row (a large scale), the version gives way
    // to the buttons.
    QWidget* version = m_rows.version;
    m_rows.topRow->invalidate();
    const int topRow =
        m_rows.topRow->minimumSize().width() +
        (version->isHidden() ? version->sizeHint().width() + m_rows.topRow->spacing() : 0);
    version->setVisible(topRow <= room.width());
    m_rows.panelArea->invalidate();
    m_rows.main->activate();
    BringOnScreen(m_window, QGuiApplication::platformName());
}

void WindowFit::Shown() {
    // The frame the window manager gives the window is known once it is shown.
    QMetaObject::invokeMethod(this, &WindowFit::Fit, Qt::QueuedConnection);
    if (!m_followsScreen && m_window.windowHandle()) {
        m_followsScreen = true;
        connect(m_window.windowHandle(), &QWindow::screenChanged, this, &WindowFit::Fit);
    }
}

void WindowFit::ShowPart(QWidget* part, bool shown) {
    // The window grows by the part as far as the screen has room, and gives back what it grew
    // by when the part goes (the part's width when it was shown at start).
    const int room = std::max(part->sizeHint().width(), part->minimumSizeHint().width()) +
                     m_rows.main->spacing();
    const auto grown = m_partGrowth.find(part);
    const int change = shown ? room : -(grown != m_partGrowth.end() ? grown->second : room);
    if (grown != m_partGrowth.end()) m_partGrowth.erase(grown);
    part->setVisible(shown);
    Fit();  // the window's smallest size with or without the part, at once
    if (!m_window.isMaximized() && !m_window.isFullScreen()) {
        const int before = m_window.width();
        m_window.resize(std::max(m_window.width() + change, m_window.minimumSizeHint().width()),
                        m_window.height());
        BringOnScreen(m_window, QGuiApplication::platformName());
        if (shown) m_partGrowth[part] = m_window.width() - before;
    }
}

void KeepButtonsTheirSize(QWidget& window, QWidget& panel) {
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(button)) continue;
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    for (QHBoxLayout* row : panel.findChildren<QHBoxLayout*>()) {
        bool buttons = row->count() > 0;
        for (int i = 0; i < row->count(); ++i) {
            buttons = buttons && qobject_cast<QPushButton*>(row->itemAt(i)->widget());
        }
        if (buttons) row->addStretch(1);
    }
}

}  // namespace kamvio
