// Feeds arbitrary bytes to the terminal's screen model, in pieces of arbitrary sizes, mixed with
// resizes, keys, pastes and resets. Nothing may crash, hang or read out of bounds, and the model
// must stay consistent: the cursor on the screen, the scrollback within its bound, every cell of
// every line readable with a valid width.
#include "core/terminal_screen.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Command bytes; any other value N feeds the next N + 1 bytes.
enum : uint8_t {
    RESIZE = 0xf0,
    KEY,
    CHARACTER,
    PASTE,
    RESET,
    READ,
    FIRST_COMMAND = RESIZE,
};
constexpr int MAX_ROWS = 80;
constexpr int MAX_COLUMNS = 250;
constexpr size_t PASTE_BYTES = 16;
constexpr int KEY_COUNT = int(TerminalKey::F12) + 1;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void read_everything(TerminalScreen &screen)
{
    check(screen.scrollback_size() <= TerminalScreen::SCROLLBACK_LINES);
    check(screen.screen_top() - screen.first_line() == screen.scrollback_size());
    check(screen.cursor_row() >= 0 && screen.cursor_row() < screen.rows());
    check(screen.cursor_column() >= 0 && screen.cursor_column() <= screen.columns());
    for (int row : screen.take_damaged_rows())
        check(row >= 0 && row < screen.rows());
    const qint64 last = screen.screen_top() + screen.rows();
    // The whole scrollback is read only now and then: it can hold ten thousand lines.
    const qint64 first = std::max(screen.first_line(), last - 2 * MAX_ROWS);
    for (qint64 line = first; line < last; ++line) {
        for (int column = 0; column <= screen.columns(); ++column) {
            const TerminalCell cell = screen.cell(line, column);
            check(cell.width <= 2);
        }
        screen.line_text(line);
    }
    screen.text(first, 3, last - 1, 7);
    screen.bracketed_paste();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    TerminalScreen screen(2 + data[0] % (MAX_ROWS - 1), 1 + data[1] % MAX_COLUMNS);
    QByteArray sent;
    QObject::connect(&screen, &TerminalScreen::send_requested,
                     [&sent](const QByteArray &bytes) { sent += bytes; });
    size_t at = 2;
    while (at < size) {
        const uint8_t command = data[at++];
        const size_t left = size - at;
        if (command < FIRST_COMMAND) {
            const size_t length = std::min<size_t>(command + 1, left);
            screen.feed(QByteArrayView(reinterpret_cast<const char *>(data + at), length));
            at += length;
        } else if (command == RESIZE && left >= 2) {
            screen.resize(1 + data[at] % MAX_ROWS, 1 + data[at + 1] % MAX_COLUMNS);
            at += 2;
        } else if (command == KEY && left >= 2) {
            screen.send_key(TerminalKey(data[at] % KEY_COUNT),
                            Qt::KeyboardModifiers(int(data[at + 1] & 7) << 25));
            at += 2;
        } else if (command == CHARACTER && left >= 2) {
            screen.send_character(char32_t(data[at]) | (char32_t(data[at + 1] & 0x7f) << 8),
                                  Qt::KeyboardModifiers(int(data[at + 1] >> 5) << 25));
            at += 2;
        } else if (command == PASTE) {
            const size_t length = std::min(PASTE_BYTES, left);
            screen.paste(
                QString::fromUtf8(reinterpret_cast<const char *>(data + at), qsizetype(length)));
            at += length;
        } else if (command == RESET) {
            screen.reset_modes();
        } else {
            read_everything(screen);
        }
        // Answers stay small: a flood of queries must not make the model hold on to output.
        sent.clear();
    }
    read_everything(screen);
    return 0;
}
