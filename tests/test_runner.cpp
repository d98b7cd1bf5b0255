/*
 * Runs real Python programs, and shell scripts posing as interpreters, through PythonRunner and
 * checks what it reports through its signals. A typical test writes a program into a fresh
 * temporary folder, connects spies or lambdas to the signals, starts the run and then lets the
 * event loop turn until the expected signal arrives. Output is compared as one joined text,
 * because the places where it is cut into chunks depend on timing. Other tests look outside the
 * runner: at process ids, to prove that nothing stays alive, or at the path that the interpreter
 * search returns for a prepared folder and environment.
 */
#include "core/chunk_coalescer.h"
#include "core/runner.h"
#include "support/env_override.h"
#include "support/process_gone.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Generous: the machine running the tests may be busy with other builds.
constexpr int TIMEOUT_MS = 30000;

// Creates missing parent folders and replaces a file that is already there. Extra permissions are
// added to the ones the file got on creation, not put in their place. A file that cannot be opened
// aborts the whole test run, so callers need no check. The path is returned so that a call can
// stand directly as an argument.
QString write_file(const QString &path, const QByteArray &content,
                   QFileDevice::Permissions extra = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    file.close();
    if (extra)
        file.setPermissions(file.permissions() | extra);
    return path;
}

// A stand-in interpreter: a shell script that says who it is and what it was given.
QString fake_interpreter(const QString &path, const QByteArray &name)
{
    // Since echo joins its words with spaces, a script named "active" that is started with the
    // argument a.py prints "active a.py". The execute bits are needed for it to be started at all.
    return write_file(path, "#!/bin/sh\necho " + name + " \"$@\"\n",
                      QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

// Whether the process with this id still runs (a zombie does not count).
bool process_alive(qint64 pid)
{
    // Once a process has been reaped its entry under /proc is gone, so failing to open the file
    // counts as not alive.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or parentheses, so the
    // search runs from the right. The state letter follows after one space: in "123 (sh) S 1" the
    // last parenthesis is at 7 and the state at 9.
    const int after_name = line.lastIndexOf(')');
    return after_name > 0 && line.mid(after_name + 2, 1) != "Z";
}

// A program that leaves three processes running: one started through subprocess, one forked that
// moves into a process group of its own, and that one's own child. It prints all their ids on
// one line, then ends or waits for its input to end.
const char FORKING_PROGRAM[] = R"py(import os, subprocess, sys, time
WAIT = %1
sleeper = subprocess.Popen([sys.executable, '-c', 'import time; time.sleep(300)'])
ready_read, ready_write = os.pipe()
child = os.fork()
if child == 0:
    os.setpgid(0, 0)
    grandchild = os.fork()
    if grandchild == 0:
        time.sleep(300)
        os._exit(0)
    os.write(ready_write, str(grandchild).encode())
    time.sleep(300)
    os._exit(0)
grandchild = os.read(ready_read, 100).decode()
print('children', sleeper.pid, child, grandchild, flush=True)
if WAIT:
    sys.stdin.read()
)py";

// Picks the process ids out of what FORKING_PROGRAM prints: "children 41 42 43" gives 41, 42 and
// 43. The list is empty as long as that line has not arrived, which lets a caller poll its size.
QList<qint64> children_of(const QString &output)
{
    QList<qint64> pids;
    const qsizetype at = output.indexOf("children ");
    if (at < 0)
        return pids;
    const QString line = output.mid(at, output.indexOf('\n', at) - at);
    // Skips the leading word "children", which is not an id.
    for (const QString &word : line.split(' ').mid(1))
        pids.append(word.toLongLong());
    return pids;
}

// Puts the recorded chunks back together in order of arrival, using the first argument of each
// emission. With no emission the result is an empty string.
QString joined(const QSignalSpy &spy)
{
    QString text;
    for (const QList<QVariant> &arguments : spy)
        text += arguments.at(0).toString();
    return text;
}

} // namespace

// Each private slot is a test, except init and cleanup, and those ending in _data, which supply
// the rows for the test of the same name. All tests share only the pointer to the temporary
// folder, which is replaced between them.
class TestRunner : public QObject
{
    Q_OBJECT

    QTemporaryDir *_dir = nullptr;

    // The file name is fixed, so a second call within one test overwrites the first program. A
    // test that needs two programs at once has to write the other one under its own name.
    QString script(const QByteArray &source)
    {
        return write_file(QDir(_dir->path()).filePath("program.py"), source);
    }

private slots:
    // Qt Test calls this before every test function and every data row, so no program, virtual
    // environment or folder carries over from one to the next.
    void init() { _dir = new QTemporaryDir; }
    void cleanup()
    {
        delete _dir;
        _dir = nullptr;
    }

    // Standard output and standard error have to arrive as one stream in the order written. The
    // program flushes each line and pauses 20 ms between writes, and its exit code 3 must come
    // through as the first argument of finished.
    void merged_channels_keep_the_order_of_writing()
    {
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        const QString path = script("import sys, time\n"
                                    "for i in range(4):\n"
                                    "    print(f'out{i}', flush=True)\n"
                                    "    time.sleep(0.02)\n"
                                    "    print(f'err{i}', file=sys.stderr, flush=True)\n"
                                    "    time.sleep(0.02)\n"
                                    "sys.exit(3)\n");
        runner.run_file(path, _dir->path());
        // Holds as soon as run_file returns, before the event loop has had a turn.
        QVERIFY(runner.is_running());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        QCOMPARE(finished.at(0).at(0).toInt(), 3);
        QCOMPARE(joined(output), QString("out0\nerr0\nout1\nerr1\nout2\nerr2\nout3\nerr3\n"));
        QVERIFY(!runner.is_running());
    }

    void runs_in_the_given_folder()
    {
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        const QString folder = QDir(_dir->path()).filePath("work");
        QDir().mkpath(folder);
        runner.run_file(script("import os\nprint(os.getcwd())\n"), folder);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        // Python's getcwd returns the path with symbolic links resolved, and the temporary folder
        // may lie behind one, so the expected path is resolved as well.
        QCOMPARE(joined(output), QFileInfo(folder).canonicalFilePath() + "\n");
    }

    void invalid_utf8_becomes_replacement_characters()
    {
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        runner.run_file(script("import sys\n"
                               "sys.stdout.buffer.write(b'ok \\xff end \\xc3\\xa9\\n')\n"),
                        _dir->path());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        // The byte ff can never occur in UTF-8 and becomes U+FFFD, while the valid pair c3 a9
        // after it still decodes to one character. One bad byte must not spoil the text that
        // follows.
        QCOMPARE(joined(output), QString("ok \ufffd end \u00e9\n"));
    }

    void large_output_arrives_whole_before_finished()
    {
        PythonRunner runner;
        QString text;
        bool finished_after_output = false;
        connect(&runner, &PythonRunner::output_ready, this,
                [&](const QString &chunk) { text += chunk; });
        // Records the state at the very moment of the signal. Checking the size only after the
        // wait could not tell output that came before finished from output that came after it.
        // Each "line:" with its line break is 6 characters, so 600000 are expected.
        connect(&runner, &PythonRunner::finished, this,
                [&] { finished_after_output = text.size() == 100000 * 6; });
        QSignalSpy finished(&runner, &PythonRunner::finished);
        runner.run_file(script("for i in range(100000):\n    print('line:')\n"), _dir->path());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        QCOMPARE(text.size(), 100000 * 6);
        QVERIFY(finished_after_output);
    }

    // A flood of lines, then a long line of two-byte characters: every character arrives once, in
    // order and whole, in chunks that keep to the limits.
    void a_flood_arrives_whole_in_chunks_within_the_limits()
    {
        PythonRunner runner;
        QStringList chunks;
        connect(&runner, &PythonRunner::output_ready, this,
                [&](const QString &chunk) { chunks.append(chunk); });
        QSignalSpy finished(&runner, &PythonRunner::finished);
        // The numbers make about 2 MB in many short lines, which puts the line limit to work. The
        // 700000 two-byte characters make 1.4 MB without a line break, where only the byte limit
        // can cut. The final "end" has no line break either and must still be delivered.
        runner.run_file(script("import sys\n"
                               "sys.stdout.write(''.join('%d\\n' % i for i in range(300000)))\n"
                               "sys.stdout.write('\\u00e9' * 700000)\n"
                               "sys.stdout.write('end')\n"),
                        _dir->path());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        QString expected;
        for (int i = 0; i < 300000; ++i)
            expected += QString::number(i) + u'\n';
        expected += QString(700000, QChar(0xe9)) + "end";
        // Also catches a cut through the middle of a two-byte character, since its halves would
        // not decode back to the original.
        QCOMPARE(chunks.join(QString()), expected);
        QVERIFY(chunks.size() > 2);
        for (const QString &chunk : chunks) {
            // The limit is in UTF-8 bytes, so the chunk is encoded again before measuring: a chunk
            // of 1000 such characters has size 1000 as a QString but takes 2000 bytes.
            QVERIFY(chunk.toUtf8().size() <= ChunkCoalescer::MAX_CHUNK_BYTES);
            QVERIFY(chunk.count(u'\n') <= ChunkCoalescer::MAX_CHUNK_LINES);
        }
    }

    void input_stays_open_until_stopped()
    {
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        runner.run_file(script("import sys\n"
                               "first = sys.stdin.buffer.readline()\n"
                               "second = sys.stdin.buffer.readline()\n"
                               "print('got', first.hex(), second.hex(), flush=True)\n"
                               "rest = sys.stdin.read()\n"
                               "print('end of input', flush=True)\n"),
                        _dir->path());
        // Written as given: nothing for an empty text, no line break added, UTF-8 bytes.
        runner.write_input("");
        runner.write_input("\u00e9");
        runner.write_input("\u2713\n");
        runner.write_input("x\n");
        QTRY_VERIFY_WITH_TIMEOUT(joined(output).contains("got"), TIMEOUT_MS);
        // The first line is made of two writes: c3a9 from the one, e29c93 and the line break 0a
        // from the next. The second line is 78 and 0a. The hex form shows that no byte was added
        // or converted.
        QCOMPARE(joined(output), QString("got c3a9e29c930a 780a\n"));
        // The program now blocks in its last read. Had the input been closed, it would print "end
        // of input" and exit within this half second.
        QTest::qWait(500);
        QVERIFY(runner.is_running());
        QCOMPARE(finished.size(), 0);

        runner.stop();
        QVERIFY(runner.is_running()); // until the end is reported
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        QVERIFY(!runner.is_running());
        // Shows that stop ended the program while it was still waiting in the read, and did not
        // merely close its input and let it run on.
        QVERIFY(!joined(output).contains("end of input"));
    }

    // Only a program that ends by itself has its leftovers counted: the subprocess, the forked
    // child and the grandchild make 3. After Stop they must be ended too, but without a report.
    void no_process_of_the_program_is_left_behind_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("strays_reported");
        QTest::newRow("the program ends by itself") << "exit" << 3;
        QTest::newRow("Stop") << "stop" << 0;
        QTest::newRow("the runner is destroyed") << "destroy" << 0;
    }
    // Starts FORKING_PROGRAM, ends the run in the way the row names, then checks both the
    // processes and the order of the signals. The child that moved to its own process group,
    // together with its own child, shows that signalling the program's group alone would not be
    // enough.
    void no_process_of_the_program_is_left_behind()
    {
        QFETCH(QString, how);
        QFETCH(int, strays_reported);
        // Held by pointer so that the "destroy" row can end the runner in the middle of the test,
        // while its program is still running.
        auto runner = std::make_unique<PythonRunner>();
        QString output;
        QList<int> events; // stray counts, then -1 for the end
        connect(runner.get(), &PythonRunner::output_ready, this,
                [&](const QString &chunk) { output += chunk; });
        connect(runner.get(), &PythonRunner::stray_processes_ended, this,
                [&](int count) { events.append(count); });
        connect(runner.get(), &PythonRunner::finished, this, [&] { events.append(-1); });
        // Fills in WAIT. In the "stop" and "destroy" rows the program stays in its read, so it is
        // the test that ends the run and not the program.
        const QString program = QString(FORKING_PROGRAM).arg(how == "exit" ? "False" : "True");
        runner->run_file(script(program.toUtf8()), _dir->path());
        QTRY_COMPARE_WITH_TIMEOUT(children_of(output).size(), 3, TIMEOUT_MS);
        const QList<qint64> children = children_of(output);

        if (how == "stop") {
            // Proves that the ids belong to live processes before the stop, so their later absence
            // means something. The "exit" row cannot check this, as the processes may already have
            // been ended by then.
            for (const qint64 pid : children)
                QVERIFY(process_alive(pid));
            runner->stop();
        } else if (how == "destroy") {
            runner.reset();
        }
        // A destroyed runner can report no end, so in that row there is nothing to wait for here.
        if (runner)
            QTRY_VERIFY_WITH_TIMEOUT(events.contains(-1), TIMEOUT_MS);
        // The processes sleep for 300 seconds, far longer than this wait of 30, so they cannot
        // pass by ending on their own.
        for (const qint64 pid : children)
            QTRY_VERIFY_WITH_TIMEOUT(!process_alive(pid), TIMEOUT_MS);
        // Gives {3, -1} when the program ends by itself, {-1} after a stop and an empty list after
        // destruction. The comparison therefore also fixes that strays are reported before the
        // end.
        const QList<int> expected = !runner ? QList<int> {}
            : strays_reported               ? QList<int> {strays_reported, -1}
                                            : QList<int> {-1};
        QCOMPARE(events, expected);
    }

    void closed_input_ends_a_program_that_reads_it_to_the_end()
    {
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        runner.run_file(script("import sys\nprint('read', repr(sys.stdin.read()))\n"),
                        _dir->path());
        runner.write_input("one\ntwo");
        // Called straight after the write, so text still on its way must reach the program before
        // the end of input does.
        runner.close_input();
        // Answers after the end of the input go nowhere, quietly.
        QTest::failOnWarning(QRegularExpression(".*"));
        runner.write_input("three\n");
        runner.close_input();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        // repr prints the line break as a backslash and an n, hence the doubled backslash here.
        // The text "three", written after closing, must not appear.
        QCOMPARE(joined(output), QString("read 'one\\ntwo'\n"));
    }

    void stop_and_write_while_idle_do_nothing()
    {
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        QSignalSpy failed(&runner, &PythonRunner::start_failed);
        runner.stop();
        runner.write_input("x\n");
        QTest::qWait(50);
        QVERIFY(!runner.is_running());
        // Counts cannot be negative, so a sum of zero means that none of the three signals was
        // emitted.
        QCOMPARE(output.size() + finished.size() + failed.size(), 0);
    }

    void second_run_while_running_is_ignored()
    {
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        const QString path = script("import sys\nprint('started', flush=True)\nsys.stdin.read()\n");
        runner.run_file(path, _dir->path());
        runner.run_file(path, _dir->path());
        QTRY_VERIFY_WITH_TIMEOUT(joined(output).contains("started"), TIMEOUT_MS);
        // Gives a wrongly started second process the time to print its own "started", which the
        // last comparison would then show twice.
        QTest::qWait(500);
        runner.stop();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        // Leaves room for a second finished signal, which the wait for exactly one would not
        // notice.
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(joined(output), QString("started\n"));
    }

    void run_script_passes_its_arguments()
    {
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        // The arguments are ones that are easily lost or misread: a space inside a word, something
        // that looks like an interpreter option, and an empty string. All three must reach
        // sys.argv unchanged.
        runner.run_script(script("import sys\nprint(sys.argv[1:])\n"), {"a b", "-c", ""},
                          _dir->path());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        QCOMPARE(joined(output), QString("['a b', '-c', '']\n"));
    }

#ifdef Q_OS_UNIX
    // Every child leads a process group (and session) of its own; Stop ends what it forked.
    void stop_ends_the_process_group()
    {
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        runner.run_file(script("import os, sys, time\n"
                               "pid = os.fork()\n"
                               "if pid == 0:\n"
                               "    time.sleep(60)\n"
                               "    os._exit(0)\n"
                               "print(pid, os.getpgid(0) == os.getpid(), flush=True)\n"
                               "sys.stdin.read()\n"),
                        _dir->path());
        // Waits for the whole line, since the id is taken from it. The parent then stays in its
        // read, so both processes are running when stop is called.
        QTRY_VERIFY_WITH_TIMEOUT(joined(output).endsWith("\n"), TIMEOUT_MS);
        const QStringList printed = joined(output).split(' ');
        const pid_t child = printed.at(0).toInt();
        QVERIFY(child > 0);
        // The program compares its group id with its own process id, and the two are equal only
        // for a group leader. The last word still carries the line break, so it is trimmed.
        QCOMPARE(printed.at(1).trimmed(), QString("True"));
        runner.stop();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(process_is_gone(child), TIMEOUT_MS);
    }
#endif

    void next_run_can_start_from_the_finished_handler()
    {
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        const QString first = script("print('first')\n");
        const QString second
            = write_file(QDir(_dir->path()).filePath("second.py"), "print('second')\n");
        // Starts out as true so that the test fails if the handler never stores a value.
        bool running_in_handler = true;
        connect(&runner, &PythonRunner::finished, this, [&] {
            // The spy was connected before this lambda and so has already counted the current
            // signal: 1 means the first run has just ended. Without the check, the end of the
            // second run would start yet another one.
            if (finished.size() == 1) {
                running_in_handler = runner.is_running();
                runner.run_file(second, _dir->path());
            }
        });
        runner.run_file(first, _dir->path());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, TIMEOUT_MS);
        QVERIFY(!running_in_handler);
        QCOMPARE(joined(output), QString("first\nsecond\n"));
    }

    void start_failure_is_reported_after_run_file_returns_data()
    {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("working folder gone") << "folder";
        QTest::newRow("no interpreter on the search path") << "path";
        QTest::newRow("interpreter that cannot be executed") << "broken";
    }
    // For each cause the failure must come through start_failed alone, exactly once and not before
    // run_file has returned, and the runner must be usable afterwards.
    void start_failure_is_reported_after_run_file_returns()
    {
        QFETCH(QString, case_name);
        const QString program = script("print('never')\n");
        QString folder = _dir->path();
        QString expected;
        // Optional because only the "path" row changes PATH, and because the change has to be
        // undone before the closing run, which needs a real interpreter.
        std::optional<EnvOverride> path_override;
        EnvOverride no_venv("VIRTUAL_ENV", QByteArray());
        QTemporaryDir empty_bin;
        if (case_name == "folder") {
            folder = QDir(_dir->path()).filePath("gone");
            expected = "Could not start the program: the folder " + folder + " does not exist.";
        } else if (case_name == "path") {
            path_override.emplace("PATH", empty_bin.path().toLocal8Bit());
            expected = "Could not start Python: no interpreter (python3 or python) was found on "
                       "the search path.";
        } else {
            // The file exists and is executable, so it gets chosen, but the system cannot run it
            // because the interpreter named in its first line does not exist.
            const QString broken
                = write_file(QDir(folder).filePath(".venv/bin/python"),
                             "#!/nonexistent/interpreter\n", QFileDevice::ExeOwner);
            expected = "Could not start the program with " + broken + ": ";
        }

        PythonRunner runner;
        QSignalSpy failed(&runner, &PythonRunner::start_failed);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        runner.run_file(program, folder);
        // Must still be zero here: a caller may rely on run_file returning before it hears of the
        // failure.
        QCOMPARE(failed.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, TIMEOUT_MS);
        const QString message = failed.at(0).at(0).toString();
        // The rest of this message is the reason for the failure, whose wording is not fixed here,
        // so only the beginning is compared, and that something follows it.
        if (case_name == "broken")
            QVERIFY2(message.startsWith(expected) && message.size() > expected.size(),
                     qPrintable(message));
        else
            QCOMPARE(message, expected);
        QVERIFY(!runner.is_running());
        QTest::qWait(200);
        QCOMPARE(finished.size() + output.size(), 0);
        QCOMPARE(failed.size(), 1);

        // The runner is idle again: the next run works.
        path_override.reset();
        // Needed for the "broken" row, where this file would be chosen again. In the other rows it
        // does not exist and the call has no effect.
        QFile::remove(QDir(_dir->path()).filePath(".venv/bin/python"));
        // Uses the temporary folder itself, because in the "folder" row the variable folder still
        // names one that does not exist.
        runner.run_file(program, _dir->path());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        QCOMPARE(joined(output), QString("never\n"));
    }

    // The rows spell out the order of preference: .venv in the working folder, then venv there,
    // then the active environment, then the search path. The first two set an active environment
    // as well, to show that the project's own one wins.
    void interpreter_choice_data()
    {
        QTest::addColumn<QStringList>("venvs"); // inside the working folder
        QTest::addColumn<bool>("active_venv"); // VIRTUAL_ENV set and holding bin/python
        QTest::addColumn<QString>("expected"); // relative to the working folder, or a name
        QTest::newRow("project .venv") << QStringList {".venv"} << true << ".venv/bin/python";
        QTest::newRow("project venv") << QStringList {"venv"} << true << "venv/bin/python";
        QTest::newRow(".venv before venv")
            << QStringList {"venv", ".venv"} << false << ".venv/bin/python";
        QTest::newRow("active environment") << QStringList {} << true << "active/bin/python";
        QTest::newRow("search path") << QStringList {} << false << "python3";
    }
    void interpreter_choice()
    {
        QFETCH(QStringList, venvs);
        QFETCH(bool, active_venv);
        QFETCH(QString, expected);
        const QDir folder(_dir->path());
        for (const QString &venv : venvs)
            fake_interpreter(folder.filePath(venv + "/bin/python"), venv.toUtf8());
        // Keeps the active environment outside the working folder, so it can be found only through
        // VIRTUAL_ENV.
        QTemporaryDir elsewhere;
        const QString active = QDir(elsewhere.path()).filePath("active");
        if (active_venv)
            fake_interpreter(QDir(active).filePath("bin/python"), "active");
        EnvOverride env("VIRTUAL_ENV", active_venv ? active.toLocal8Bit() : QByteArray());

        QString wanted;
        // Where python3 lives differs between machines, so the expected path comes from the same
        // kind of search and is not written out.
        if (expected == "python3")
            wanted = QStandardPaths::findExecutable("python3");
        else if (expected.startsWith("active"))
            wanted = QDir(elsewhere.path()).filePath(expected);
        else
            wanted = folder.filePath(expected);
        // Without python3 on the search path both sides could be empty and compare equal; this
        // makes the test fail in that case.
        QVERIFY(!wanted.isEmpty());
        QCOMPARE(PythonRunner::find_interpreter(folder.path()), wanted);
    }

    void chosen_interpreter_gets_the_file_as_its_only_argument()
    {
        fake_interpreter(QDir(_dir->path()).filePath(".venv/bin/python"), "project-python");
        PythonRunner runner;
        QSignalSpy output(&runner, &PythonRunner::output_ready);
        QSignalSpy finished(&runner, &PythonRunner::finished);
        const QString path = script("print('real python')\n");
        runner.run_file(path, _dir->path());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TIMEOUT_MS);
        // The fake interpreter echoes everything it is given, so an exact match rules out any
        // extra option. It also shows that the program itself was never run by a real Python.
        QCOMPARE(joined(output), "project-python " + path + "\n");
    }

    void a_venv_python_that_is_missing_is_passed_over()
    {
        // A dangling link, as left by a deleted base interpreter.
        const QDir folder(_dir->path());
        folder.mkpath(".venv/bin");
        // The target "nowhere" is never created, so the link is present in the folder but leads to
        // no file. The search has to go on to python3 on the search path.
        QVERIFY(QFile::link(folder.filePath("nowhere"), folder.filePath(".venv/bin/python")));
        EnvOverride env("VIRTUAL_ENV", QByteArray());
        QCOMPARE(PythonRunner::find_interpreter(folder.path()),
                 QStandardPaths::findExecutable("python3"));
    }
};

// Provides a main with a QCoreApplication, whose event loop the signals and waits need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestRunner)
#include "test_runner.moc"
