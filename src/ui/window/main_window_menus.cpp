#include "ui/window/main_window.h"

#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace {

// Adds one entry to a menu: an action owned by the window, so its shortcut works wherever the
// focus is inside the window.
QAction *add_entry(MainWindow *window, QMenu *menu, const QString &text,
                   const QKeySequence &shortcut, const std::function<void()> &operation)
{
    auto *action = new QAction(text, window);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, window, [operation] { operation(); });
    menu->addAction(action);
    return action;
}

} // namespace

void MainWindow::_build_menu_and_shortcuts()
{
    QMenuBar *bar = menuBar();
    const QKeySequence none;

    QMenu *file = bar->addMenu("&File");
    add_entry(this, file, "New File", QKeySequence("Ctrl+N"), [this] { new_file(); });
    add_entry(this, file, "New Folder", QKeySequence("Ctrl+Shift+N"), [this] { new_folder(); });
    add_entry(this, file, "Open File...", QKeySequence("Ctrl+O"), [this] { open_file_dialog(); });
    add_entry(this, file, "Open Folder...", QKeySequence("Ctrl+L"),
              [this] { open_folder_dialog(); });
    add_entry(this, file, "Close Project", QKeySequence("Ctrl+P"), [this] { close_project(); });
    file->addSeparator();
    add_entry(this, file, "Save", QKeySequence("Ctrl+S"), [this] { save_file(); });
    add_entry(this, file, "Save As...", QKeySequence("Ctrl+Shift+S"), [this] { save_file_as(); });
    file->addSeparator();
    add_entry(this, file, "Exit", QKeySequence("Ctrl+Q"), [this] { close(); });

    // The Edit entries act on the code editor, whichever widget has the focus.
    QMenu *edit = bar->addMenu("&Edit");
    add_entry(this, edit, "Undo", QKeySequence(QKeySequence::Undo), [this] { editor->undo(); });
    // The literal Ctrl+Y on every platform, not the standard redo key.
    add_entry(this, edit, "Redo", QKeySequence("Ctrl+Y"), [this] { editor->redo(); });
    edit->addSeparator();
    add_entry(this, edit, "Cut", QKeySequence(QKeySequence::Cut), [this] { editor->cut(); });
    add_entry(this, edit, "Copy", QKeySequence(QKeySequence::Copy), [this] { editor->copy(); });
    add_entry(this, edit, "Paste", QKeySequence(QKeySequence::Paste), [this] { editor->paste(); });
    edit->addSeparator();
    add_entry(this, edit, "Select All", QKeySequence(QKeySequence::SelectAll),
              [this] { editor->selectAll(); });

    QMenu *run = bar->addMenu("&Run");
    add_entry(this, run, "Run File", QKeySequence("Ctrl+R"), [this] { run_file(); });
    _stop_running_action = new QAction("Stop Running", this);
    _stop_running_action->setShortcut(QKeySequence("Ctrl+."));
    _stop_running_action->setEnabled(false);
    connect(_stop_running_action, &QAction::triggered, this, [this] { stop_running(); });
    run->addAction(_stop_running_action);

    QMenu *view = bar->addMenu("&View");
    add_entry(this, view, "Show Explorer", none, [this] { _show_explorer(); });
    add_entry(this, view, "Show Output", none, [this] { _show_bottom_panel(PANE_OUTPUT); });
    add_entry(this, view, "Show Terminal", QKeySequence("Ctrl+T"),
              [this] { _show_bottom_panel(PANE_TERMINAL); });
    QAction *commands
        = add_entry(this, view, "Show Commands List", none, [this] { _menu_toggle_commands(); });
    commands->setCheckable(true);
    // The commands list is shown exactly when a project was restored while the widgets were
    // built; otherwise the explorer starts without it.
    commands->setChecked(_current_folder.has_value());
    connect(explorer, &FileExplorer::commands_visibility_changed, commands, &QAction::setChecked);
    add_entry(this, view, "Restore Layout", QKeySequence("Ctrl+0"), [this] { _restore_layout(); });

    QMenu *terminal = bar->addMenu("&Terminal");
    add_entry(this, terminal, "Focus Terminal", none, [this] { _focus_terminal(); });

    QMenu *git = bar->addMenu("&Git");
    add_entry(this, git, "Push (git)", QKeySequence("Ctrl+Shift+P"), [this] { _git_push(); });

    QMenu *help = bar->addMenu("&Help");
    add_entry(this, help, "Update Duvo", QKeySequence("Ctrl+U"), [this] { _update_duvo(); });

    // Last, so the commands list reads the finished menu bar.
    explorer->populate_commands(this);
}

void MainWindow::_menu_toggle_commands()
{
    explorer->_toggle_commands_section();
}
