// Floods the Output view and the Terminal tab with a program that prints as fast as it can, once
// as short lines and once as long text without any line break, beside the same program writing
// into a plain pipe that is read to the end, all in the same run. For each it measures the time
// until the end is shown, the longest time one event kept the event loop from anything else (and
// which event it was), the longest gap between the ticks of a short timer, how often the view was
// repainted during the flood, whether the view holds every character, and how long Stop (Ctrl+C
// in the terminal) takes to end an endless flood of the same kind.
//
// The Output view is driven as the run workflow drives it: the runner's chunks are appended line
// by line in their colours and watched for prompts.
//
//   bench_run_flood [lines] [megabytes of long text] [lines|long]

#include "bench_support.h"
#include "core/error_pattern.h"
#include "core/prompt_watch.h"
#include "core/runner.h"
#include "ui/output/inline_output.h"
#include "ui/output/terminal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QMetaEnum>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int DEFAULT_LINES = 200'000;
const int DEFAULT_MEGABYTES = 50;
const int TICK_MS = 10;
const int END_POLL_MS = 2;
// The endless flood runs this long before Stop is pressed.
const int FLOOD_BEFORE_STOP_MS = 1500;
const int LINE_CHARACTERS = 13; // "line 0001234" and its break
const int LONG_WRITE = 1'000'000;

// Lines of about LINE_LENGTH characters, or writes of a million characters without a break.
const char LINES_PROGRAM[] = "import sys\n"
                             "for i in range(%1):\n"
                             "    sys.stdout.write('line %07d\\n' % i)\n";
const char LONG_PROGRAM[] = "import sys\n"
                            "for i in range(%1):\n"
                            "    sys.stdout.write('a' * %2)\n";
const char ENDLESS_LINES_PROGRAM[] = "import sys\n"
                                     "i = 0\n"
                                     "while True:\n"
                                     "    sys.stdout.write('line %07d\\n' % i)\n"
                                     "    i += 1\n";
const char ENDLESS_LONG_PROGRAM[] = "import sys\n"
                                    "while True:\n"
                                    "    sys.stdout.write('a' * 1000000)\n";

QString write_program(const QTemporaryDir &dir, const QString &name, const QString &source)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(source.toUtf8());
    return path;
}

// The application, timing every event it delivers from the event loop itself (not those sent from
// inside another event's handling): the longest one is the longest time the window could not
// take a key, a click or a repaint.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    void reset_longest()
    {
        _longest_ns = 0;
        _longest_event.clear();
    }
    double longest_ms() const { return _longest_ns / 1e6; }
    const QByteArray &longest_event() const { return _longest_event; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (_depth > 0)
            return QApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        // Read before the event is handled, which may delete the receiver.
        const char *receiver_class = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        const qint64 spent = timer.nsecsElapsed();
        --_depth;
        if (spent > _longest_ns) {
            _longest_ns = spent;
            const char *name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            _longest_event
                = (name ? QByteArray(name) : QByteArray::number(type)) + " to " + receiver_class;
        }
        return result;
    }

private:
    int _depth = 0;
    qint64 _longest_ns = 0;
    QByteArray _longest_event;
};

TimedApplication *timed_app()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// Counts the paint events of a view's viewport.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *viewport) { viewport->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double run_into_pipe(const QString &interpreter, const QString &program, qint64 *bytes)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    *bytes = 0;
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [&] { *bytes += process.readAllStandardOutput().size(); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    process.start(interpreter, {program});
    loop.exec();
    *bytes += process.readAllStandardOutput().size();
    return timer.nsecsElapsed() / 1e6;
}

struct ViewRun
{
    double total_ms = 0;
    double block_ms = 0;
    QByteArray block_event;
    double stall_ms = 0;
    int paints = 0;
    qsizetype characters = 0;
    bool complete = false;
};

// The Output view as the run workflow feeds it.
class OutputTab
{
public:
    OutputTab()
    {
        _view.resize(900, 500);
        _view.show();
        QObject::connect(&_runner, &PythonRunner::output_ready, [this](const QString &text) {
            _view.append_output(text, OutputSource::Program);
            if (_prompts.add_output(text) && _runner.is_running())
                _view.start_input();
        });
    }

    // Runs the program until its end has been handled; with a stop delay, presses Stop after
    // that delay and times Stop to the end.
    ViewRun run(const QString &program, const QString &folder, qsizetype expected,
                const std::function<bool(const QString &)> &check, int stop_after_ms = -1)
    {
        _view.clear();
        _prompts.reset();
        ViewRun run;
        StallMeter stall(TICK_MS);
        PaintCounter paints(_view.viewport());
        QEventLoop loop;
        QElapsedTimer timer;
        const auto finish = QObject::connect(&_runner, &PythonRunner::finished, [&] {
            run.total_ms = timer.nsecsElapsed() / 1e6;
            loop.quit();
        });
        if (stop_after_ms >= 0) {
            QTimer::singleShot(stop_after_ms, [&] {
                timer.start();
                _runner.stop();
            });
        }
        stall.start();
        timed_app()->reset_longest();
        timer.start();
        _runner.run_file(program, folder);
        loop.exec();
        run.stall_ms = stall.stop_ms(StallMeter::BetweenTicks);
        run.block_ms = timed_app()->longest_ms();
        run.block_event = timed_app()->longest_event();
        run.paints = paints.paints;
        QObject::disconnect(finish);
        const QString text = _view.output_text();
        run.characters = text.size();
        run.complete = stop_after_ms >= 0 || (text.size() == expected && check(text));
        return run;
    }

private:
    InlineInputOutput _view;
    PythonRunner _runner;
    PromptWatch _prompts;
};

// The Terminal tab running `python3 PROGRAM` as a command line.
class TerminalTab
{
public:
    TerminalTab()
    {
        _panel.resize(900, 500);
        _panel.show();
        _view = _panel.findChild<InlineInputOutput *>();
    }

    ViewRun run(const QString &interpreter, const QString &program, qsizetype expected,
                const std::function<bool(const QString &)> &check, int stop_after_ms = -1)
    {
        _panel._run_command(QStringLiteral("duvo c"));
        const qsizetype before = _view->output_text().size();
        ViewRun run;
        StallMeter stall(TICK_MS);
        PaintCounter paints(_view->viewport());
        QEventLoop loop;
        QElapsedTimer timer;
        // The panel opens its prompt again once the command has ended.
        QTimer poll;
        poll.setInterval(END_POLL_MS);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (_view->is_answering()) {
                run.total_ms = timer.nsecsElapsed() / 1e6;
                loop.quit();
            }
        });
        if (stop_after_ms >= 0) {
            QTimer::singleShot(stop_after_ms, [&] {
                timer.start();
                _panel.stop();
            });
        }
        stall.start();
        timed_app()->reset_longest();
        timer.start();
        _panel._run_command(interpreter + u' ' + program);
        poll.start();
        loop.exec();
        run.stall_ms = stall.stop_ms(StallMeter::BetweenTicks);
        run.block_ms = timed_app()->longest_ms();
        run.block_event = timed_app()->longest_event();
        run.paints = paints.paints;
        // The command's output lies between the first prompt and the one after the command.
        const QString text = _view->output_text();
        const qsizetype end = text.lastIndexOf(u'\n', text.lastIndexOf(u'\n') - 1);
        // The line break that closed the command line comes first.
        const QString shown = text.mid(before + 1, end - before - 1);
        run.characters = shown.size();
        run.complete = stop_after_ms >= 0 || (shown.size() == expected && check(shown));
        return run;
    }

private:
    TerminalPanel _panel;
    InlineInputOutput *_view = nullptr;
};

void print_loop(const ViewRun &run)
{
    std::printf("  %-28s longest event-loop block %5.1f ms (%s), longest gap between %d ms ticks "
                "%5.1f ms, %4d repaints\n",
                "", run.block_ms, run.block_event.constData(), TICK_MS, run.stall_ms, run.paints);
}

void print_run(const char *label, const ViewRun &run, double pipe_ms)
{
    std::printf("  %-28s %8.0f ms  = %5.2f x the pipe, %s\n", label, run.total_ms,
                run.total_ms / pipe_ms,
                run.complete ? "every character shown" : "CHARACTERS MISSING");
    print_loop(run);
}

void print_stop(const char *label, const ViewRun &run)
{
    std::printf("  %-28s %8.0f ms  from Stop to the end\n", label, run.total_ms);
    print_loop(run);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    TimedApplication app(argc, argv);
    const int lines
        = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : DEFAULT_LINES;
    const int megabytes
        = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : DEFAULT_MEGABYTES;

    QTemporaryDir dir;
    const QString interpreter = PythonRunner::find_interpreter(dir.path());
    OutputTab output;
    TerminalTab terminal;

    const int writes = megabytes * 1'000'000 / LONG_WRITE;
    struct Flood
    {
        const char *label;
        QString source;
        qsizetype characters;
        std::function<bool(const QString &)> check;
        QString endless;
    };
    const Flood floods[] = {
        {"lines of 12 characters", QString::fromLatin1(LINES_PROGRAM).arg(lines),
         qsizetype(lines) * LINE_CHARACTERS,
         [lines](const QString &text) {
             return text.endsWith(QStringLiteral("line %1\n").arg(lines - 1, 7, 10, QChar(u'0')));
         },
         QString::fromLatin1(ENDLESS_LINES_PROGRAM)},
        {"long text without line breaks",
         QString::fromLatin1(LONG_PROGRAM).arg(writes).arg(LONG_WRITE),
         qsizetype(writes) * LONG_WRITE,
         [](const QString &text) {
             return !text.contains(u'\n') && text.count(u'a') == text.size();
         },
         QString::fromLatin1(ENDLESS_LONG_PROGRAM)},
    };

    // The program inherits the environment; a user's PYTHONUNBUFFERED would change how its output
    // arrives, so the measure is taken with the interpreter's default buffering.
    qunsetenv("PYTHONUNBUFFERED");
    std::printf("%d lines, %d MB of long text\n", lines, megabytes);
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    for (const Flood &flood : floods) {
        if (!only.isEmpty() && !QString::fromLatin1(flood.label).startsWith(only))
            continue;
        const QString program = write_program(dir, QStringLiteral("flood.py"), flood.source);
        const QString endless = write_program(dir, QStringLiteral("endless.py"), flood.endless);
        qint64 pipe_bytes = 0;
        const double pipe_ms = run_into_pipe(interpreter, program, &pipe_bytes);
        std::printf("%s (%lld characters):\n", flood.label, static_cast<long long>(pipe_bytes));
        std::printf("  %-28s %8.0f ms\n", "into a pipe read to the end", pipe_ms);
        print_run("Output view", output.run(program, dir.path(), flood.characters, flood.check),
                  pipe_ms);
        print_run("Terminal tab", terminal.run(interpreter, program, flood.characters, flood.check),
                  pipe_ms);
        print_stop("Output view, endless",
                   output.run(endless, dir.path(), 0, flood.check, FLOOD_BEFORE_STOP_MS));
        print_stop("Terminal tab, endless",
                   terminal.run(interpreter, endless, 0, flood.check, FLOOD_BEFORE_STOP_MS));
        std::fflush(stdout);
    }
    return 0;
}
