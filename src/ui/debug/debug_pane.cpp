/*
 * Shows a debug session as a call stack above a tree of variables, with control buttons, a state
 * line and an exception note. The session's signals drive it: a pause fills the stack, then the
 * variables of the selected frame, or a loading row until they arrive. Opening a value asks the
 * session for its children, which come back by reference through `_openable`. Rows are rebuilt
 * again and again, so what the user opened or closed is remembered by path in `_opened` and
 * `_closed`. `_filling` marks expansions made by the code, which must not be remembered as the
 * user's.
 */
#include "ui/debug/debug_pane.h"

#include "app/debug_session.h"
#include "ui/glyph_button.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

// These names are shown as group titles and also form the group part of the paths that remember
// open rows.
const QString DebugPane::LOCALS = QStringLiteral("Locals");
const QString DebugPane::GLOBALS = QStringLiteral("Globals");
const QString DebugPane::MODULES = QStringLiteral("Modules");
const QString DebugPane::FUNCTIONS = QStringLiteral("Functions");
const QString DebugPane::CLASSES = QStringLiteral("Classes");
const QString DebugPane::SPECIAL = QStringLiteral("Special names");

namespace {

const QString CALL_STACK_TITLE = QStringLiteral("Call Stack");
const QString VARIABLES_TITLE = QStringLiteral("Variables");
const QStringList STACK_COLUMNS
    = {QStringLiteral("Function"), QStringLiteral("File"), QStringLiteral("Line")};
const QStringList VARIABLE_COLUMNS
    = {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Value")};
const QString RUNNING_TEXT = QStringLiteral("Running…");
const QString LOADING_TEXT = QStringLiteral("Loading…");
const QString MORE_TEXT = QStringLiteral("… %1 more");
const QString CUT_MARK = QStringLiteral("…");
const QString CUT_TOOLTIP = QStringLiteral("%1\n(cut at %2 characters)");
const QString MODULE_FUNCTION = QStringLiteral("<module>");
// The value text is cut by the driver at this length.
constexpr int VALUE_LIMIT = 200;

const char TITLE_STYLE[] = "font-weight: bold; color: #bdbdbd;";
const char STATE_STYLE[] = "color: #9d9d9d; font-style: italic;";
const char EXCEPTION_STYLE[]
    = "color: #ff6b6b; font-weight: bold; background-color: #3a1e1e; padding: 4px;";
const char PANE_STYLE[] = "QHeaderView::section { background-color: #2d2d2d; color: #d4d4d4; "
                          "border: none; border-right: 1px solid #3c3c3c; padding: 2px 6px; }";

const QColor VALUE_COLOUR("#a8a8a8");
const QColor CHANGED_VALUE_COLOUR("#ffffff");
const QColor TYPE_COLOUR("#4ec9b0");
const QColor LIBRARY_FRAME_COLOUR("#7a7a7a");
const QColor NOTE_COLOUR("#7a7a7a");

// Rows without children to fetch do not set this role; reading it then gives 0, which counts as no
// reference.
constexpr int REFERENCE_ROLE = Qt::UserRole;
constexpr int PATH_ROLE = Qt::UserRole + 1;
// On a group's item only: whether it opens unless the user closed it.
constexpr int OPEN_BY_DEFAULT_ROLE = Qt::UserRole + 2;

constexpr int NAME_COLUMN = 0;
constexpr int TYPE_COLUMN = 1;
constexpr int VALUE_COLUMN = 2;
constexpr int NAME_WIDTH = 130;
constexpr int TYPE_WIDTH = 80;
constexpr int FILE_WIDTH = 110;
// The stack above the variables, in pixels at the start; the splitter moves them.
constexpr int STACK_HEIGHT = 150;
constexpr int VARIABLES_HEIGHT = 450;
// Joins the names of a path. With a visible separator such as a dot, a name holding one could give
// two different rows the same path.
const QChar PATH_SEPARATOR(0x1f);

QTreeWidget *make_tree(const QStringList &columns)
{
    auto *tree = new QTreeWidget;
    tree->setColumnCount(int(columns.size()));
    tree->setHeaderLabels(columns);
    tree->header()->setStretchLastSection(true);
    // Lets the view measure one row instead of each, which holds as long as all rows have the same
    // height.
    tree->setUniformRowHeights(true);
    tree->setExpandsOnDoubleClick(true);
    return tree;
}

// Puts a bold title over `content`, with `above` between the two when given. The layout makes all
// of them children of the returned box.
QWidget *titled(const QString &title, QWidget *content, QWidget *above = nullptr)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    auto *label = new QLabel(title);
    label->setStyleSheet(TITLE_STYLE);
    layout->addWidget(label);
    if (above)
        layout->addWidget(above);
    layout->addWidget(content);
    return box;
}

// Empty for rows that set no path, such as the loading row and the count of omitted children.
QString item_path(const QTreeWidgetItem *item)
{
    return item->data(NAME_COLUMN, PATH_ROLE).toString();
}

} // namespace

DebugPane::DebugPane(DebugSession *session, QWidget *parent) : QWidget(parent), _session(session)
{
    setStyleSheet(PANE_STYLE);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    _controls = new QHBoxLayout;
    _controls->setContentsMargins(0, 0, 0, 0);
    _controls->addStretch();
    layout->addLayout(_controls);

    _state = new QLabel;
    _state->setStyleSheet(STATE_STYLE);
    layout->addWidget(_state);

    _stack = make_tree(STACK_COLUMNS);
    _stack->setRootIsDecorated(false);
    // The function takes what the file name and the line number leave.
    _stack->header()->setStretchLastSection(false);
    _stack->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    _stack->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    _stack->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    _stack->setColumnWidth(1, FILE_WIDTH);
    // A mouse action can send both signals. The slot skips a frame that is already selected.
    connect(_stack, &QTreeWidget::itemClicked, this, &DebugPane::_on_stack_clicked);
    connect(_stack, &QTreeWidget::itemActivated, this, &DebugPane::_on_stack_clicked);

    _exception = new QLabel;
    _exception->setStyleSheet(EXCEPTION_STYLE);
    _exception->setWordWrap(true);
    _exception->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _exception->hide();

    _variables = make_tree(VARIABLE_COLUMNS);
    _variables->setColumnWidth(NAME_COLUMN, NAME_WIDTH);
    _variables->setColumnWidth(TYPE_COLUMN, TYPE_WIDTH);
    connect(_variables, &QTreeWidget::itemExpanded, this, &DebugPane::_on_expanded);
    connect(_variables, &QTreeWidget::itemCollapsed, this, &DebugPane::_on_collapsed);

    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(titled(CALL_STACK_TITLE, _stack));
    splitter->addWidget(titled(VARIABLES_TITLE, _variables, _exception));
    // The stretch factors 1 and 3 match the starting heights 150 and 450, so resizing the pane
    // keeps about the same split until the user moves the handle.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({STACK_HEIGHT, VARIABLES_HEIGHT});
    layout->addWidget(splitter);

    connect(_session, &DebugSession::started, this, &DebugPane::_on_started);
    connect(_session, &DebugSession::paused, this, &DebugPane::_on_paused);
    connect(_session, &DebugSession::exception, this, &DebugPane::_on_exception);
    connect(_session, &DebugSession::variables_ready, this, &DebugPane::_on_variables_ready);
    connect(_session, &DebugSession::frame_selected, this, &DebugPane::_on_frame_selected);
    connect(_session, &DebugSession::children_ready, this, &DebugPane::_on_children_ready);
    connect(_session, &DebugSession::resumed, this, &DebugPane::_on_resumed);
    connect(_session, &DebugSession::finished, this, &DebugPane::_on_ended);
    connect(_session, &DebugSession::failed_to_start, this, &DebugPane::_on_ended);
    // The pane starts in the same empty state as after a run. This has to come last, since it uses
    // the lists and labels made above.
    _on_ended();
}

// The text and shortcut are read once, so the action needs both before it is added. The enabled
// state is copied now and again on each change; the button is the connection's context, so the
// connection ends with it.
void DebugPane::add_control(QAction *action, const QString &glyph)
{
    QPushButton *button = make_fixed_glyph_button(
        glyph, action->text() + QStringLiteral(" (") + action->shortcut().toString() + ')');
    button->setEnabled(action->isEnabled());
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button,
            [button, action] { button->setEnabled(action->isEnabled()); });
    // Before the stretch, in the order added.
    _controls->insertWidget(_controls->count() - 1, button);
}

void DebugPane::_on_started()
{
    // Open and closed rows are forgotten only when a new run starts, so they last through all the
    // pauses of one run.
    _opened.clear();
    _closed.clear();
    _clear_lists();
    _show_state(RUNNING_TEXT);
}

void DebugPane::_on_paused(const QString &, int, const QList<DebugFrame> &stack)
{
    _show_state(QString());
    _stack->setEnabled(true);
    _variables->setEnabled(true);
    // Frame numbers repeat from pause to pause. Without this reset, `_on_variables_ready` could
    // take the new variables of frame 0 for ones already shown.
    _shown_frame = -1;
    _stack->clear();
    // One row for each frame, in order and with none left out: selecting and clicking use the
    // row's index as the frame number.
    for (const DebugFrame &frame : stack) {
        auto *item = new QTreeWidgetItem(
            {frame.function, QFileInfo(frame.file).fileName(), QString::number(frame.line)});
        item->setToolTip(1, frame.file);
        if (!frame.user_code) {
            for (int column = 0; column < STACK_COLUMNS.size(); ++column)
                item->setForeground(column, LIBRARY_FRAME_COLOUR);
        }
        _stack->addTopLevelItem(item);
    }
    // Marks the selected row and shows its variables, or the loading row if the session does not
    // have them yet.
    _on_frame_selected(_session->selected_frame());
}

// Gives `ValueError: bad input`, or the type alone when there is no message. `_on_paused` leaves
// the label alone, so the two signals may come in either order.
void DebugPane::_on_exception(const QString &type, const QString &message)
{
    _exception->setText(message.isEmpty() ? type : type + QStringLiteral(": ") + message);
    _exception->show();
}

void DebugPane::_on_variables_ready(int frame)
{
    // Variables may arrive for a frame the user has since left, and drawing a frame twice would
    // throw away the children already loaded in its rows.
    if (frame == _session->selected_frame() && frame != _shown_frame)
        _show_variables(frame);
}

void DebugPane::_on_frame_selected(int frame)
{
    if (QTreeWidgetItem *item = _stack->topLevelItem(frame))
        _stack->setCurrentItem(item);
    if (_session->variables(frame)) {
        _show_variables(frame);
        return;
    }
    // No frame is on show while the loading row stands, so `_on_variables_ready` will draw this
    // one when its variables come.
    _shown_frame = -1;
    // Goes along with the rows: clearing the tree deletes its items, and a pointer left here would
    // be used by `_on_children_ready`.
    _openable.clear();
    _variables->clear();
    auto *loading = new QTreeWidgetItem({LOADING_TEXT});
    loading->setForeground(NAME_COLUMN, NOTE_COLOUR);
    _variables->addTopLevelItem(loading);
}

void DebugPane::_on_stack_clicked(QTreeWidgetItem *item)
{
    const int frame = _stack->indexOfTopLevelItem(item);
    if (frame >= 0 && frame != _session->selected_frame())
        _session->select_frame(frame);
}

void DebugPane::_show_variables(int frame)
{
    const DebugVariables *shown = _session->variables(frame);
    if (!shown)
        return;
    // Set until the end of the function, because `_open_again` expands rows and that reaches
    // `_on_expanded`.
    _filling = true;
    _shown_frame = frame;
    _openable.clear();
    _variables->clear();
    const DebugFrame where = _session->stack().value(frame);
    // At module level the locals are the globals, so a Locals group would only repeat them.
    if (where.function != MODULE_FUNCTION) {
        QTreeWidgetItem *locals = _add_group(nullptr, LOCALS, true);
        for (const DebugVariable &variable : shown->locals)
            _add_variable(locals, variable);
        _open_again(locals);
    }
    QTreeWidgetItem *globals = _add_group(nullptr, GLOBALS, true);
    // The data first; what a program defines rather than computes waits in folded groups.
    const std::pair<DebugVariable::Group, const QString *> folded[] = {
        {DebugVariable::Group::Module, &MODULES},
        {DebugVariable::Group::Function, &FUNCTIONS},
        {DebugVariable::Group::Class, &CLASSES},
        {DebugVariable::Group::Special, &SPECIAL},
    };
    // Data variables go straight under Globals. The loop after this one walks the globals once for
    // each folded group, so the groups follow in the order of the table.
    for (const DebugVariable &variable : shown->globals) {
        if (variable.group == DebugVariable::Group::Data)
            _add_variable(globals, variable);
    }
    for (const auto &[group, name] : folded) {
        // Made at the first variable that belongs in it, so a group without variables does not
        // appear.
        QTreeWidgetItem *holder = nullptr;
        for (const DebugVariable &variable : shown->globals) {
            if (variable.group != group)
                continue;
            if (!holder)
                holder = _add_group(globals, *name, false);
            _add_variable(holder, variable);
        }
    }
    // Only once all the rows are in, since it walks the children the group has now.
    _open_again(globals);
    _filling = false;
}

QTreeWidgetItem *DebugPane::_add_group(QTreeWidgetItem *parent, const QString &name,
                                       bool open_first)
{
    auto *item = new QTreeWidgetItem({name});
    QFont bold = item->font(NAME_COLUMN);
    bold.setBold(true);
    item->setFont(NAME_COLUMN, bold);
    // The Functions group, for example, gets the path of Globals, the separator and `Functions`; a
    // top group's path is its name.
    const QString path = parent ? item_path(parent) + PATH_SEPARATOR + name : name;
    item->setData(NAME_COLUMN, PATH_ROLE, path);
    item->setData(NAME_COLUMN, OPEN_BY_DEFAULT_ROLE, open_first);
    if (parent)
        parent->addChild(item);
    else
        _variables->addTopLevelItem(item);
    // Has an effect only once the item is in a tree, so it comes after the item is added.
    item->setFirstColumnSpanned(true);
    return item;
}

// The row's path extends the parent's, so the parent must have its path before it gets children.
void DebugPane::_add_variable(QTreeWidgetItem *parent, const DebugVariable &variable)
{
    const QString shown = variable.cut ? variable.value + CUT_MARK : variable.value;
    auto *item = new QTreeWidgetItem({variable.name, variable.type, shown});
    item->setData(NAME_COLUMN, PATH_ROLE, item_path(parent) + PATH_SEPARATOR + variable.name);
    item->setForeground(TYPE_COLUMN, TYPE_COLOUR);
    item->setForeground(VALUE_COLUMN, variable.changed ? CHANGED_VALUE_COLOUR : VALUE_COLOUR);
    item->setToolTip(VALUE_COLUMN, variable.cut ? CUT_TOOLTIP.arg(shown).arg(VALUE_LIMIT) : shown);
    if (variable.reference > 0) {
        item->setData(NAME_COLUMN, REFERENCE_ROLE, variable.reference);
        // Shows the arrow although there are no child rows yet. Opening the row is what makes
        // `_on_expanded` ask for them.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        _openable.insert(variable.reference, item);
    }
    parent->addChild(item);
}

// A group that opens by default stays shut only if its path is in `_closed`; any other row opens
// only if its path is in `_opened`. So on the first pause Globals opens and Functions stays
// folded. The item must already be in the tree, or expanding it does nothing.
void DebugPane::_open_again(QTreeWidgetItem *item)
{
    const QVariant by_default = item->data(NAME_COLUMN, OPEN_BY_DEFAULT_ROLE);
    const QString path = item_path(item);
    const bool open = by_default.isValid() && by_default.toBool() ? !_closed.contains(path)
                                                                  : _opened.contains(path);
    // A group's values are in place; a value's children arrive once it is opened.
    for (int i = 0; i < item->childCount(); ++i)
        _open_again(item->child(i));
    if (open)
        item->setExpanded(true);
}

void DebugPane::_on_expanded(QTreeWidgetItem *item)
{
    const int reference = item->data(NAME_COLUMN, REFERENCE_ROLE).toInt();
    const QString path = item_path(item);
    // Only the memory of the user's choices is skipped while filling. The request below still has
    // to go out, or a value reopened by the code would stay empty.
    if (!_filling) {
        _opened.insert(path);
        _closed.remove(path);
    }
    // A row that has its children is not asked for again when it is folded and reopened.
    if (reference > 0 && item->childCount() == 0)
        _session->expand(reference);
}

void DebugPane::_on_collapsed(QTreeWidgetItem *item)
{
    if (_filling)
        return;
    // The path moves from one set to the other, here and in `_on_expanded`, so it is never in
    // both.
    const QString path = item_path(item);
    _opened.remove(path);
    _closed.insert(path);
}

void DebugPane::_on_children_ready(int reference)
{
    QTreeWidgetItem *item = _openable.value(reference);
    const DebugChildren *children = _session->children(reference);
    // The answer may come after the rows were cleared, which leaves no item for the reference, or
    // for a row that is already filled; adding again would double its children.
    if (!item || !children || item->childCount() > 0)
        return;
    // Restored at the end rather than set to false: if this runs while `_show_variables` is
    // filling, the expansions still to come there must not count as the user's.
    const bool filling = _filling;
    _filling = true;
    for (const DebugVariable &child : children->items)
        _add_variable(item, child);
    if (children->omitted > 0) {
        // This row gets neither path nor reference, so it is a plain note that cannot be opened.
        auto *more = new QTreeWidgetItem({MORE_TEXT.arg(children->omitted)});
        more->setForeground(NAME_COLUMN, NOTE_COLOUR);
        item->addChild(more);
    }
    // A value with nothing inside shows no arrow any more.
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // Done after all children are in place, with `_filling` still set, so reopening them is not
    // recorded.
    for (int i = 0; i < item->childCount(); ++i)
        _open_again(item->child(i));
    _filling = filling;
}

void DebugPane::_on_resumed()
{
    // The references are gone; the lists stay in sight, greyed, until the next pause.
    _openable.clear();
    _shown_frame = -1;
    _exception->hide();
    // Disabling the lists also keeps the user from opening old rows or choosing old frames while
    // the program runs. `_on_paused` enables them again.
    _stack->setEnabled(false);
    _variables->setEnabled(false);
    _show_state(RUNNING_TEXT);
}

void DebugPane::_on_ended()
{
    _clear_lists();
    _show_state(QString());
}

void DebugPane::_show_state(const QString &text)
{
    _state->setText(text);
    // Hidden when empty, so the label takes no room in the layout.
    _state->setVisible(!text.isEmpty());
}

void DebugPane::_clear_lists()
{
    _shown_frame = -1;
    _openable.clear();
    _stack->clear();
    _variables->clear();
    _exception->hide();
    _exception->clear();
    // A run can end while the program is running and the lists are greyed, so they are enabled
    // here too.
    _stack->setEnabled(true);
    _variables->setEnabled(true);
}
