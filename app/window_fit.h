// How the main window sits on its screen: the part below the camera's row (the panel, the
// parts beside it and the rows under them) is asked for whole where the screen has room and
// scrolls where it has not, the version gives way on a narrow screen, and a part shown beside
// the panel grows the window by its width and gives that back when it goes.
#pragma once

#include <QObject>

#include <initializer_list>
#include <map>
#include <utility>

class QBoxLayout;
class QVBoxLayout;
class QWidget;

namespace kamvio {

class FittingScrollArea;

class WindowFit : public QObject {
    Q_OBJECT
public:
    // The window's own rows: its main layout, the top row with the version in it, and where
    // the part below the camera's row goes.
    struct Rows {
        QBoxLayout* main = nullptr;
        QBoxLayout* topRow = nullptr;
        QWidget* version = nullptr;
        QBoxLayout* panelArea = nullptr;
    };
    // Lays `beside` (the panel, then the parts beside it, each with its stretch) in one row of
    // a column that scrolls, in `rows.panelArea`.
    WindowFit(QWidget& window, Rows rows, std::initializer_list<std::pair<QWidget*, int>> beside);

    // The column, for the rows under the panel, and the area that scrolls it.
    QVBoxLayout* Column() const { return m_column; }
    FittingScrollArea* Scroll() const { return m_scroll; }

    // The first size: the one kept for this platform, else what the controls ask for.
    void GiveFirstSize();
    // Keeps the window within its screen's free area: the panel's part asks at least for no
    // more than the screen leaves it, and the window is cut and moved to fit.
    void Fit();
    // At a show that is not spontaneous: fitted again once the window manager's frame is known,
    // and whenever the window changes screens.
    void Shown();
    // Shows or hides a part beside the panel; the window grows by it or gives back what it grew.
    void ShowPart(QWidget* part, bool shown);

private:
    QWidget& m_window;
    Rows m_rows;
    QVBoxLayout* m_column = nullptr;  // inside m_scroll
    FittingScrollArea* m_scroll = nullptr;
    std::map<const QWidget*, int> m_partGrowth;  // how much the window grew for each part
    bool m_followsScreen = false;
};

// When the window grows, sliders, edits and the status line take the room: every button of
// `window` keeps its size, and the rows of buttons in `panel` stay together at the left.
void KeepButtonsTheirSize(QWidget& window, QWidget& panel);

}  // namespace kamvio
