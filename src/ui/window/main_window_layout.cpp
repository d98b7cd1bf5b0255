/*
 * Shows, hides and sizes the window's panes: the explorer, the editor stack and the tabbed band
 * with output, terminal and shell. `_layout` keeps the state (maximised pane, two minimised flags,
 * place of the band), and the pane operations go through `restore_layout`, which ends any
 * maximising and applies the flags to the widgets. Window geometry and splitter positions travel
 * separately, through an INI file under the home folder.
 */
#include "ui/window/main_window.h"

#include "ui/explorer/explorer.h"
#include "ui/output/shell_panel.h"
#include "ui/output/terminal.h"
#include "ui/window/document_tabs.h"
#include "ui/window/window_settings.h"

#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Named for where the band is now; glyph and tooltip announce the move that the next click makes.
const QString BAND_BELOW_GLYPH = QStringLiteral("⇨");
const QString BAND_BELOW_TOOLTIP = QStringLiteral("Move output to the right");
const QString BAND_BESIDE_GLYPH = QStringLiteral("⇦");
const QString BAND_BESIDE_TOOLTIP = QStringLiteral("Move output to bottom");

const QString BOTTOM_MINIMIZED_STATUS
    = QStringLiteral("Output and terminal minimized. Use View to show them.");
const QString EXPLORER_MINIMIZED_STATUS
    = QStringLiteral("Explorer minimized. Use View to show it.");

const QString GEOMETRY_KEY = QStringLiteral("window/geometry");
const QString MAIN_SPLITTER_KEY = QStringLiteral("window/main_splitter");
const QString BAND_SPLITTER_KEY = QStringLiteral("window/band_splitter");

} // namespace

QString window_settings_file()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral(".config/duvo/duvo.conf"));
}

void MainWindow::restore_layout()
{
    _apply_pane_layout(true);
}

// With false, the stack keeps whichever page is in front; the flags and sizes are applied either
// way.
void MainWindow::_apply_pane_layout(bool show_editor_page)
{
    _layout.maximized.reset();

    _main_splitter->show();
    _editor_stack->show();
    if (show_editor_page)
        _show_editor();
    // A maximised band hid the editor page; showing it while the welcome page is in front would
    // lay it over the welcome page, and the stack shows it anyway once it becomes current.
    if (_editor_stack->currentWidget() == _tabs)
        _tabs->show();
    _editor_and_output->show();

    _explorer->setVisible(!_layout.explorer_minimized);
    _bottom_tabs->setVisible(!_layout.bottom_minimized);
    _bottom_tabs->tabBar()->show();

    // Relative weights are enough here: QSplitter spreads any difference from its real extent in
    // proportion.
    const PaneLayout::Sizes sizes = _layout.restored_sizes(size());
    _main_splitter->setSizes(sizes.main);
    _editor_and_output->setSizes(sizes.editor_and_band);
}

// The flag has to be set before `restore_layout`, which reads it to hide the band.
void MainWindow::minimize_bottom_panel()
{
    _layout.bottom_minimized = true;
    restore_layout();
    statusBar()->showMessage(BOTTOM_MINIMIZED_STATUS);
}

void MainWindow::minimize_explorer()
{
    _layout.explorer_minimized = true;
    restore_layout();
    statusBar()->showMessage(EXPLORER_MINIMIZED_STATUS);
}

void MainWindow::maximize_pane(const QString &name)
{
    const std::optional<Pane> pane = pane_from_name(name);
    if (!pane)
        return;
    // The same ▢ button maximises and restores.
    if (_layout.maximized == pane) {
        restore_layout();
        return;
    }
    // A pane that was minimised must stay visible when it is later restored from its maximised
    // state, so its flag is cleared for good.
    if (pane == Pane::Explorer)
        _layout.explorer_minimized = false;
    else
        _layout.bottom_minimized = false;
    restore_layout();

    // Recorded only now because `restore_layout` resets it; set earlier, a second click on the
    // button would maximise again instead of restoring.
    _layout.maximized = pane;
    _bottom_tabs->tabBar()->hide();
    const PaneLayout::Sizes sizes = PaneLayout::maximized_sizes(*pane, size());
    if (pane == Pane::Explorer) {
        _explorer->show();
        _editor_and_output->hide();
        _main_splitter->setSizes(sizes.main);
        return;
    }

    _explorer->hide();
    // The stack stays in the splitter with its page hidden, so the band can take all the room.
    _tabs->hide();
    _bottom_tabs->show();
    _bottom_tabs->setCurrentWidget(_band_page(*pane));
    _editor_and_output->setSizes(sizes.editor_and_band);
    _main_splitter->setSizes(sizes.main);
    if (pane == Pane::Terminal)
        _terminal->focus_input();
    else if (pane == Pane::Shell)
        _shell->focus_input();
}

// Anything but Terminal and Shell, Explorer included, falls to the output page.
QWidget *MainWindow::_band_page(Pane pane) const
{
    switch (pane) {
    case Pane::Terminal:
        return _terminal;
    case Pane::Shell:
        return _shell;
    default:
        return _output_container;
    }
}

// The flag is cleared after the sizes are applied, so a minimised explorer is shown by the last
// line and not by `restore_layout`.
void MainWindow::show_explorer()
{
    restore_layout();
    _layout.explorer_minimized = false;
    _explorer->show();
}

void MainWindow::show_bottom_panel(const QString &name)
{
    // Restored with the flags as they are, so a minimised band comes back at its small share.
    restore_layout();
    _layout.bottom_minimized = false;
    _bottom_tabs->show();
    // A name that matches no pane opens the output page.
    const Pane pane = pane_from_name(name).value_or(Pane::Output);
    _bottom_tabs->setCurrentWidget(_band_page(pane));
    if (pane == Pane::Terminal)
        _terminal->focus_input();
    else if (pane == Pane::Shell)
        _shell->focus_input();
}

void MainWindow::toggle_output_orientation()
{
    // `beside` is the new place, not the old one: from Below it is true, so the band becomes
    // Beside, the splitter Horizontal and the button ⇦. The sizes are then worked out afresh for
    // the new direction.
    const bool beside = _layout.band == BandPlace::Below;
    _layout.band = beside ? BandPlace::Beside : BandPlace::Below;
    _output_orientation_button->setText(beside ? BAND_BESIDE_GLYPH : BAND_BELOW_GLYPH);
    _output_orientation_button->setToolTip(beside ? BAND_BESIDE_TOOLTIP : BAND_BELOW_TOOLTIP);
    _editor_and_output->setOrientation(beside ? Qt::Horizontal : Qt::Vertical);
    restore_layout();
}

void MainWindow::_restore_geometry()
{
    const QSettings settings(window_settings_file(), QSettings::IniFormat);
    const QByteArray geometry = settings.value(GEOMETRY_KEY).toByteArray();
    if (geometry.isEmpty())
        return;
    // Kept because the stored place can be judged only after it has been applied, and may have to
    // be undone.
    const QRect before = this->geometry();
    if (!restoreGeometry(geometry))
        return;
    // Only a place that still fits on a screen: a monitor unplugged since would hide the window.
    const QScreen *screen = QGuiApplication::screenAt(frameGeometry().center());
    // On a single screen 1920 wide, a frame 800 wide at x 1400 has its centre on the screen but
    // ends at 2200, so it is refused. The splitter states are then skipped too.
    if (!screen || !screen->availableGeometry().contains(frameGeometry())) {
        setGeometry(before);
        return;
    }
    _main_splitter->restoreState(settings.value(MAIN_SPLITTER_KEY).toByteArray());
    _editor_and_output->restoreState(settings.value(BAND_SPLITTER_KEY).toByteArray());
}

// Keys, path and format must match those in `_restore_geometry`, or the stored values are not
// found.
void MainWindow::_save_geometry()
{
    QSettings settings(window_settings_file(), QSettings::IniFormat);
    settings.setValue(GEOMETRY_KEY, saveGeometry());
    settings.setValue(MAIN_SPLITTER_KEY, _main_splitter->saveState());
    settings.setValue(BAND_SPLITTER_KEY, _editor_and_output->saveState());
}
