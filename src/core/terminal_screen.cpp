#include "core/terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// libvterm marks the right half of a wide character with this character.
constexpr uint32_t WIDE_CONTINUATION = uint32_t(-1);
constexpr char ESCAPE = 0x1b;
// libvterm keeps nothing of what scrolls off a screen of one row, and writes through a null
// pointer for a wide character on a screen of one column.
constexpr int MIN_ROWS = 2;
constexpr int MIN_COLUMNS = 2;
const char LEAVE_ALTERNATE_SCREEN[] = "\x1b[?1049l";
// The soft reset (DECSTR), and what it leaves alone: colours, bracketed paste, cursor keys, the
// keypad, the cursor, mouse and focus reports.
const char RESET_MODES[] = "\x1b[!p\x1b[0m\x1b[?2004l\x1b[?1l\x1b>\x1b[?25h"
                           "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1004l";
const char NEW_LINE[] = "\r\n";
constexpr quint8 CANCEL = 0x18;
constexpr char CANCEL_BYTE = char(CANCEL);
constexpr quint8 SUBSTITUTE = 0x1a;
constexpr quint8 REPEAT = 'b';
constexpr int REPEAT_LIMIT = 100000;
// libvterm's room for the arguments of one control sequence.
constexpr int MAX_CSI_ARGUMENTS = 16;
// An unfinished sequence longer than this is dropped instead of held back.
constexpr qsizetype MAX_HELD_SEQUENCE = 4096;

TerminalColor to_color(const VTermColor &colour, bool foreground)
{
    const bool is_default
        = foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour);
    TerminalColor result;
    if (is_default)
        return result;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        result.kind = TerminalColor::Indexed;
        result.index = colour.indexed.idx;
    } else {
        result.kind = TerminalColor::Rgb;
        result.red = colour.rgb.red;
        result.green = colour.rgb.green;
        result.blue = colour.rgb.blue;
    }
    return result;
}

VTermColor from_color(const TerminalColor &colour, const VTermColor &default_colour)
{
    VTermColor result;
    switch (colour.kind) {
    case TerminalColor::Default:
        return default_colour;
    case TerminalColor::Indexed:
        vterm_color_indexed(&result, colour.index);
        return result;
    case TerminalColor::Rgb:
        break;
    }
    vterm_color_rgb(&result, colour.red, colour.green, colour.blue);
    return result;
}

TerminalCell to_cell(const VTermScreenCell &source)
{
    TerminalCell cell;
    if (source.chars[0] == WIDE_CONTINUATION) {
        cell.width = 0;
    } else {
        cell.character = source.chars[0];
        // libvterm copies the characters up to the first 0, so the second is valid only then.
        if (source.chars[0] != 0)
            cell.combining = source.chars[1];
        cell.width = quint8(std::clamp<int>(source.width, 1, 2));
    }
    cell.foreground = to_color(source.fg, true);
    cell.background = to_color(source.bg, false);
    quint8 attributes = 0;
    if (source.attrs.bold)
        attributes |= TerminalCell::BOLD;
    if (source.attrs.italic)
        attributes |= TerminalCell::ITALIC;
    if (source.attrs.underline)
        attributes |= TerminalCell::UNDERLINE;
    if (source.attrs.reverse)
        attributes |= TerminalCell::REVERSE;
    if (source.attrs.strike)
        attributes |= TerminalCell::STRIKE;
    cell.attributes = attributes;
    return cell;
}

// Shows nothing: no character, no background of its own, nothing drawn across it.
bool is_blank(const VTermScreenCell &cell)
{
    return (cell.chars[0] == 0 || cell.chars[0] == U' ') && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)
        && !cell.attrs.reverse && !cell.attrs.underline && !cell.attrs.strike;
}

VTermModifier to_modifier(Qt::KeyboardModifiers modifiers)
{
    int result = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        result |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        result |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        result |= VTERM_MOD_CTRL;
    return VTermModifier(result);
}

VTermKey to_vterm_key(TerminalKey key)
{
    switch (key) {
    case TerminalKey::Up:
        return VTERM_KEY_UP;
    case TerminalKey::Down:
        return VTERM_KEY_DOWN;
    case TerminalKey::Left:
        return VTERM_KEY_LEFT;
    case TerminalKey::Right:
        return VTERM_KEY_RIGHT;
    case TerminalKey::Insert:
        return VTERM_KEY_INS;
    case TerminalKey::Delete:
        return VTERM_KEY_DEL;
    case TerminalKey::Home:
        return VTERM_KEY_HOME;
    case TerminalKey::End:
        return VTERM_KEY_END;
    case TerminalKey::PageUp:
        return VTERM_KEY_PAGEUP;
    case TerminalKey::PageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        break;
    }
    const int function = int(key) - int(TerminalKey::F1) + 1;
    return VTermKey(VTERM_KEY_FUNCTION(function));
}

// The control code a system terminal sends for Ctrl and this character, or -1.
int control_code(char32_t character)
{
    if (character >= U'a' && character <= U'z')
        return int(character - U'a') + 1;
    if (character >= U'A' && character <= U'Z')
        return int(character - U'A') + 1;
    switch (character) {
    case U' ':
    case U'@':
        return 0x00;
    case U'[':
        return 0x1b;
    case U'\\':
        return 0x1c;
    case U']':
        return 0x1d;
    case U'^':
        return 0x1e;
    case U'_':
    case U'/':
        return 0x1f;
    case U'?':
        return 0x7f;
    default:
        return -1;
    }
}

} // namespace

QString TerminalCell::text() const
{
    if (width == 0)
        return {};
    QString result;
    result.append(QChar::fromUcs4(character ? character : U' '));
    if (combining)
        result.append(QChar::fromUcs4(combining));
    return result;
}

struct TerminalScreen::Callbacks
{
    static TerminalScreen *screen(void *user) { return static_cast<TerminalScreen *>(user); }

    static int damage(VTermRect rect, void *user)
    {
        screen(user)->_mark_rows(rect.start_row, rect.end_row);
        return 1;
    }

    static int move_cursor(VTermPos position, VTermPos old_position, int visible, void *user)
    {
        TerminalScreen *self = screen(user);
        self->_mark_rows(old_position.row, old_position.row + 1);
        self->_mark_rows(position.row, position.row + 1);
        self->_cursor_row = position.row;
        self->_cursor_column = position.col;
        self->_cursor_visible = visible;
        return 1;
    }

    static int set_property(VTermProp property, VTermValue *value, void *user)
    {
        TerminalScreen *self = screen(user);
        if (property == VTERM_PROP_CURSORVISIBLE) {
            self->_cursor_visible = value->boolean;
            self->_mark_rows(self->_cursor_row, self->_cursor_row + 1);
        } else if (property == VTERM_PROP_ALTSCREEN) {
            self->_alternate_screen = value->boolean;
        }
        return 1;
    }

    static int push_line(int columns, const VTermScreenCell *cells, void *user)
    {
        TerminalScreen *self = screen(user);
        // Most lines are short: the blank rest is left out before anything is converted.
        int length = columns;
        while (length > 0 && is_blank(cells[length - 1]))
            --length;
        Line line(static_cast<size_t>(length));
        for (int column = 0; column < length; ++column)
            line[size_t(column)] = to_cell(cells[column]);
        self->_scrollback.push_back(std::move(line));
        if (self->_scrollback.size() > size_t(SCROLLBACK_LINES))
            self->_scrollback.pop_front();
        ++self->_screen_top;
        ++self->_scrolled;
        return 1;
    }

    static int pop_line(int columns, VTermScreenCell *cells, void *user)
    {
        TerminalScreen *self = screen(user);
        if (self->_scrollback.empty())
            return 0;
        VTermColor default_foreground;
        VTermColor default_background;
        vterm_state_get_default_colors(vterm_obtain_state(self->_terminal), &default_foreground,
                                       &default_background);
        default_foreground.type |= VTERM_COLOR_DEFAULT_FG;
        default_background.type |= VTERM_COLOR_DEFAULT_BG;
        const Line &line = self->_scrollback.back();
        bool after_wide = false;
        for (int column = 0; column < columns; ++column) {
            TerminalCell cell
                = size_t(column) < line.size() ? line[size_t(column)] : TerminalCell();
            // A screen grown taller may be narrower than the line: libvterm writes through a
            // null pointer for a wide character cut at its right edge, so it goes blank, and so
            // does a right half whose character did not come.
            if ((cell.width == 2 && column == columns - 1) || (cell.width == 0 && !after_wide))
                cell = TerminalCell();
            after_wide = cell.width == 2;
            VTermScreenCell &target = cells[column];
            target = VTermScreenCell();
            if (cell.width == 0) {
                target.chars[0] = WIDE_CONTINUATION;
            } else {
                target.chars[0] = cell.character;
                target.chars[1] = cell.character ? cell.combining : 0;
            }
            target.width = char(std::max<int>(cell.width, 1));
            target.attrs.bold = cell.bold();
            target.attrs.italic = cell.italic();
            target.attrs.underline = cell.underline() ? VTERM_UNDERLINE_SINGLE : 0;
            target.attrs.reverse = cell.reverse();
            target.attrs.strike = cell.strike();
            target.fg = from_color(cell.foreground, default_foreground);
            target.bg = from_color(cell.background, default_background);
        }
        self->_scrollback.pop_back();
        --self->_screen_top;
        --self->_scrolled;
        return 1;
    }

    static void output(const char *bytes, size_t length, void *user)
    {
        screen(user)->_send(QByteArray(bytes, qsizetype(length)));
    }

    static constexpr VTermScreenCallbacks TABLE = {
        damage, nullptr, move_cursor, set_property, nullptr, nullptr, push_line, pop_line,
    };
};

TerminalScreen::TerminalScreen(int rows, int columns, QObject *parent)
    : QObject(parent)
    , _rows(std::max(MIN_ROWS, rows))
    , _columns(std::max(MIN_COLUMNS, columns))
    , _damaged(size_t(_rows), true)
{
    _terminal = vterm_new(_rows, _columns);
    vterm_set_utf8(_terminal, 1);
    vterm_output_set_callback(_terminal, &Callbacks::output, this);
    _screen = vterm_obtain_screen(_terminal);
    vterm_screen_set_callbacks(_screen, &Callbacks::TABLE, this);
    vterm_screen_enable_altscreen(_screen, 1);
    vterm_screen_reset(_screen, 1);
}

TerminalScreen::~TerminalScreen()
{
    vterm_free(_terminal);
}

void TerminalScreen::feed(QByteArrayView input)
{
    if (input.isEmpty())
        return;
    QByteArray clean = _held;
    _held.clear();
    clean.reserve(clean.size() + input.size());
    _clean_utf8(input, clean);
    const QByteArrayView bytes(clean);
    // libvterm decodes broken UTF-8 into controls that move its cursor off the screen, loops for
    // ever on a repeat (CSI Ps b) that comes before any character, and writes past its array of
    // arguments for a sequence with more than it holds. So it is given well-formed UTF-8 only,
    // the screen carries repeats out itself and drops sequences with too many arguments, and an
    // unfinished sequence at the end of the bytes is held back until its end is known.
    qsizetype passed = 0;
    qsizetype sequence_start = 0;
    // Leaves out the sequence that began at sequence_start and ends before `end`. A cancel goes
    // in its place: libvterm may still be inside an earlier sequence that the left-out Escape
    // would have ended.
    const auto skip_sequence = [&](qsizetype end) {
        _write(bytes.sliced(passed, std::max<qsizetype>(0, sequence_start - passed)));
        _write(QByteArrayView(&CANCEL_BYTE, 1));
        passed = end;
    };
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const auto byte = quint8(bytes[at]);
        switch (_scan) {
        case Scan::Ground:
            if (byte < 0x20 || byte == 0x7f) {
                // A control ends a character cut short, as it does in libvterm.
                _partial_length = 0;
                if (byte == quint8(ESCAPE)) {
                    _scan = Scan::Escape;
                    sequence_start = at;
                }
            } else {
                _track_character(byte);
            }
            break;
        case Scan::Escape:
            if (byte == quint8(ESCAPE)) {
                sequence_start = at;
            } else if (byte == '[') {
                _scan = Scan::Csi;
                _csi_plain = true;
                _csi_count = 0;
                _csi_arguments = 1;
                _csi_first_parameter = true;
            } else if (byte >= 0x20 && byte < 0x7f) {
                // libvterm passes over controls and bytes above ASCII inside a sequence.
                _scan = Scan::Ground;
            }
            break;
        case Scan::Csi:
            if (byte == quint8(ESCAPE)) {
                if (_csi_arguments > MAX_CSI_ARGUMENTS)
                    skip_sequence(at);
                _scan = Scan::Escape;
                sequence_start = at;
            } else if (byte == CANCEL || byte == SUBSTITUTE) {
                if (_csi_arguments > MAX_CSI_ARGUMENTS)
                    skip_sequence(at);
                _scan = Scan::Ground;
            } else if (byte >= '0' && byte <= '9') {
                if (_csi_first_parameter)
                    _csi_count = std::min(_csi_count * 10 + (byte - '0'), REPEAT_LIMIT);
            } else if (byte == ';' || byte == ':') {
                _csi_first_parameter = false;
                ++_csi_arguments;
            } else if (byte >= 0x3c && byte <= 0x3f) {
                _csi_plain = false;
            } else if (byte >= 0x20 && byte <= 0x2f) {
                _csi_plain = false;
            } else if (byte >= 0x40 && byte <= 0x7e) {
                _scan = Scan::Ground;
                if (_csi_arguments > MAX_CSI_ARGUMENTS) {
                    skip_sequence(at + 1);
                } else if (byte == REPEAT && _csi_plain) {
                    skip_sequence(at + 1);
                    _repeat_character(std::max(1, _csi_count));
                }
            }
            break;
        }
    }
    qsizetype end = bytes.size();
    if (_scan != Scan::Ground) {
        if (end - sequence_start <= MAX_HELD_SEQUENCE) {
            _held = bytes.sliced(sequence_start).toByteArray();
            end = sequence_start;
        } else {
            // No real sequence is this long; it goes unseen.
            end = sequence_start;
            _scan = Scan::Ground;
        }
    }
    _write(bytes.sliced(passed, std::max<qsizetype>(0, end - passed)));
    vterm_screen_flush_damage(_screen);
}

void TerminalScreen::_write(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        vterm_input_write(_terminal, bytes.data(), size_t(bytes.size()));
}

void TerminalScreen::_clean_utf8(QByteArrayView bytes, QByteArray &clean)
{
    static const char REPLACEMENT[] = "\xef\xbf\xbd";
    for (const char raw : bytes) {
        const auto byte = quint8(raw);
        if (_utf8_needed > 0) {
            if (byte >= _utf8_low && byte <= _utf8_high) {
                _utf8_sequence[_utf8_length++] = raw;
                _utf8_low = 0x80;
                _utf8_high = 0xbf;
                if (--_utf8_needed == 0) {
                    // A C1 control written as UTF-8 (U+0080 to U+009F) would move libvterm's
                    // cursor one column back, even to before the first; it is left out.
                    const bool control = quint8(_utf8_sequence[0]) == 0xc2 && byte < 0xa0;
                    if (!control)
                        clean.append(_utf8_sequence.data(), _utf8_length);
                }
                continue;
            }
            // A character cut short shows as one replacement; the byte starts afresh.
            clean.append(REPLACEMENT);
            _utf8_needed = 0;
        }
        int needed = 0;
        quint8 low = 0x80;
        quint8 high = 0xbf;
        if (byte < 0x80) {
            clean.append(raw);
            continue;
        } else if (byte >= 0xc2 && byte <= 0xdf) {
            needed = 1;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            needed = 2;
            low = byte == 0xe0 ? 0xa0 : 0x80;
            high = byte == 0xed ? 0x9f : 0xbf;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            needed = 3;
            low = byte == 0xf0 ? 0x90 : 0x80;
            high = byte == 0xf4 ? 0x8f : 0xbf;
        } else {
            clean.append(REPLACEMENT);
            continue;
        }
        _utf8_sequence[0] = raw;
        _utf8_length = 1;
        _utf8_needed = needed;
        _utf8_low = low;
        _utf8_high = high;
    }
}

void TerminalScreen::_track_character(quint8 byte)
{
    // The bytes are well-formed UTF-8 by now.
    if (byte < 0x80 || byte >= 0xc0)
        _partial_length = 0;
    if (_partial_length < int(_partial_character.size()))
        _partial_character[size_t(_partial_length++)] = char(byte);
    const auto lead = quint8(_partial_character[0]);
    const int length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    if (_partial_length == length) {
        _last_character = _partial_character;
        _last_length = _partial_length;
        _partial_length = 0;
    }
}

void TerminalScreen::_repeat_character(int count)
{
    // As a terminal does it: within the rest of the cursor's row.
    count = std::min(count, std::max(0, _columns - _cursor_column));
    if (_last_length == 0 || count == 0)
        return;
    _write(QByteArrayView(_last_character.data(), _last_length).toByteArray().repeated(count));
}

void TerminalScreen::resize(int rows, int columns)
{
    rows = std::max(MIN_ROWS, rows);
    columns = std::max(MIN_COLUMNS, columns);
    if (rows == _rows && columns == _columns)
        return;
    _damaged.assign(size_t(std::max(rows, _rows)), true);
    vterm_set_size(_terminal, rows, columns);
    vterm_screen_flush_damage(_screen);
    _rows = rows;
    _columns = columns;
    _damaged.assign(size_t(rows), true);
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(_terminal), &cursor);
    _cursor_row = cursor.row;
    _cursor_column = cursor.col;
    // A screen made shorter can leave libvterm's cursor above the top row, where the next
    // character would be written outside the screen; it goes back onto it.
    if (cursor.row < 0 || cursor.row >= rows || cursor.col < 0 || cursor.col >= columns) {
        const int row = std::clamp(cursor.row, 0, rows - 1);
        const int column = std::clamp(cursor.col, 0, columns - 1);
        _write(QByteArray("\x1b[" + QByteArray::number(row + 1) + ";"
                          + QByteArray::number(column + 1) + "H"));
        vterm_screen_flush_damage(_screen);
    }
}

void TerminalScreen::reset_modes()
{
    // Leaving also restores the saved cursor, which is only right coming from the other screen.
    if (_alternate_screen)
        feed(LEAVE_ALTERNATE_SCREEN);
    // The soft reset takes the cursor home; it goes back to where the last output left it.
    const int row = _cursor_row;
    const int column = _cursor_column;
    feed(RESET_MODES);
    feed(QByteArray("\x1b[" + QByteArray::number(row + 1) + ";" + QByteArray::number(column + 1)
                    + "H"));
    if (column != 0)
        feed(NEW_LINE);
}

TerminalCell TerminalScreen::cell(qint64 line, int column) const
{
    if (column < 0)
        return {};
    if (line >= _screen_top) {
        if (line >= _screen_top + _rows || column >= _columns)
            return {};
        VTermScreenCell source;
        const VTermPos position {int(line - _screen_top), column};
        if (!vterm_screen_get_cell(_screen, position, &source))
            return {};
        return to_cell(source);
    }
    if (line < first_line())
        return {};
    const Line &kept = _scrollback[size_t(line - first_line())];
    return size_t(column) < kept.size() ? kept[size_t(column)] : TerminalCell();
}

QString TerminalScreen::line_text(qint64 line) const
{
    return text(line, 0, line, INT_MAX);
}

QString TerminalScreen::text(qint64 from_line, int from_column, qint64 to_line, int to_column) const
{
    QString result;
    from_line = std::max(from_line, first_line());
    to_line = std::min(to_line, _screen_top + _rows - 1);
    for (qint64 line = from_line; line <= to_line; ++line) {
        int width = _columns;
        if (line < _screen_top)
            width = std::max(width, int(_scrollback[size_t(line - first_line())].size()));
        const int start = line == from_line ? std::max(0, from_column) : 0;
        const int end = line == to_line ? std::min(width, to_column) : width;
        QString piece;
        for (int column = start; column < end; ++column)
            piece += cell(line, column).text();
        while (piece.endsWith(QLatin1Char(' ')))
            piece.chop(1);
        result += piece;
        if (line < to_line)
            result += QLatin1Char('\n');
    }
    return result;
}

bool TerminalScreen::bracketed_paste() const
{
    // libvterm keeps the mode to itself; its start-of-paste sequence comes out only when on.
    QByteArray caught;
    auto *self = const_cast<TerminalScreen *>(this);
    self->_captured = &caught;
    vterm_keyboard_start_paste(_terminal);
    self->_captured = nullptr;
    return !caught.isEmpty();
}

QList<int> TerminalScreen::take_damaged_rows()
{
    QList<int> rows;
    for (size_t row = 0; row < _damaged.size(); ++row) {
        if (_damaged[row]) {
            rows.append(int(row));
            _damaged[row] = false;
        }
    }
    return rows;
}

int TerminalScreen::take_scrolled_lines()
{
    return std::exchange(_scrolled, 0);
}

void TerminalScreen::send_text(const QString &text)
{
    if (!text.isEmpty())
        _send(text.toUtf8());
}

bool TerminalScreen::send_character(char32_t character, Qt::KeyboardModifiers modifiers)
{
    QByteArray bytes;
    if (modifiers & Qt::ControlModifier) {
        const int code = control_code(character);
        if (code < 0)
            return false;
        bytes = QByteArray(1, char(code));
    } else {
        bytes = QStringView(QChar::fromUcs4(character)).toUtf8();
    }
    if (modifiers & Qt::AltModifier)
        bytes.prepend(ESCAPE);
    _send(bytes);
    return true;
}

bool TerminalScreen::has_control_code(char32_t character)
{
    return control_code(character) >= 0;
}

void TerminalScreen::send_key(TerminalKey key, Qt::KeyboardModifiers modifiers)
{
    const bool alt = modifiers & Qt::AltModifier;
    const QByteArray alt_prefix = alt ? QByteArray(1, ESCAPE) : QByteArray();
    // These four as xterm sends them: libvterm would send Ctrl and Shift forms that line
    // editors do not read.
    switch (key) {
    case TerminalKey::Enter:
        _send(alt_prefix + "\r");
        return;
    case TerminalKey::Tab:
        _send(modifiers & Qt::ShiftModifier ? QByteArray("\x1b[Z") : alt_prefix + "\t");
        return;
    case TerminalKey::Backspace:
        _send(alt_prefix + (modifiers & Qt::ControlModifier ? "\x08" : "\x7f"));
        return;
    case TerminalKey::Escape:
        _send(alt_prefix + QByteArray(1, ESCAPE));
        return;
    default:
        break;
    }
    vterm_keyboard_key(_terminal, to_vterm_key(key), to_modifier(modifiers));
}

void TerminalScreen::paste(const QString &text)
{
    QString typed = text;
    typed.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    typed.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    if (!bracketed_paste()) {
        send_text(typed);
        return;
    }
    // An Escape inside the text could end the bracket early and be taken as keys.
    typed.remove(QChar(ESCAPE));
    vterm_keyboard_start_paste(_terminal);
    send_text(typed);
    vterm_keyboard_end_paste(_terminal);
}

void TerminalScreen::_mark_rows(int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, int(_damaged.size()));
    for (int row = from; row < to; ++row)
        _damaged[size_t(row)] = true;
}

void TerminalScreen::_send(const QByteArray &bytes)
{
    if (_captured)
        _captured->append(bytes);
    else
        emit send_requested(bytes);
}
