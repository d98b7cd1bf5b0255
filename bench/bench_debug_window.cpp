// How long a step takes to show in the window: from Step Over to the paused line highlighted and
// the Debug pane's stack and variables filled, with a program whose frame holds a few hundred
// values. Beside it, in the same run, the same steps answered by a debug session alone (no
// window), so the figure the window adds stands out.
//
//   bench_debug_window            (the window is built on the offscreen platform unless
//                                  QT_QPA_PLATFORM says otherwise)

#include "app/command_table.h"
#include "app/debug_session.h"
#include "app/document_session.h"
#include "app/run_session.h"
#include "ui/debug/debug_pane.h"
#include "ui/editor/editor.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int STEPS = 200;
constexpr int WAIT_LIMIT_MS = 600000;

// 300 globals of several kinds, and a loop to step through.
const char PROGRAM[] = "import math\n" // 1
                       "import os\n" // 2
                       "for n in range(300):\n" // 3
                       "    globals()['value_%d' % n] = [n] * (n % 7) if n % 2 else 'v' * n\n" // 4
                       "\n" // 5
                       "def bump(x):\n" // 6
                       "    return x + 1\n" // 7
                       "\n" // 8
                       "total = 0\n" // 9
                       "for i in range(1000000):\n" // 10
                       "    total = bump(total)\n" // 11
                       "    total -= 1\n"; // 12
constexpr int BREAKPOINT = 11;

bool wait_until(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > WAIT_LIMIT_MS)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

struct Spread
{
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

Spread spread(QList<double> times)
{
    std::sort(times.begin(), times.end());
    if (times.isEmpty())
        return {};
    return {times.at(times.size() / 2), times.at(times.size() * 95 / 100), times.last()};
}

void print_spread(const char *label, const Spread &times)
{
    std::printf("  %-44s median %6.2f ms   95%% %6.2f ms   worst %6.2f ms\n", label, times.median,
                times.p95, times.worst);
}

// Steps `STEPS` times from a pause; a step counts as answered once `shown` has been called for
// its pause (connected after every other receiver of variables_ready, so they have run).
Spread time_steps(DebugSession *session, const std::function<void()> &step)
{
    QList<double> times;
    int shown = 0;
    const auto connection
        = QObject::connect(session, &DebugSession::variables_ready, [&] { ++shown; });
    for (int i = 0; i < STEPS && session->is_paused(); ++i) {
        const int before = shown;
        QElapsedTimer timer;
        timer.start();
        step();
        if (!wait_until([&] { return shown > before || !session->is_running(); }))
            break;
        times.append(timer.nsecsElapsed() / 1e6);
    }
    QObject::disconnect(connection);
    return spread(times);
}

Spread session_alone(const QString &path, const QString &folder)
{
    DebugSession session;
    session.set_breakpoints(path, {BREAKPOINT});
    session.start(path, folder);
    if (!wait_until([&] { return session.is_paused() || !session.is_running(); })
        || !session.is_paused())
        return {};
    const Spread times = time_steps(&session, [&] { session.step_over(); });
    session.stop();
    wait_until([&] { return !session.is_running(); });
    return times;
}

Spread in_the_window(const QString &path, int *rows)
{
    MainWindow window;
    window.show();
    if (!window.open_file(path))
        return {};
    window.current_editor()->session()->toggle_breakpoint(BREAKPOINT);
    DebugSession *session = window.run_session()->debug_session();
    window.debug_file();
    if (!wait_until([&] { return session->is_paused() || !session->is_running(); })
        || !session->is_paused())
        return {};
    QAction *step_over = window.action(CommandId::StepOver);
    const Spread times = time_steps(session, [&] { step_over->trigger(); });
    *rows = 0;
    QTreeWidget *variables = window.debug_pane()->variables_view();
    for (int i = 0; i < variables->topLevelItemCount(); ++i)
        *rows += variables->topLevelItem(i)->childCount();
    window.stop_running();
    wait_until([&] { return !session->is_running(); });
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The window remembers its project and layout in the home folder; this one is thrown away.
    qputenv("HOME", dir.path().toLocal8Bit());
    const QString path = dir.filePath("steps.py");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(PROGRAM) < 0)
        return 1;
    file.close();

    std::printf("%d steps over a line with 300 globals in sight\n", STEPS);
    print_spread("Step Over, the session alone", session_alone(path, dir.path()));
    int rows = 0;
    const Spread window = in_the_window(path, &rows);
    print_spread("Step Over, shown in the window", window);
    std::printf("  (the pane's top-level groups held %d rows at the last pause)\n", rows);
    std::fflush(stdout);
    return 0;
}
