// Runs CPU-bound programs with breakpoints set but never hit under the debugger, beside the same
// programs run plainly as Run File runs them, in the same run; then times how long a step, a
// step into and a continue to the next breakpoint take to answer (from the call to the pause
// with its variables). Each interpreter present is measured: python3 as found, and through
// pyenv the versions named on the command line.
//
//   bench_debug [pyenv-version...]      (default: 3.12 3.13)

#include "app/debug_session.h"
#include "core/runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Each entry is a prefix: main accepts an interpreter whose reported version starts with it, so
// "3.12" matches 3.12.4.
const char *const DEFAULT_VERSIONS[] = {"3.12", "3.13"};
constexpr int RUNS = 3;
constexpr int STEPS = 200;
// Ten minutes, counted afresh for each call of wait_until rather than for the whole bench.
constexpr int WAIT_LIMIT_MS = 600000;

struct Fixture
{
    const char *label;
    const char *source;
    // Line numbers counted from 1. They must name lines that do not run, since the fixtures
    // measure what armed breakpoints cost, not what pausing costs.
    QList<int> breakpoints;
};

// Lines 5 and 11 never run.
const char LOOP_PROGRAM[] = "def work(n):\n"
                            "    total = 0\n"
                            "    for i in range(n):\n"
                            "        if i < 0:\n"
                            "            total = -1\n"
                            "        total += i * i % 7\n"
                            "    return total\n"
                            "\n"
                            "\n"
                            "def never():\n"
                            "    return 0\n"
                            "\n"
                            "\n"
                            "result = 0\n"
                            "for k in range(40):\n"
                            "    result += work(200000)\n"
                            "print(result)\n";

// Half a million calls of a function in a file with breakpoints elsewhere; line 7 never runs.
const char CALLS_PROGRAM[] = "def fib(n):\n"
                             "    if n < 2:\n"
                             "        return n\n"
                             "    return fib(n - 1) + fib(n - 2)\n"
                             "\n"
                             "def never():\n"
                             "    return 0\n"
                             "\n"
                             "print(fib(28))\n";

// Its breakpoint lies past the end.
const char EMPTY_PROGRAM[] = "pass\n";

// The loop whose lines are stepped through, with some globals to show at each pause.
const char STEP_PROGRAM[] = "def bump(value):\n"
                            "    return value + 1\n"
                            "\n"
                            "\n"
                            "total = 0\n"
                            "items = [[n] * 10 for n in range(50)]\n"
                            "for i in range(1000000):\n"
                            "    total = bump(total)\n"
                            "    total -= 1\n";
// The line that calls bump, inside the loop: it is reached once per pass, so each continue has a
// next stop, and Step Into has a function to enter.
constexpr int STEP_BREAKPOINT = 8;

// The file is closed when `file` goes out of scope, so its content is written out before a caller
// hands the path to an interpreter.
QString write_program(const QTemporaryDir &dir, const QString &name, const char *source)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(source);
    return path;
}

// Spins the event loop until `done` holds.
bool wait_until(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Looked at only after `done` has failed, so a condition that already holds gives true
        // even past the limit.
        if (timer.elapsed() > WAIT_LIMIT_MS)
            return false;
        // Events are handled in slices of about 5 ms, so `done` and the limit are looked at again
        // even when events keep coming.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Start-up of the interpreter is part of the time, as it is in debug_run_ms, so the two figures
// can be divided. Both signals set `ended`; with finished alone, a runner that could not start
// would hold the bench until the limit.
double plain_run_ms(const QString &path, const QString &folder)
{
    PythonRunner runner;
    bool ended = false;
    QObject::connect(&runner, &PythonRunner::finished, [&] { ended = true; });
    QObject::connect(&runner, &PythonRunner::start_failed, [&] { ended = true; });
    QElapsedTimer timer;
    timer.start();
    runner.run_file(path, folder);
    wait_until([&] { return ended; });
    return timer.nsecsElapsed() / 1e6;
}

// Same clock as plain_run_ms, from the start call to the end of the program. `*pauses` is set to
// zero on each call, so it counts this run alone.
double debug_run_ms(const QString &path, const QString &folder, const QList<int> &breakpoints,
                    int *pauses)
{
    DebugSession session;
    bool ended = false;
    *pauses = 0;
    QObject::connect(&session, &DebugSession::finished, [&] { ended = true; });
    QObject::connect(&session, &DebugSession::failed_to_start, [&](const QString &reason) {
        std::printf("    debugger failed: %s\n", qPrintable(reason));
        ended = true;
    });
    // A pause is counted and resumed at once. Without the resume, a breakpoint that was hit after
    // all would leave the program standing until the wait limit; the count lets measure flag the
    // figure.
    QObject::connect(&session, &DebugSession::paused, [&] {
        ++*pauses;
        session.continue_();
    });
    session.set_breakpoints(path, breakpoints);
    QElapsedTimer timer;
    timer.start();
    session.start(path, folder);
    wait_until([&] { return ended; });
    return timer.nsecsElapsed() / 1e6;
}

// Takes the smallest of RUNS results, since other load on the machine mostly adds time: 812, 790
// and 805 ms give 790. The starting value is far above any time the wait limit allows.
double best(const std::function<double()> &measure)
{
    double fastest = 1e18;
    for (int run = 0; run < RUNS; ++run)
        fastest = std::min(fastest, measure());
    return fastest;
}

// All three are milliseconds; zeros mean that nothing was timed.
struct Spread
{
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

// The list is taken by value, so sorting leaves the caller's order alone.
Spread spread(QList<double> times)
{
    std::sort(times.begin(), times.end());
    if (times.isEmpty())
        return {};
    // With 200 times these are indexes 100, 190 and 199 of the sorted list; with a single time all
    // three are index 0. The integer division keeps the 95% index below the size.
    return {times.at(times.size() / 2), times.at(times.size() * 95 / 100), times.last()};
}

// Times `count` answers to `action` from one paused session.
Spread answer_times(DebugSession &session, const std::function<void()> &action, int count)
{
    QList<double> times;
    int pauses = 0;
    // Counts variables_ready rather than paused, so a time includes fetching the variables.
    const auto connection
        = QObject::connect(&session, &DebugSession::variables_ready, [&] { ++pauses; });
    for (int step = 0; step < count && session.is_paused(); ++step) {
        // Read before the action, so only an answer that comes after it can end the wait.
        const int before = pauses;
        QElapsedTimer timer;
        timer.start();
        action();
        if (!wait_until([&] { return pauses > before || !session.is_running(); }))
            break;
        times.append(timer.nsecsElapsed() / 1e6);
    }
    // The lambda refers to the local `pauses`, while the session lives on and is used for the next
    // series; left connected, it would write to a dead variable.
    QObject::disconnect(connection);
    return spread(times);
}

void print_spread(const char *label, const Spread &times)
{
    std::printf("  %-36s median %6.2f ms   95%% %6.2f ms   worst %6.2f ms\n", label, times.median,
                times.p95, times.worst);
}

// One session serves all three series, in order: each begins at the pause where the one before it
// ended. If the program ends early, the loop in answer_times stops and the later series have no
// times.
void measure_steps(const QString &path, const QString &folder)
{
    DebugSession session;
    session.set_breakpoints(path, {STEP_BREAKPOINT});
    session.start(path, folder);
    // The wait also ends when the session stops running, so the second is_paused tells a real
    // pause from a program that ended or a wait that ran out. start() has to leave the session
    // running when it returns, or this gives up at once.
    if (!wait_until([&] { return session.is_paused() || !session.is_running(); })
        || !session.is_paused()) {
        std::printf("  (the step program did not pause)\n");
        return;
    }
    print_spread("Step Over",
                 answer_times(
                     session, [&] { session.step_over(); }, STEPS));
    print_spread("Step Into",
                 answer_times(
                     session, [&] { session.step_into(); }, STEPS));
    print_spread("Continue to the breakpoint",
                 answer_times(
                     session, [&] { session.continue_(); }, STEPS));
    // The program still has most of its million passes to go, so it is stopped, and its end
    // awaited, before the session is destroyed.
    session.stop();
    wait_until([&] { return !session.is_running(); });
}

// Asks whichever python3 the current PATH and PYENV_VERSION lead to. The result looks like
// "3.12.4", or is empty when the command prints nothing, as when it cannot start.
QString interpreter_version()
{
    QProcess process;
    process.start("python3", {"-c", "import sys; print(sys.version.split()[0])"});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void measure(const QTemporaryDir &dir, const QString &version)
{
    const QString folder = dir.path();
    std::printf("Python %s\n", qPrintable(version));
    const Fixture fixtures[] = {
        {"a loop in a function with a breakpoint", LOOP_PROGRAM, {5, 11}},
        {"half a million calls", CALLS_PROGRAM, {7}},
        {"an empty program (start-up)", EMPTY_PROGRAM, {5}},
    };
    int index = 0;
    for (const Fixture &fixture : fixtures) {
        const QString path
            = write_program(dir, QString("fixture_%1.py").arg(index++), fixture.source);
        const double plain = best([&] { return plain_run_ms(path, folder); });
        int pauses = 0;
        const double debugged
            = best([&] { return debug_run_ms(path, folder, fixture.breakpoints, &pauses); });
        // Speed is plain time over debugger time: 800 ms against 1000 ms prints 0.80, and 1.00
        // would mean the debugger costs nothing.
        std::printf("  %-40s plain %8.0f ms   debugger %8.0f ms   speed %.2f of plain%s\n",
                    fixture.label, plain, debugged, plain / debugged,
                    pauses ? "  (it paused!)" : "");
    }
    measure_steps(write_program(dir, "steps.py", STEP_PROGRAM), folder);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList versions;
    for (int index = 1; index < argc; ++index)
        versions.append(QString::fromLocal8Bit(argv[index]));
    if (versions.isEmpty()) {
        for (const char *version : DEFAULT_VERSIONS)
            versions.append(version);
    }
    QTemporaryDir dir;
    std::printf("best of %d runs; %d answers timed per kind of step\n", RUNS, STEPS);

    // Kept so it can be put back at the end. A null value means the variable was not set, which
    // differs from set but empty, hence the two branches there.
    const QByteArray ambient = qgetenv("PYENV_VERSION");
    qunsetenv("PYENV_VERSION");
    const QString found = interpreter_version();
    measure(dir, found + " (python3 on the search path)");
    for (const QString &wanted : versions) {
        // Set in this process, so that programs started from here inherit it and a pyenv python3
        // switches version.
        qputenv("PYENV_VERSION", wanted.toLocal8Bit());
        const QString version = interpreter_version();
        // The first test drops versions pyenv could not supply, the second the interpreter already
        // measured: if python3 was 3.12.4 and "3.12" gives 3.12.4 again, it is not repeated.
        if (version.startsWith(wanted) && version != found)
            measure(dir, version);
    }
    if (ambient.isNull())
        qunsetenv("PYENV_VERSION");
    else
        qputenv("PYENV_VERSION", ambient);
    return 0;
}
