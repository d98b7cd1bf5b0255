#include "ui/window/main_window.h"

#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/output/terminal.h"

#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

const QString HORIZONTAL = QStringLiteral("horizontal");
const QString VERTICAL = QStringLiteral("vertical");

const int EXPLORER_WIDTH = 220;
// The band's share below the editor and beside it; the small shares only decide how much room a
// minimised band gets when it is shown again without a full restore.
const int BOTTOM_BAND_HEIGHT = 260;
const int BOTTOM_BAND_MINIMIZED_HEIGHT = 40;
const int SIDE_BAND_WIDTH = 360;
const int SIDE_BAND_MINIMIZED_WIDTH = 80;

const QString BAND_BELOW_GLYPH = QStringLiteral("⇨");
const QString BAND_BELOW_TOOLTIP = QStringLiteral("Move output to the right");
const QString BAND_BESIDE_GLYPH = QStringLiteral("⇦");
const QString BAND_BESIDE_TOOLTIP = QStringLiteral("Move output to bottom");

const QString BOTTOM_MINIMIZED_STATUS
    = QStringLiteral("Output and terminal minimized. Use View to show them.");
const QString EXPLORER_MINIMIZED_STATUS
    = QStringLiteral("Explorer minimized. Use View to show it.");

// What is left of an extent after a fixed share, never less than one pixel so the splitter keeps
// the pane instead of collapsing it.
int rest_of(int extent, int share)
{
    return std::max(1, extent - share);
}

} // namespace

void MainWindow::_restore_layout()
{
    _apply_pane_layout(true);
}

void MainWindow::_apply_pane_layout(bool show_editor_page)
{
    _maximized_pane.reset();

    _main_splitter->show();
    _editor_stack->show();
    if (show_editor_page)
        _editor_stack->setCurrentWidget(_editor_container);
    // A maximised band hid the editor page; showing it while the welcome page is in front would
    // lay it over the welcome page, and the stack shows it anyway once it becomes current.
    if (_editor_stack->currentWidget() == _editor_container)
        _editor_container->show();
    editor->show();
    _editor_and_output->show();

    explorer->setVisible(!_explorer_minimized);
    _bottom_tabs->setVisible(!_bottom_minimized);
    _bottom_tabs->tabBar()->show();

    const int w = width();
    const int h = height();
    _main_splitter->setSizes({EXPLORER_WIDTH, rest_of(w, EXPLORER_WIDTH)});

    if (_editor_and_output->orientation() == Qt::Vertical) {
        const int band = _bottom_minimized ? BOTTOM_BAND_MINIMIZED_HEIGHT : BOTTOM_BAND_HEIGHT;
        _editor_and_output->setSizes({rest_of(h, band), band});
    } else {
        const int band = _bottom_minimized ? SIDE_BAND_MINIMIZED_WIDTH : SIDE_BAND_WIDTH;
        _editor_and_output->setSizes({rest_of(w, band), band});
    }
}

void MainWindow::_minimize_bottom_panel()
{
    _bottom_minimized = true;
    _restore_layout();
    statusBar()->showMessage(BOTTOM_MINIMIZED_STATUS);
}

void MainWindow::_minimize_explorer()
{
    _explorer_minimized = true;
    _restore_layout();
    statusBar()->showMessage(EXPLORER_MINIMIZED_STATUS);
}

void MainWindow::_maximize_pane(const QString &pane)
{
    // The same ▢ button maximises and restores.
    if (_maximized_pane == pane) {
        _restore_layout();
        return;
    }
    if (pane == PANE_EXPLORER)
        _explorer_minimized = false;
    else
        _bottom_minimized = false;
    _restore_layout();

    _maximized_pane = pane;
    _bottom_tabs->tabBar()->hide();

    const int w = width();
    const int h = height();
    if (pane == PANE_EXPLORER) {
        explorer->show();
        _editor_and_output->hide();
        _main_splitter->setSizes({w, 0});
        return;
    }

    explorer->hide();
    // The stack stays in the splitter with its page hidden, so the band can take all the room.
    _editor_container->hide();
    _bottom_tabs->show();
    _bottom_tabs->setCurrentWidget(pane == PANE_OUTPUT ? _output_container : terminal_panel);
    _editor_and_output->setSizes({0, h});
    _main_splitter->setSizes({0, w});
    if (pane == PANE_TERMINAL)
        terminal_panel->focus_input();
}

void MainWindow::_show_explorer()
{
    _restore_layout();
    _explorer_minimized = false;
    explorer->show();
}

void MainWindow::_show_bottom_panel(const QString &pane)
{
    // Restored with the flags as they are, so a minimised band comes back at its small share.
    _restore_layout();
    _bottom_minimized = false;
    _bottom_tabs->show();
    _bottom_tabs->setCurrentWidget(pane == PANE_OUTPUT ? _output_container : terminal_panel);
    if (pane == PANE_TERMINAL)
        terminal_panel->focus_input();
}

void MainWindow::_focus_terminal()
{
    _show_bottom_panel(PANE_TERMINAL);
}

void MainWindow::_toggle_output_orientation()
{
    _output_orientation = _output_orientation == HORIZONTAL ? VERTICAL : HORIZONTAL;
    if (_output_orientation == VERTICAL) {
        _output_orientation_button->setText(BAND_BESIDE_GLYPH);
        _output_orientation_button->setToolTip(BAND_BESIDE_TOOLTIP);
        _editor_and_output->setOrientation(Qt::Horizontal);
    } else {
        _output_orientation_button->setText(BAND_BELOW_GLYPH);
        _output_orientation_button->setToolTip(BAND_BELOW_TOOLTIP);
        _editor_and_output->setOrientation(Qt::Vertical);
    }
    _restore_layout();
}
