#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPoint>

#include <optional>
#include <utility>
#include <vector>

class QMenu;
enum class OutputSource;

// A read-only view of a child's output that can open an answer area after the last line, so the
// user types a program's input (or a terminal command) right where the prompt stands. Everything
// before the answer area is fixed: no key, paste, drop, input method or menu entry changes it.
class InlineInputOutput : public QPlainTextEdit
{
    Q_OBJECT
public:
    // A line of output longer than this is held as several blocks of the document, so appending
    // to it, laying it out and painting it cost in proportion to what was added, not to the whole
    // line. The view wraps lines at its width anyway; output_text() and copying leave these
    // breaks out.
    static constexpr int MAX_BLOCK_LENGTH = 2048;
    // Short lines share a block, joined by line separators, until it holds this many characters:
    // a block of its own for every line would make a flood of short lines cost the document far
    // more than its text. output_text(), copying and toPlainText() give them as line breaks.
    static constexpr int PACKED_BLOCK_LENGTH = 512;

    explicit InlineInputOutput(QWidget *parent = nullptr);

    void start_input();
    void stop_input();
    void set_interrupt_enabled(bool enabled);
    // While set (a program runs), a click into the view or a typed key opens the answer area at
    // the end when none is open, so a program that asks without a recognisable prompt still gets
    // its answer.
    void set_input_on_demand(bool enabled);
    bool is_answering() const { return _input_start.has_value(); }
    // Lines in these forms (SourceLinkForm flags) are links: underlined under the mouse, with a
    // pointing hand, and a click on one emits link_activated. None by default.
    void set_link_forms(int forms);

    // Appends `text` at the end in `color` and makes the end the cursor's position, so the view
    // follows the new text.
    void append_text(const QString &text, const QColor &color);
    // Appends a chunk of child output, each line in the error colour or the normal one as the
    // error pattern judges it.
    void append_output(const QString &chunk, OutputSource source);
    // The text as it was appended and typed: the plain text without the breaks that keep long
    // lines in short blocks.
    QString output_text() const;
    // The line of output_text() that holds the document position `position`, without its line
    // break: a block may hold many short lines, and a long line may span several blocks.
    QString output_line_at(int position) const;

    // The context menu: copying always; cutting, pasting and deleting only within the answer.
    QMenu *create_context_menu();

signals:
    void input_submitted(const QString &text);
    void interrupt_requested();
    // Ctrl+D in an empty answer area: the program's standard input should be closed.
    void end_of_input_requested();
    // A click on a link: the path as the line has it and the 1-based line number.
    void link_activated(const QString &path, int line);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    // A link in the document: [start, end) as document positions.
    struct LinkPlace
    {
        int start = 0;
        int end = 0;
        QString path;
        int line = 0;
    };
    std::optional<LinkPlace> _link_at(QPoint point) const;
    void _set_hovered_link(const std::optional<LinkPlace> &link);

    bool _is_own_shortcut(const QKeyEvent *event) const;
    bool _opens_on_demand(const QKeyEvent *event) const;
    bool _delete_within_answer(const QKeyEvent *event);
    int _input_end() const;
    void _move_to_input_end();
    QString _input_text() const;
    QString _text_between(int from, int to) const;
    int _clamped_input_start();
    // The part of the cursor's selection that lies in the answer area, as [from, to).
    std::pair<int, int> _selection_in_answer();
    void _remove_range(int from, int to);
    void _insert_at_end(QTextCursor &cursor, QStringView text, const QColor &color);
    void _count_packed_lines(int first_block);
    void _apply_line_counts(int first_block);
    void _on_contents_change(int position, int removed, int added);
    void _move_separators(int position, int removed, int added);
    // The document positions [start, end) of the output line that holds `position`.
    std::pair<int, int> _output_line_range(int position) const;
    bool _is_triple_click(const QMouseEvent *event) const;
    void _select_line_at(const QPoint &point);

    bool _interrupt_enabled = false;
    bool _input_on_demand = false;
    std::optional<int> _input_start;
    int _link_forms = 0;
    std::optional<LinkPlace> _hovered_link;
    // The link a left button press landed on; a release on it without a selection follows it.
    std::optional<LinkPlace> _pressed_link;
    // The positions of the block separators this view added inside long lines, ascending.
    std::vector<int> _soft_breaks;
    // The positions of the line separators that are text (the program's own, or typed), not line
    // breaks packed into a block, ascending.
    std::vector<int> _literal_separators;
    // Set while the append path inserts, whose line separators are recorded as it makes them.
    bool _appending = false;
    // When and where the last double click was, so that a third click selects a line.
    QElapsedTimer _last_double_click;
    QPoint _double_click_point;
};
