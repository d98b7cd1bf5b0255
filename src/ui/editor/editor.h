#pragma once

#include "analysis/check.h"
#include "analysis/issue_span.h"
#include "app/issue_places.h"

#include <QList>
#include <QPlainTextEdit>
#include <QSet>
#include <QStringList>
#include <QTextEdit>

#include <array>
#include <optional>

class DocumentSession;
class LineColouring;
class LineNumberArea;
class LongLineLayout;
class PythonHighlighter;
class QCompleter;
class QMouseEvent;
class QPainter;
class QStringListModel;

// The Python source editor: fixed-pitch font without wrapping, a line-number gutter whose numbers
// turn red on lines with issues, the current-line highlight, wavy underlines under the issues of
// the live check, four-space indentation keys and a right-click menu.
//
// The editor is a view of one DocumentSession: the session owns the text, the check and its
// result; the editor paints the result it is handed and keeps the session told of its cursor line.
//
// The members that begin with an underscore are the editor's own workings. They stay public so the
// tests (which set the issue lists to prove the painting) reach them directly; nothing else should
// change them.
class CodeEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    // Without a session the editor makes one of its own.
    explicit CodeEditor(DocumentSession *session = nullptr);
    ~CodeEditor() override;

    DocumentSession *session() const { return _session; }

    // The extra selections are kept per kind and merged in one place, so no feature clears
    // another's; the current line comes first, then the kinds in this order, each painted over
    // the ones before it.
    enum class SelectionKind {
        CurrentLine,
        // Full-width backgrounds, under the underlines and the find matches.
        ExecutionLine,
        FrameLine,
        FailingLine,
        Warnings,
        Issues,
        SearchMatches,
        Brackets,
        Count
    };
    void set_selections(SelectionKind kind, const QList<QTextEdit::ExtraSelection> &selections);
    const QList<QTextEdit::ExtraSelection> &selections(SelectionKind kind) const;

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

    // --- Line editing (editor_editing.cpp) ---
    // Every line the selection touches (the cursor's line without one) gets four more spaces at
    // its start; blank lines stay as they are. A selection over several lines then covers them
    // whole, so the key can be pressed again. One undo step.
    void indent_lines();
    // Every touched line loses up to four leading spaces, or one leading tab. One undo step.
    void dedent_lines();
    // Comments the touched lines out ("# " at their smallest indentation) unless every non-blank
    // one already starts with "#", which then loses one "#" and one space after it.
    void toggle_comment();

    // --- Going places (editor_navigation.cpp) ---
    // Puts the cursor on 1-based `line` at 1-based `column` (the line's start without one), both
    // brought into range, and centres the line.
    void go_to_line(int line, std::optional<int> column = std::nullopt);
    // Goes to 1-based `line` (brought into range) and selects it, its break left out.
    void select_line(int line);
    // The issues of the current check in the order of the text.
    QList<IssuePlace> issue_places() const;
    // The next (delta +1) or previous (-1) issue from the cursor, wrapping; the cursor goes to
    // its start. Nothing without issues.
    std::optional<IssuePlace> go_to_issue(int delta);
    void go_to_place(const IssuePlace &place);
    // The first issue on the cursor's line, if it has one.
    std::optional<IssuePlace> issue_on_cursor_line() const;
    // A line a run failed at, marked by a red background and a mark in the gutter until the
    // text changes.
    void mark_failing_line(int line);
    void clear_failing_line();
    std::optional<int> failing_line() const { return _failing_line; }

    // --- Completion (editor_completion.cpp) ---
    // Replaces the word being typed with the chosen entry.
    void insert_completion(const QString &entry);
    void close_completion();

    // Colours the lines as they are shown (editor.cpp).
    LineColouring *line_colouring() const { return _line_colouring; }

    // --- Gutter (editor.cpp) ---
    int line_number_area_width() const;
    void paint_line_numbers(QPaintEvent *event);

    // Rebuilds the current-line highlight and the wavy underlines of the three issue lists.
    void _highlight_current_line();

    // --- Breakpoints and the paused program's line (editor_debug.cpp) ---
    // The strip left of the numbers that holds the breakpoint dots and the arrow.
    int breakpoint_margin_width() const;
    // The line (1-based) a paused program stands on: a yellow background and an arrow in the
    // gutter; 0 clears it. Both follow the line while the text is edited.
    void set_execution_line(int line);
    // The line of the frame chosen in the call stack when it is not the innermost one; 0 clears.
    void set_frame_line(int line);
    // 0 when none is shown.
    int execution_line() const;
    int frame_line() const;
    void _paint_line_marks(QPainter &painter, int line, int top, int height);
    // A press in the gutter toggles the breakpoint of the line beside it.
    void _gutter_pressed(QMouseEvent *event);

    // --- Live check and completion (editor_diagnostics.cpp) ---
    // Asks the session for the check of the current text (it runs only when the text changed)
    // and paints it.
    void _check_errors();
    // Takes over a published result: the three lists, the suggestions, the underlines.
    void show_check_result(const analysis::CheckResult &result);
    // Runs the check, then gives one message per span: syntax, then keyword, then name spans.
    QStringList get_error_messages();
    // Every line number that occurs in any of the three lists.
    QSet<int> _error_line_numbers() const;
    // The name around the text cursor (letters, digits, underscores), empty when the cursor
    // touches none; the cursor stays.
    QString _word_under_cursor() const;

    QList<IssueSpan> _syntax_errors;
    QList<IssueSpan> _keyword_errors;
    QList<IssueSpan> _name_errors;
    // Spans as name spans: code that runs but is probably wrong; underlined in amber.
    QList<IssueSpan> _warnings;
    // The issue total announced last; -1 so the first check that gets past the parse announces.
    int _last_diag_count = -1;

    QStringListModel *_completion_model = nullptr;
    QCompleter *_completer = nullptr;

signals:
    // The issue total (the sum of the three list lengths) changed.
    void diagnostics_changed(int count);
    // "Find" in the context menu: the window opens its find bar.
    void find_requested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void doSetTextCursor(const QTextCursor &cursor) override;

public:
    // --- Long lines (editor_long_lines.cpp) ---
    // The toolkit's layout knows no place on a long line (LongLineLayout), so the editor works
    // them out itself where the toolkit would ask that layout.
    // The toolkit's cursor rectangle in the viewport and cursor at a point of it, also on a
    // long line, where the toolkit's own would stand at the line's start.
    QRect cursorRect(const QTextCursor &cursor) const;
    QRect cursorRect() const { return cursorRect(textCursor()); }
    QTextCursor cursorForPosition(const QPoint &viewport_point) const;
    // The column of `block` under `x`, in the coordinates of the line's layout (the horizontal
    // scroll position's), also on a long line, which has no layout of its own.
    int column_at(const QTextBlock &block, qreal x) const;
    // The toolkit's two, which on a long line would ask its layout for the cursor's place.
    void centerCursor();
    void ensureCursorVisible();

private:
    LongLineLayout *_long_line_layout() const;
    // The keys whose toolkit handling asks the line's layout: the arrows and Delete, on or into
    // a long line. True when the key was used up.
    bool _long_line_key(QKeyEvent *event);
    // Scrolls sideways to the cursor on a long line, as the toolkit does on a short one (or to
    // the cursor in the middle with `centre`). The toolkit, which finds no place on the line,
    // scrolls as if the cursor stood at its start: `kept` is the scroll position from before.
    void _show_long_line_cursor(std::optional<int> kept = std::nullopt, bool centre = false);
    // Scrolls up or down until `block` is shown whole.
    void _show_whole_line(const QTextBlock &block);
    // True when `block`, a long line, is the cursor's and not wholly in the view: the toolkit
    // then reads the line's own layout to scroll to the cursor (LongLineLayout).
    bool _long_line_layout_wanted(const QTextBlock &block);
    bool _measuring_view = false;
    Q_SLOT void _repaint_long_line_cursor();
    // The part of the view _repaint_long_line_cursor() repainted last.
    QRect _long_line_cursor_strip;
    // The x of a place on its line in the coordinates of the line's layout.
    qreal _line_x(const QTextCursor &cursor) const;
    // Set while a press on a long line drags a selection.
    bool _long_line_drag = false;

private:
    void _handle_key(QKeyEvent *event);
    // The toolkit's painting draws every glyph of a line, also those far outside the view; with a
    // long line in view the editor paints the lines itself, a long one by its visible slice.
    void _paint_lines(QPaintEvent *event);
    void _paint_long_line(QPainter &painter, const QTextBlock &block, const QRectF &rect,
                          const QRect &clip);
    // Before the toolkit handles a focus event: true when the frame's own updates were held
    // back for it (the completion list opening or closing), to be let go after.
    bool _hold_frame_updates(const QFocusEvent *event);
    void _update_line_number_area_width(int new_block_count);
    // Puts the gutter beside the viewport, as high as it is.
    void _place_line_number_area();
    void _connect_breakpoints();
    void _set_line_background(SelectionKind kind, int line, const QColor &color);
    int _marked_line(SelectionKind kind) const;
    void _update_line_number_area(const QRect &rect, int dy);
    void _on_cursor_moved();
    // False while the document is empty, when Qt may be in the middle of clearing it; the
    // selections are rebuilt once the event loop is back.
    bool _may_touch_cursors();
    void _underline_issues();
    void _follow_view_with_underlines();
    // With more spans than every one can be underlined for, the lines underlined: [first, last].
    std::optional<std::pair<int, int>> _underlined_lines;
    // The lines whose numbers the gutter paints red: those of the spans last underlined.
    QSet<int> _gutter_issue_lines;
    // The horizontal scroll position when the view last asked for a repaint.
    int _gutter_horizontal_value = 0;
    void _apply_selections();
    void _remember_place();
    void _restore_place();
    void _handle_auto_indent();
    bool _handle_backspace();
    void _smart_home(bool select);
    // The partner of a bracket beside the cursor, or the bracket alone in the issue colour.
    void _mark_brackets();
    void _paint_failing_line();
    void _show_issue_tooltip(const QPoint &viewport_position, const QPoint &global_position);

    // The completion branches of the key handler (editor_completion.cpp).
    // Keys for an open pop-up: true when the key was used up.
    bool _completion_key(QKeyEvent *event);
    // Ctrl+Space: the pop-up with the word under the cursor as prefix.
    void _complete_on_request();
    // After a "." was inserted: the members of a well-known module, the list closed otherwise.
    void _complete_module_members();
    // After any other key was inserted: the pop-up while a name is typed, closed by anything
    // else.
    void _complete_while_typing(const QString &typed);
    // The members of the module named before "name." when the cursor is in such a word.
    const QStringList *_members_before_cursor() const;
    // The model gets the members after "module." or else the check's suggestions.
    void _fill_completion_model();
    void _show_completion(const QString &prefix);
    void _set_up_completion_popup();

    DocumentSession *_session = nullptr;
    // The ranked suggestions of the last check that parsed.
    QStringList _suggestions;
    std::optional<int> _failing_line;
    // The issue Next/Previous Issue went to last; -1 once the cursor went elsewhere by itself.
    int _visited_issue = -1;
    std::array<QList<QTextEdit::ExtraSelection>, size_t(SelectionKind::Count)> _selections;
    // Set while setPlainText() replaces the document's text.
    bool _replacing_text = false;
    bool _rebuild_pending = false;
    // Set where the document is known not to be in the middle of a clear.
    bool _settled = false;
    // The place a reload from disk keeps: cursor line and column, scroll positions.
    int _kept_line = 0;
    int _kept_column = 0;
    int _kept_vertical_scroll = 0;
    int _kept_horizontal_scroll = 0;

    LineNumberArea *_line_number_area = nullptr;
    PythonHighlighter *_highlighter = nullptr;
    LineColouring *_line_colouring = nullptr;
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
    void mousePressEvent(QMouseEvent *event) override;

private:
    CodeEditor *_editor;
};
