/*
 * Paints a terminal screen as a grid of cells and connects it to a child process. Output is read
 * in short time slices and fed to the screen, and a timer then repaints the rows that changed, at
 * most once a frame. Keys, pasted text and input method text go into the screen, and the bytes it
 * asks to send are written to the process. Lines are counted from the start of the session's text,
 * not from the top of the view, so the selection and scroll position keep to their text as output
 * arrives. The flag _following says whether the view sticks to the live screen or to a line the
 * user scrolled to.
 */
#include "ui/output/terminal_view.h"

#include "core/pty_process.h"
#include "core/terminal_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The size of the screen before the view has been laid out.
constexpr int INITIAL_ROWS = 24;
constexpr int INITIAL_COLUMNS = 80;
// At most one repaint per frame, however fast the output comes.
constexpr int FRAME_MS = 16;
// Output is fed to the screen for at most this long in one turn of the event loop, in pieces.
constexpr int FEED_SLICE_MS = 8;
// The clock is looked at between pieces, so a piece's size bounds how far a slice can overrun its
// time.
constexpr qsizetype FEED_PIECE = 4096;

const QColor DEFAULT_FOREGROUND(0xd4, 0xd4, 0xd4);
// paintEvent() lays this colour down first, and _paint_line() then fills only cells whose
// background differs from it.
const QColor DEFAULT_BACKGROUND(0x1e, 0x1e, 0x1e);
const QColor SELECTION_BACKGROUND(0x26, 0x4f, 0x78);
const QColor CURSOR_COLOUR(0xae, 0xaf, 0xad);

// The sixteen colours of programs that ask for "red" or "bright blue", tuned for the dark
// background.
const QRgb BASIC_COLOURS[16] = {
    0x000000, 0xcd3131, 0x0dbc79, 0xe5e510, 0x2472c8, 0xbc3fbc, 0x11a8cd, 0xe5e5e5,
    0x666666, 0xf14c4c, 0x23d18b, 0xf5f543, 0x3b8eea, 0xd670d6, 0x29b8db, 0xffffff,
};
// Colours 16 to 231 are a 6x6x6 cube with these levels, 232 to 255 a ramp of greys.
const int CUBE_LEVELS[6] = {0, 95, 135, 175, 215, 255};
constexpr int CUBE_START = 16;
constexpr int GREY_START = 232;

// Takes an index from 0 to 255. Index 196 is 180 in the cube: 180 / 36 is level 5, the other two
// are level 0, giving (255, 0, 0). The greys run from 8 at index 232 to 238 at index 255.
QColor palette_colour(int index)
{
    if (index < CUBE_START)
        return QColor(BASIC_COLOURS[index]);
    if (index < GREY_START) {
        const int cube = index - CUBE_START;
        return QColor(CUBE_LEVELS[cube / 36], CUBE_LEVELS[(cube / 6) % 6], CUBE_LEVELS[cube % 6]);
    }
    const int grey = 8 + (index - GREY_START) * 10;
    return QColor(grey, grey, grey);
}

QColor resolve(const TerminalColor &colour, const QColor &fallback)
{
    switch (colour.kind) {
    case TerminalColor::Default:
        return fallback;
    case TerminalColor::Indexed:
        return palette_colour(colour.index);
    case TerminalColor::Rgb:
        break;
    }
    return QColor(colour.red, colour.green, colour.blue);
}

// Packs the four attributes into an index from 0 to 15 for _styled_fonts; bold and underlined
// gives 1 + 4 = 5. set_terminal_font() builds the fonts by the same bits, so the two must change
// together.
int font_style(quint8 attributes)
{
    return (attributes & TerminalCell::BOLD ? 1 : 0) | (attributes & TerminalCell::ITALIC ? 2 : 0)
        | (attributes & TerminalCell::UNDERLINE ? 4 : 0)
        | (attributes & TerminalCell::STRIKE ? 8 : 0);
}

// The physical Control key: on macOS Qt reports it as Meta and Command as Control.
Qt::KeyboardModifiers terminal_modifiers(const QKeyEvent *event)
{
    // Other modifiers, such as the one for the number pad, are dropped so that they do not disturb
    // the comparisons.
    Qt::KeyboardModifiers modifiers
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
#ifdef Q_OS_MACOS
    // Command is taken out here, and only the physical Control key puts the control flag back.
    modifiers &= ~Qt::ControlModifier;
    if (event->modifiers() & Qt::MetaModifier)
        modifiers |= Qt::ControlModifier;
#endif
    return modifiers;
}

// Sets terminal_key only when it returns true; callers must not read it otherwise.
bool special_key(int key, TerminalKey &terminal_key)
{
    static const std::pair<int, TerminalKey> KEYS[] = {
        {Qt::Key_Return, TerminalKey::Enter},
        {Qt::Key_Enter, TerminalKey::Enter},
        {Qt::Key_Tab, TerminalKey::Tab},
        {Qt::Key_Backtab, TerminalKey::Tab},
        {Qt::Key_Backspace, TerminalKey::Backspace},
        {Qt::Key_Escape, TerminalKey::Escape},
        {Qt::Key_Up, TerminalKey::Up},
        {Qt::Key_Down, TerminalKey::Down},
        {Qt::Key_Left, TerminalKey::Left},
        {Qt::Key_Right, TerminalKey::Right},
        {Qt::Key_Insert, TerminalKey::Insert},
        {Qt::Key_Delete, TerminalKey::Delete},
        {Qt::Key_Home, TerminalKey::Home},
        {Qt::Key_End, TerminalKey::End},
        {Qt::Key_PageUp, TerminalKey::PageUp},
        {Qt::Key_PageDown, TerminalKey::PageDown},
    };
    for (const auto &[qt_key, mapped] : KEYS) {
        if (qt_key == key) {
            terminal_key = mapped;
            return true;
        }
    }
    // Counts on F1 to F12 being consecutive in both enumerations: F5 is F1 plus 4 in each.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        terminal_key = TerminalKey(int(TerminalKey::F1) + key - Qt::Key_F1);
        return true;
    }
    return false;
}

// Looks at the first UTF-16 unit only, so a blank cell or a character stored as a surrogate pair
// does not belong to a word.
bool is_word_character(const QString &text)
{
    return !text.isEmpty() && (text.at(0).isLetterOrNumber() || text.at(0) == QLatin1Char('_'));
}

} // namespace

TerminalView::TerminalView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , _screen(new TerminalScreen(INITIAL_ROWS, INITIAL_COLUMNS, this))
    , _frame(new QTimer(this))
    , _drain(new QTimer(this))
{
    // A scroll bar that came and went would change the width, and with it the program's columns.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // paintEvent() fills the whole area it is given, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    _frame->setSingleShot(true);
    _frame->setTimerType(Qt::PreciseTimer);
    connect(_frame, &QTimer::timeout, this, &TerminalView::_refresh);
    // No interval is set, so it fires on the next turn of the event loop, after events that are
    // already waiting.
    _drain->setSingleShot(true);
    connect(_drain, &QTimer::timeout, this, [this] { _feed_pending(FEED_SLICE_MS); });
    connect(_screen, &TerminalScreen::send_requested, this, &TerminalView::_send);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TerminalView::_on_scrolled);
    // _schedule_refresh() reads this clock, which has to be running before its first call.
    _since_refresh.start();
    QFont font(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Gives the cells their size, by which painting and mouse handling divide.
    set_terminal_font(font);
}

TerminalView::~TerminalView() = default;

void TerminalView::set_process(PtyProcess *process)
{
    if (_process)
        disconnect(_process, nullptr, this, nullptr);
    // Still reads from the old process, so its last output is shown before the pointer changes.
    flush_output();
    _process = process;
    if (!process)
        return;
    connect(process, &PtyProcess::ready_read, this, &TerminalView::_read_output);
    process->resize(_screen->rows(), _screen->columns());
    // Output that arrived before the connection was made sends no further signal, so it is fetched
    // here.
    _read_output();
}

void TerminalView::set_terminal_font(const QFont &font)
{
    QFont chosen = font;
    // Asks about the font the system really picked: a family that is not installed may be replaced
    // by one with letters of varying width.
    if (!QFontInfo(chosen).fixedPitch()) {
        chosen = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // A size set in pixels has no point size (it reads as -1), so whichever of the two was
        // given is carried over.
        if (font.pointSizeF() > 0)
            chosen.setPointSizeF(font.pointSizeF());
        else if (font.pixelSize() > 0)
            chosen.setPixelSize(font.pixelSize());
    }
    // Kerning would pull letters off their cells.
    chosen.setKerning(false);
    _font = chosen;
    for (int style = 0; style < int(_styled_fonts.size()); ++style) {
        QFont styled = chosen;
        styled.setBold(style & 1);
        styled.setItalic(style & 2);
        styled.setUnderline(style & 4);
        styled.setStrikeOut(style & 8);
        _styled_fonts[size_t(style)] = styled;
    }
    const QFontMetricsF metrics(chosen);
    // The width stays fractional, so that a run of text drawn in one go keeps in step with its
    // cells. The lower bound keeps later divisions from dividing by zero.
    _cell_width = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    // Rounded up to whole pixels so that rows meet exactly and do not overlap.
    _cell_height = std::max(1, int(std::ceil(metrics.height())));
    _ascent = int(std::round(metrics.ascent()));
    verticalScrollBar()->setSingleStep(1);
    // A new cell size changes how many rows and columns fit, and the program has to learn of it.
    _fit_screen();
    viewport()->update();
}

// Shows text that does not come from the process. The flush comes first so that it lands after the
// output already received.
void TerminalView::show_output(QByteArrayView bytes)
{
    flush_output();
    _screen->feed(bytes);
    _sync_scroll_bar();
    _schedule_refresh();
}

// The anchor is where the selection began and the extent where it has got to, in either order, so
// they are sorted first. Equal ends mean that nothing is selected.
QString TerminalView::selected_text() const
{
    const Position start = std::min(_anchor, _extent);
    const Position end = std::max(_anchor, _extent);
    if (start == end)
        return {};
    return _screen->text(start.line, start.column, end.line, end.column);
}

void TerminalView::clear_selection()
{
    // The repaint is asked for while the old range is still known; resetting both ends to the same
    // position then leaves nothing selected.
    _update_lines(std::min(_anchor, _extent).line, std::max(_anchor, _extent).line + 1);
    _anchor = _extent = Position();
}

void TerminalView::copy_selection()
{
    const QString text = selected_text();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TerminalView::paste_clipboard()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    scroll_to_bottom();
    _screen->paste(text);
}

// The number of lines between the view's top and the live screen's top; 0 while the view follows
// the output.
int TerminalView::scrolled_back() const
{
    return int(_screen->screen_top() - _top_line());
}

void TerminalView::scroll_to_bottom()
{
    if (_following)
        return;
    _following = true;
    _sync_scroll_bar();
    // _sync_scroll_bar() blocks the bar's signals, so _on_scrolled() does not run and the repaint
    // has to be asked for here.
    viewport()->update();
}

bool TerminalView::event(QEvent *event)
{
    // Keys a terminal needs are not taken by the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key_event = static_cast<QKeyEvent *>(event);
        if (_wants_key(key_event)) {
            // Accepting the override makes Qt deliver the key as an ordinary key press instead of
            // triggering a shortcut.
            key_event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TerminalView::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab belong to the program.
    return false;
}

void TerminalView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The cursor is a filled block with the focus and an outline without it, so its line is
    // painted again on either change.
    const qint64 cursor_line = _screen->screen_top() + _screen->cursor_row();
    _update_lines(cursor_line, cursor_line + 1);
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    const qint64 cursor_line = _screen->screen_top() + _screen->cursor_row();
    _update_lines(cursor_line, cursor_line + 1);
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    // Only finished text is sent; text still being composed does not reach the program.
    if (!event->commitString().isEmpty()) {
        scroll_to_bottom();
        _screen->send_text(event->commitString());
    }
    event->accept();
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    if (_handle_key(event))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        QClipboard *clipboard = QApplication::clipboard();
        // Where the platform has a separate mouse selection, the middle button pastes that, and
        // elsewhere the ordinary clipboard.
        const QString text = clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection)
                                                            : clipboard->text();
        if (!text.isEmpty()) {
            scroll_to_bottom();
            _screen->paste(text);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Position position = _position_at(event->position().toPoint());
    // A click with Shift keeps the old anchor and so extends the selection to the clicked place.
    if (!(event->modifiers() & Qt::ShiftModifier)) {
        clear_selection();
        _anchor = position;
    }
    _extent = position;
    _selecting = true;
    viewport()->update();
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    if (!_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    const Position position = _position_at(event->position().toPoint());
    if (position == _extent)
        return;
    // Only the lines between the old and the new end can change their look. The painting happens
    // later, when _extent already has its new value.
    _update_lines(std::min(position.line, _extent.line), std::max(position.line, _extent.line) + 1);
    _extent = position;
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_selecting)
        return;
    _selecting = false;
    QClipboard *clipboard = QApplication::clipboard();
    const QString text = selected_text();
    if (!text.isEmpty() && clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const qint64 line = _top_line() + point.y() / _cell_height;
    // Rounds down to the cell under the pointer, unlike _position_at(), which looks for the
    // nearest gap between cells.
    const int clicked = std::clamp(int(point.x() / _cell_width), 0, _screen->columns() - 1);
    if (!is_word_character(_screen->cell(line, clicked).text()))
        return;
    // Grows from the clicked cell both ways within the one line. The end is exclusive: a word in
    // columns 4 to 8 gives start 4 and end 9.
    int start = clicked;
    while (start > 0 && is_word_character(_screen->cell(line, start - 1).text()))
        --start;
    int end = clicked + 1;
    while (end < _screen->columns() && is_word_character(_screen->cell(line, end).text()))
        ++end;
    clear_selection();
    _anchor = {line, start};
    _extent = {line, end};
    // Left on so that a drag can go on from the word and the release copies it like any other
    // selection.
    _selecting = true;
    _update_lines(line, line + 1);
}

void TerminalView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, DEFAULT_BACKGROUND);
    // Only rows touched by the area are painted: with cells 18 pixels high, an area from 36 to 71
    // covers rows 2 and 3.
    const int first_row = std::max(0, area.top() / _cell_height);
    const int last_row = std::min(_screen->rows() - 1, area.bottom() / _cell_height);
    const qint64 top = _top_line();
    for (int row = first_row; row <= last_row; ++row)
        _paint_line(painter, top + row, row * _cell_height);
}

void TerminalView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // _fit_screen() ignores sizes given while the view is hidden, so the size is applied now.
    _fit_screen();
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    _fit_screen();
}

// A negative budget means no time limit: it returns once nothing is left to read.
void TerminalView::flush_output()
{
    _feed_pending(-1);
}

void TerminalView::_read_output()
{
    // With a drain already due, the rest is read then; feeding here as well would take more than
    // one slice per turn.
    if (!_drain->isActive())
        _feed_pending(FEED_SLICE_MS);
}

// Feeds waiting output to the screen until the budget is spent or nothing is left, with at least
// one piece per call if there is any. New bytes are fetched only when the last batch is used up,
// so 10000 bytes go in as 4096, 4096 and 1808.
void TerminalView::_feed_pending(int budget_ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        if (_pending_at >= _pending.size()) {
            _pending = _process ? _process->read_all() : QByteArray();
            _pending_at = 0;
            if (_pending.isEmpty())
                break;
        }
        const qsizetype length = std::min(FEED_PIECE, _pending.size() - _pending_at);
        _screen->feed(QByteArrayView(_pending).sliced(_pending_at, length));
        _pending_at += length;
    } while (budget_ms < 0 || clock.elapsed() < budget_ms);
    // The scroll bar knows every line at once, so that scrolling back never waits for a frame.
    _sync_scroll_bar();
    _schedule_refresh();
    // The rest waits for the next turn of the event loop, after keys and painting; the process
    // meanwhile holds what it reads, and the program waits when that is full.
    const bool more = _pending_at < _pending.size() || (_process && _process->bytes_available());
    if (more && budget_ms >= 0) {
        _drain->start();
    } else {
        _drain->stop();
        // Emitted last because a slot may call show_output() and so come back into this method. It
        // is sent whenever nothing is left, even if nothing was fed.
        emit output_shown();
    }
}

bool TerminalView::has_pending_output() const
{
    return _pending_at < _pending.size() || (_process && _process->bytes_available());
}

void TerminalView::_schedule_refresh()
{
    if (_frame->isActive())
        return;
    const qint64 since = _since_refresh.elapsed();
    // If the last repaint was 5 ms ago, this waits 11 ms; after a longer pause it waits 0 ms, so a
    // single echoed key shows without delay.
    _frame->start(int(std::max<qint64>(0, FRAME_MS - since)));
}

void TerminalView::_refresh()
{
    _since_refresh.restart();
    // Both records are taken before the early return, so that rows covered by a full repaint are
    // not reported again next time.
    const QList<int> rows = _screen->take_damaged_rows();
    const int scrolled = _screen->take_scrolled_lines();
    _sync_scroll_bar();
    // When the screen has scrolled, lines have moved to other rows, so single rows are not enough.
    if (scrolled != 0) {
        viewport()->update();
        return;
    }
    // Damaged rows count from the top of the live screen. They become line numbers here, and
    // _update_lines() drops those the user has scrolled out of view.
    const qint64 top = _screen->screen_top();
    for (int row : rows)
        _update_lines(top + row, top + row + 1);
}

void TerminalView::_fit_screen()
{
    // A widget not yet shown has no size worth giving the program.
    if (!isVisible())
        return;
    // Only whole cells count: 800 pixels at 9.6 a cell make 83 columns. At least one row and
    // column remain, however small the view.
    const int rows = std::max(1, viewport()->height() / _cell_height);
    const int columns = std::max(1, int(viewport()->width() / _cell_width));
    if (rows == _screen->rows() && columns == _screen->columns())
        return;
    // The screen and the process must be told the same size, or the program would lay out its text
    // for another width than the one shown.
    _screen->resize(rows, columns);
    if (_process)
        _process->resize(rows, columns);
    // The whole view is repainted below, so the recorded changes are taken and thrown away.
    _screen->take_damaged_rows();
    _screen->take_scrolled_lines();
    _sync_scroll_bar();
    viewport()->update();
}

void TerminalView::_sync_scroll_bar()
{
    QScrollBar *bar = verticalScrollBar();
    const int maximum = _screen->scrollback_size();
    // Without this, setting the range or value would call _on_scrolled(), which would treat it as
    // scrolling by the user.
    const QSignalBlocker blocker(bar);
    bar->setRange(0, maximum);
    bar->setPageStep(_screen->rows());
    if (!_following) {
        const qint64 value = std::clamp<qint64>(_scrolled_top - _screen->first_line(), 0, maximum);
        _scrolled_top = _screen->first_line() + value;
        // A view that has ended up at the bottom follows new output again.
        _following = value == maximum;
        bar->setValue(int(value));
    } else {
        bar->setValue(maximum);
    }
}

// Runs when the user moves the bar. The value is stored as a line number, so the text stays in
// place while more output arrives below it.
void TerminalView::_on_scrolled(int value)
{
    _following = value >= verticalScrollBar()->maximum();
    _scrolled_top = _screen->first_line() + value;
    viewport()->update();
}

void TerminalView::_send(const QByteArray &bytes)
{
    // Without a running process the bytes are dropped, not kept for the next one.
    if (_process && _process->is_running())
        _process->write(bytes);
}

// Decides which keys are kept from the window's shortcuts; _handle_key() decides what they do.
bool TerminalView::_wants_key(const QKeyEvent *event) const
{
    const Qt::KeyboardModifiers modifiers = terminal_modifiers(event);
    const bool control = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const int key = event->key();
    if (control && shift)
        return key == Qt::Key_C || key == Qt::Key_V;
    TerminalKey terminal_key;
    // Function keys are left to the window's shortcuts. Those that no shortcut takes still reach
    // the program through _handle_key().
    if (special_key(key, terminal_key))
        return key < Qt::Key_F1 || key > Qt::Key_F12;
    if (control)
        return key < 0x80 && TerminalScreen::has_control_code(char32_t(key));
    return !event->text().isEmpty() && event->text().at(0) >= QLatin1Char(' ');
}

// The order matters: the view's own combinations and the interrupt are tested before the general
// cases, which would otherwise send them to the program. Returns false for a key it has no use
// for, which then goes to the base class.
bool TerminalView::_handle_key(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = terminal_modifiers(event);
    const bool control = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const int key = event->key();
    if (control && shift && key == Qt::Key_C) {
        copy_selection();
        return true;
    }
    if (control && shift && key == Qt::Key_V) {
        paste_clipboard();
        return true;
    }
    if (shift && !control && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // Goes through the bar so that its valueChanged signal updates the top line and
        // _following; a page is one screen of rows.
        verticalScrollBar()->triggerAction(key == Qt::Key_PageUp
                                               ? QAbstractSlider::SliderPageStepSub
                                               : QAbstractSlider::SliderPageStepAdd);
        return true;
    }
    if (control && !shift && !alt && key == Qt::Key_C) {
        scroll_to_bottom();
        // Like the terminal, the view drops the output it has not shown yet, so that a flood
        // stops at once.
        if (_process && _process->interrupt()) {
            _pending.clear();
            _pending_at = 0;
        }
        return true;
    }
    TerminalKey terminal_key;
    if (special_key(key, terminal_key)) {
        scroll_to_bottom();
        _screen->send_key(terminal_key,
                          key == Qt::Key_Backtab ? modifiers | Qt::ShiftModifier : modifiers);
        return true;
    }
    if (control && key < 0x80) {
        // The view jumps to the bottom only if the combination was sent; otherwise it stays where
        // the user scrolled.
        if (!_screen->send_character(char32_t(key), modifiers))
            return false;
        scroll_to_bottom();
        return true;
    }
    const QString text = event->text();
    // Control characters and delete are not sent as text; the keys that stand for them were dealt
    // with above.
    if (text.isEmpty() || text.at(0) < QLatin1Char(' ') || text.at(0) == QChar(0x7f))
        return false;
    scroll_to_bottom();
    if (alt) {
        // Sent one at a time so that Alt applies to each character. The conversion to UCS-4 keeps
        // a surrogate pair together as one.
        for (char32_t character : text.toUcs4())
            _screen->send_character(character, Qt::AltModifier);
    } else {
        _screen->send_text(text);
    }
    return true;
}

qint64 TerminalView::_top_line() const
{
    return _following ? _screen->screen_top() : _scrolled_top;
}

// Finds the nearest gap between cells: with cells 10 pixels wide, x = 14 gives column 1 and x = 16
// gives column 2. The column may equal the column count, which lets a selection take in the last
// cell. Points outside the view are pulled to its edge.
TerminalView::Position TerminalView::_position_at(const QPoint &point) const
{
    const int row = std::clamp(point.y() / _cell_height, 0, _screen->rows() - 1);
    const int column = std::clamp(int(std::lround(point.x() / _cell_width)), 0, _screen->columns());
    return {_top_line() + row, column};
}

bool TerminalView::_is_selected(qint64 line, int column) const
{
    const Position here {line, column};
    // The start is included and the end is not, so a selection from column 4 to 9 of a line covers
    // columns 4 to 8.
    return std::min(_anchor, _extent) <= here && here < std::max(_anchor, _extent);
}

void TerminalView::_paint_line(QPainter &painter, qint64 line, int y)
{
    const int columns = _screen->columns();
    // Compared by line number, so the cursor scrolls away with its line when the user looks back.
    const bool cursor_line
        = _screen->cursor_visible() && line == _screen->screen_top() + _screen->cursor_row();
    // The value -1 matches no column, so the tests below need no separate check for the line.
    const int cursor_column = cursor_line ? _screen->cursor_column() : -1;
    const bool block_cursor = hasFocus();

    // Text goes out in runs of one style; a character outside ASCII is drawn on its own at its
    // cell, so that a glyph from a fallback font cannot push the rest of the line off its cells.
    QString run;
    qreal run_x = 0;
    QColor run_colour;
    int run_style = -1;
    // Draws with the style and colour noted when the run began, so it must be called before those
    // are changed.
    auto flush = [&] {
        if (run.isEmpty())
            return;
        painter.setFont(_styled_fonts[size_t(run_style)]);
        painter.setPen(run_colour);
        painter.drawText(QPointF(run_x, y + _ascent), run);
        run.clear();
    };

    for (int column = 0; column < columns; ++column) {
        const TerminalCell cell = _screen->cell(line, column);
        // A cell of zero width has no area to paint.
        if (cell.width == 0)
            continue;
        QColor foreground = resolve(cell.foreground, DEFAULT_FOREGROUND);
        QColor background = resolve(cell.background, DEFAULT_BACKGROUND);
        // Swapped after the defaults are filled in, so that reversed text in default colours
        // changes too. The selection and then the cursor override the result.
        if (cell.reverse())
            std::swap(foreground, background);
        if (_is_selected(line, column))
            background = SELECTION_BACKGROUND;
        if (column == cursor_column && block_cursor) {
            background = CURSOR_COLOUR;
            foreground = DEFAULT_BACKGROUND;
        }
        const qreal x = column * _cell_width;
        const qreal width = cell.width * _cell_width;
        if (background != DEFAULT_BACKGROUND)
            painter.fillRect(QRectF(x, y, width, _cell_height), background);
        const QString text = cell.text();
        const int style = font_style(cell.attributes);
        const bool plain = text.size() == 1 && text.at(0).unicode() < 0x80;
        // The background does not break a run: it is filled cell by cell before the run's text is
        // drawn over it.
        if (!plain || run.isEmpty() || style != run_style || foreground != run_colour) {
            // For a character drawn on its own the run stays empty afterwards, so the next ASCII
            // cell starts a new run at its own place.
            flush();
            run_x = x;
            run_style = style;
            run_colour = foreground;
        }
        if (plain) {
            run += text;
            continue;
        }
        // A glyph wider than its cells (one from a fallback font) is narrowed to fit them.
        const QFont &font = _styled_fonts[size_t(style)];
        const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
        painter.setFont(font);
        painter.setPen(foreground);
        // Half a pixel of excess is let through, so that rounding in the metrics does not squeeze
        // a glyph that fits.
        if (advance <= width + 0.5) {
            painter.drawText(QPointF(x, y + _ascent), text);
        } else {
            painter.save();
            // The origin moves to the cell's baseline first, so that the scaling keeps the left
            // edge in place. An advance of 24 in a width of 16 is scaled by two thirds.
            painter.translate(x, y + _ascent);
            painter.scale(width / advance, 1);
            painter.drawText(QPointF(0, 0), text);
            painter.restore();
        }
    }
    // The last run has no change of style after it to trigger its drawing.
    flush();
    if (cursor_column >= 0 && !block_cursor) {
        painter.setPen(CURSOR_COLOUR);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(
            QRectF(cursor_column * _cell_width + 0.5, y + 0.5, _cell_width - 1, _cell_height - 1));
    }
}

void TerminalView::_update_lines(qint64 from, qint64 to)
{
    const qint64 top = _top_line();
    const qint64 first = std::max(from, top) - top;
    const qint64 last = std::min<qint64>(to, top + _screen->rows()) - top;
    if (first >= last)
        return;
    viewport()->update(0, int(first) * _cell_height, viewport()->width(),
                       int(last - first) * _cell_height);
}
