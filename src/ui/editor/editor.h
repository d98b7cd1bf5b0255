#pragma once

#include "analysis/check.h"
#include "analysis/issue_span.h"

#include <QList>
#include <QPlainTextEdit>
#include <QSet>
#include <QStringList>

class LineNumberArea;
class PythonHighlighter;
class QCompleter;
class QStringListModel;

// The Python source editor: fixed-pitch font without wrapping, a line-number gutter whose numbers
// turn red on lines with issues, the current-line highlight, wavy underlines under the issues of
// the live check, four-space indentation keys and a right-click menu.
//
// The members that begin with an underscore are the editor's own workings. They stay public so the
// window (which re-runs the check) and the tests (which set the issue lists to prove the painting)
// reach them directly; nothing else should change them.
class CodeEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    CodeEditor();

    // The document's text with every character it holds: unlike toPlainText(), no-break spaces
    // and line separators (U+2028) stay as they are; paragraph ends become "\n". Saving,
    // snapshots and the check read this.
    QString exact_text() const;
    // Replaces the whole text as setPlainText() does (modified flag clear, undo history empty),
    // and keeps the characters the document can hold only as block breaks (U+2029, U+FDD0,
    // U+FDD1) for exact_text(). Opening a file and restoring a snapshot use it.
    void set_exact_text(const QString &text);
    // QPlainTextEdit::setPlainText, holding the highlight back while Qt clears the document:
    // Qt sends signals between the steps of a clear, and a cursor made or dropped then (the
    // underlines and the current-line highlight are cursors) stays behind in the document's list
    // of cursors and is written to after it was freed.
    void setPlainText(const QString &text);

    // --- Gutter (editor.cpp) ---
    int line_number_area_width() const;
    void paint_line_numbers(QPaintEvent *event);

    // Rebuilds the extra selections: the current line first, then one wavy underline per span of
    // the three issue lists. Runs on every cursor move and after every check.
    void _highlight_current_line();

    // --- Live check and completion (editor_diagnostics.cpp) ---
    // Runs the whole check over exact_text() and replaces the three lists; runs on every text
    // change and when the window asks (title update, Run File).
    void _check_errors();
    // Runs the check, then gives one message per span: syntax, then keyword, then name spans.
    QStringList get_error_messages();
    // Every line number that occurs in any of the three lists.
    QSet<int> _error_line_numbers() const;
    // The word around the text cursor, empty when the cursor touches none; the cursor stays.
    QString _word_under_cursor() const;

    QList<IssueSpan> _syntax_errors;
    QList<IssueSpan> _keyword_errors;
    QList<IssueSpan> _name_errors;
    // The issue total announced last; -1 so the first check that gets past the parse announces.
    int _last_diag_count = -1;

    QStringListModel *_completion_model = nullptr;
    QCompleter *_completer = nullptr;

signals:
    // The issue total (the sum of the three list lengths) changed.
    void diagnostics_changed(int count);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void _update_line_number_area_width(int new_block_count);
    void _update_line_number_area(const QRect &rect, int dy);
    void _handle_auto_indent();
    bool _handle_backspace();

    // The completion branches of the key handler (editor_diagnostics.cpp).
    // Ctrl+Space: the pop-up with the word under the cursor as prefix.
    void _complete_on_request();
    // Before a "." is inserted: the members of a well-known module.
    void _complete_module_members();
    // After any other key was inserted: the pop-up while a name is typed.
    void _complete_while_typing(const QString &typed);

    // Remembers the last checked text, so the repeated checks of one keystroke cost nothing.
    analysis::Checker _checker;
    // Content changes of the document, counted so an unchanged text is not read again (reading
    // a long document costs more than checking it from the cache).
    quint64 _text_changes = 0;
    quint64 _text_changes_checked = 0;
    // Set while setPlainText() replaces the document's text.
    bool _replacing_text = false;
    int _characters_checked = -1;

    LineNumberArea *_line_number_area = nullptr;
    PythonHighlighter *_highlighter = nullptr;
};

// The gutter beside the editor. It holds no logic: size and painting come from the editor.
class LineNumberArea : public QWidget
{
    Q_OBJECT
public:
    explicit LineNumberArea(CodeEditor *editor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CodeEditor *_editor;
};
