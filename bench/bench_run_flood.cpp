// Runs a program that prints a million lines as fast as it can through Run File in the main
// window, beside the same program writing into /dev/null and into a pipe that is read to the end,
// all in the same run. Also measures the longest stall of the event loop during the flood, checks
// that the Output view holds every byte, and how long Stop takes to end an endless flood.
//
//   bench_run_flood [lines]

#include "app/run_session.h"
#include "core/runner.h"
#include "ui/editor/editor.h"
#include "ui/output/inline_output.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const int DEFAULT_LINES = 1'000'000;
const int TICK_MS = 10;
// The endless flood runs this long before Stop is pressed.
const int FLOOD_BEFORE_STOP_MS = 1500;

const char FLOOD_PROGRAM[] = "for i in range(%1):\n"
                             "    print('line', i)\n";
const char ENDLESS_PROGRAM[] = "i = 0\n"
                               "while True:\n"
                               "    print('line', i)\n"
                               "    i += 1\n";
const char FINISHED_LINE[] = "\nProcess finished with exit code 0. Thank You for using Duvo!\n";

QString write_program(const QTemporaryDir &dir, const QString &name, const QString &source)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(source.toUtf8());
    return path;
}

QString expected_output(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

// The longest gap between the ticks of a short timer: the longest time the event loop was busy
// with something else.
class StallMeter
{
public:
    StallMeter()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(TICK_MS);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest_ns = std::max(_longest_ns, now - _last_ns);
            _last_ns = now;
        });
    }
    void start()
    {
        _longest_ns = 0;
        _last_ns = 0;
        _clock.start();
        _timer.start();
    }
    double stop_ms()
    {
        _timer.stop();
        return _longest_ns / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last_ns = 0;
    qint64 _longest_ns = 0;
};

double run_to_dev_null(const QString &interpreter, const QString &program)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(interpreter, {program});
    process.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e6;
}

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

struct WindowRun
{
    double total_ms = 0;
    double stall_ms = 0;
    qsizetype chunks = 0;
    qsizetype biggest_chunk = 0;
};

// Runs the open file with Run File until `finished` has been handled, or, with a stop delay,
// presses Stop after that delay and times Stop to the exit-code line.
WindowRun run_in_window(MainWindow &window, int stop_after_ms = -1)
{
    WindowRun run;
    StallMeter stall;
    QEventLoop loop;
    QElapsedTimer timer;
    // Connected after the window's own handlers, so each runs once the window has shown the
    // chunk or the exit-code line.
    const auto chunk_connection = QObject::connect(
        window.run_session()->runner(), &PythonRunner::output_ready, [&](const QString &text) {
            ++run.chunks;
            run.biggest_chunk = std::max(run.biggest_chunk, text.size());
        });
    const auto finish_connection
        = QObject::connect(window.run_session()->runner(), &PythonRunner::finished, [&] {
              run.total_ms = timer.nsecsElapsed() / 1e6;
              loop.quit();
          });
    if (stop_after_ms >= 0) {
        QTimer::singleShot(stop_after_ms, [&] {
            timer.start();
            window.stop_running();
        });
    }
    stall.start();
    timer.start();
    window.run_file();
    loop.exec();
    run.stall_ms = stall.stop_ms();
    QObject::disconnect(chunk_connection);
    QObject::disconnect(finish_connection);
    return run;
}

void measure(MainWindow &window, const QTemporaryDir &dir, int lines, const char *label)
{
    const QString source = QString::fromLatin1(FLOOD_PROGRAM).arg(lines);
    const QString program = write_program(dir, QStringLiteral("flood.py"), source);
    const QString interpreter = PythonRunner::find_interpreter(dir.path());

    const double null_ms = run_to_dev_null(interpreter, program);
    qint64 pipe_bytes = 0;
    const double pipe_ms = run_into_pipe(interpreter, program, &pipe_bytes);
    // The window has no project, so the program runs in its own folder. The second round finds
    // the file's tab open and goes to it.
    window.open_file(program);
    const WindowRun run = run_in_window(window);
    const QString expected = QStringLiteral("Running at %1\n").arg(program) + expected_output(lines)
        + QString::fromLatin1(FINISHED_LINE);
    const bool complete = window.output_view()->toPlainText() == expected;

    const QString endless = QString::fromLatin1(ENDLESS_PROGRAM);
    window.open_file(write_program(dir, QStringLiteral("endless.py"), endless));
    const WindowRun stopped = run_in_window(window, FLOOD_BEFORE_STOP_MS);

    std::printf("%s\n", label);
    std::printf("  into /dev/null               %8.0f ms\n", null_ms);
    std::printf("  into a pipe read to the end  %8.0f ms  (%lld bytes)\n", pipe_ms,
                static_cast<long long>(pipe_bytes));
    std::printf("  Run File to exit-code line   %8.0f ms  = %.2f x the pipe\n", run.total_ms,
                run.total_ms / pipe_ms);
    std::printf("  longest event-loop stall     %8.1f ms  (a timer ticking every %d ms)\n",
                run.stall_ms, TICK_MS);
    std::printf("  chunks                       %8lld     (largest %lld characters)\n",
                static_cast<long long>(run.chunks), static_cast<long long>(run.biggest_chunk));
    std::printf("  Output view holds every byte %8s\n", complete ? "yes" : "NO");
    std::printf("  endless flood: Stop to exit-code line %.0f ms, longest stall %.1f ms\n",
                stopped.total_ms, stopped.stall_ms);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads and writes side files in the home folder; keep them out of the real one.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());

    QApplication app(argc, argv);
    const int lines
        = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : DEFAULT_LINES;

    QTemporaryDir dir;
    MainWindow window;
    window.show();

    // The program inherits the window's environment, and a user's PYTHONUNBUFFERED changes how
    // its output arrives (one write per print instead of full buffers), so both are measured.
    const QByteArray unbuffered = qgetenv("PYTHONUNBUFFERED");
    std::printf("%d lines of output\n", lines);
    qunsetenv("PYTHONUNBUFFERED");
    measure(window, dir, lines, "the interpreter buffers its output (its default):");
    qputenv("PYTHONUNBUFFERED", "1");
    measure(window, dir, lines, "PYTHONUNBUFFERED=1:");
    if (unbuffered.isNull())
        qunsetenv("PYTHONUNBUFFERED");
    else
        qputenv("PYTHONUNBUFFERED", unbuffered);
    return 0;
}
