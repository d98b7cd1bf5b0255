#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class DebugSession;
class QAction;
class QHBoxLayout;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
struct DebugFrame;
struct DebugVariable;
struct DebugVariables;

// The paused program as the Debug pane shows it: buttons for the stepping commands, the call
// stack (choosing a frame shows its variables), the uncaught exception that stopped it, and the
// chosen frame's variables: locals, then globals with modules, functions, classes and special
// names folded away. A value opens one level at a time, fetched only when opened; a value that
// changed since the last pause is brighter. Between pauses the lists stay greyed; which values
// were open stays, so they open again at the next pause.
class DebugPane : public QWidget
{
    Q_OBJECT
public:
    explicit DebugPane(DebugSession *session, QWidget *parent = nullptr);

    // A button for the action, enabled with it.
    void add_control(QAction *action, const QString &glyph);

    QTreeWidget *stack_view() const { return _stack; }
    QTreeWidget *variables_view() const { return _variables; }
    QLabel *exception_label() const { return _exception; }
    QLabel *state_label() const { return _state; }

    // The names of the groups at the top of the variables list.
    static const QString LOCALS;
    static const QString GLOBALS;
    static const QString MODULES;
    static const QString FUNCTIONS;
    static const QString CLASSES;
    static const QString SPECIAL;

private:
    void _on_started();
    void _on_paused(const QString &file, int line, const QList<DebugFrame> &stack);
    void _on_exception(const QString &type, const QString &message);
    void _on_variables_ready(int frame);
    void _on_frame_selected(int frame);
    void _on_children_ready(int reference);
    void _on_resumed();
    void _on_ended();
    void _on_stack_clicked(QTreeWidgetItem *item);
    void _on_expanded(QTreeWidgetItem *item);
    void _on_collapsed(QTreeWidgetItem *item);

    void _show_state(const QString &text);
    void _show_variables(int frame);
    QTreeWidgetItem *_add_group(QTreeWidgetItem *parent, const QString &name, bool open_first);
    void _add_variable(QTreeWidgetItem *parent, const DebugVariable &variable);
    void _open_again(QTreeWidgetItem *item);
    void _clear_lists();

    DebugSession *_session;
    QHBoxLayout *_controls = nullptr;
    QLabel *_state = nullptr;
    QTreeWidget *_stack = nullptr;
    QLabel *_exception = nullptr;
    QTreeWidget *_variables = nullptr;
    // The items of the values that open, by the session's reference; valid for one pause.
    QHash<int, QTreeWidgetItem *> _openable;
    // The items the user opened (or left open), by their path of names; kept across pauses.
    QSet<QString> _opened;
    // The items the user closed though they open by default, by path.
    QSet<QString> _closed;
    // The frame whose variables the list shows at this pause; -1 for none.
    int _shown_frame = -1;
    // Set while the lists are filled, when expanding an item is not the user's doing.
    bool _filling = false;
};
