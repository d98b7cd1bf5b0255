/*
 * Drives a real TerminalPanel in a shown window with simulated key presses, then checks the text,
 * the character colours and the processes left behind. A fresh temporary home and window are built
 * before each test and torn down after it, so no folder, text or running command carries over.
 * Most tests type a line with submit(), let the event loop run in wait_until_idle() and compare
 * the document with a string built around prompt(). Where a new prompt opens while a command still
 * runs, the tests poll the text instead. The tests need Linux with bash, python3 and /proc.
 */
#include "ui/output/inline_output.h"
#include "ui/output/terminal.h"

#include "support/temp_home.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// Generous: the machine running the tests may be busy with other builds.
constexpr int TIMEOUT_MS = 30000;
// Written the way QColor::name() returns a colour, in lower case as #rrggbb, so both constants
// compare directly with the result of colours().
const QString GREEN = "#00ff00";
const QString RED = "#ff0000";

// The prompt takes two lines, with typing starting after "$ ". Offsets in the colour tests depend
// on its length: a folder of 10 characters gives a prompt of 13.
QString prompt(const QString &folder)
{
    return folder + "\n$ ";
}

// Resolves symbolic links, so the expected text still matches pwd when the temporary folder is
// reached through a link. The folder must exist, or the result is empty.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The colours used by the characters in [from, to).
QSet<QString> colours(const QPlainTextEdit *view, int from, int to)
{
    QSet<QString> found;
    QTextCursor cursor(view->document());
    // QTextCursor::charFormat() describes the character before the cursor, so character i is read
    // at position i + 1. The range [0, 3) therefore visits positions 1, 2 and 3.
    for (int position = from + 1; position <= to; ++position) {
        cursor.setPosition(position);
        found.insert(cursor.charFormat().foreground().color().name());
    }
    return found;
}

// Whether the process with this id still runs (a zombie does not count).
bool process_alive(qint64 pid)
{
    // The entry disappears once the process has ended and its parent has collected it, so a failed
    // open means that it no longer runs.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The process name stands in brackets and may itself hold blanks or brackets, so the search
    // runs from the end. In "12 (sleep) S 1" the last bracket is at 9 and the state letter at 11.
    const int after_name = line.lastIndexOf(')');
    return after_name > 0 && line.mid(after_name + 2, 1) != "Z";
}

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot named before that suffix. init() and cleanup() run around every row.
class TestTerminal : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> _home;
    // Owns the panel and, through it, the view. The two raw pointers below are valid only while
    // this window lives.
    std::unique_ptr<QWidget> _window;
    TerminalPanel *_panel = nullptr;
    InlineInputOutput *_view = nullptr;

    // Returns without waiting for the command. The key events are handled before it returns, so a
    // caller can check at once what Enter itself did.
    void submit(const QString &line)
    {
        QTest::keyClicks(_view, line);
        QTest::keyClick(_view, Qt::Key_Return);
    }

    // A command runs from Enter until its end is handled; the view is read-only meanwhile.
    bool wait_until_idle()
    {
        // Returns at once when nothing runs. It can't be used after set_working_directory() during
        // a command, since that makes the view writable before the command has ended.
        return QTest::qWaitFor([this] { return !_view->isReadOnly(); }, TIMEOUT_MS);
    }

    QString home() const { return _home->path(); }
    QString text() const { return _view->toPlainText(); }

private slots:
    void init()
    {
        // The home comes before the panel, whose first prompt already names that folder.
        _home = std::make_unique<TempHome>();
        _window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(_window.get());
        // A second widget that can take the focus, needed to show that focus_input() really moves
        // it.
        layout->addWidget(new QLineEdit(_window.get()));
        _panel = new TerminalPanel(_window.get());
        layout->addWidget(_panel);
        _view = _panel->findChild<InlineInputOutput *>();
        QVERIFY(_view);
        _window->resize(600, 400);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }
    void cleanup()
    {
        // Deleting the window deletes the panel and ends its command before the home folder is
        // removed. After a test that has closed the window itself, this reset does nothing.
        _window.reset();
        _panel = nullptr;
        _view = nullptr;
        _home.reset();
    }

    void first_prompt_shows_the_home_folder_in_green()
    {
        QCOMPARE(text(), prompt(home()));
        QVERIFY(!_view->isReadOnly());
        QTest::keyClicks(_view, "ls");
        QCOMPARE(colours(_view, 0, text().size()), QSet<QString> {GREEN});
    }

    void command_output_follows_the_line_data()
    {
        QTest::addColumn<QString>("line");
        // One line break is added between the output and the next prompt, whatever the output ends
        // in: "hello\n" becomes "hello\n\n", "abc" becomes "abc\n", and no output becomes "\n".
        QTest::addColumn<QString>("output"); // between the line and the next prompt
        QTest::newRow("output ending in a line break") << "echo hello"
                                                       << "hello\n\n";
        QTest::newRow("output without a final line break") << "printf abc"
                                                           << "abc\n";
        QTest::newRow("no output") << "true"
                                   << "\n";
        // The order can hold only if both streams arrive through one channel; with two, "err"
        // could come after "out2".
        QTest::newRow("error output merged in order") << "echo out; echo err >&2; echo out2"
                                                      << "out\nerr\nout2\n\n";
        // The shell's printf turns \377 into the byte 0xff, which never occurs in valid UTF-8, so
        // the view shows U+FFFD in its place.
        QTest::newRow("invalid UTF-8") << "printf 'a\\377b\\n'"
                                       << "a\ufffdb\n\n";
        QTest::newRow("line with surrounding blanks") << "  echo hi  "
                                                      << "hi\n\n";
    }
    void command_output_follows_the_line()
    {
        QFETCH(QString, line);
        QFETCH(QString, output);
        submit(line);
        // No event loop has run since Enter, so the key press itself must lock the view, not some
        // later notice that the process has started.
        QVERIFY(_view->isReadOnly());
        QVERIFY(wait_until_idle());
        QCOMPARE(text(), prompt(home()) + line + "\n" + output + prompt(home()));
    }

    void blank_line_starts_nothing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
    }
    void blank_line_starts_nothing()
    {
        QFETCH(QString, line);
        submit(line);
        // No command: the next prompt is there at once, with nothing in between.
        QVERIFY(!_view->isReadOnly());
        QCOMPARE(text(), prompt(home()) + line + "\n" + prompt(home()));
    }

    void clear_command_data()
    {
        // Blanks around the command are ignored, but the inner blank and the case must match
        // exactly. Anything else runs as an ordinary shell line.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("clears");
        QTest::newRow("exact") << "duvo c" << true;
        QTest::newRow("with blanks around it") << "  duvo c  " << true;
        QTest::newRow("two inner blanks go to the shell") << "duvo  c" << false;
        QTest::newRow("capital letter goes to the shell") << "Duvo c" << false;
    }
    void clear_command()
    {
        QFETCH(QString, line);
        QFETCH(bool, clears);
        submit("echo before");
        QVERIFY(wait_until_idle());
        submit(line);
        QVERIFY(wait_until_idle());
        if (clears) {
            // The typed command disappears with the rest, which leaves a single prompt.
            QCOMPARE(text(), prompt(home()));
        } else {
            QVERIFY2(text().contains(": command not found"), qPrintable(text()));
            QVERIFY(text().startsWith(prompt(home()) + "echo before\nbefore\n"));
        }
    }

    void a_change_of_folder_does_not_carry_over()
    {
        // Each line gets a shell of its own, so the cd ends with the first shell and the second
        // pwd prints the panel's folder again.
        submit("cd / && pwd");
        QVERIFY(wait_until_idle());
        submit("pwd");
        QVERIFY(wait_until_idle());
        QVERIFY(text().endsWith("pwd\n" + canonical(home()) + "\n\n" + prompt(home())));
    }

    void output_colour_data()
    {
        // The text decides the colour, not the stream: the echo rows write to standard output and
        // still turn red.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("colour");
        QTest::newRow("plain output") << "echo fine" << GREEN;
        QTest::newRow("error colon in lower case") << "echo 'gcc: error: no input'" << RED;
        QTest::newRow("error colon in capitals") << "echo 'ERROR: x'" << RED;
        QTest::newRow("exception name") << "echo 'raise KeyError'" << RED;
        QTest::newRow("python traceback on standard error")
            << "python3 -c 'raise ValueError(1)' 2>&1 | tr -d '\\n'" << RED;
    }
    void output_colour()
    {
        QFETCH(QString, line);
        QFETCH(QString, colour);
        submit(line);
        QVERIFY(wait_until_idle());
        // The range starts after the prompt, the typed line and its Enter, and stops before the
        // line break added ahead of the next prompt. For "echo fine" it holds the 5 characters of
        // "fine\n".
        const int start = prompt(home()).size() + line.size() + 1;
        const int end = text().size() - prompt(home()).size() - 1;
        QVERIFY(end > start);
        QCOMPARE(colours(_view, start, end).values(), QList<QString> {colour});
    }

    void failure_lines_are_red_beside_normal_ones()
    {
        const QString line = "printf 'on main\\nfatal: not a git repository\\ndone\\n'";
        submit(line);
        QVERIFY(wait_until_idle());
        const QString output = "on main\nfatal: not a git repository\ndone\n";
        const int start = prompt(home()).size() + line.size() + 1;
        QCOMPARE(text().mid(start, output.size()), output);
        QCOMPARE(colours(_view, start, start + 7).values(), QList<QString> {GREEN});
        QCOMPARE(colours(_view, start + 8, start + 35).values(), QList<QString> {RED});
        QCOMPARE(colours(_view, start + 36, start + 40).values(), QList<QString> {GREEN});
    }

    void exit_status_follows_a_failed_line_data()
    {
        QTest::addColumn<QString>("line");
        // The status line takes the place of the empty line before the prompt. An unfinished line
        // such as "x" is closed first, so that the status starts on a line of its own.
        QTest::addColumn<QString>("ending"); // before the new prompt
        QTest::newRow("success says nothing") << "echo ok"
                                              << "ok\n\n";
        QTest::newRow("failure after output") << "echo x; exit 3"
                                              << "x\n(exit status 3)\n";
        QTest::newRow("failure after an unfinished line") << "printf x; false"
                                                          << "x\n(exit status 1)\n";
        QTest::newRow("failure without output") << "exit 2"
                                                << "exit 2\n(exit status 2)\n";
    }
    void exit_status_follows_a_failed_line()
    {
        QFETCH(QString, line);
        QFETCH(QString, ending);
        submit(line);
        QVERIFY(wait_until_idle());
        QVERIFY2(text().endsWith(ending + prompt(home())), qPrintable(text()));
        const qsizetype status = text().indexOf("(exit status");
        // The row that succeeds has no status line and skips this check. "(exit status 3)" is 15
        // characters long, which holds for the one-digit statuses used here.
        if (status >= 0)
            QCOMPARE(colours(_view, int(status), int(status) + 15).values(), QList<QString> {RED});
    }

    // Its own session: no controlling terminal, so a program asking there (git's credential
    // prompt, sudo) fails at once with its message instead of waiting unseen.
    void each_line_leads_a_session_of_its_own()
    {
        // Field 6 of the stat file is the session id and $$ the shell's process id. They are equal
        // only for a session leader, and the arithmetic then prints 1.
        submit("echo leader=$(( $(cut -d' ' -f6 /proc/$$/stat) == $$ )); cat /dev/tty");
        QVERIFY(wait_until_idle());
        QVERIFY2(text().contains("leader=1\n"), qPrintable(text()));
        QVERIFY2(text().contains("/dev/tty: No such device or address"), qPrintable(text()));
        QVERIFY(text().contains("(exit status 1)"));
    }

    void ctrl_c_ends_a_flood_of_long_text()
    {
        // int() returns 0 and iter() stops only at 1, so this writes a million characters at a
        // time, without a line break, until it is killed.
        submit(
            "python3 -c \"import sys; [sys.stdout.write('a' * 1000000) for _ in iter(int, 1)]\"");
        // Ctrl+C is pressed only once the flood is well under way, so the view has to stay
        // responsive while it takes in output.
        QTRY_VERIFY_WITH_TIMEOUT(_view->document()->characterCount() > 3'000'000, TIMEOUT_MS);
        QTest::keyClick(_view, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(wait_until_idle());
        QVERIFY(text().endsWith("a\n" + prompt(home())));
        // The output holds no line breaks, so the view must split it into blocks itself.
        // QTextBlock::length() counts the block's separator too, hence the 1 taken off.
        for (QTextBlock block = _view->document()->begin(); block.isValid(); block = block.next())
            QVERIFY(block.length() - 1 <= InlineInputOutput::MAX_BLOCK_LENGTH);
    }

    void ctrl_d_ends_a_running_commands_input()
    {
        submit("cat; echo cat ended");
        QTemporaryDir other;
        _panel->set_working_directory(other.path());
        QTest::keyClicks(_view, "hi");
        QTest::keyClick(_view, Qt::Key_Return);
        // Enter adds no line break to the document here, so the "hi\n" that cat sends back follows
        // straight after the typed "hi".
        QTRY_VERIFY_WITH_TIMEOUT(text().endsWith(prompt(other.path()) + "hihi\n"), TIMEOUT_MS);
        QTest::keyClick(_view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(_view, Qt::Key_Backspace);
        // Ctrl+D has to close the input rather than kill the line: cat then ends by itself and the
        // shell goes on to the echo.
        QTest::keyClick(_view, Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(text().endsWith("cat ended\n\n" + prompt(other.path())),
                                 TIMEOUT_MS);
    }

    void busy_while_a_command_runs()
    {
        submit("sleep 300");
        QVERIFY(_view->isReadOnly());
        // Called directly, because the view is read-only and takes no typed line. The clear
        // command is refused in the same way while a command runs.
        _panel->_run_command("echo hi");
        _panel->_run_command("duvo c");
        const QString busy = "(A command is already running, please wait.)\n";
        QCOMPARE(text(),
                 prompt(home()) + "sleep 300\n\n" + busy + prompt(home()) + "\n\n" + busy
                     + prompt(home()));
        const QString before = text();
        _panel->stop();
        QTRY_COMPARE_WITH_TIMEOUT(text(), before + "\n" + prompt(home()), TIMEOUT_MS);
        // A refused line is dropped, not kept back until the running command ends.
        QVERIFY(!text().contains("hi\n"));
    }

    void ctrl_c_kills_the_whole_line()
    {
        const QString pid_file = _home->file("pid");
        // $BASHPID is the id of the subshell, where $$ would give the outer shell's, and exec
        // keeps that id for sleep. The file therefore names a process below the shell that the
        // panel started.
        submit("(echo $BASHPID > pid; exec sleep 300); echo after");
        QTRY_VERIFY_WITH_TIMEOUT(QFile(pid_file).size() > 0, TIMEOUT_MS);
        QFile file(pid_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readAll().trimmed().toLongLong();
        QVERIFY(process_alive(pid));

        QTest::keyClick(_view, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(wait_until_idle());
        QVERIFY(text().endsWith("echo after\n\n" + prompt(home())));
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(pid), TIMEOUT_MS);
        // A surviving shell would print "after" once sleep is gone, so it gets time to do so. The
        // leading line break in the check keeps the typed "echo after" from matching.
        QTest::qWait(200);
        QVERIFY(!text().contains("\nafter"));

        // Ctrl+C at the idle prompt no longer interrupts anything: the line stays.
        QTest::keyClicks(_view, "abc");
        QTest::keyClick(_view, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(text().endsWith(prompt(home()) + "abc"));
    }

    // The main window's Edit menu binds Ctrl+C (and the other editing keys) to the code editor
    // for the whole window; a running command must still get its Ctrl+C.
    void ctrl_c_wins_over_the_windows_copy_shortcut()
    {
        auto *copy = new QAction(_window.get());
        copy->setShortcut(QKeySequence::Copy);
        _window->addAction(copy);
        QSignalSpy copies(copy, &QAction::triggered);
        // A window shortcut fires only in the active window. Without this the action would stay
        // silent for the wrong reason.
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));

        submit("sleep 300");
        QVERIFY(_view->isReadOnly());
        QTest::keyClick(_view, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(wait_until_idle());
        QVERIFY(text().endsWith("sleep 300\n\n" + prompt(home())));
        QCOMPARE(copies.size(), 0);
    }

    void set_working_directory_while_idle()
    {
        QTemporaryDir other;
        _panel->set_working_directory(other.path());
        // While idle, the unused prompt stays and the new one follows it without a line break.
        QCOMPARE(text(), prompt(home()) + prompt(other.path()));
        submit("pwd");
        QVERIFY(wait_until_idle());
        QVERIFY(text().endsWith("pwd\n" + canonical(other.path()) + "\n\n" + prompt(other.path())));
    }

    void input_reaches_a_command_after_a_new_prompt()
    {
        const QString line = "read -r a; read -r b; echo \"got:$a|$b\"";
        submit(line);
        QVERIFY(_view->isReadOnly());
        QTemporaryDir other;
        _panel->set_working_directory(other.path());
        QVERIFY(!_view->isReadOnly());
        // The same text goes out with every Enter, as the area stays open.
        QTest::keyClicks(_view, "hi");
        QTest::keyClick(_view, Qt::Key_Return);
        QTest::keyClick(_view, Qt::Key_Return);
        const QString finished = "got:hi|hi\n\n" + prompt(other.path());
        QTRY_VERIFY_WITH_TIMEOUT(text().endsWith(finished), TIMEOUT_MS);
        QCOMPARE(text(), prompt(home()) + line + "\n" + prompt(other.path()) + "hi" + finished);
    }

    void command_that_cannot_start_returns_to_the_prompt_data()
    {
        QTest::addColumn<bool>("missing_folder");
        QTest::newRow("working folder gone") << true;
        QTest::newRow("no bash on the search path") << false;
    }
    void command_that_cannot_start_returns_to_the_prompt()
    {
        QFETCH(bool, missing_folder);
        QString folder = home();
        QString message;
        std::optional<QTemporaryDir> empty_bin;
        QByteArray saved_path = qgetenv("PATH");
        if (missing_folder) {
            folder = _home->file("gone");
            _panel->set_working_directory(folder);
            message = "Could not run the command: the folder " + folder + " does not exist.";
        } else {
            empty_bin.emplace();
            // The empty folder hides bash from the search. The optional keeps that folder in
            // existence until the test ends.
            qputenv("PATH", empty_bin->path().toLocal8Bit());
            message = "Could not run the command: bash was not found on the search path.";
        }
        const QString before = text();
        submit("echo hi");
        // Restored before any check can leave the function early, as the environment belongs to
        // the whole test process and later tests need bash.
        qputenv("PATH", saved_path);
        QVERIFY(wait_until_idle());
        QCOMPARE(text(), before + "echo hi\n" + message + "\n\n" + prompt(folder));
        const int start = before.size() + QString("echo hi\n").size();
        QCOMPARE(colours(_view, start, start + message.size()).values(), QList<QString> {RED});

        // Nothing counts as running any more: the next line runs normally.
        _panel->set_working_directory(home());
        submit("echo ok");
        QVERIFY(wait_until_idle());
        QVERIFY(text().endsWith("echo ok\nok\n\n" + prompt(home())));
    }

    void focus_input_puts_the_cursor_at_the_end()
    {
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        // Focus and cursor are both moved away first, so that focus_input() has to bring back each
        // of them.
        _window->findChild<QLineEdit *>()->setFocus();
        _view->moveCursor(QTextCursor::Start);
        QVERIFY(!_view->hasFocus());
        _panel->focus_input();
        QVERIFY(_view->hasFocus());
        QCOMPARE(_view->textCursor().position(), text().size());
    }

    void title_buttons_ask_for_the_layout()
    {
        QSignalSpy minimize(_panel, &TerminalPanel::minimize_requested);
        QSignalSpy maximize(_panel, &TerminalPanel::maximize_requested);
        QPushButton *minimize_button = nullptr;
        QPushButton *maximize_button = nullptr;
        for (QPushButton *button : _panel->findChildren<QPushButton *>()) {
            if (button->toolTip() == "Minimize terminal")
                minimize_button = button;
            if (button->toolTip() == "Maximize or restore terminal")
                maximize_button = button;
        }
        QVERIFY(minimize_button && maximize_button);
        QCOMPARE(minimize_button->text(), QString("▁"));
        QCOMPARE(maximize_button->text(), QString("▢"));
        QTest::mouseClick(minimize_button, Qt::LeftButton);
        QCOMPARE(minimize.size(), 1);
        // Each button must send its own signal only.
        QCOMPARE(maximize.size(), 0);
        QTest::mouseClick(maximize_button, Qt::LeftButton);
        QCOMPARE(maximize.size(), 1);
    }

    void closing_the_panel_ends_a_running_command()
    {
        submit("(echo $BASHPID > pid; exec sleep 300)");
        QTRY_VERIFY_WITH_TIMEOUT(QFile(_home->file("pid")).size() > 0, TIMEOUT_MS);
        QFile file(_home->file("pid"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readAll().trimmed().toLongLong();
        QVERIFY(process_alive(pid));
        // The command is still running here, so destroying the panel has to kill it. The view
        // pointer dangles from now on and must not be used.
        _window.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(pid), TIMEOUT_MS);
    }
};

QTEST_MAIN(TestTerminal)
#include "test_terminal.moc"
