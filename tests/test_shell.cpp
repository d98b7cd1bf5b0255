// The Shell tab with real interpreters in real pseudo-terminals: what is typed into the view
// reaches the interpreter, what it prints lands in the screen model.

#include "core/pty_process.h"
#include "core/runner.h"
#include "core/terminal_screen.h"
#include "ui/output/shell_panel.h"
#include "ui/output/terminal_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Generous: the machine running the tests may be busy with other builds.
constexpr int TIMEOUT_MS = 30000;
// A SIGKILL sent to a group lands a moment later on a loaded machine.
constexpr int KILL_LANDS_MS = 5000;
// Lines lose their trailing blanks, the prompt's space among them.
const QString PROMPT = QStringLiteral(">>>");
// These are QtTest row tags, shown beside a test's name; tests compare currentDataTag() with the
// second one to tell which line editor they are talking to.
const char DEFAULT_INTERPRETER[] = "default";
const char PYREPL_INTERPRETER[] = "3.13";

// Line numbers are absolute and begin at first_line(), which need not be 0. The range runs from
// the oldest kept line to the bottom row of the screen, so the text covers the scrollback as well
// as what is visible.
QString all_text(const TerminalScreen *screen)
{
    return screen->text(screen->first_line(), 0, screen->screen_top() + screen->rows() - 1,
                        screen->columns());
}

// Entry i is absolute line first_line() + i, and tests rely on this to turn an indexOf() result
// into a line for cell(). Output wider than the screen takes up several entries.
QStringList all_lines(const TerminalScreen *screen)
{
    return all_text(screen).split(QLatin1Char('\n'));
}

// Counts prompts still waiting and those already followed by input: ">>>" and ">>> 1+1" both
// count, the continuation prompt "..." does not. The total covers the scrollback, so it can shrink
// once old lines are dropped from there.
int prompt_count(const TerminalScreen *screen)
{
    int count = 0;
    for (const QString &line : all_lines(screen))
        count += line == PROMPT || line.startsWith(PROMPT + ' ') ? 1 : 0;
    return count;
}

// The interpreter 3.13 brought, with its own line editor, where one is installed.
QString pyrepl_interpreter()
{
    // The static runs the probe once per test program. An empty result is kept too, so a machine
    // without 3.13 does not pay for the search at every data function.
    static const QString found = [] {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Where python3.13 or python3 is a pyenv shim, this variable selects the version it runs;
        // other interpreters ignore it.
        environment.insert("PYENV_VERSION", "3.13.0");
        probe.setProcessEnvironment(environment);
        for (const QString &program : {QString("python3.13"), QString("python3")}) {
            probe.start(program,
                        {"-c",
                         "import sys; print(sys.version_info[:2] == (3, 13), "
                         "sys.executable)"});
            // False covers a program that could not be started as well as one that took too long;
            // either way the next name is tried.
            if (!probe.waitForFinished(TIMEOUT_MS))
                continue;
            const QStringList answer
                = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(' ');
            // The expected answer has the form "True /usr/bin/python3.13". Plain python3 may be
            // another version and then answers "False"; a path containing a space splits into more
            // than two parts and is passed over.
            if (answer.size() == 2 && answer[0] == "True")
                return answer[1];
        }
        return QString();
    }();
    return found;
}

// The state letter of the process in /proc ('R' running, 'S' sleeping), or 0.
char process_state(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // search is for the last one. In "123 (python3) R 1" it is at index 12, and the state letter
    // follows two places later, at 14.
    const int after_name = line.lastIndexOf(')');
    return after_name > 0 && line.size() > after_name + 2 ? line.at(after_name + 2) : 0;
}

// Whether the process with this id still runs (a zombie does not count).
bool process_alive(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    // Without a readable stat file, signal 0 delivers nothing and only asks whether the process
    // can be signalled. For a process that is gone the call fails, which gives false.
    if (!stat.open(QIODevice::ReadOnly))
        return ::kill(pid_t(pid), 0) == 0;
    const QByteArray line = stat.readAll();
    const int after_name = line.lastIndexOf(')');
    // A killed process keeps its /proc entry as a zombie until its parent collects it, so the
    // entry alone does not prove that it runs. If the read comes back empty, no parenthesis is
    // found and the answer is false.
    return after_name > 0 && line.mid(after_name + 2, 1) != "Z";
}

} // namespace

// Most tests come with a _data function that calls interpreters(), so they run once per
// interpreter found. Such a test starts with start_shell(), types through type() or enter(), and
// polls the screen model for the result. Tests without interpreter rows build their own panel or
// view.
class TestShell : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run, so files written by one test are still there for the next.
    // Being declared before _panel, it is destroyed after it.
    QTemporaryDir _folder;
    // Null until start_shell() creates it and again after cleanup(); screen(), type() and the wait
    // functions dereference it without a check.
    std::unique_ptr<ShellPanel> _panel;

    TerminalScreen *screen() const { return _panel->view()->screen(); }

    // A fresh panel running the row's interpreter in the test folder, at its first prompt.
    bool start_shell(const QStringList &arguments = {})
    {
        // Reads the current row's column, so a test calling this needs a _data function that adds
        // "interpreter".
        QFETCH(QString, interpreter);
        _panel = std::make_unique<ShellPanel>();
        _panel->resize(700, 400);
        _panel->show();
        if (!QTest::qWaitForWindowExposed(_panel.get()))
            return false;
        _panel->focus_input();
        _panel->start(interpreter, arguments, _folder.path());
        return wait_for_prompts(1);
    }

    // The count is the total on the screen, not the number of new prompts. qWait() keeps the event
    // loop running between looks, which is what lets the shell's output reach the screen; a plain
    // sleep would hold it up. On a timeout the screen is logged to show what came instead.
    bool wait_for_prompts(int count)
    {
        QDeadlineTimer deadline(TIMEOUT_MS);
        while (prompt_count(screen()) < count && !deadline.hasExpired())
            QTest::qWait(10);
        if (prompt_count(screen()) < count)
            qWarning().noquote() << "screen:\n" << all_text(screen());
        return prompt_count(screen()) >= count;
    }

    // The whole line has to match, so the echo ">>> 1+1" cannot pass for the result "2". A
    // matching line from earlier output does satisfy it, so expected results should differ from
    // what is already on the screen.
    bool wait_for_line(const QString &line)
    {
        QDeadlineTimer deadline(TIMEOUT_MS);
        while (!all_lines(screen()).contains(line) && !deadline.hasExpired())
            QTest::qWait(10);
        if (!all_lines(screen()).contains(line))
            qWarning().noquote() << "no line" << line << "on the screen:\n" << all_text(screen());
        return all_lines(screen()).contains(line);
    }

    // Types a line and waits for the prompt after it.
    bool enter(const QString &line)
    {
        // Counted before typing, since the reply may arrive while the keys are being sent. After
        // start_shell() the count is 1; entering "1+1" leaves ">>> 1+1" and adds a fresh ">>>",
        // which makes the 2 waited for.
        const int before = prompt_count(screen());
        type(line);
        return wait_for_prompts(before + 1);
    }

    // Returns without waiting for the interpreter. It is for input that brings no new primary
    // prompt: lines inside a block, a call to input(), or a loop that does not end.
    void type(const QString &line)
    {
        QTest::keyClicks(_panel->view(), line);
        QTest::keyClick(_panel->view(), Qt::Key_Return);
    }

    // Adds the "interpreter" column and its rows for the _data functions. The 3.13 row is left out
    // where that version is not installed, and the tests then run with the default interpreter
    // only.
    static void interpreters()
    {
        QTest::addColumn<QString>("interpreter");
        QTemporaryDir folder;
        QTest::newRow(DEFAULT_INTERPRETER) << PythonRunner::find_interpreter(folder.path());
        if (!pyrepl_interpreter().isEmpty())
            QTest::newRow(PYREPL_INTERPRETER) << pyrepl_interpreter();
    }

private slots:
    // QtTest calls this after each test row, also after a failed one, so no shell carries over
    // into the next row.
    void cleanup() { _panel.reset(); }

    void one_plus_one_data() { interpreters(); }
    void one_plus_one()
    {
        QVERIFY(start_shell());
        QVERIFY(enter("1+1"));
        QVERIFY(wait_for_line("2"));
    }

    void multi_line_definition_data() { interpreters(); }
    void multi_line_definition()
    {
        QVERIFY(start_shell());
        // The 3.13 line editor indents after the colon by itself and ends the block at an empty
        // line; the classic one wants the indentation typed.
        QFETCH(QString, interpreter);
        const bool indents_itself = QTest::currentDataTag() == QString(PYREPL_INTERPRETER);
        type("def triple(x):");
        type(indents_itself ? "y = x * 3" : "    y = x * 3");
        type(indents_itself ? "return y" : "    return y");
        // The "..." lines do not count as prompts, so the count stays at 1 through the definition
        // and reaches 2 only when the empty line has closed the block.
        QVERIFY(enter(""));
        QVERIFY(enter("triple(14)"));
        QVERIFY(wait_for_line("42"));
    }

    void interrupt_ends_a_loop_data() { interpreters(); }
    void interrupt_ends_a_loop()
    {
        QVERIFY(start_shell());
        QVERIFY(enter("import os; print('pid', os.getpid())"));
        qint64 pid = 0;
        // The echoed command begins with the prompt, so only the printed line starts with "pid ".
        // If none is found, or the number does not parse, pid is 0 and the check below fails.
        for (const QString &line : all_lines(screen()))
            pid = line.startsWith("pid ") ? line.mid(4).toLongLong() : pid;
        QVERIFY(pid > 0);
        // An empty line ends the compound statement in both line editors.
        type("while True: pass");
        type("");
        // Busy in the loop, not waiting at a prompt.
        QTRY_COMPARE_WITH_TIMEOUT(process_state(pid), 'R', TIMEOUT_MS);
        // The interpreter is also briefly in state R while it handles the typed line. Still being
        // in R after a pause shows that the loop itself is running, so that Ctrl+C hits the loop
        // and not the line editor.
        QTest::qWait(100);
        QCOMPARE(process_state(pid), 'R');
        QTest::keyClick(_panel->view(), Qt::Key_C, Qt::ControlModifier);
        // Ctrl+C at the prompt would also say KeyboardInterrupt, but without a traceback.
        QTRY_VERIFY_WITH_TIMEOUT(all_text(screen()).contains("Traceback (most recent call last):"),
                                 TIMEOUT_MS);
        QVERIFY(wait_for_line("KeyboardInterrupt"));
        QVERIFY(wait_for_prompts(2));
        QVERIFY(enter("1+1"));
        QVERIFY(wait_for_line("2"));
    }

    void interrupt_stops_a_flood_data() { interpreters(); }
    void interrupt_stops_a_flood()
    {
        QVERIFY(start_shell());
        type("import itertools");
        type("for i in itertools.count(): print(i)");
        type("");
        // Waits until the output has run far beyond one screen, so the interrupt arrives in the
        // middle of the flood.
        QTRY_VERIFY_WITH_TIMEOUT(screen()->scrollback_size() > 1000, TIMEOUT_MS);
        QTest::keyClick(_panel->view(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(wait_for_line("KeyboardInterrupt"));
        // The flood may have pushed the earlier prompts out of the scrollback.
        const TerminalScreen *shown = screen();
        QTRY_VERIFY_WITH_TIMEOUT(
            shown->line_text(shown->screen_top() + shown->cursor_row()).startsWith(PROMPT),
            TIMEOUT_MS);
        QVERIFY(enter("6*7"));
        QVERIFY(wait_for_line("42"));
    }

    void input_is_answered_data() { interpreters(); }
    void input_is_answered()
    {
        QVERIFY(start_shell());
        // input() prints its own question and no ">>>" follows until it is answered, so enter()
        // would time out here.
        type("name = input('Name? ')");
        QTRY_VERIFY_WITH_TIMEOUT(all_lines(screen()).contains("Name?"), TIMEOUT_MS);
        QVERIFY(enter("Ada"));
        QVERIFY(enter("print('hello', name)"));
        QVERIFY(wait_for_line("hello Ada"));
    }

    void run_file_leaves_its_variables_data() { interpreters(); }
    void run_file_leaves_its_variables()
    {
        const QString path = QDir(_folder.path()).filePath("program.py");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("answer = 6 * 7\nprint('program ran')\n");
        // Closing flushes the program to disk before the interpreter opens it.
        file.close();
        // With -i the interpreter runs the file first and then prompts in the same namespace, so
        // the first prompt also means the program has finished.
        QVERIFY(start_shell({"-i", path}));
        QVERIFY(wait_for_line("program ran"));
        QVERIFY(enter("answer"));
        QVERIFY(wait_for_line("42"));
    }

    void restart_ends_the_session_and_its_children_data() { interpreters(); }
    void restart_ends_the_session_and_its_children()
    {
        QVERIFY(start_shell());
        QVERIFY(enter("import subprocess, os"));
        QVERIFY(enter("child = subprocess.Popen(['sleep', '300'])"));
        QVERIFY(enter("left_behind = 1"));
        QVERIFY(enter("print('pids', os.getpid(), child.pid)"));
        QString pids;
        for (const QString &line : all_lines(screen()))
            pids = line.startsWith("pids ") ? line : pids;
        // "pids 100 101" splits into three parts. Had no such line been printed, the empty string
        // would give one part and the size check would stop the test before the indexing.
        const QStringList numbers = pids.split(' ');
        QCOMPARE(numbers.size(), 3);
        const qint64 interpreter_pid = numbers[1].toLongLong();
        const qint64 child_pid = numbers[2].toLongLong();
        // Shows that the child was running before the restart. It sleeps for 300 seconds, far
        // longer than KILL_LANDS_MS, so its end below cannot be a normal exit.
        QVERIFY(process_alive(child_pid));

        // Text from the old session stays on the screen over a restart, so the new interpreter's
        // prompt is the one that raises this count.
        const int prompts = prompt_count(screen());
        QSignalSpy ended(_panel.get(), &ShellPanel::session_ended);
        _panel->restart();
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(interpreter_pid), KILL_LANDS_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(child_pid), KILL_LANDS_MS);
        QVERIFY(wait_for_prompts(prompts + 1));
        QVERIFY(enter("'left_behind' in dir()"));
        QVERIFY(wait_for_line("False"));
        // A restart must not announce the end of the session it replaces; session_ended is for a
        // shell that ends by itself.
        QCOMPARE(ended.count(), 0);
    }

    void closing_the_panel_ends_the_session_data() { interpreters(); }
    void closing_the_panel_ends_the_session()
    {
        QVERIFY(start_shell());
        QVERIFY(enter("import subprocess"));
        QVERIFY(enter("print('pid', subprocess.Popen(['sleep', '300']).pid)"));
        qint64 child_pid = 0;
        for (const QString &line : all_lines(screen()))
            child_pid = line.startsWith("pid ") ? line.mid(4).toLongLong() : child_pid;
        QVERIFY(child_pid > 0);
        QVERIFY(process_alive(child_pid));
        _panel.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(child_pid), KILL_LANDS_MS);
    }

    // Keys as the program on the other side of the terminal receives them.
    void keys_reach_the_program()
    {
        QTemporaryDir folder;
        const QString interpreter = PythonRunner::find_interpreter(folder.path());
        TerminalView view;
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PtyProcess process;
        view.set_process(&process);
        // Raw mode hands over each key at once, without echo and without turning Ctrl combinations
        // into signals. "ready" is written only after the switch, so no key is sent too early. Raw
        // mode also stops "\n" from being expanded, hence the explicit "\r\n". Reading goes on
        // until a full stop arrives, and the bytes are then printed as a Python literal.
        const char *program = "import os, tty\n"
                              "tty.setraw(0)\n"
                              "os.write(1, b'ready\\r\\n')\n"
                              "data = b''\n"
                              "while not data.endswith(b'.'):\n"
                              "    data += os.read(0, 100)\n"
                              "os.write(1, repr(data).encode() + b'\\r\\n')\n";
        QVERIFY(process.start(interpreter, {"-c", program}, folder.path(), 24, 80));
        QTRY_VERIFY_WITH_TIMEOUT(all_lines(view.screen()).contains("ready"), TIMEOUT_MS);
        const std::pair<int, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Up, Qt::NoModifier},        {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_B, Qt::AltModifier},        {Qt::Key_Tab, Qt::NoModifier},
            {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
            {Qt::Key_Home, Qt::NoModifier},      {Qt::Key_End, Qt::NoModifier},
            {Qt::Key_PageUp, Qt::NoModifier},    {Qt::Key_Left, Qt::ControlModifier},
            {Qt::Key_Escape, Qt::NoModifier},
        };
        for (const auto &[key, modifiers] : keys)
            QTest::keyClick(&view, Qt::Key(key), modifiers);
        // QTest types ASCII only; a key with a composed letter is sent as the system would.
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "é");
        QApplication::sendEvent(&view, &letter);
        QTest::keyClick(&view, Qt::Key_Period);
        // The sequences follow the order of the keys: Up is ESC [ A, Ctrl+A is 01, Alt+B is ESC b,
        // and so on to the two UTF-8 bytes c3 a9 of "é" and the closing full stop. The literal is
        // 72 characters long and must fit in one row, because all_lines() splits wrapped output.
        const QString expected = "b'\\x1b[A\\x01\\x1bb\\t\\x7f\\x1b[3~\\x1b[H\\x1b[F\\x1b[5~\\x1b["
                                 "1;5D\\x1b\\xc3\\xa9.'";
        QTRY_VERIFY2_WITH_TIMEOUT(all_lines(view.screen()).contains(expected),
                                  qPrintable(all_text(view.screen())), TIMEOUT_MS);
    }

    void session_folder_data() { interpreters(); }
    void session_folder()
    {
        QVERIFY(start_shell());
        QVERIFY(enter("import os; print(os.getcwd())"));
        // getcwd() reports the path with symbolic links resolved, so the temporary folder's path
        // is resolved too. No wait is needed, as enter() returns only after the prompt that
        // follows the output.
        QVERIFY(all_lines(screen()).contains(QDir(_folder.path()).canonicalPath()));
    }

    void resize_reaches_the_program_data() { interpreters(); }
    void resize_reaches_the_program()
    {
        QVERIFY(start_shell());
        QVERIFY(enter("import os"));
        for (const QSize &size : {QSize(500, 300), QSize(900, 500)}) {
            _panel->resize(size);
            QTRY_VERIFY(_panel->view()->viewport()->height() < size.height());
            const int rows = screen()->rows();
            const int columns = screen()->columns();
            QVERIFY(enter("print('size', *os.get_terminal_size())"));
            // os.get_terminal_size() gives columns before lines, the reverse of the order in which
            // they are read above.
            QVERIFY2(all_lines(screen()).contains(QString("size %1 %2").arg(columns).arg(rows)),
                     qPrintable(all_text(screen())));
        }
    }

    void colours_reach_the_screen_data() { interpreters(); }
    void colours_reach_the_screen()
    {
        QVERIFY(start_shell());
        // The doubled backslash leaves the escape for Python to interpret: the typed line holds
        // the plain characters \x1b, and only the printed output contains a real ESC.
        QVERIFY(enter("print('\\x1b[31mred\\x1b[0m plain')"));
        // If the line is missing, indexOf() gives -1 and the sum falls one short of first_line(),
        // which the next check catches.
        const qint64 line = screen()->first_line() + all_lines(screen()).indexOf("red plain");
        QVERIFY(line >= screen()->first_line());
        const TerminalCell red = screen()->cell(line, 0);
        QCOMPARE(int(red.foreground.kind), int(TerminalColor::Indexed));
        QCOMPARE(int(red.foreground.index), 1);
        // "red " fills columns 0 to 3, so column 4 is the "p" of "plain", printed after the colour
        // was reset.
        QCOMPARE(int(screen()->cell(line, 4).foreground.kind), int(TerminalColor::Default));
    }

    void scrollback_and_copy_data() { interpreters(); }
    void scrollback_and_copy()
    {
        QVERIFY(start_shell());
        type("for i in range(300): print('row', i)");
        QVERIFY(enter(""));
        TerminalView *view = _panel->view();
        QVERIFY(wait_for_line("row 0"));
        QCOMPARE(view->scrolled_back(), 0);

        QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(view->scrolled_back(), screen()->rows());
        QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(view->scrolled_back(), 0);
        // An angle delta of 120 is one notch of an ordinary mouse wheel, turned away from the
        // user.
        QWheelEvent wheel(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        QVERIFY(view->scrolled_back() > 0);

        // Select from the start of "row 10" to after "row 1" of the next line, dragging.
        view->verticalScrollBar()->setValue(0);
        const qint64 row_10 = screen()->first_line() + all_lines(screen()).indexOf("row 10");
        const qint64 top = screen()->first_line();
        const int line_height = view->viewport()->height() / screen()->rows();
        const qreal cell_width = qreal(view->viewport()->width()) / screen()->columns();
        // Gives the left edge of a cell, halfway down its row, so rounding does not land the mouse
        // on a neighbouring row.
        auto point = [&](qint64 line, int column) {
            return QPoint(int(column * cell_width),
                          int((line - top) * line_height) + line_height / 2);
        };
        // Both "row 10" and the line after it must be visible, or the drag would end outside the
        // viewport.
        QVERIFY(row_10 - top < screen()->rows() - 1);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, point(row_10, 0));
        // The next line is "row 11"; stopping at the left edge of column 5 takes in its first five
        // characters, "row 1".
        QTest::mouseMove(view->viewport(), point(row_10 + 1, 5));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, point(row_10 + 1, 5));
        QCOMPARE(view->selected_text(), QString("row 10\nrow 1"));
        // Emptied so that the text found afterwards can only come from the copy. Copying needs
        // Shift as well, because plain Ctrl+C is the interrupt.
        QApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("row 10\nrow 1"));

        // Typing returns to the live screen; a paste is typed into the interpreter.
        QApplication::clipboard()->setText("print(6 *\n7)\n");
        const int prompts = prompt_count(screen());
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view->scrolled_back(), 0);
        // The 3.13 line editor asks for pastes in brackets and takes the text as one edit.
        if (QTest::currentDataTag() == QString(PYREPL_INTERPRETER)) {
            // Newlines inside a bracketed paste are inserted as text and do not submit it, so
            // Return has to be pressed separately.
            QVERIFY(screen()->bracketed_paste());
            QTest::keyClick(view, Qt::Key_Return);
        }
        QVERIFY(wait_for_prompts(prompts + 1));
        QVERIFY(wait_for_line("42"));
    }

    void end_of_input_ends_the_session_data() { interpreters(); }
    void end_of_input_ends_the_session()
    {
        QVERIFY(start_shell());
        QSignalSpy ended(_panel.get(), &ShellPanel::session_ended);
        // Ctrl+D on an empty line is end of input, on which the interpreter exits normally, with
        // status 0.
        QTest::keyClick(_panel->view(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(ended.wait(TIMEOUT_MS));
        QCOMPARE(ended.first().first().toInt(), 0);
        QVERIFY(!_panel->is_running());
        QVERIFY(wait_for_line("Shell ended — press Enter to start a new one"));
        // With the session over, these letters must not reach the next shell; only Enter has an
        // effect, and the new shell is already running when the key click returns.
        QTest::keyClicks(_panel->view(), "ignored");
        QTest::keyClick(_panel->view(), Qt::Key_Return);
        QVERIFY(_panel->is_running());
        // The first session's prompt is still on the screen, so the new one is the second.
        QVERIFY(wait_for_prompts(2));
        QVERIFY(enter("1+2"));
        QVERIFY(wait_for_line("3"));
    }

    void ended_note_follows_the_last_output()
    {
        ShellPanel panel;
        panel.resize(600, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy ended(&panel, &ShellPanel::session_ended);
        // The output is large, so much of it may still be unread when the process exits, and it
        // ends without a newline. The note must nevertheless come after all of it and on a line of
        // its own, directly below "199999".
        panel.start(PythonRunner::find_interpreter(_folder.path()),
                    {"-c", "print(*range(200000), sep='\\n', end='')"}, _folder.path());
        QVERIFY(ended.wait(TIMEOUT_MS));
        const TerminalScreen *shown = panel.view()->screen();
        const QString note = "Shell ended — press Enter to start a new one";
        // session_ended may be emitted before the note is on the screen, so the note is polled
        // for.
        QTRY_VERIFY_WITH_TIMEOUT(all_lines(shown).contains(note), TIMEOUT_MS);
        const QStringList lines = all_lines(shown);
        QCOMPARE(lines.at(lines.indexOf(note) - 1), QString("199999"));
    }

    void title_buttons_ask_for_the_layout()
    {
        ShellPanel panel;
        QSignalSpy minimize(&panel, &ShellPanel::minimize_requested);
        QSignalSpy maximize(&panel, &ShellPanel::maximize_requested);
        QPushButton *minimize_button = nullptr;
        QPushButton *maximize_button = nullptr;
        // The buttons are found by tooltip, so changing a tooltip's wording breaks this test even
        // if the button still works.
        for (QPushButton *button : panel.findChildren<QPushButton *>()) {
            if (button->toolTip() == "Minimize shell")
                minimize_button = button;
            if (button->toolTip() == "Maximize or restore shell")
                maximize_button = button;
        }
        QVERIFY(minimize_button && maximize_button);
        QCOMPARE(minimize_button->text(), QString("▁"));
        QCOMPARE(maximize_button->text(), QString("▢"));
        QTest::mouseClick(minimize_button, Qt::LeftButton);
        QCOMPARE(minimize.size(), 1);
        QCOMPARE(maximize.size(), 0);
        QTest::mouseClick(maximize_button, Qt::LeftButton);
        QCOMPARE(maximize.size(), 1);
        // No shell was started here, and clicking the title buttons must not start one.
        QVERIFY(!panel.has_started());
    }

    void start_failure_is_shown_in_red_data()
    {
        QTest::addColumn<QString>("interpreter");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        // An empty folder stands for the test folder, which leaves the interpreter as the only
        // thing wrong in this row. The reason is compared as a prefix, so the system's message may
        // go on after "No such file".
        QTest::newRow("no interpreter") << "/nonexistent/python3" << QString()
                                        << "could not run /nonexistent/python3: No such file";
        QTest::newRow("no folder")
            << PythonRunner::find_interpreter(QDir::homePath()) << "/nonexistent/folder"
            << "the folder /nonexistent/folder does not exist";
        QTest::newRow("nothing found")
            << QString() << QString() << "no Python interpreter (python3 or python)";
    }
    void start_failure_is_shown_in_red()
    {
        QFETCH(QString, interpreter);
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        ShellPanel panel;
        panel.start(interpreter, {}, folder.isEmpty() ? _folder.path() : folder);
        QVERIFY(!panel.is_running());
        const TerminalScreen *shown = panel.view()->screen();
        const QString expected = "Could not start the shell: " + reason;
        // The line is longer than the screen is wide.
        QTRY_VERIFY2(all_text(shown).remove('\n').startsWith(expected),
                     qPrintable(all_text(shown)));
        // Index 1 is red in the terminal palette, but the number has that meaning only when the
        // kind is Indexed, so both are checked.
        QCOMPARE(int(shown->cell(shown->screen_top(), 0).foreground.index), 1);
        QCOMPARE(int(shown->cell(shown->screen_top(), 0).foreground.kind),
                 int(TerminalColor::Indexed));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
