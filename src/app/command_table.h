#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// Every command of the window, once: the menus, the commands list and the shortcuts list are all
// built from this table, so they can never disagree.
enum class CommandId {
    NewFile,
    NewFolder,
    OpenFile,
    OpenFolder,
    CloseProject,
    Save,
    SaveAs,
    CloseTab,
    Exit,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Find,
    Replace,
    Indent,
    Dedent,
    ToggleComment,
    GoToLine,
    NextIssue,
    PreviousIssue,
    RunFile,
    StopRunning,
    RunFileInShell,
    RestartShell,
    ShowShell,
    DebugFile,
    Continue,
    StepOver,
    StepInto,
    StepOut,
    ToggleBreakpoint,
    ShowExplorer,
    ShowOutput,
    ShowTerminal,
    ShowCommandsList,
    RestoreLayout,
    ZoomIn,
    ZoomOut,
    ResetZoom,
    NextTab,
    PreviousTab,
    FocusTerminal,
    GitPush,
    UpdateDuvo,
    KeyboardShortcuts,
    About,
};

struct Command
{
    CommandId id;
    QString menu; // the menu's title, with its "&" mnemonic
    QString text; // the entry's text
    // The first is shown in the menu; the others work too.
    QList<QKeySequence> shortcuts;
    bool separator_before = false;
    bool checkable = false;
    // Keys the editor handles itself (Tab, Shift+Tab), shown beside the entry but not bound to
    // the window: a window-wide Tab would take the key from every other field.
    QString editor_keys = {};
};

// In menu order, menu by menu.
const QList<Command> &command_table();
const Command &command(CommandId id);
