/*
 * Builds the menu bar from the command table in one pass, joining each entry to the operation that
 * `operations` holds for its id. Every action is kept in `_actions` under that id, and the same
 * pass collects the names and keys that the explorer receives at the end. The explorer and the
 * project must exist before this runs, since both are used while the menus are built.
 */
#include "ui/window/main_window.h"

#include "app/command_table.h"
#include "ui/editor/editor.h"
#include "ui/explorer/explorer.h"
#include "ui/window/document_tabs.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>

void MainWindow::_build_menus()
{
    // The Edit entries act on the current tab's editor, whichever widget has the focus.
    const auto on_editor = [this](void (QPlainTextEdit::*operation)()) {
        // The editor is looked up when the command is triggered, not when the menu is built, so
        // the entry follows tab changes and does nothing without an open tab.
        return [this, operation] {
            if (CodeEditor *editor = current_editor())
                (editor->*operation)();
        };
    };
    // For operations declared in `CodeEditor` itself, whose member pointers do not convert to
    // `QPlainTextEdit` ones.
    const auto on_code_editor = [this](void (CodeEditor::*operation)()) {
        return [this, operation] {
            if (CodeEditor *editor = current_editor())
                (editor->*operation)();
        };
    };
    using enum CommandId;
    // Each id in the command table needs an entry here: a missing one yields an empty function,
    // and calling that throws when the command is triggered.
    const QHash<CommandId, std::function<void()>> operations {
        {NewFile, [this] { new_file(); }},
        {NewFolder, [this] { new_folder(); }},
        {OpenFile, [this] { open_file_dialog(); }},
        {OpenFolder, [this] { open_folder_dialog(); }},
        {CloseProject, [this] { close_project(); }},
        {Save, [this] { save_file(); }},
        {SaveAs, [this] { save_file_as(); }},
        {CloseTab, [this] { close_current_tab(); }},
        {Exit, [this] { close(); }},
        {Undo, on_editor(&QPlainTextEdit::undo)},
        {Redo, on_editor(&QPlainTextEdit::redo)},
        {Cut, on_editor(&QPlainTextEdit::cut)},
        {Copy, on_editor(&QPlainTextEdit::copy)},
        {Paste, on_editor(&QPlainTextEdit::paste)},
        {SelectAll, on_editor(&QPlainTextEdit::selectAll)},
        {Find, [this] { open_search(); }},
        {Replace, [this] { open_replace(); }},
        {Indent, on_code_editor(&CodeEditor::indent_lines)},
        {Dedent, on_code_editor(&CodeEditor::dedent_lines)},
        {ToggleComment, on_code_editor(&CodeEditor::toggle_comment)},
        {GoToLine, [this] { go_to_line(); }},
        {NextIssue, [this] { go_to_issue(+1); }},
        {PreviousIssue, [this] { go_to_issue(-1); }},
        {RunFile, [this] { run_file(); }},
        {StopRunning, [this] { stop_running(); }},
        {DebugFile, [this] { debug_file(); }},
        {Continue, [this] { continue_debugging(); }},
        {StepOver, [this] { step_over(); }},
        {StepInto, [this] { step_into(); }},
        {StepOut, [this] { step_out(); }},
        {ToggleBreakpoint, [this] { toggle_breakpoint(); }},
        {ShowExplorer, [this] { show_explorer(); }},
        {ShowOutput, [this] { show_bottom_panel(PANE_OUTPUT); }},
        {ShowTerminal, [this] { show_bottom_panel(PANE_TERMINAL); }},
        {ShowCommandsList, [this] { _explorer->_toggle_commands_section(); }},
        {RestoreLayout, [this] { restore_layout(); }},
        {ZoomIn, [this] { zoom_in(); }},
        {ZoomOut, [this] { zoom_out(); }},
        {ResetZoom, [this] { reset_zoom(); }},
        {NextTab, [this] { _tabs->step(+1); }},
        {PreviousTab, [this] { _tabs->step(-1); }},
        {FocusTerminal, [this] { show_bottom_panel(PANE_TERMINAL); }},
        {GitPush, [this] { git_push(); }},
        {UpdateDuvo, [this] { update_duvo(); }},
        {RunFileInShell, [this] { run_file_in_shell(); }},
        {RestartShell, [this] { restart_shell(); }},
        {ShowShell, [this] { show_bottom_panel(PANE_SHELL); }},
        {KeyboardShortcuts, [this] { show_keyboard_shortcuts(); }},
        {About, [this] { show_about(); }},
    };

    QMenuBar *bar = menuBar();
    QHash<QString, QMenu *> menus;
    QList<CommandEntry> listed;
    for (const Command &entry : command_table()) {
        // A title seen for the first time gets a null pointer in the hash, and assigning through
        // the reference stores the new menu there. Menus therefore stand in the order in which the
        // table first names them, and a separator asked for by a menu's first entry is dropped.
        QMenu *&menu = menus[entry.menu];
        if (!menu)
            menu = bar->addMenu(entry.menu);
        else if (entry.separator_before)
            menu->addSeparator();
        // Owned by the window, so its shortcuts work wherever the focus is inside the window. The
        // editor's own keys stand after a tab, where the menu shows a shortcut.
        const QString text = entry.editor_keys.isEmpty()
            ? entry.text
            : entry.text + QLatin1Char('\t') + entry.editor_keys;
        auto *action = new QAction(text, this);
        action->setShortcuts(entry.shortcuts);
        action->setCheckable(entry.checkable);
        // Copied into the connection, because `operations` is gone once this method returns.
        const std::function<void()> operation = operations.value(entry.id);
        connect(action, &QAction::triggered, this, [operation] { operation(); });
        menu->addAction(action);
        _actions.insert(entry.id, action);
        // Only the first shortcut is listed: an entry with Ctrl+A and F9 shows Ctrl+A. The
        // editor's own keys stand in when there is no shortcut, and with neither the text is
        // empty.
        const QString keys
            = !entry.shortcuts.isEmpty() ? entry.shortcuts.first().toString() : entry.editor_keys;
        listed.append({entry.text, keys});

        if (entry.id == StopRunning) {
            // Kept apart so that `_set_running_controls` can enable it while a program runs; until
            // then there is nothing to stop.
            _stop_running_action = action;
            action->setEnabled(false);
        } else if (entry.id == ShowCommandsList) {
            _commands_action = action;
            // Shown exactly when a project was restored while the widgets were built.
            action->setChecked(project_folder().has_value());
            // The mark follows the section's real visibility, however it was changed. `setChecked`
            // does not emit `triggered`, so this update does not toggle the section again.
            connect(_explorer, &FileExplorer::commands_visibility_changed, action,
                    &QAction::setChecked);
        }
    }
    // Handed over after the loop, when the list holds every command in table order.
    _explorer->set_commands(listed);
}
