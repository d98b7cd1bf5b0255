#pragma once

#include <QList>
#include <QPointer>
#include <QTextCursor>
#include <QWidget>

class CodeEditor;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextDocument;

// Every occurrence of the pattern in document order, never overlapping, compared the way the
// toolkit's default find compares: line by line, ignoring case, a no-break space read as a space.
QList<QTextCursor> find_matches(QTextDocument *document, const QString &pattern);

// The find bar above the editor: a field, ▲ ▼, the match count and ✕. It searches the editor it
// is given (the current tab's) and marks the matches there as their own kind of selection, so
// the editor's current line and underlines stay.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(QWidget *parent = nullptr);

    // The current tab's editor; an open bar searches the new one for the same text.
    void set_editor(CodeEditor *editor);
    // Opening never searches: the field, the count and the matches stay as the last search left
    // them.
    void open();
    void close_bar();
    void find_all(const QString &pattern);
    void select_index(int index);
    void move(int delta);

    QLineEdit *input() const { return _input; }
    QLabel *count_label() const { return _count; }
    QPushButton *previous_button() const { return _previous; }
    QPushButton *next_button() const { return _next; }
    QPushButton *close_button() const { return _close; }
    const QList<QTextCursor> &matches() const { return _matches; }
    int current_index() const { return _index; }

private:
    void _clear_highlights();

    QPointer<CodeEditor> _editor;
    QLineEdit *_input = nullptr;
    QPushButton *_previous = nullptr;
    QPushButton *_next = nullptr;
    QLabel *_count = nullptr;
    QPushButton *_close = nullptr;
    QList<QTextCursor> _matches;
    int _index = -1;
};
