// The Shell under a flood: print(*range(200000), sep="\n") typed into an interactive interpreter
// on a pseudo-terminal, timed from Enter to the prompt after the last number, in the same run:
//   - drained by a plain reader that only looks for that prompt (the reference),
//   - fed to the screen model alone,
//   - fed to the screen model and painted by the terminal view in a window.
// Each with the longest stall of the event loop (a timer ticking every 10 ms), the view with the
// frames it painted; and for both ends how long Ctrl+C takes to bring the prompt back from an
// endless flood.
//
//   bench_shell [interpreter] [rounds]

#include "bench_support.h"
#include "core/pty_process.h"
#include "core/runner.h"
#include "core/terminal_screen.h"
#include "ui/output/terminal_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char FLOOD_COMMAND[] = "print(*range(200000), sep=\"\\n\")\r";
const char LAST_LINE[] = "199999\r\n";
const char ENDLESS_SETUP[] = "import itertools\r";
// The empty line ends the loop's block in both line editors.
const char ENDLESS_COMMAND[] = "for i in itertools.count(): print(i)\r\r";
const char INTERRUPTED[] = "KeyboardInterrupt";
const char PROMPT[] = ">>> ";
constexpr int DEFAULT_ROUNDS = 3;
constexpr int FLOOD_LINES = 200000;
constexpr qsizetype MEMORY_PIECE = 4096;
// How far above the prompt the marker's line may be (a traceback comes between).
constexpr int MARKER_LINES_ABOVE = 8;
constexpr int TIMEOUT_MS = 120000;
constexpr int TICK_MS = 10;
constexpr int ENDLESS_RUN_MS = 1000;
// The view's window, about the size of the bottom tab in the main window.
constexpr int VIEW_WIDTH = 1000;
constexpr int VIEW_HEIGHT = 300;
constexpr int ROWS = 15;
constexpr int COLUMNS = 120;

enum class Consumer { PlainReader, ScreenModel, View };

const char *consumer_name(Consumer consumer)
{
    switch (consumer) {
    case Consumer::PlainReader:
        return "plain reader (reference)";
    case Consumer::ScreenModel:
        return "screen model";
    case Consumer::View:
        return "screen model + view";
    }
    return "";
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// One interpreter on a pseudo-terminal whose output goes to one consumer; the stream is also
// watched for a marker followed by the prompt.
class Session
{
public:
    Session(Consumer consumer, const QString &interpreter, const QString &folder)
        : _consumer(consumer)
    {
        if (consumer == Consumer::View) {
            _view.resize(VIEW_WIDTH, VIEW_HEIGHT);
            _view.show();
            _view.viewport()->installEventFilter(&_paints);
            QApplication::processEvents();
        }
        const int rows = consumer == Consumer::View ? _view.screen()->rows() : ROWS;
        const int columns = consumer == Consumer::View ? _view.screen()->columns() : COLUMNS;
        _screen.resize(rows, columns);
        // The view reads the process itself, as in the Shell tab; its screen is watched for the
        // end instead of the stream.
        if (consumer == Consumer::View)
            _view.set_process(&_process);
        else
            QObject::connect(&_process, &PtyProcess::ready_read, [this] { _take_output(); });
        // The interpreter's answers to the screen's queries go back, as in the view.
        QObject::connect(&_screen, &TerminalScreen::send_requested,
                         [this](const QByteArray &bytes) { _process.write(bytes); });
        _started = _process.start(interpreter, {}, folder, rows, columns);
    }

    bool started() const { return _started; }
    QString error() const { return _process.error_string(); }
    int paints() const { return _paints.paints; }
    qint64 bytes() const { return _bytes; }

    // Waits for `marker` and then the prompt in the output that follows `input`; the time taken,
    // or a negative number when it did not come.
    double send_and_wait(const QByteArray &input, const QByteArray &marker, int delay_ms = 0,
                         const std::function<void()> &after_delay = {})
    {
        _marker = marker;
        _seen_marker = marker.isEmpty();
        _done = false;
        _tail.clear();
        QElapsedTimer clock;
        _process.write(input);
        clock.start();
        if (delay_ms > 0) {
            wait_until([] { return false; }, delay_ms);
            clock.restart();
            after_delay();
        }
        const auto done = [this] { return _consumer == Consumer::View ? _view_done() : _done; };
        if (!wait_until(done, TIMEOUT_MS))
            return -1;
        return double(clock.nsecsElapsed()) / 1e6;
    }

    static bool wait_until(const std::function<bool()> &condition, int timeout_ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < timeout_ms)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, TICK_MS);
        return condition();
    }

    void interrupt() { _process.interrupt(); }

private:
    // The prompt stands on the cursor's line, with the marker's line a little above it.
    bool _view_done() const
    {
        const TerminalScreen *screen = _view.screen();
        const qint64 cursor_line = screen->screen_top() + screen->cursor_row();
        if (!screen->line_text(cursor_line).startsWith(QString::fromLatin1(PROMPT).trimmed()))
            return false;
        const QString marker = QString::fromLatin1(_marker).trimmed();
        for (qint64 line = cursor_line - 1; line >= cursor_line - MARKER_LINES_ABOVE; --line) {
            if (marker.isEmpty() || screen->line_text(line) == marker)
                return true;
        }
        return false;
    }

    void _take_output()
    {
        const QByteArray bytes = _process.read_all();
        _bytes += bytes.size();
        switch (_consumer) {
        case Consumer::PlainReader:
            break;
        case Consumer::ScreenModel:
            _screen.feed(bytes);
            break;
        case Consumer::View:
            break;
        }
        // Only the end of the stream is kept for the markers, so watching costs nothing.
        _tail += bytes.right(256);
        if (!_seen_marker) {
            const qsizetype at = _tail.indexOf(_marker);
            if (at < 0) {
                _tail = _tail.right(_marker.size());
                return;
            }
            _seen_marker = true;
            _tail = _tail.mid(at + _marker.size());
        }
        _done = _tail.contains(PROMPT);
        _tail = _tail.right(int(sizeof PROMPT));
    }

    Consumer _consumer;
    PtyProcess _process;
    TerminalScreen _screen {ROWS, COLUMNS};
    TerminalView _view;
    PaintCounter _paints;
    bool _started = false;
    QByteArray _marker;
    bool _seen_marker = false;
    bool _done = false;
    QByteArray _tail;
    qint64 _bytes = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    // An empty first argument stands for the interpreter Run File would use.
    const QString named = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString interpreter
        = named.isEmpty() ? PythonRunner::find_interpreter(folder.path()) : named;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : DEFAULT_ROUNDS;
    std::printf("%s, typed into %s; median of %d rounds\n", FLOOD_COMMAND, qPrintable(interpreter),
                rounds);

    double reference_ms = -1;
    for (Consumer consumer : {Consumer::PlainReader, Consumer::ScreenModel, Consumer::View}) {
        std::vector<double> times;
        std::vector<double> stalls;
        std::vector<double> paints;
        qint64 bytes = 0;
        for (int round = 0; round < rounds; ++round) {
            Session session(consumer, interpreter, folder.path());
            if (!session.started()) {
                std::printf("the interpreter did not start: %s\n", qPrintable(session.error()));
                return 1;
            }
            if (session.send_and_wait("", "") < 0) {
                std::printf("no prompt from the interpreter within %d ms\n", TIMEOUT_MS);
                return 1;
            }
            StallMeter stall(TICK_MS);
            stall.start();
            const int paints_before = session.paints();
            const qint64 bytes_before = session.bytes();
            times.push_back(session.send_and_wait(FLOOD_COMMAND, LAST_LINE));
            // A stall still going on when the meter stops counts too.
            stalls.push_back(stall.stop_ms(StallMeter::WithLastGap));
            paints.push_back(session.paints() - paints_before);
            bytes = session.bytes() - bytes_before;
        }
        const double ms = median(times);
        if (consumer == Consumer::PlainReader)
            reference_ms = ms;
        std::printf("  %-26s %8.0f ms  = %.2f x the reference, longest event-loop stall %5.1f ms",
                    consumer_name(consumer), ms, ms / reference_ms, median(stalls));
        if (consumer == Consumer::View)
            std::printf(", %.0f frames painted\n", median(paints));
        else
            std::printf(", %lld bytes\n", bytes);
    }

    // The screen model's own speed: the same lines fed from memory, in the pieces a reader gets.
    QByteArray lines;
    for (int i = 0; i < FLOOD_LINES; ++i)
        lines += QByteArray::number(i) + "\r\n";
    std::vector<double> memory_times;
    for (int round = 0; round < rounds; ++round) {
        TerminalScreen screen(ROWS, COLUMNS);
        QElapsedTimer clock;
        clock.start();
        for (qsizetype at = 0; at < lines.size(); at += MEMORY_PIECE)
            screen.feed(
                QByteArrayView(lines).sliced(at, std::min(MEMORY_PIECE, lines.size() - at)));
        memory_times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double memory_ms = median(memory_times);
    std::printf("  %-26s %8.0f ms  (%.1f MB/s, %d x %d screen)\n", "screen model from memory",
                memory_ms, double(lines.size()) / 1e3 / memory_ms, ROWS, COLUMNS);

    std::printf("endless flood, Ctrl+C after %d ms to the prompt:\n", ENDLESS_RUN_MS);
    for (Consumer consumer : {Consumer::PlainReader, Consumer::View}) {
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            Session session(consumer, interpreter, folder.path());
            session.send_and_wait("", "");
            session.send_and_wait(ENDLESS_SETUP, "");
            times.push_back(session.send_and_wait(ENDLESS_COMMAND, INTERRUPTED, ENDLESS_RUN_MS,
                                                  [&session] { session.interrupt(); }));
        }
        std::printf("  %-26s %8.1f ms\n", consumer_name(consumer), median(times));
    }
    return 0;
}
