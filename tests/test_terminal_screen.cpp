// The terminal's screen model fed with bytes and read back by cells, without a window.

#include "core/terminal_screen.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Small enough for a few bytes to reach the edges; several expected strings below are built to fit
// exactly these 20 columns.
constexpr int ROWS = 5;
constexpr int COLUMNS = 20;

// Builds an expected palette colour. Values above 255 would wrap, as the index is stored in 8
// bits. A default-constructed TerminalColor stands for the terminal's default colour instead.
TerminalColor indexed(int index)
{
    TerminalColor colour;
    colour.kind = TerminalColor::Indexed;
    colour.index = quint8(index);
    return colour;
}

TerminalColor rgb(int red, int green, int blue)
{
    TerminalColor colour;
    colour.kind = TerminalColor::Rgb;
    colour.red = quint8(red);
    colour.green = quint8(green);
    colour.blue = quint8(blue);
    return colour;
}

// Everything the screen sent while `action` ran.
template<typename Action> QByteArray sent_by(TerminalScreen &screen, Action action)
{
    // The signal is delivered within the emitting call, so the bytes are complete when action()
    // returns. The connection must be cut before returning, as the lambda holds a reference to
    // this local.
    QByteArray sent;
    const auto connection = QObject::connect(&screen, &TerminalScreen::send_requested,
                                             [&sent](const QByteArray &bytes) { sent += bytes; });
    action();
    QObject::disconnect(connection);
    return sent;
}

// Every line ends in a line break, so afterwards the cursor stands on an empty row below the last
// one. The \r matters too: a line feed alone moves down without going back to column 0.
QByteArray numbered_lines(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

} // namespace

// Lets TerminalColor be stored in a QVariant, which test data columns and QFETCH need. It has to
// come before their first use.
Q_DECLARE_METATYPE(TerminalColor)

class TestTerminalScreen : public QObject
{
    Q_OBJECT

private slots:
    void text_and_cursor()
    {
        TerminalScreen screen(ROWS, COLUMNS);
        // The second word comes in two pieces, so the cursor has to keep its place between calls
        // of feed().
        screen.feed("hello\r\nwor");
        screen.feed("ld");
        QCOMPARE(screen.line_text(0), QString("hello"));
        QCOMPARE(screen.line_text(1), QString("world"));
        QCOMPARE(screen.cursor_row(), 1);
        QCOMPARE(screen.cursor_column(), 5);
        QVERIFY(screen.cursor_visible());
        screen.feed("\x1b[?25l");
        QVERIFY(!screen.cursor_visible());
    }

    void colours_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TerminalColor>("foreground");
        QTest::addColumn<TerminalColor>("background");
        QTest::newRow("plain") << QByteArray("x") << TerminalColor() << TerminalColor();
        // Codes 30 to 37 select palette entries 0 to 7, so 31 gives index 1.
        QTest::newRow("red, as print() of \\x1b[31m writes it")
            << QByteArray("\x1b[31mx\x1b[0m") << indexed(1) << TerminalColor();
        // Codes 90 to 97 select the bright entries 8 to 15: 96 - 90 + 8 = 14.
        QTest::newRow("bright") << QByteArray("\x1b[96mx") << indexed(14) << TerminalColor();
        QTest::newRow("background") << QByteArray("\x1b[44mx") << TerminalColor() << indexed(4);
        // One sequence sets both colours: 38;5;n takes the foreground from the palette and 48;5;n
        // the background.
        QTest::newRow("256 colours")
            << QByteArray("\x1b[38;5;208;48;5;236mx") << indexed(208) << indexed(236);
        QTest::newRow("true colour") << QByteArray("\x1b[38;2;10;20;30;48;2;200;100;50mx")
                                     << rgb(10, 20, 30) << rgb(200, 100, 50);
        // 39 and 49 each put one colour back to the default, without the full reset that 0 does.
        QTest::newRow("default again")
            << QByteArray("\x1b[31;42m\x1b[39;49mx") << TerminalColor() << TerminalColor();
    }

    void colours()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TerminalColor, foreground);
        QFETCH(TerminalColor, background);
        TerminalScreen screen(ROWS, COLUMNS);
        screen.feed(bytes);
        const TerminalCell cell = screen.cell(0, 0);
        QCOMPARE(cell.text(), QString("x"));
        QVERIFY(cell.foreground == foreground);
        QVERIFY(cell.background == background);
    }

    void red_text_then_default()
    {
        TerminalScreen screen(ROWS, COLUMNS);
        screen.feed("\x1b[31mred\x1b[0m ok\r\n");
        for (int column = 0; column < 3; ++column)
            QVERIFY(screen.cell(0, column).foreground == indexed(1));
        // Column 4 holds the "o" written after the reset. It must compare equal to the default
        // colour, not to a palette entry that merely looks alike.
        QVERIFY(screen.cell(0, 4).foreground == TerminalColor());
        QCOMPARE(screen.line_text(0), QString("red ok"));
    }

    void attributes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("attributes");
        QTest::newRow("bold") << QByteArray("\x1b[1m") << int(TerminalCell::BOLD);
        QTest::newRow("italic") << QByteArray("\x1b[3m") << int(TerminalCell::ITALIC);
        QTest::newRow("underline") << QByteArray("\x1b[4m") << int(TerminalCell::UNDERLINE);
        QTest::newRow("reverse") << QByteArray("\x1b[7m") << int(TerminalCell::REVERSE);
        QTest::newRow("all four") << QByteArray("\x1b[1;3;4;7m")
                                  << int(TerminalCell::BOLD | TerminalCell::ITALIC
                                         | TerminalCell::UNDERLINE | TerminalCell::REVERSE);
        // 22 switches off bold only, so the underline set in the same sequence has to survive.
        QTest::newRow("bold off again")
            << QByteArray("\x1b[1;4m\x1b[22m") << int(TerminalCell::UNDERLINE);
    }

    void attributes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, attributes);
        TerminalScreen screen(ROWS, COLUMNS);
        // The "x" takes the attributes under test; the "y" after the reset shows that none of them
        // leaks into later text.
        screen.feed(bytes + "x\x1b[0my");
        QCOMPARE(int(screen.cell(0, 0).attributes), attributes);
        QCOMPARE(int(screen.cell(0, 1).attributes), 0);
    }

    void bad_input_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // The literal is split because a hex escape takes in every hex digit after it, and "b" is
        // one. The other split literals below have the same reason.
        QTest::newRow("stray byte") << QByteArray("a\xff"
                                                  "b")
                                    << QString("a\uFFFDb");
        // e2 82 begins the three bytes of a euro sign, and "b" cuts it short. The two bytes
        // together give one U+FFFD, and the "b" is kept.
        QTest::newRow("cut sequence") << QByteArray("a\xe2\x82"
                                                    "b")
                                      << QString("a\uFFFDb");
        QTest::newRow("lone continuation") << QByteArray("a\x80"
                                                         "b")
                                           << QString("a\uFFFDb");
        QTest::newRow("valid multibyte") << QByteArray("\xc3\xa9\xe2\x82\xac") << QString("é€");
        // Sequences the screen doesn't know must be swallowed up to their end, with no part of
        // them appearing as text.
        QTest::newRow("unknown CSI") << QByteArray("a\x1b[999;1zb") << QString("ab");
        QTest::newRow("unknown private mode") << QByteArray("a\x1b[?9999hb") << QString("ab");
        QTest::newRow("unknown OSC") << QByteArray("a\x1b]777;notify;x\x07"
                                                   "b")
                                     << QString("ab");
        QTest::newRow("DCS") << QByteArray("a\x1bP1$r0m\x1b\\b") << QString("ab");
        QTest::newRow("unknown escape") << QByteArray("a\x1b#9b") << QString("ab");
        QTest::newRow("title") << QByteArray("a\x1b]0;title\x07"
                                             "b")
                               << QString("ab");
        QTest::newRow("sixteen arguments")
            << QByteArray("\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;31mab") << QString("ab");
        // The 40 semicolons make 41 empty arguments. The colon sequence after "b" is never
        // finished: the next escape cuts it off and moves the cursor home, where "c" overwrites
        // "a", giving "cb".
        QTest::newRow("too many arguments") << QByteArray(
            "a\x1b[" + QByteArray(40, ';') + "mb\x1b[38:2" + QByteArray(30, ':') + "\x1b[Hc")
                                            << QString("cb");
        // c0 9b is an overlong form of 0x1b. Decoded leniently it would act as an escape, so each
        // of its bytes shows as U+FFFD instead.
        QTest::newRow("overlong escape") << QByteArray("a\xc0\x9b"
                                                       "b")
                                         << QString("a\uFFFD\uFFFDb");
        // ed a0 80 would decode to U+D800, a surrogate that UTF-8 does not allow. Each of the
        // three bytes gives its own U+FFFD.
        QTest::newRow("surrogate") << QByteArray("a\xed\xa0\x80"
                                                 "b")
                                   << QString("a\uFFFD\uFFFD\uFFFDb");
        // c2 starts a two-byte character that ff breaks off, and 87 is left as a lone continuation
        // byte, so three replacements appear.
        QTest::newRow("C1 control after a broken byte") << QByteArray("ab\xc2\xff\x87"
                                                                      "c")
                                                        << QString("ab\uFFFD\uFFFD\uFFFDc");
        // c2 9b is U+009B, the one-character form of ESC [. If it took effect, the "d" would be
        // eaten as the end of a sequence. U+0085 at the end is dropped as well.
        QTest::newRow("C1 control as UTF-8") << QByteArray("abc\xc2\x9b"
                                                           "d\xc2\x85")
                                             << QString("abcd");
        // The second escape restarts the sequence and the later "[" ends it, so the 19 colons
        // after that are plain text. With the "x" they fill the 20 columns exactly.
        QTest::newRow("too many arguments after an unfinished sequence")
            << QByteArray("\x1b[\x1b[" + QByteArray(17, ':') + "[" + QByteArray(19, ':') + "x")
            << QString(19, ':') + "x";
        // The length is given because the data holds a NUL, at which a plain string constructor
        // would stop.
        QTest::newRow("bell and NUL") << QByteArray("a\x07\0"
                                                    "b",
                                                    4)
                                      << QString("ab");
    }

    void bad_input()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        TerminalScreen screen(ROWS, COLUMNS);
        screen.feed(bytes);
        QCOMPARE(screen.line_text(0), shown);
    }

    void repeats_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QString>("shown");
        using Pieces = QList<QByteArray>;
        // With nothing printed yet there is nothing to repeat, whatever the count.
        QTest::newRow("repeat before any character")
            << Pieces {"\x1b[b", "\x1b[5bok"} << QString("ok");
        // ESC [ 3 b prints the last character three more times, so one "b" becomes four.
        QTest::newRow("repeat") << Pieces {"ab\x1b[3bc"} << QString("abbbbc");
        QTest::newRow("count of 0 is 1") << Pieces {"a\x1b[0b"} << QString("aa");
        // The count is cut off at the end of the row: three columns are used, so 17 more "c" fit
        // and nothing runs on to the next row.
        QTest::newRow("within the row")
            << Pieces {"abc\x1b[99999b"} << QString("abc" + QString(COLUMNS - 3, 'c'));
        QTest::newRow("split sequence") << Pieces {"x\x1b", "[", "2", "b", "y"} << QString("xxxy");
        QTest::newRow("wide character") << Pieces {"\xe4\xb8", "\xad\x1b[1b"} << QString("中中");
        // The cut character shows as U+FFFD, which the repeat repeats.
        QTest::newRow("repeat after a character cut short")
            << Pieces {"a\xe4\x1b[b", "\xe4\x1b[2b"} << QString("a" + QString(5, QChar(0xfffd)));
        QTest::newRow("bytes inside the escape")
            << Pieces {"\x1b\xff\x00[b", "\x1b\x07[3b"} << QString();
        // The question mark makes this a private sequence, so the final "b" must not be taken for
        // a repeat.
        QTest::newRow("private mode is no repeat") << Pieces {"a\x1b[?2004b"} << QString("a");
        // The byte 0x18 cancels the sequence under way, which makes the following "b" ordinary
        // text.
        QTest::newRow("cancelled") << Pieces {"a\x1b[3\x18"
                                              "b"}
                                   << QString("ab");
        // The overlong sequence is given up rather than collected without limit. The "b" then
        // counts as text, and the short repeat after it doubles that "b".
        QTest::newRow("endless parameters")
            << Pieces {"a\x1b[" + QByteArray(5000, '1'), "b", "\x1b[b"} << QString("abb");
    }

    void repeats()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, shown);
        TerminalScreen screen(ROWS, COLUMNS);
        // Feeding piece by piece makes the screen remember an unfinished escape or character from
        // one call to the next.
        for (const QByteArray &piece : pieces)
            screen.feed(piece);
        QCOMPARE(screen.line_text(0), shown);
    }

    void controls_written_as_characters_leave_the_cursor_in_place()
    {
        TerminalScreen screen(ROWS, 6);
        // Six characters fill the row. The c2 left at the end joins the 9b of the next call to
        // form U+009B, and both it and U+0080 are dropped without moving the cursor, so "g" wraps
        // to column 0 of the next row.
        screen.feed("abcdef\xc2");
        screen.feed("\x9b\xc2\x80"
                    "g");
        QCOMPARE(screen.line_text(0), QString("abcdef"));
        QCOMPARE(screen.line_text(1), QString("g"));
        QCOMPARE(screen.cursor_column(), 1);
        // libvterm would read the broken bytes as a C1 control and move its cursor off.
        TerminalScreen narrow(4, 2);
        narrow.feed("a\xc2\xff\x87");
        QVERIFY(narrow.cursor_column() >= 0 && narrow.cursor_column() < 2);
        // A character cut between two pieces still arrives whole.
        screen.feed("\xe2\x82");
        screen.feed("\xac");
        QCOMPARE(screen.line_text(1), QString("g€"));
    }

    void answers_go_to_the_program()
    {
        TerminalScreen screen(ROWS, COLUMNS);
        screen.feed("\x1b[3;7H");
        // Positions in the sequences count from 1, so the report repeats the 3;7 that was set, not
        // the zero-based row and column.
        QCOMPARE(sent_by(screen, [&] { screen.feed("\x1b[6n"); }), QByteArray("\x1b[3;7R"));
        // Only the start is compared, as the rest of the reply lists the features the terminal
        // claims to have.
        QVERIFY(sent_by(screen, [&] { screen.feed("\x1b[c"); }).startsWith("\x1b[?"));
        // Whatever is sent reaches the program as input, so plain text must not cause an answer.
        QCOMPARE(sent_by(screen, [&] { screen.feed("plain text\r\n"); }), QByteArray());
    }

    void bracketed_paste()
    {
        TerminalScreen screen(ROWS, COLUMNS);
        QVERIFY(!screen.bracketed_paste());
        // Both "\n" and "\r\n" turn into a single "\r", the byte that the Enter key sends.
        QCOMPARE(sent_by(screen, [&] { screen.paste("a\nb\r\nc"); }), QByteArray("a\rb\rc"));
        screen.feed("\x1b[?2004h");
        QVERIFY(screen.bracketed_paste());
        // The pasted text holds an end marker of its own. Its escape character is removed, leaving
        // "[201~" as text, so the program sees the paste end only at the marker added after the
        // "z".
        QCOMPARE(sent_by(screen, [&] { screen.paste("x = 1\ny\x1b[201~z"); }),
                 QByteArray("\x1b[200~x = 1\ry[201~z\x1b[201~"));
        screen.feed("\x1b[?2004l");
        QVERIFY(!screen.bracketed_paste());
    }

    void keys_data()
    {
        QTest::addColumn<QByteArray>("modes");
        // Keys and modifiers travel as int, which saves registering the enums for the data table;
        // keys() casts them back.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("sent");
        const int none = int(Qt::NoModifier);
        const int control = int(Qt::ControlModifier);
        const int alt = int(Qt::AltModifier);
        const int shift = int(Qt::ShiftModifier);
        QTest::newRow("up") << QByteArray() << int(TerminalKey::Up) << none << QByteArray("\x1b[A");
        // The program can switch the arrow keys to another form: after ESC [ ? 1 h, Up sends ESC O
        // A instead of ESC [ A.
        QTest::newRow("up, application cursor keys")
            << QByteArray("\x1b[?1h") << int(TerminalKey::Up) << none << QByteArray("\x1bOA");
        // The modifier is sent as 1 plus its bit. Control has bit 4, which gives the 5 in 1;5C.
        QTest::newRow("ctrl+right")
            << QByteArray() << int(TerminalKey::Right) << control << QByteArray("\x1b[1;5C");
        QTest::newRow("home") << QByteArray() << int(TerminalKey::Home) << none
                              << QByteArray("\x1b[H");
        QTest::newRow("end") << QByteArray() << int(TerminalKey::End) << none
                             << QByteArray("\x1b[F");
        QTest::newRow("page up") << QByteArray() << int(TerminalKey::PageUp) << none
                                 << QByteArray("\x1b[5~");
        QTest::newRow("page down")
            << QByteArray() << int(TerminalKey::PageDown) << none << QByteArray("\x1b[6~");
        QTest::newRow("delete") << QByteArray() << int(TerminalKey::Delete) << none
                                << QByteArray("\x1b[3~");
        QTest::newRow("enter") << QByteArray() << int(TerminalKey::Enter) << none
                               << QByteArray("\r");
        QTest::newRow("shift+enter")
            << QByteArray() << int(TerminalKey::Enter) << shift << QByteArray("\r");
        QTest::newRow("tab") << QByteArray() << int(TerminalKey::Tab) << none << QByteArray("\t");
        QTest::newRow("shift+tab")
            << QByteArray() << int(TerminalKey::Tab) << shift << QByteArray("\x1b[Z");
        // Backspace sends 0x7f rather than 0x08, and Alt puts an escape in front of it.
        QTest::newRow("backspace")
            << QByteArray() << int(TerminalKey::Backspace) << none << QByteArray("\x7f");
        QTest::newRow("alt+backspace")
            << QByteArray() << int(TerminalKey::Backspace) << alt << QByteArray("\x1b\x7f");
        QTest::newRow("escape") << QByteArray() << int(TerminalKey::Escape) << none
                                << QByteArray("\x1b");
        QTest::newRow("F5") << QByteArray() << int(TerminalKey::F5) << none
                            << QByteArray("\x1b[15~");
    }

    void keys()
    {
        QFETCH(QByteArray, modes);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, sent);
        TerminalScreen screen(ROWS, COLUMNS);
        // The modes have to be set before the key is pressed, as they decide what it sends. An
        // empty value leaves the screen in its initial modes.
        screen.feed(modes);
        QCOMPARE(
            sent_by(screen,
                    [&] { screen.send_key(TerminalKey(key), Qt::KeyboardModifiers(modifiers)); }),
            sent);
    }

    void characters_data()
    {
        QTest::addColumn<uint>("character");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("sent");
        const int control = int(Qt::ControlModifier);
        QTest::newRow("letter") << uint('a') << 0 << QByteArray("a");
        QTest::newRow("euro sign") << uint(0x20ac) << 0 << QByteArray("\xe2\x82\xac");
        // Control keeps the low five bits of the character: "c" is 0x63 and gives 0x03, "[" is
        // 0x5b and gives 0x1b.
        QTest::newRow("ctrl+c") << uint('c') << control << QByteArray("\x03");
        // An upper-case letter gives the same code as the lower-case one: 0x44 also keeps only
        // 0x04.
        QTest::newRow("ctrl+D, shifted")
            << uint('D') << (control | int(Qt::ShiftModifier)) << QByteArray("\x04");
        QTest::newRow("ctrl+[") << uint('[') << control << QByteArray("\x1b");
        // A NUL has to be sent as a real byte. The array is built by length, as a string literal
        // would give an empty one.
        QTest::newRow("ctrl+space") << uint(' ') << control << QByteArray(1, '\0');
        QTest::newRow("ctrl+_") << uint('_') << control << QByteArray("\x1f");
        QTest::newRow("alt+b") << uint('b') << int(Qt::AltModifier)
                               << QByteArray("\x1b"
                                             "b");
        QTest::newRow("ctrl+alt+f")
            << uint('f') << (control | int(Qt::AltModifier)) << QByteArray("\x1b\x06");
        // A digit such as "1" has no control code here: nothing is sent and the call returns
        // false.
        QTest::newRow("ctrl+1 has no code") << uint('1') << control << QByteArray();
    }

    void characters()
    {
        QFETCH(uint, character);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, sent);
        TerminalScreen screen(ROWS, COLUMNS);
        bool handled = false;
        QCOMPARE(sent_by(screen,
                         [&] {
                             handled = screen.send_character(char32_t(character),
                                                             Qt::KeyboardModifiers(modifiers));
                         }),
                 sent);
        // The return value must agree with what was sent, so a caller can rely on false meaning
        // that the program received nothing.
        QCOMPARE(handled, !sent.isEmpty());
    }

    void wide_characters()
    {
        TerminalScreen screen(ROWS, COLUMNS);
        // A character two columns wide, a plain one, and an "e" followed by a combining accent
        // that takes no column of its own.
        screen.feed("\xe4\xb8\xad"
                    "a"
                    "e\xcc\x81");
        QCOMPARE(int(screen.cell(0, 0).width), 2);
        // The second half of a wide character is a cell of width 0. It adds nothing to
        // line_text(), so the character is not read twice.
        QCOMPARE(int(screen.cell(0, 1).width), 0);
        QCOMPARE(screen.cell(0, 2).text(), QString("a"));
        QCOMPARE(screen.cell(0, 3).text(), QString("e\u0301"));
        // The columns add up as 2 + 1 + 1, since the accent shares the cell of its "e".
        QCOMPARE(screen.cursor_column(), 4);
        QCOMPARE(screen.line_text(0), QString("中ae\u0301"));
    }

    void scrollback_keeps_ten_thousand_lines()
    {
        TerminalScreen screen(ROWS, COLUMNS);
        // 50 lines more than the scrollback holds, so that the oldest ones have to be dropped.
        const int total = TerminalScreen::SCROLLBACK_LINES + 50;
        screen.feed(numbered_lines(total));
        QCOMPARE(screen.scrollback_size(), TerminalScreen::SCROLLBACK_LINES);
        // The cursor stands on an empty last row; the rows above it hold the last lines.
        QCOMPARE(screen.screen_top(), qint64(total - ROWS + 1));
        QCOMPARE(screen.line_text(screen.screen_top() - 1), QString("line %1").arg(total - ROWS));
        QCOMPARE(screen.line_text(screen.first_line()),
                 QString("line %1").arg(total - ROWS + 1 - TerminalScreen::SCROLLBACK_LINES));
        // Asking for a dropped line gives an empty string.
        QCOMPARE(screen.line_text(screen.first_line() - 1), QString());
        // Counts every line that has scrolled off, dropped ones included, and starts again at zero
        // after each call.
        QCOMPARE(screen.take_scrolled_lines(), total - ROWS + 1);
        QCOMPARE(screen.take_scrolled_lines(), 0);
    }

    void scrollback_keeps_colours()
    {
        TerminalScreen screen(2, COLUMNS);
        // With two rows, the first line break only moves the cursor down and the other two scroll,
        // so two lines leave the screen.
        screen.feed("\x1b[1;32mgreen\x1b[0m\r\n\r\n\r\n");
        QCOMPARE(screen.scrollback_size(), 2);
        const TerminalCell cell = screen.cell(screen.first_line(), 0);
        // Bold must not turn the colour into its bright variant: the index stays 2 and does not
        // become 10.
        QVERIFY(cell.foreground == indexed(2));
        QVERIFY(cell.bold());
        QCOMPARE(screen.line_text(screen.first_line()), QString("green"));
    }

    void copy_across_scrollback_and_screen()
    {
        TerminalScreen screen(3, COLUMNS);
        screen.feed("first   \r\nsecond\r\nthird\r\nfourth");
        QCOMPARE(screen.scrollback_size(), 1);
        const qint64 top = screen.first_line();
        // The end column is not included, so 3 takes "fou". The blanks typed after "first" are
        // left out of the copy.
        QCOMPARE(screen.text(top, 2, top + 3, 3), QString("rst\nsecond\nthird\nfou"));
        QCOMPARE(screen.text(top + 1, 0, top + 1, 3), QString("sec"));
        // Starting just past the last letter of "second" and ending at column 0 of the next line
        // leaves only the line break between them.
        QCOMPARE(screen.text(top + 1, 6, top + 2, 0), QString("\n"));
    }

    void damage_names_the_changed_rows()
    {
        TerminalScreen screen(ROWS, COLUMNS);
        screen.feed("a\r\nb\r\nc");
        // Taking the rows also clears them, so the checks below see only what changes from here
        // on.
        screen.take_damaged_rows();
        screen.feed("\x1b[4;3H");
        // Only the cursor moved, from row 2 to row 3. Both need repainting: one to remove it, the
        // other to show it.
        QCOMPARE(screen.take_damaged_rows(), QList<int>({2, 3}));
        screen.feed("x");
        QCOMPARE(screen.take_damaged_rows(), QList<int>({3}));
        QCOMPARE(screen.take_damaged_rows(), QList<int>());
        // A scroll moves every row.
        screen.feed("\x1b[5;1H\r\n");
        QCOMPARE(screen.take_damaged_rows().size(), ROWS);
    }

    void resize_moves_lines_through_the_scrollback()
    {
        TerminalScreen screen(4, COLUMNS);
        screen.feed("one\r\ntwo\r\nthree\r\nfour");
        // Four filled rows shrink to two, so the upper two move into the scrollback and the
        // cursor's line stays in view.
        screen.resize(2, COLUMNS);
        QCOMPARE(screen.rows(), 2);
        QCOMPARE(screen.scrollback_size(), 2);
        QCOMPARE(screen.line_text(screen.screen_top()), QString("three"));
        QCOMPARE(screen.line_text(screen.first_line()), QString("one"));
        // Growing takes the lines back out of the scrollback, so none exists twice. The cursor
        // stays with "four", which is in row 3 again.
        screen.resize(4, 30);
        QCOMPARE(screen.columns(), 30);
        QCOMPARE(screen.scrollback_size(), 0);
        QCOMPARE(screen.line_text(screen.screen_top()), QString("one"));
        QCOMPARE(screen.line_text(screen.screen_top() + 3), QString("four"));
        QCOMPARE(screen.cursor_row(), 3);
    }

    void one_column_is_two()
    {
        TerminalScreen screen(3, 1);
        // A wide character needs two columns, so a smaller width is raised to 2, both here and in
        // resize().
        QCOMPARE(screen.columns(), 2);
        screen.feed("\xe4\xb8\xad\xe4\xb8\xad");
        QCOMPARE(screen.line_text(0), QString("中"));
        QCOMPARE(screen.line_text(1), QString("中"));
        screen.resize(3, 1);
        QCOMPARE(screen.columns(), 2);
    }

    void one_row_is_two()
    {
        // Lines scrolled off a screen of one row would be lost rather than kept.
        TerminalScreen screen(24, 80);
        screen.resize(1, 10);
        QCOMPARE(screen.rows(), 2);
        screen.feed("hello world, longer\r\nend\r\n");
        // The first line wraps after 10 columns, and the copied text has a line break there as
        // well.
        QCOMPARE(screen.text(screen.first_line(), 0, screen.screen_top(), 10),
                 QString("hello worl\nd, longer\nend"));
    }

    void lines_taken_back_narrower_lose_a_cut_wide_character()
    {
        TerminalScreen screen(50, 6);
        // The emoji covers columns 1 and 2, with "b" in column 3. The line breaks then leave
        // enough rows for the shrink to push this line into the scrollback.
        screen.feed("a\xf0\x9f\x98\x80"
                    "b\r\n\r\n\r\n");
        screen.resize(2, 6);
        QCOMPARE(screen.scrollback_size(), 2);
        // Two columns would keep only the left half of the emoji, so the whole character is
        // dropped and "a" remains.
        screen.resize(50, 2);
        QCOMPARE(screen.scrollback_size(), 0);
        QCOMPARE(screen.line_text(0), QString("a"));
        // Writing over the row shows that no leftover half disturbs the cells there.
        screen.feed("\x1b[1;1Hxy");
        QCOMPARE(screen.line_text(0), QString("xy"));
    }

    void shrinking_keeps_the_cursor_on_the_screen()
    {
        TerminalScreen screen(20, 6);
        // ESC [ 3 L inserts three lines at the cursor, so "d" moves down to row 6 while the cursor
        // stays in row 3. The shrink has to place a cursor that has text below it.
        screen.feed("a\r\nb\r\nc\r\nd\x1b[3L");
        screen.resize(2, 19);
        QVERIFY(screen.cursor_row() >= 0 && screen.cursor_row() < 2);
        screen.feed("xyz");
        QVERIFY(screen.cursor_row() >= 0 && screen.cursor_row() < 2);
        // The text has to land in the row that the cursor reports, so the reported position and
        // the real one agree.
        QVERIFY(screen.line_text(screen.screen_top() + screen.cursor_row()).contains("xyz"));
    }

    void reset_modes_keeps_the_text()
    {
        TerminalScreen screen(ROWS, COLUMNS);
        // Switches on bracketed paste, red bold text and application cursor keys, and hides the
        // cursor, as a program might leave things when it ends.
        screen.feed("kept\x1b[?2004h\x1b[31;1m\x1b[?1h\x1b[?25l");
        screen.reset_modes();
        QVERIFY(!screen.bracketed_paste());
        QVERIFY(screen.cursor_visible());
        QCOMPARE(screen.line_text(0), QString("kept"));
        // The text lacked a final line break, so the reset also moves the cursor to the start of
        // the next row. What comes next does not run on from "kept".
        QCOMPARE(screen.cursor_row(), 1);
        QCOMPARE(screen.cursor_column(), 0);
        screen.feed("x");
        QVERIFY(screen.cell(1, 0).foreground == TerminalColor());
        QVERIFY(!screen.cell(1, 0).bold());
        QCOMPARE(sent_by(screen, [&] { screen.send_key(TerminalKey::Up); }), QByteArray("\x1b[A"));
    }

    void alternate_screen_leaves_the_main_one_as_it_was()
    {
        TerminalScreen screen(ROWS, COLUMNS);
        screen.feed("main");
        // Switches to the other screen, clears it and writes from its top left corner.
        screen.feed("\x1b[?1049h\x1b[2J\x1b[Hpager");
        QVERIFY(screen.alternate_screen());
        QCOMPARE(screen.line_text(0), QString("pager"));
        screen.feed("\x1b[?1049l");
        QVERIFY(!screen.alternate_screen());
        QCOMPARE(screen.line_text(0), QString("main"));
        // Nothing shown on the other screen may end up in the scrollback.
        QCOMPARE(screen.scrollback_size(), 0);
        // A program that ends on the other screen leaves it at the reset.
        screen.feed("\x1b[?1049h\x1b[2J\x1b[Hpager");
        screen.reset_modes();
        QVERIFY(!screen.alternate_screen());
        QCOMPARE(screen.line_text(0), QString("main"));
        // As in the test above, the reset moves the cursor to the row below the text, here "main".
        QCOMPARE(screen.cursor_row(), 1);
    }
};

// A QCoreApplication is enough for the screen model, so these tests also run where there is no
// display.
QTEST_GUILESS_MAIN(TestTerminalScreen)
#include "test_terminal_screen.moc"
