/*
 * Fills and folds the explorer's commands list. Menu entries become CommandEntry values, and
 * set_commands turns a list of those into one label per line. The widgets come from
 * _build_commands_section, which has to run before the list is filled, shown or folded. Folding
 * takes the section out of _layout as well as hiding it; _commands_section_in_layout records
 * whether it is in there, so that both ways of showing it know whether to insert it again.
 */
#include "ui/explorer/explorer_commands.h"
#include "ui/explorer/explorer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

const char *const SECTION_TITLE = "Commands";
const char *const SECTION_TITLE_STYLE = "font-size: 11px; font-weight: bold;";
const char *const TOGGLE_SHOWN_GLYPH = "▁";
const char *const TOGGLE_HIDDEN_GLYPH = "▢";
const char *const TOGGLE_SHOWN_TOOLTIP = "Minimize commands list";
const char *const TOGGLE_HIDDEN_TOOLTIP = "Restore commands list";
const char *const TOGGLE_STYLE = "border: none; min-height: 20px;";
constexpr int TOGGLE_WIDTH = 28;
const char *const COMMAND_STYLE = "font-size: 11px; color: #bdbdbd;";
const char *const NO_COMMANDS_TEXT = "No commands available";
const char *const NO_COMMANDS_STYLE = "font-size: 11px; color: #777777;";
const char *const SHORTCUT_SEPARATOR = "    ";
const char *const META_PREFIX = "Meta";

// Positions in the explorer's own layout: title bar, tree, commands section, trailing stretch.
constexpr int TREE_POSITION = 1;
constexpr int SECTION_POSITION = 2;

CommandEntry command_of(const QAction *action)
{
    return {action->text().remove('&').trimmed(), action->shortcut().toString()};
}

QLabel *list_label(const QString &text, const char *style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

} // namespace

QString command_line_text(const CommandEntry &entry)
{
    if (entry.shortcut.isEmpty())
        return entry.text;
    return entry.text + SHORTCUT_SEPARATOR + entry.shortcut;
}

QList<CommandEntry> without_meta_shortcuts(const QList<CommandEntry> &entries)
{
    QList<CommandEntry> kept;
    for (const CommandEntry &entry : entries) {
        // Portable text names Meta ahead of the other modifiers, so testing the start also catches
        // "Meta+Shift+S". The whole entry is dropped, not just its shortcut; an entry without a
        // shortcut is kept.
        if (!entry.shortcut.startsWith(META_PREFIX))
            kept.append(entry);
    }
    return kept;
}

void FileExplorer::_build_commands_section()
{
    _commands_section = new QWidget(this);
    _commands_section->setObjectName("commands_section");
    _commands_section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *section_layout = new QVBoxLayout(_commands_section);
    section_layout->setContentsMargins(6, 6, 6, 6);
    section_layout->setSpacing(4);

    _commands_header = new QWidget(_commands_section);
    auto *header_layout = new QHBoxLayout(_commands_header);
    header_layout->setContentsMargins(0, 0, 0, 0);
    header_layout->setSpacing(4);
    _commands_label = new QLabel(SECTION_TITLE, _commands_header);
    _commands_label->setStyleSheet(SECTION_TITLE_STYLE);
    _commands_toggle = new QPushButton(_commands_header);
    _commands_toggle->setObjectName("commands_toggle");
    _commands_toggle->setFixedWidth(TOGGLE_WIDTH);
    _commands_toggle->setStyleSheet(TOGGLE_STYLE);
    _commands_toggle->setCursor(Qt::PointingHandCursor);
    _commands_toggle->setFocusPolicy(Qt::NoFocus);
    _set_commands_toggle(true);
    connect(_commands_toggle, &QPushButton::clicked, this, &FileExplorer::_toggle_commands_section);
    header_layout->addWidget(_commands_label);
    header_layout->addStretch();
    header_layout->addWidget(_commands_toggle);

    _commands_list = new QWidget(_commands_section);
    _commands_list->setObjectName("commands_list");
    _commands_list_layout = new QVBoxLayout(_commands_list);
    _commands_list_layout->setContentsMargins(0, 0, 0, 0);
    _commands_list_layout->setSpacing(2);

    // The toggle button sits inside the section and disappears with it when folded, so the way
    // back is a call to _toggle_commands_section or _show_commands_section.
    section_layout->addWidget(_commands_header);
    section_layout->addWidget(_commands_list);
}

void FileExplorer::_set_commands_toggle(bool section_shown)
{
    _commands_toggle->setText(
        QString::fromUtf8(section_shown ? TOGGLE_SHOWN_GLYPH : TOGGLE_HIDDEN_GLYPH));
    _commands_toggle->setToolTip(section_shown ? TOGGLE_SHOWN_TOOLTIP : TOGGLE_HIDDEN_TOOLTIP);
}

void FileExplorer::_show_commands_section()
{
    // Inserted only when a fold took it out, so it does not get a second place in the layout.
    // Unlike the toggle, this emits no signal and leaves the stretch factors alone.
    if (!_commands_section_in_layout) {
        _layout->insertWidget(SECTION_POSITION, _commands_section);
        _commands_section_in_layout = true;
    }
    _commands_section->show();
    _set_commands_toggle(true);
}

QList<CommandEntry> collect_menu_commands(const QMainWindow *main_window)
{
    QList<CommandEntry> collected;
    // A std::function rather than a plain auto lambda, because the body calls itself for submenus.
    std::function<void(QMenu *)> collect_actions = [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            // Separators can carry a text of their own, so the empty-text test below would let
            // such a one through.
            if (action->isSeparator())
                continue;
            const CommandEntry entry = command_of(action);
            if (!entry.text.isEmpty())
                collected.append(entry);
            // A submenu's own entry comes before its entries.
            if (QMenu *submenu = action->menu())
                collect_actions(submenu);
        }
    };

    // menuBar() would create an empty bar on a window without one; such a window's commands
    // are its actions.
    auto *menu_bar = main_window ? qobject_cast<QMenuBar *>(main_window->menuWidget()) : nullptr;
    if (menu_bar) {
        // The titles on the bar itself are not listed; they only lead to their menus, and one
        // without a menu adds nothing.
        for (QAction *top_level : menu_bar->actions()) {
            if (QMenu *menu = top_level->menu())
                collect_actions(menu);
        }
    } else if (main_window) {
        for (const QAction *action : main_window->findChildren<QAction *>()) {
            const CommandEntry entry = command_of(action);
            if (!entry.text.isEmpty())
                collected.append(entry);
        }
    }
    return collected;
}

void FileExplorer::set_commands(const QList<CommandEntry> &commands)
{
    // takeAt hands the item over to this loop, and a layout item does not own its widget, so both
    // have to be deleted here.
    for (int i = _commands_list_layout->count() - 1; i >= 0; --i) {
        QLayoutItem *item = _commands_list_layout->takeAt(i);
        delete item->widget();
        delete item;
    }

    QList<CommandEntry> entries;
    for (const CommandEntry &entry : commands) {
        // Equality covers text and shortcut: "Save" with "Ctrl+S" given twice shows once, but
        // "Save" without a shortcut stays as a second line. The first occurrence sets the
        // position.
        if (!entries.contains(entry))
            entries.append(entry);
    }
    // Taken before Meta entries are filtered out, so the placeholder stands for an empty input
    // only; a list of nothing but Meta shortcuts shows no line on Windows.
    const bool none_collected = entries.isEmpty();
#ifdef Q_OS_WIN
    entries = without_meta_shortcuts(entries);
#endif

    for (const CommandEntry &entry : entries)
        _commands_list_layout->addWidget(
            list_label(command_line_text(entry), COMMAND_STYLE, _commands_list));
    if (none_collected)
        _commands_list_layout->addWidget(
            list_label(NO_COMMANDS_TEXT, NO_COMMANDS_STYLE, _commands_list));
}

void FileExplorer::_toggle_commands_section()
{
    const bool fold_away = _commands_section->isVisible();
    if (fold_away) {
        if (_commands_section_in_layout) {
            // Only the layout item is deleted; the section widget lives on under its parent, ready
            // to be inserted again. indexOf gives -1 when the layout does not hold it.
            const int position = _layout->indexOf(_commands_section);
            if (position >= 0)
                delete _layout->takeAt(position);
            _commands_section_in_layout = false;
        }
        // Leaving the layout does not hide a widget, so that takes a step of its own.
        _commands_section->hide();
        _set_commands_toggle(false);
        _tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        // With the section gone, position 2 is the trailing stretch; the tree takes the height.
        _layout->setStretch(TREE_POSITION, 1);
        _layout->setStretch(SECTION_POSITION, 0);
    } else {
        // Put back before the stretch factors are set, so that position 2 is the section again and
        // not the trailing stretch.
        if (!_commands_section_in_layout) {
            _layout->insertWidget(SECTION_POSITION, _commands_section);
            _commands_section_in_layout = true;
        }
        _commands_section->show();
        _set_commands_toggle(true);
        _tree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        _layout->setStretch(TREE_POSITION, 0);
        _layout->setStretch(SECTION_POSITION, 0);
    }
    _layout->invalidate();
    updateGeometry();
    emit commands_visibility_changed(!fold_away);
}
