/*
 * Builds the list of window commands once and looks entries up in it by id. The first call of
 * command_table runs build_table, which puts each row together from a menu title, an entry text
 * and its key sequences; later calls return the same list. The lookup in command relies on a row
 * for each CommandId. Rows stand in display order, which is not the order of the enum.
 */
#include "app/command_table.h"

#include <algorithm>

namespace {

// The rows name their menu through these constants, so all rows of a menu carry exactly the same
// title, mnemonic included.
const QString FILE_MENU = QStringLiteral("&File");
const QString EDIT_MENU = QStringLiteral("&Edit");
const QString RUN_MENU = QStringLiteral("&Run");
const QString VIEW_MENU = QStringLiteral("&View");
const QString TERMINAL_MENU = QStringLiteral("&Terminal");
const QString GIT_MENU = QStringLiteral("&Git");
const QString HELP_MENU = QStringLiteral("&Help");

// Each string becomes one alternative, in the order given: "Ctrl+R", "F5" makes two sequences,
// either of which works. A comma inside one string would instead make a chord of keys pressed one
// after the other.
QList<QKeySequence> keys(std::initializer_list<const char *> portable)
{
    QList<QKeySequence> sequences;
    for (const char *text : portable)
        sequences.append(QKeySequence(QString::fromLatin1(text)));
    return sequences;
}

// The fields are positional: after the shortcuts come separator_before, checkable and editor_keys.
// Indent's none, true, false, "Tab" therefore means no window shortcut, a separator above, not
// checkable, and Tab as the shown key. Fields left out keep the defaults of Command.
QList<Command> build_table()
{
    using enum CommandId;
    const QList<QKeySequence> none;
    return {
        {NewFile, FILE_MENU, "New File", keys({"Ctrl+N"})},
        {NewFolder, FILE_MENU, "New Folder", keys({"Ctrl+Shift+N"})},
        {OpenFile, FILE_MENU, "Open File...", keys({"Ctrl+O"})},
        {OpenFolder, FILE_MENU, "Open Folder...", keys({"Ctrl+L"})},
        {CloseProject, FILE_MENU, "Close Project", keys({"Ctrl+P"})},
        {Save, FILE_MENU, "Save", keys({"Ctrl+S"}), true},
        {SaveAs, FILE_MENU, "Save As...", keys({"Ctrl+Shift+S"})},
        {CloseTab, FILE_MENU, "Close Tab", keys({"Ctrl+W"})},
        {Exit, FILE_MENU, "Exit", keys({"Ctrl+Q"}), true},
        {Undo, EDIT_MENU, "Undo", {QKeySequence(QKeySequence::Undo)}},
        // The literal Ctrl+Y on every platform, not the standard redo key.
        {Redo, EDIT_MENU, "Redo", keys({"Ctrl+Y"})},
        {Cut, EDIT_MENU, "Cut", {QKeySequence(QKeySequence::Cut)}, true},
        {Copy, EDIT_MENU, "Copy", {QKeySequence(QKeySequence::Copy)}},
        {Paste, EDIT_MENU, "Paste", {QKeySequence(QKeySequence::Paste)}},
        {SelectAll, EDIT_MENU, "Select All", {QKeySequence(QKeySequence::SelectAll)}, true},
        {Find, EDIT_MENU, "Find", keys({"Ctrl+F"}), true},
        {Replace, EDIT_MENU, "Replace", keys({"Ctrl+H"})},
        {Indent, EDIT_MENU, "Indent Lines", none, true, false, "Tab"},
        {Dedent, EDIT_MENU, "Dedent Lines", none, false, false, "Shift+Tab"},
        {ToggleComment, EDIT_MENU, "Toggle Comment", keys({"Ctrl+/"})},
        {GoToLine, EDIT_MENU, "Go to Line...", keys({"Ctrl+G"}), true},
        {NextIssue, EDIT_MENU, "Next Issue", keys({"F8"})},
        {PreviousIssue, EDIT_MENU, "Previous Issue", keys({"Shift+F8"})},
        // F5 as in most environments; the menu shows Ctrl+R.
        {RunFile, RUN_MENU, "Run File", keys({"Ctrl+R", "F5"})},
        {StopRunning, RUN_MENU, "Stop Running", keys({"Ctrl+.", "Shift+F5"})},
        {RunFileInShell, RUN_MENU, "Run File in Shell", keys({"Ctrl+F5"})},
        {RestartShell, RUN_MENU, "Restart Shell", keys({"Ctrl+Shift+F5"})},
        // F6 starts a debug run and continues a paused one; only one of the two is ever enabled.
        {DebugFile, RUN_MENU, "Debug File", keys({"F6"}), true},
        {Continue, RUN_MENU, "Continue", keys({"F6"})},
        {StepOver, RUN_MENU, "Step Over", keys({"F10"})},
        {StepInto, RUN_MENU, "Step Into", keys({"F11"})},
        {StepOut, RUN_MENU, "Step Out", keys({"Shift+F11"})},
        {ToggleBreakpoint, RUN_MENU, "Toggle Breakpoint", keys({"F9"}), true},
        {ShowExplorer, VIEW_MENU, "Show Explorer", none},
        {ShowOutput, VIEW_MENU, "Show Output", none},
        {ShowTerminal, VIEW_MENU, "Show Terminal", keys({"Ctrl+T"})},
        {ShowShell, VIEW_MENU, "Show Shell", none},
        {ShowCommandsList, VIEW_MENU, "Show Commands List", none, false, true},
        {RestoreLayout, VIEW_MENU, "Restore Layout", keys({"Ctrl+0"})},
        // Ctrl+0 is Restore Layout, so the reset takes Shift as well.
        {ZoomIn, VIEW_MENU, "Zoom In", keys({"Ctrl+=", "Ctrl++"}), true},
        {ZoomOut, VIEW_MENU, "Zoom Out", keys({"Ctrl+-"})},
        {ResetZoom, VIEW_MENU, "Reset Zoom", keys({"Ctrl+Shift+0"})},
        {NextTab, VIEW_MENU, "Next Tab", keys({"Ctrl+Tab", "Ctrl+PgDown"}), true},
        {PreviousTab, VIEW_MENU, "Previous Tab", keys({"Ctrl+Shift+Tab", "Ctrl+PgUp"})},
        {FocusTerminal, TERMINAL_MENU, "Focus Terminal", none},
        {GitPush, GIT_MENU, "Push (git)", keys({"Ctrl+Shift+P"})},
        {UpdateDuvo, HELP_MENU, "Update Duvo", keys({"Ctrl+U"})},
        {KeyboardShortcuts, HELP_MENU, "Keyboard Shortcuts", none, true},
        {About, HELP_MENU, "About Duvo", none},
    };
}

} // namespace

const QList<Command> &command_table()
{
    // A local static is built on first use, and only once even when threads race for it.
    // References to its rows stay valid because the list is const.
    static const QList<Command> table = build_table();
    return table;
}

const Command &command(CommandId id)
{
    const QList<Command> &table = command_table();
    // The result is dereferenced unchecked, so a new CommandId needs its row in build_table too.
    // The id cannot serve as an index: ShowShell follows RestartShell in the enum but stands among
    // the View rows here.
    return *std::find_if(table.begin(), table.end(),
                         [id](const Command &entry) { return entry.id == id; });
}
