#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// The three panes the layout operations name.
enum class Pane { Explorer, Output, Terminal, Shell };

// "explorer", "output", "terminal", "shell": the names the layout operations and their callers use.
QString pane_name(Pane pane);
std::optional<Pane> pane_from_name(const QString &name);

// Where the output band stands: below the editor, or beside it on the right.
enum class BandPlace { Below, Beside };

// The window's pane layout as a value: which panes are minimised or maximised and where the band
// stands, and the splitter sizes that follow from them for a window size. The window applies it.
struct PaneLayout
{
    bool explorer_minimized = false;
    bool bottom_minimized = false;
    std::optional<Pane> maximized;
    BandPlace band = BandPlace::Below;

    struct Sizes
    {
        // explorer | editor and band
        QList<int> main;
        // editor | band, top to bottom or left to right
        QList<int> editor_and_band;
    };
    // The sizes of a restored layout (nothing maximised) in a window of `window` size.
    Sizes restored_sizes(QSize window) const;
    // The sizes with `pane` maximised.
    static Sizes maximized_sizes(Pane pane, QSize window);

    bool operator==(const PaneLayout &) const = default;
};
