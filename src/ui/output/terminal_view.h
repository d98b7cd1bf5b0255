#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>

#include <array>

class PtyProcess;
class QTimer;
class TerminalScreen;

// Paints a terminal screen and types into it: the keys a system terminal sends, a scrollback
// with the mouse wheel and Shift+PgUp/PgDn, mouse selection with Ctrl+Shift+C, Ctrl+Shift+V and
// middle-click paste, Ctrl+C as the terminal's interrupt. With a process attached, its output
// is shown, keys and the screen's answers go to it, and its terminal follows the view's size.
// However fast output comes, the view repaints at most once a frame, and only the rows that
// changed when nothing scrolled.
class TerminalView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TerminalView(QWidget *parent = nullptr);
    ~TerminalView() override;

    TerminalScreen *screen() const { return _screen; }
    // Not owned; may be replaced or cleared at any time.
    void set_process(PtyProcess *process);
    // A fixed-pitch font: a proportional one is replaced by the system's fixed font of its size.
    void set_terminal_font(const QFont &font);
    QFont terminal_font() const { return _font; }
    // The size of one character cell of the font.
    QSizeF cell_size() const { return {_cell_width, qreal(_cell_height)}; }

    // Shows bytes as if the program had written them, after what it did write.
    void show_output(QByteArrayView bytes);
    // Output is fed to the screen a slice per turn of the event loop; this feeds all that has
    // been read at once.
    void flush_output();
    bool has_pending_output() const;

    QString selected_text() const;
    void clear_selection();
    void copy_selection();
    void paste_clipboard();
    // Lines between the top of the view and the top of the live screen.
    int scrolled_back() const;
    void scroll_to_bottom();

signals:
    // Everything read from the process so far is on the screen.
    void output_shown();

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Position
    {
        qint64 line = 0;
        int column = 0;
        auto operator<=>(const Position &) const = default;
    };

    void _read_output();
    // Feeds output for at most `budget_ms`, or until none is left when it is negative.
    void _feed_pending(int budget_ms);
    void _refresh();
    void _schedule_refresh();
    void _fit_screen();
    void _sync_scroll_bar();
    void _on_scrolled(int value);
    void _send(const QByteArray &bytes);
    bool _wants_key(const QKeyEvent *event) const;
    bool _handle_key(const QKeyEvent *event);
    qint64 _top_line() const;
    Position _position_at(const QPoint &point) const;
    bool _is_selected(qint64 line, int column) const;
    void _paint_line(QPainter &painter, qint64 line, int y);
    void _update_lines(qint64 from, qint64 to);

    TerminalScreen *_screen = nullptr;
    QPointer<PtyProcess> _process;
    QTimer *_frame = nullptr;
    QTimer *_drain = nullptr;
    QByteArray _pending;
    qsizetype _pending_at = 0;
    QElapsedTimer _since_refresh;
    QFont _font;
    // By bold, italic, underline and strike-through, one bit each.
    std::array<QFont, 16> _styled_fonts;
    qreal _cell_width = 8;
    int _cell_height = 16;
    int _ascent = 12;
    // Follows the live screen unless scrolled back; then the view's top line stays put.
    bool _following = true;
    qint64 _scrolled_top = 0;
    bool _selecting = false;
    Position _anchor;
    Position _extent;
};
