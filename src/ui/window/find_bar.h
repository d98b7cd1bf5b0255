#pragma once

#include "ui/window/text_search.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QWidget>

class CodeEditor;
class DocumentMatches;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The find bar above the editor: the field with its error, the toggles "Aa" (match case), "W"
// (whole words) and ".*" (regular expression), ▲ ▼, the count and ✕; in replace mode a second
// row with the replacement, "Replace" and "Replace All". It searches the editor it is given (the
// current tab's) and marks the matches there as their own kind of selection, so the editor's
// current line and underlines stay.
//
// Only the matches in view and a page around it are marked, and marked again as the view
// scrolls, resizes or the text changes; the count covers the whole text (DocumentMatches). So a
// search over a million lines costs what one over a page does, and nothing grows with the
// number of matches.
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
    // Every match of the last search, found now as cursors: for a short text (tests). A long one
    // asks match_count() and the highlights instead.
    QList<QTextCursor> matches() const;
    // The matches of the last search in the lines counted so far; all of them once
    // is_counting() is false.
    qsizetype match_count() const;
    bool is_counting() const;
    // Counts the rest of the text at once.
    void finish_counting();
    // The index of the selected match in document order; -1 when there is none.
    int current_index() const;

signals:
    // The outcome of Replace All, for the status bar.
    void status_message(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _search(const QString &pattern, bool select_first);
    void _clear_highlights();
    // Marks the matches in and around the view.
    void _show_matches();
    // Marks them again when the view left the part marked last.
    void _follow_view();
    void _on_counts_changed();
    void _update_count();
    bool _selection_is_match() const;
    void _select(int start, int end);
    void _take_selection_as_pattern();

    QPointer<CodeEditor> _editor;
    QList<QMetaObject::Connection> _editor_watch;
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
    // The matches of the last non-empty search, which ▲ and ▼ still step through after the
    // field was emptied.
    DocumentMatches *_matches = nullptr;
    // The selected match; it moves with the text.
    QTextCursor _current;
    // Set by a search that selects its first match, until the counting from the top finds it.
    bool _first_pending = false;
    // The lines (block numbers) and the pixels across marked last, and whether any line in them
    // reached beyond those pixels.
    int _marked_first = -1;
    int _marked_last = -1;
    int _marked_left = 0;
    int _marked_right = 0;
    bool _marked_clipped = false;
    // Marks the matches again once an edit is over (no cursor is made in the middle of one).
    QTimer *_remark = nullptr;
};
