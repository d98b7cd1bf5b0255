#pragma once

#include <QList>
#include <QString>

class QMainWindow;

// One line of the explorer's commands list: a menu entry's text and its shortcut.
struct CommandEntry
{
    QString text; // the entry's text without "&", trimmed
    QString shortcut; // portable key-sequence text, empty without a shortcut
    bool operator==(const CommandEntry &) const = default;
};

// The label text of a command line: the text, and four spaces and the shortcut when it has one.
QString command_line_text(const CommandEntry &entry);

// Windows reserves the Meta (Windows) key for the system, so those shortcuts are not offered.
QList<CommandEntry> without_meta_shortcuts(const QList<CommandEntry> &entries);

// The entries of a window's menus in menu order, a submenu's own entry before its entries; a
// window without a menu bar gives its actions.
QList<CommandEntry> collect_menu_commands(const QMainWindow *main_window);
