// A child process on a pseudo-terminal of its own, with a real interpreter as the child.

#include "core/pty_process.h"
#include "core/runner.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Upper bound in milliseconds for waiting on a child. The waits poll and return as soon as their
// condition holds, so only a failing test takes this long.
constexpr int TIMEOUT_MS = 30000;
// Rows go before columns in start() and resize(), while Python's os.get_terminal_size() gives
// columns first, so a 24 by 80 terminal is printed as "80 24".
constexpr int ROWS = 24;
constexpr int COLUMNS = 80;

// Whether the process with this id still runs (a zombie does not count).
bool process_alive(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    // Signal 0 delivers nothing; kill() then only checks that the process exists. This also covers
    // an id whose /proc entry is already gone.
    if (!stat.open(QIODevice::ReadOnly))
        return ::kill(pid_t(pid), 0) == 0;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or a ')', so the search
    // runs from the end. In "42 (sleep) S 1" the last ')' is at 9, and the state letter is at 11.
    const int after_name = line.lastIndexOf(')');
    return after_name > 0 && line.mid(after_name + 2, 1) != "Z";
}

// Runs `program` under the interpreter and collects everything it writes until it ends.
struct Run
{
    PtyProcess process;
    QByteArray output;
    QList<QVariantList> ends;

    Run()
    {
        // Both lambdas capture this, so a Run has to stay where it was built for as long as its
        // process can emit.
        QObject::connect(&process, &PtyProcess::ready_read,
                         [this] { output += process.read_all(); });
        // Each end is appended instead of setting a flag, so a test can tell a single end from a
        // repeated one and from none.
        QObject::connect(&process, &PtyProcess::finished, [this](int code, int signal_number) {
            ends.append({code, signal_number});
        });
    }

    // The folder is used twice: to look up the interpreter and as the folder handed to the
    // process.
    bool start(const QString &program, const QString &folder = QString())
    {
        return process.start(PythonRunner::find_interpreter(folder), {"-c", program}, folder, ROWS,
                             COLUMNS);
    }

    bool wait_for_end()
    {
        // Output and ends arrive through signals, so the loop must keep the event loop turning
        // with qWait() instead of sleeping. Returns false if the deadline passes without an end.
        QDeadlineTimer deadline(TIMEOUT_MS);
        while (ends.isEmpty() && !deadline.hasExpired())
            QTest::qWait(10);
        return !ends.isEmpty();
    }
};

} // namespace

// Most tests start a small Python program through Run, let the event loop collect its output, and
// compare that with what the child saw of its terminal. Tests that act on a running child first
// wait for a line it prints, so that the action cannot arrive before the child is prepared.
class TestPtyProcess : public QObject
{
    Q_OBJECT

private slots:
    void child_leads_its_own_session_on_the_terminal()
    {
        Run run;
        QVERIFY(run.start("import os\n"
                          "print(os.getsid(0) == os.getpid(), os.getpgrp() == os.getpid(),\n"
                          "      os.isatty(0), os.ttyname(0) == os.ttyname(1) == os.ttyname(2),\n"
                          "      os.tcgetpgrp(0) == os.getpid(), os.environ['TERM'],\n"
                          "      *os.get_terminal_size())\n"));
        QVERIFY(run.process.process_id() > 0);
        QVERIFY(run.wait_for_end());
        QCOMPARE(run.output, QByteArray("True True True True True xterm-256color 80 24\r\n"));
    }

    void environment_entries_come_over_the_programs_own()
    {
        Run run;
        // TERM replaces the default seen in the previous test, SHELL_PROBE is added, and
        // COLORTERM, which is not in the list, has to survive the merge.
        QVERIFY(run.process.start(PythonRunner::find_interpreter(QString()),
                                  {"-c",
                                   "import os; print(os.environ['TERM'], "
                                   "os.environ['COLORTERM'], os.environ['SHELL_PROBE'])"},
                                  QString(), ROWS, COLUMNS, {"TERM=vt100", "SHELL_PROBE=yes"}));
        QVERIFY(run.wait_for_end());
        QCOMPARE(run.output, QByteArray("vt100 truecolor yes\r\n"));
    }

    void ends_are_reported_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<int>("signal_number");
        QTest::newRow("normal exit") << "print('bye')" << 0 << 0;
        QTest::newRow("exit code") << "import sys; sys.exit(3)" << 3 << 0;
        // A death by signal is reported in both values: SIGTERM is 15 on Linux, so the exit code
        // is 143 and the signal number 15.
        QTest::newRow("killed by a signal")
            << "import os, signal; os.kill(os.getpid(), signal.SIGTERM)" << 128 + SIGTERM
            << int(SIGTERM);
    }

    void ends_are_reported()
    {
        QFETCH(QString, program);
        QFETCH(int, exit_code);
        QFETCH(int, signal_number);
        Run run;
        QVERIFY(run.start(program));
        QVERIFY(run.wait_for_end());
        QCOMPARE(run.ends, QList<QVariantList>({{exit_code, signal_number}}));
        QVERIFY(!run.process.is_running());
    }

    void last_output_comes_before_the_end()
    {
        Run run;
        QVERIFY(run.start("import sys; sys.stdout.write('x' * 300000); sys.stdout.flush()"));
        // The wait stops at the first end, so bytes delivered after finished() would be missing
        // from the comparison. The program writes no newline, which the terminal would turn into
        // two bytes.
        QVERIFY(run.wait_for_end());
        QCOMPARE(run.output, QByteArray(300000, 'x'));
    }

    void start_failures_say_why_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not on the search path") << "no-such-program-here" << QString()
                                                << "no-such-program-here was not found on the "
                                                   "search path";
        QTest::newRow("no such file") << "/nonexistent/python" << QString()
                                      << "could not run /nonexistent/python: No such file or "
                                         "directory";
        QTest::newRow("not executable")
            << "NOT_EXECUTABLE" << QString() << "could not run NOT_EXECUTABLE: Permission denied";
        QTest::newRow("no folder")
            << PythonRunner::find_interpreter(QString()) << "/nonexistent/folder"
            << "the folder /nonexistent/folder does not exist";
    }

    void start_failures_say_why()
    {
        QFETCH(QString, program);
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString plain_file = dir.filePath("plain.txt");
        QFile file(plain_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The temporary path is known only at run time, so the data row carries a placeholder that
        // is replaced in both the program and the expected reason.
        program.replace("NOT_EXECUTABLE", plain_file);
        reason.replace("NOT_EXECUTABLE", plain_file);
        PtyProcess process;
        QSignalSpy ends(&process, &PtyProcess::finished);
        QVERIFY(!process.start(program, {}, folder, ROWS, COLUMNS));
        QCOMPARE(process.error_string(), reason);
        QVERIFY(!process.is_running());
        // Gives a queued finished() time to arrive: a failed start is reported by the return value
        // and error_string() alone.
        QTest::qWait(50);
        QCOMPARE(ends.count(), 0);
    }

    void input_larger_than_the_terminal_holds()
    {
        // Raw mode, so that no line limit applies; more than the terminal buffers at once.
        const int size = 200000;
        Run run;
        QVERIFY(run.start(QString("import os, tty\n"
                                  "tty.setraw(0)\n"
                                  "os.write(1, b'ready')\n"
                                  "n = 0\n"
                                  "while n < %1:\n"
                                  "    n += len(os.read(0, 65536))\n"
                                  "os.write(1, str(n).encode())\n")
                              .arg(size)));
        // "ready" is written after tty.setraw(), so the input is sent only once line limits and
        // echo are off. Echoed input would otherwise mix into the output.
        QTRY_VERIFY_WITH_TIMEOUT(run.output == "ready", TIMEOUT_MS);
        run.process.write(QByteArray(size, 'k'));
        QVERIFY(run.wait_for_end());
        QCOMPARE(run.output, "ready" + QByteArray::number(size));
    }

    void interrupt_signals_the_foreground_group()
    {
        Run run;
        QVERIFY(run.start("import time\nprint('ready', flush=True)\ntime.sleep(60)\n"));
        // An interrupt sent while the interpreter is still starting might not become a
        // KeyboardInterrupt.
        QTRY_VERIFY_WITH_TIMEOUT(run.output.contains("ready"), TIMEOUT_MS);
        run.process.interrupt();
        QVERIFY(run.wait_for_end());
        QVERIFY(run.output.contains("KeyboardInterrupt"));
        QCOMPARE(run.ends.first().at(1).toInt(), int(SIGINT));
    }

    void resize_is_seen_by_the_child()
    {
        Run run;
        // The handler is installed before "ready" is printed, so the resize cannot be missed. It
        // prints the new size and exits, which ends the wait.
        QVERIFY(run.start("import os, signal, sys\n"
                          "signal.signal(signal.SIGWINCH, lambda *a: (print(\n"
                          "    *os.get_terminal_size(), flush=True), sys.exit(0)))\n"
                          "print('ready', flush=True)\n"
                          "signal.pause()\n"));
        QTRY_VERIFY_WITH_TIMEOUT(run.output.contains("ready"), TIMEOUT_MS);
        run.process.resize(30, 100);
        QVERIFY(run.wait_for_end());
        QCOMPARE(run.output, QByteArray("ready\r\n100 30\r\n"));
    }

    void end_group_ends_every_process_of_the_group()
    {
        Run run;
        // Popen leaves the sleep in its parent's process group, so ending the group has to reach
        // it as well.
        QVERIFY(run.start("import subprocess, time\n"
                          "child = subprocess.Popen(['sleep', '300'])\n"
                          "print(child.pid, flush=True)\n"
                          "time.sleep(300)\n"));
        // Waiting for the line end makes sure that the whole process id has arrived, not just its
        // first digits.
        QTRY_VERIFY_WITH_TIMEOUT(run.output.endsWith("\r\n"), TIMEOUT_MS);
        const pid_t child = pid_t(run.output.trimmed().toLongLong());
        const pid_t leader = pid_t(run.process.process_id());
        QVERIFY(child > 0);
        QVERIFY(process_alive(child));
        run.process.end_group();
        QVERIFY(!run.process.is_running());
        // The leader must be gone as soon as end_group() returns, while its child is polled for,
        // since it may take a moment longer to die.
        QVERIFY(!process_alive(leader));
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(child), TIMEOUT_MS);
        // An end asked for through end_group() is not announced by finished(), even after the
        // event loop has run.
        QTest::qWait(50);
        QVERIFY(run.ends.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPtyProcess)
#include "test_pty_process.moc"
