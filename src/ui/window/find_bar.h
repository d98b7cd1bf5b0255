#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QTextCursor>
#include <QWidget>

#include <optional>
#include <vector>

class CodeEditor;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextDocument;

struct FindOptions
{
    bool match_case = false;
    bool whole_words = false;
    bool regular_expression = false;
};

// One search pattern with its options, read once. Lines are searched one at a time, as the
// toolkit's find does: a no-break space is read as a space and no match crosses a line break.
class TextSearch
{
public:
    struct Match
    {
        qsizetype start;
        qsizetype end;
        // The groups of a regular expression (group 0 the whole match); empty for plain text.
        QStringList groups;
    };

    TextSearch(const QString &pattern, FindOptions options);

    bool is_empty() const { return _pattern.isEmpty(); }
    // The reason an invalid regular expression finds nothing; empty for a valid search.
    const QString &error() const { return _error; }
    // Every match in one line, in order and never overlapping. A regular expression may match
    // nothing at all somewhere (`^`, `x*`); such matches count too.
    std::vector<Match> find_in_line(const QString &line) const;
    // The text that replaces a match: plain text as it stands, or for a regular expression the
    // replacement with \1 (or \g<1>, \g<name>) standing for a group, \\ for a backslash, \n and
    // \t for a line break and a tab. Nothing, with the reason in *error, for a group the
    // expression does not have.
    std::optional<QString> replacement(const QString &replacement, const Match &match,
                                       QString *error = nullptr) const;

private:
    QString _pattern;
    FindOptions _options;
    QRegularExpression _expression;
    QString _error;
};

// Every match in document order, as cursors selecting it.
QList<QTextCursor> find_matches(QTextDocument *document, const QString &pattern,
                                FindOptions options = {});

// Replaces every match of the search in one undo step, the last first, so the places found
// still hold. Returns how many were replaced; nothing, with the reason in *error, when the
// replacement names a missing group (then the text is left as it was).
std::optional<int> replace_all(QTextDocument *document, const TextSearch &search,
                               const QString &replacement, QString *error = nullptr);

// The find bar above the editor: the field with its error, the toggles "Aa" (match case), "W"
// (whole words) and ".*" (regular expression), ▲ ▼, the count and ✕; in replace mode a second
// row with the replacement, "Replace" and "Replace All". It searches the editor it is given (the
// current tab's) and marks the matches there as their own kind of selection, so the editor's
// current line and underlines stay.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(QWidget *parent = nullptr);

    // The current tab's editor; an open bar searches the new one for the same text.
    void set_editor(CodeEditor *editor);
    // Shows the bar (without the replace row) and focuses the field. A selection within one line
    // becomes the search text; otherwise the field, the count and the matches stay as the last
    // search left them.
    void open();
    // The same with the replace row.
    void open_replace();
    void close_bar();
    void find_all(const QString &pattern);
    void select_index(int index);
    void move(int delta);
    // Replaces the selected match and selects the next one; without a selected match it only
    // selects the next one.
    void replace_current();
    void replace_all_matches();

    FindOptions options() const;
    bool replace_shown() const;

    QLineEdit *input() const { return _input; }
    QLabel *error_label() const { return _error; }
    QPushButton *case_button() const { return _match_case; }
    QPushButton *word_button() const { return _whole_words; }
    QPushButton *regex_button() const { return _regular_expression; }
    QLabel *count_label() const { return _count; }
    QPushButton *previous_button() const { return _previous; }
    QPushButton *next_button() const { return _next; }
    QPushButton *close_button() const { return _close; }
    QWidget *replace_row() const { return _replace_row; }
    QLineEdit *replace_input() const { return _replace_input; }
    QLabel *replace_error_label() const { return _replace_error; }
    QPushButton *replace_button() const { return _replace; }
    QPushButton *replace_all_button() const { return _replace_all; }
    const QList<QTextCursor> &matches() const { return _matches; }
    int current_index() const { return _index; }

signals:
    // The outcome of Replace All, for the status bar.
    void status_message(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _search(const QString &pattern, bool select_first);
    void _clear_highlights();
    void _show_matches();
    void _update_count();
    bool _selection_is_match(int index) const;
    void _take_selection_as_pattern();

    QPointer<CodeEditor> _editor;
    QMetaObject::Connection _cursor_watch;
    QLineEdit *_input = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_match_case = nullptr;
    QPushButton *_whole_words = nullptr;
    QPushButton *_regular_expression = nullptr;
    QPushButton *_previous = nullptr;
    QPushButton *_next = nullptr;
    QLabel *_count = nullptr;
    QPushButton *_close = nullptr;
    QWidget *_replace_row = nullptr;
    QLineEdit *_replace_input = nullptr;
    QLabel *_replace_error = nullptr;
    QPushButton *_replace = nullptr;
    QPushButton *_replace_all = nullptr;
    // The text of the last search; the field's text unless a caller searched for another.
    QString _pattern;
    QList<QTextCursor> _matches;
    int _index = -1;
};
