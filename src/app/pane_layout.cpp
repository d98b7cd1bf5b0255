#include "app/pane_layout.h"

#include <algorithm>

namespace {

const QString EXPLORER_NAME = QStringLiteral("explorer");
const QString OUTPUT_NAME = QStringLiteral("output");
const QString TERMINAL_NAME = QStringLiteral("terminal");
const QString SHELL_NAME = QStringLiteral("shell");

const int EXPLORER_WIDTH = 220;
// The band's share below the editor and beside it; the small shares only decide how much room a
// minimised band gets when it is shown again without a full restore.
const int BOTTOM_BAND_HEIGHT = 260;
const int BOTTOM_BAND_MINIMIZED_HEIGHT = 40;
const int SIDE_BAND_WIDTH = 360;
const int SIDE_BAND_MINIMIZED_WIDTH = 80;

// What is left of an extent after a fixed share, never less than one pixel so the splitter keeps
// the pane instead of collapsing it.
int rest_of(int extent, int share)
{
    return std::max(1, extent - share);
}

} // namespace

QString pane_name(Pane pane)
{
    switch (pane) {
    case Pane::Explorer:
        return EXPLORER_NAME;
    case Pane::Output:
        return OUTPUT_NAME;
    case Pane::Terminal:
        return TERMINAL_NAME;
    case Pane::Shell:
        return SHELL_NAME;
    }
    return QString();
}

std::optional<Pane> pane_from_name(const QString &name)
{
    for (Pane pane : {Pane::Explorer, Pane::Output, Pane::Terminal, Pane::Shell}) {
        if (pane_name(pane) == name)
            return pane;
    }
    return std::nullopt;
}

PaneLayout::Sizes PaneLayout::restored_sizes(QSize window) const
{
    Sizes sizes;
    sizes.main = {EXPLORER_WIDTH, rest_of(window.width(), EXPLORER_WIDTH)};
    if (band == BandPlace::Below) {
        const int share = bottom_minimized ? BOTTOM_BAND_MINIMIZED_HEIGHT : BOTTOM_BAND_HEIGHT;
        sizes.editor_and_band = {rest_of(window.height(), share), share};
    } else {
        const int share = bottom_minimized ? SIDE_BAND_MINIMIZED_WIDTH : SIDE_BAND_WIDTH;
        sizes.editor_and_band = {rest_of(window.width(), share), share};
    }
    return sizes;
}

PaneLayout::Sizes PaneLayout::maximized_sizes(Pane pane, QSize window)
{
    if (pane == Pane::Explorer)
        return {{window.width(), 0}, {}};
    return {{0, window.width()}, {0, window.height()}};
}
