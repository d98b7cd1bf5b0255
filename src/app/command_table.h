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
    RunFile,
    StopRunning,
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
    NextTab,
    PreviousTab,
    FocusTerminal,
    GitPush,
    UpdateDuvo,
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
};

// In menu order, menu by menu.
const QList<Command> &command_table();
const Command &command(CommandId id);
