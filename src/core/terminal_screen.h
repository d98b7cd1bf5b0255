#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <deque>
#include <vector>

struct VTerm;
struct VTermScreen;

// A colour as the program asked for it; the painter decides what the default and the palette
// entries look like.
struct TerminalColor
{
    enum Kind : quint8 { Default, Indexed, Rgb };
    Kind kind = Default;
    quint8 index = 0;
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;

    bool operator==(const TerminalColor &) const = default;
};

struct TerminalCell
{
    enum Attribute : quint8 {
        BOLD = 1,
        ITALIC = 2,
        UNDERLINE = 4,
        REVERSE = 8,
        STRIKE = 16,
    };

    // 0 where nothing was written; shown as a space.
    char32_t character = 0;
    // The first combining mark drawn over the character, if any.
    char32_t combining = 0;
    TerminalColor foreground;
    TerminalColor background;
    // 2 for a wide character; the cell to its right, which it covers, has width 0.
    quint8 width = 1;
    quint8 attributes = 0;

    bool bold() const { return attributes & BOLD; }
    bool italic() const { return attributes & ITALIC; }
    bool underline() const { return attributes & UNDERLINE; }
    bool reverse() const { return attributes & REVERSE; }
    bool strike() const { return attributes & STRIKE; }
    QString text() const;
};

enum class TerminalKey {
    Enter,
    Tab,
    Backspace,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// The screen of a terminal, kept by libvterm from the bytes a program writes: a grid of cells
// with colours and attributes, the cursor, and the lines that scrolled off the top. Needs no
// window. Lines have numbers that do not change as output scrolls: the screen's top row is line
// `screen_top()`, older lines count down from it to `first_line()`, the oldest one kept.
//
// What the terminal sends to the program (answers to its queries, translated keys, pastes)
// comes out of `send_requested`.
class TerminalScreen : public QObject
{
    Q_OBJECT
public:
    static constexpr int SCROLLBACK_LINES = 10000;

    // At least two rows and two columns.
    TerminalScreen(int rows, int columns, QObject *parent = nullptr);
    ~TerminalScreen() override;

    void feed(QByteArrayView bytes);
    void resize(int rows, int columns);
    // Back to the terminal's first settings (colours, modes, the main screen) without clearing
    // what is shown; the next output starts on a line of its own.
    void reset_modes();

    int rows() const { return _rows; }
    int columns() const { return _columns; }
    qint64 first_line() const { return _screen_top - qint64(_scrollback.size()); }
    qint64 screen_top() const { return _screen_top; }
    int scrollback_size() const { return int(_scrollback.size()); }

    // A blank cell outside the screen and the scrollback.
    TerminalCell cell(qint64 line, int column) const;
    // The line's text without trailing blanks.
    QString line_text(qint64 line) const;
    // The text from (from_line, from_column) up to, not including, (to_line, to_column); lines
    // end in "\n" and lose their trailing blanks.
    QString text(qint64 from_line, int from_column, qint64 to_line, int to_column) const;

    int cursor_row() const { return _cursor_row; }
    int cursor_column() const { return _cursor_column; }
    bool cursor_visible() const { return _cursor_visible; }
    bool alternate_screen() const { return _alternate_screen; }
    // The program asked for pastes to come between bracket sequences.
    bool bracketed_paste() const;

    // The screen rows changed since the last call, in order.
    QList<int> take_damaged_rows();
    // How many lines went into the scrollback since the last call (negative when a taller
    // screen took some back).
    int take_scrolled_lines();

    void send_text(const QString &text);
    // A character typed with modifiers: Ctrl makes the control code a system terminal sends
    // (Ctrl+A is 0x01, Ctrl+[ is Escape, Ctrl+Space is NUL), Alt puts Escape before it.
    // False when Ctrl+character has no control code.
    bool send_character(char32_t character, Qt::KeyboardModifiers modifiers);
    static bool has_control_code(char32_t character);
    // Keys as the program's current modes want them (application cursor keys and keypad).
    void send_key(TerminalKey key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Line breaks become carriage returns, as typed; bracketed when the program asked for it.
    void paste(const QString &text);

signals:
    void send_requested(const QByteArray &bytes);

private:
    using Line = std::vector<TerminalCell>;

    // libvterm's callbacks, which reach into the fields below.
    struct Callbacks;
    friend struct Callbacks;

    void _write(QByteArrayView bytes);
    // Appends `bytes` to `clean` as well-formed UTF-8: what is not becomes U+FFFD, and a
    // character not yet complete waits for the next bytes.
    void _clean_utf8(QByteArrayView bytes, QByteArray &clean);
    void _track_character(quint8 byte);
    void _repeat_character(int count);
    void _mark_rows(int from, int to);
    void _send(const QByteArray &bytes);

    VTerm *_terminal = nullptr;
    VTermScreen *_screen = nullptr;
    int _rows = 0;
    int _columns = 0;
    std::deque<Line> _scrollback;
    qint64 _screen_top = 0;
    int _scrolled = 0;
    std::vector<bool> _damaged;
    int _cursor_row = 0;
    int _cursor_column = 0;
    bool _cursor_visible = true;
    bool _alternate_screen = false;
    // Where the bytes fed so far have left off, as far as repeats are concerned.
    enum class Scan : quint8 { Ground, Escape, Csi };
    Scan _scan = Scan::Ground;
    bool _csi_plain = true;
    bool _csi_first_parameter = true;
    int _csi_count = 0;
    int _csi_arguments = 0;
    QByteArray _held;
    // The last character shown and the one being read, as UTF-8.
    std::array<char, 4> _last_character {};
    int _last_length = 0;
    std::array<char, 4> _partial_character {};
    int _partial_length = 0;
    // The UTF-8 character being read from the program, and what its next byte may be.
    std::array<char, 4> _utf8_sequence {};
    int _utf8_length = 0;
    int _utf8_needed = 0;
    quint8 _utf8_low = 0x80;
    quint8 _utf8_high = 0xbf;
    // While set, what libvterm writes is caught here instead of being sent.
    QByteArray *_captured = nullptr;
};
