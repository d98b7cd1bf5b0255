// Debug File in the main window with a real interpreter: the paused line in its tab, the Debug
// pane's stack and variables, stepping from the keyboard, input() answered in the Output view,
// Stop while paused, an uncaught exception, and one program at a time.

#include "app/command_table.h"
#include "app/debug_session.h"
#include "app/document_session.h"
#include "app/run_session.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/debug/debug_pane.h"
#include "ui/editor/editor.h"
#include "ui/output/inline_output.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>

namespace {

// Interpreters start slowly on a loaded machine.
const int TIMEOUT_MS = 30'000;

// The placeholder takes the exit code through arg(). The leading newline leaves a blank line after
// output that already ended its own line, and the tests compare this text exactly.
const QString FINISHED_LINE
    = QStringLiteral("\nProcess finished with exit code %1. Thank You for using Duvo!\n");
// A stopped run prints this directly before FINISHED_LINE, whose own leading newline ends this
// line, so none is added here.
const QString STOP_LINE = QStringLiteral("\n\nCode stop running successfully.");
const QString ALREADY_RUNNING = QStringLiteral("A program is already running.");
// Compared with QColor::name(), which gives lower-case #rrggbb, so the letters must stay lower
// case.
const QString RED = QStringLiteral("#ff0000");

// A loop and two functions; line 8 is blank, so a breakpoint there stops at the loop on line 9.
const char PROGRAM[] = "def square(n):\n" // 1
                       "    result = n * n\n" // 2
                       "    return result\n" // 3
                       "\n" // 4
                       "\n" // 5
                       "def total(limit):\n" // 6
                       "    acc = 0\n" // 7
                       "\n" // 8
                       "    for i in range(limit):\n" // 9
                       "        acc += square(i)\n" // 10
                       "    return acc\n" // 11
                       "\n" // 12
                       "\n" // 13
                       "names = ['ada', [1, 2]]\n" // 14
                       "text = 'y' * 300\n" // 15
                       "value = total(2)\n" // 16
                       "answer = input('Your name? ')\n" // 17
                       "print('hello', answer, value)\n"; // 18

// Looks at direct children only and returns the first whose column 0 matches, or null. The parent
// must not be null; variable() checks that before calling.
QTreeWidgetItem *child_named(QTreeWidgetItem *parent, const QString &name)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    }
    return nullptr;
}

// Top-level items have no parent item to walk from, so the tree itself is searched here. Null
// means that no such group is shown.
QTreeWidgetItem *top_named(QTreeWidget *tree, const QString &name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// A null parent gives an empty list, so a missing group shows up as a failed comparison instead of
// a crash.
QStringList child_names(QTreeWidgetItem *parent)
{
    QStringList names;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        names.append(parent->child(i)->text(0));
    return names;
}

// "name type value" of a variable's row.
QString row_text(QTreeWidgetItem *item)
{
    // A missing row becomes an empty string, which fails a QCOMPARE with a readable message where
    // a null item would crash.
    return item ? item->text(0) + " " + item->text(1) + " " + item->text(2) : QString();
}

// One string per frame in display order, innermost first, as in "total prog.py:10": function, file
// and line from columns 0, 1 and 2.
QStringList stack_rows(QTreeWidget *stack)
{
    QStringList rows;
    for (int i = 0; i < stack->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = stack->topLevelItem(i);
        rows.append(item->text(0) + " " + item->text(1) + ":" + item->text(2));
    }
    return rows;
}

// Owns one window and records what its debug session reports. Member order matters: the temporary
// home and the scripted dialogs are set up before the window is built, and the session pointer is
// read from the window, so it must be declared after it.
class DebugFixture
{
public:
    DebugFixture() : dialogs(ScriptedDialogs::install()), session(debug_session())
    {
        window.show();
        window.activateWindow();
        // The signals are recorded as they arrive, so a test can count pauses and see the end of a
        // run even when the state has moved on by the time it looks.
        QObject::connect(session, &DebugSession::paused, session,
                         [this](const QString &, int line) { pauses.append(line); });
        QObject::connect(session, &DebugSession::finished, session,
                         [this](int code) { exit_code = code; });
    }
    ~DebugFixture()
    {
        // A test that failed half-way must not leave its program waiting.
        if (window.run_session()->is_running()) {
            // The wait runs the event loop until the runner reports the end. It happens in the
            // destructor body because the window and the recorded members still exist there and
            // the signal handlers can write to them.
            window.run_session()->stop();
            // A destructor cannot fail a test; a program still running is the runner's to end.
            (void)QTest::qWaitFor([this] { return !window.run_session()->is_running(); },
                                  TIMEOUT_MS);
        }
    }

    DebugSession *debug_session() const { return window.run_session()->debug_session(); }

    // Replaces a file of the same name. A failure aborts the whole test program, as QVERIFY cannot
    // be used in a function that returns a value. The file is closed on return, so the text is on
    // disk before the path is used.
    QString write(const QString &name, const QString &source)
    {
        const QString path = QDir(dir.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(source.toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Writes the program and opens it as the current tab.
    CodeEditor *open(const QString &source, const QString &name = QStringLiteral("prog.py"))
    {
        const QString path = write(name, source);
        if (!window.open_file(path))
            qFatal("cannot open %s", qPrintable(path));
        // Opening a file makes its tab the current one, so this is the editor of the file just
        // written.
        return window.current_editor();
    }

    // Keys go to the current editor, as a user's would; the window's shortcuts take them.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window.current_editor(), Qt::Key(key), modifiers);
    }

    // Pass the number of pauses already seen. Straight after a step command is_paused() could
    // still describe the old pause, so the count must grow too: after the first pause,
    // wait_for_pause(1) returns once a second one is recorded and still holds.
    bool wait_for_pause(qsizetype seen) const
    {
        return QTest::qWaitFor([&] { return pauses.size() > seen && debug_session()->is_paused(); },
                               TIMEOUT_MS);
    }

    // exit_code is never cleared, so this works for the first debug run of a fixture only. A later
    // run needs another condition, such as is_running().
    bool wait_for_end() const
    {
        return QTest::qWaitFor([&] { return exit_code.has_value(); }, TIMEOUT_MS);
    }

    bool enabled(CommandId id) const { return window.action(id)->isEnabled(); }
    bool stepping_enabled() const
    {
        return enabled(CommandId::Continue) && enabled(CommandId::StepOver)
            && enabled(CommandId::StepInto) && enabled(CommandId::StepOut);
    }
    // Not the negation of stepping_enabled(): with just some of the four commands enabled both
    // return false, so a half-updated window fails either check.
    bool stepping_disabled() const
    {
        return !enabled(CommandId::Continue) && !enabled(CommandId::StepOver)
            && !enabled(CommandId::StepInto) && !enabled(CommandId::StepOut);
    }

    QString output() const { return window.output_view()->toPlainText(); }
    // The Output view accepts typing while a program waits in input(), so being writable is the
    // sign that the prompt has been reached.
    bool answering() const { return !window.output_view()->isReadOnly(); }
    QTreeWidget *variables() const { return window.debug_pane()->variables_view(); }
    QTreeWidget *stack() const { return window.debug_pane()->stack_view(); }

    // The variable row under a top-level group, once the list shows it.
    QTreeWidgetItem *variable(const QString &group, const QString &name) const
    {
        // Gives null while the group or the row is missing, which lets a QTRY macro poll for it.
        // Look rows up again after a pause instead of keeping an item from before it.
        QTreeWidgetItem *holder = top_named(variables(), group);
        return holder ? child_named(holder, name) : nullptr;
    }

    TempHome home;
    ScriptedDialogs *dialogs;
    QTemporaryDir dir;
    MainWindow window;
    DebugSession *session;
    // The line of each pause, oldest first; its size is what wait_for_pause() compares.
    QList<int> pauses;
    // Empty until the debug session finishes, which keeps "not finished" apart from exit code 0.
    std::optional<int> exit_code;
};

} // namespace

// Qt Test runs each private slot as a test of its own. Every one builds a fresh DebugFixture, so
// no window, file or breakpoint carries over.
class TestDebugWindow : public QObject
{
    Q_OBJECT
private slots:
    void a_debug_run_through_the_window()
    {
        DebugFixture f;
        // Shortcuts are matched against the active window, so the key presses below would do
        // nothing before it is active.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        CodeEditor *editor = f.open(PROGRAM);
        const QString path = *editor->session()->path();
        QVERIFY(!f.window.debug_dock()->isVisible());
        QVERIFY(f.stepping_disabled());
        QVERIFY(f.enabled(CommandId::DebugFile));

        // F9 on the blank line 8, then a comment typed above: the breakpoint goes down with its
        // line to 9, and Debug File saves the text it runs.
        editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(7)));
        f.press(Qt::Key_F9);
        QCOMPARE(editor->session()->breakpoint_lines(), QList<int> {8});
        QTextCursor(editor->document()).insertText("# squares\n");
        QCOMPARE(editor->session()->breakpoint_lines(), QList<int> {9});
        const QString saved = QStringLiteral("# squares\n") + PROGRAM;

        f.press(Qt::Key_F6);
        QVERIFY(f.wait_for_pause(0));
        // The size on disk is in bytes and the string's in UTF-16 units; they agree because the
        // text is plain ASCII.
        QCOMPARE(QFile(path).size(), saved.size());
        QVERIFY(!editor->session()->is_modified());
        // The blank line stops at the loop below it, in the tab of the file.
        QCOMPARE(f.pauses, QList<int> {10});
        QCOMPARE(f.window.current_editor(), editor);
        QCOMPARE(editor->execution_line(), 10);
        QCOMPARE(editor->textCursor().blockNumber(), 9);
        QCOMPARE(f.window.statusBar()->currentMessage(),
                 QString("status: paused at line 10 of prog.py"));
        QVERIFY(f.window.debug_dock()->isVisible());
        QVERIFY(f.stepping_enabled());
        QVERIFY(!f.enabled(CommandId::DebugFile));
        QVERIFY(f.window.stop_action()->isEnabled());
        QCOMPARE(stack_rows(f.stack()), (QStringList {"total prog.py:10", "<module> prog.py:17"}));
        QVERIFY(f.window.debug_pane()->exception_label()->isHidden());

        // Locals first, then the globals with what the program defines folded away.
        QCOMPARE(f.variables()->topLevelItem(0)->text(0), DebugPane::LOCALS);
        // The pause comes before the loop header runs, so "i" does not exist yet.
        QCOMPARE(child_names(f.variables()->topLevelItem(0)), (QStringList {"limit", "acc"}));
        QCOMPARE(row_text(f.variable(DebugPane::LOCALS, "limit")), QString("limit int 2"));
        QTreeWidgetItem *globals = top_named(f.variables(), DebugPane::GLOBALS);
        QVERIFY(globals && globals->isExpanded());
        // Just the first two are compared, as the group rows follow them. "value" is absent
        // because total() has not returned.
        QCOMPARE(child_names(globals).mid(0, 2), (QStringList {"names", "text"}));
        QTreeWidgetItem *functions = child_named(globals, DebugPane::FUNCTIONS);
        QVERIFY(functions && !functions->isExpanded());
        QCOMPARE(child_names(functions), (QStringList {"square", "total"}));
        QTreeWidgetItem *special = child_named(globals, DebugPane::SPECIAL);
        QVERIFY(special && !special->isExpanded());
        QVERIFY(child_names(special).contains("__name__"));
        QVERIFY(!child_names(globals).contains("__name__"));
        // A long value is cut at 200 characters and says so.
        const QString cut_text = f.variable(DebugPane::GLOBALS, "text")->text(2);
        // The value shown is the repr, so the opening quote counts: 1 quote and 199 letters make
        // the 200 characters, then the ellipsis.
        QCOMPARE(cut_text, QString("'") + QString(199, 'y') + QString::fromUtf8("…"));

        // A list opens one level, fetched when opened.
        QTreeWidgetItem *names = f.variable(DebugPane::GLOBALS, "names");
        // The row has no children until it is opened. They arrive later through the event loop,
        // which is why the next check polls.
        QCOMPARE(names->childCount(), 0);
        names->setExpanded(true);
        QTRY_COMPARE_WITH_TIMEOUT(names->childCount(), 2, TIMEOUT_MS);
        QCOMPARE(row_text(names->child(0)), QString("0 str 'ada'"));
        QTreeWidgetItem *inner = names->child(1);
        QCOMPARE(row_text(inner), QString("1 list [1, 2]"));
        QCOMPARE(inner->childCount(), 0);
        inner->setExpanded(true);
        QTRY_COMPARE_WITH_TIMEOUT(inner->childCount(), 2, TIMEOUT_MS);
        QCOMPARE(row_text(inner->child(1)), QString("1 int 2"));

        // Step Over: a new name is brighter, an unchanged one is not; what was open stays open.
        f.press(Qt::Key_F10);
        QVERIFY(f.wait_for_pause(1));
        QCOMPARE(f.pauses.last(), 11);
        QCOMPARE(editor->execution_line(), 11);
        QTreeWidgetItem *i = f.variable(DebugPane::LOCALS, "i");
        QVERIFY(i);
        QTreeWidgetItem *acc = f.variable(DebugPane::LOCALS, "acc");
        // "i" came into being with this step while "acc" is still 0. Comparing lightness leaves
        // the exact colours free to change.
        QVERIFY(i->foreground(2).color().lightness() > acc->foreground(2).color().lightness());
        // The list's children are fetched again after the step, so the row is looked up anew on
        // every poll.
        QTRY_COMPARE_WITH_TIMEOUT(f.variable(DebugPane::GLOBALS, "names")->childCount(), 2,
                                  TIMEOUT_MS);

        // Step Into the call, then choose the caller's frame: its line and its variables.
        f.press(Qt::Key_F11);
        QVERIFY(f.wait_for_pause(2));
        QCOMPARE(f.pauses.last(), 3);
        QCOMPARE(stack_rows(f.stack()).first(), QString("square prog.py:3"));
        QCOMPARE(child_names(f.variables()->topLevelItem(0)), QStringList {"n"});
        // Item views take mouse events on their viewport, and visualItemRect() is in viewport
        // coordinates. Row 1 is the caller, total().
        QTest::mouseClick(f.stack()->viewport(), Qt::LeftButton, {},
                          f.stack()->visualItemRect(f.stack()->topLevelItem(1)).center());
        // square() has no local called "limit", so its appearance proves that the caller's
        // variables have replaced those of the inner frame.
        QTRY_VERIFY_WITH_TIMEOUT(f.variable(DebugPane::LOCALS, "limit"), TIMEOUT_MS);
        // Two separate marks: the chosen frame's line in total() and the line where the program
        // really stands in square().
        QCOMPARE(editor->frame_line(), 11);
        QCOMPARE(editor->execution_line(), 3);

        // Step Out goes back to the caller; the chosen frame's mark goes with the pause.
        f.press(Qt::Key_F11, Qt::ShiftModifier);
        QVERIFY(f.wait_for_pause(3));
        // Only the function name is checked, so the test does not depend on which line of total()
        // a return stops at.
        QCOMPARE(stack_rows(f.stack()).first().section(' ', 0, 0), QString("total"));
        QCOMPARE(editor->frame_line(), 0);
        QCOMPARE(editor->execution_line(), f.pauses.last());

        // Without the breakpoint, Continue runs on to the prompt, answered in the Output view.
        editor->session()->toggle_breakpoint(9);
        QVERIFY(editor->session()->breakpoint_lines().isEmpty());
        f.press(Qt::Key_F6);
        QTRY_VERIFY_WITH_TIMEOUT(f.answering(), TIMEOUT_MS);
        QVERIFY(f.stepping_disabled());
        QCOMPARE(editor->execution_line(), 0);
        QVERIFY(f.window.debug_pane()->state_label()->isVisible());
        QTest::keyClicks(f.window.output_view(), "Ada");
        QTest::keyClick(f.window.output_view(), Qt::Key_Return);
        QVERIFY(f.wait_for_end());
        QCOMPARE(*f.exit_code, 0);
        // The typed answer and its Return are part of the output. The final 1 is total(2): 0*0 +
        // 1*1.
        QCOMPARE(f.output(),
                 "Running at " + path + "\nYour name? Ada\nhello Ada 1\n" + FINISHED_LINE.arg(0));
        // Breakpoint, Step Over, Step Into and Step Out; Continue added none.
        QCOMPARE(f.pauses.size(), 4);
        QVERIFY(!f.window.debug_dock()->isVisible());
        QVERIFY(f.stepping_disabled());
        QVERIFY(f.enabled(CommandId::DebugFile));
        QVERIFY(!f.window.stop_action()->isEnabled());
        QCOMPARE(f.window.statusBar()->currentMessage(), QString("status: ready"));
    }

    void stop_while_paused()
    {
        DebugFixture f;
        CodeEditor *editor = f.open(PROGRAM);
        editor->session()->toggle_breakpoint(2);
        f.window.debug_file();
        QVERIFY(f.wait_for_pause(0));
        QCOMPARE(editor->execution_line(), 2);

        f.window.stop_running();
        // Checked without waiting: the message is set by the call itself, before the process has
        // ended.
        QCOMPARE(f.window.statusBar()->currentMessage(), QString("Killed"));
        QVERIFY(f.wait_for_end());
        // The code of a killed process is not fixed, so the expected text is built from the one
        // reported.
        QVERIFY(f.output().contains(STOP_LINE + FINISHED_LINE.arg(*f.exit_code)));
        QVERIFY(!f.window.run_session()->is_running());
        QCOMPARE(editor->execution_line(), 0);
        QVERIFY(!f.window.debug_dock()->isVisible());
        QVERIFY(f.stepping_disabled());
        QVERIFY(f.window.debug_pane()->stack_view()->topLevelItemCount() == 0);
    }

    void one_program_at_a_time()
    {
        DebugFixture f;
        CodeEditor *editor = f.open(PROGRAM);
        editor->session()->toggle_breakpoint(2);
        f.window.debug_file();
        QVERIFY(f.wait_for_pause(0));

        // Run File and Debug File both see the paused program.
        f.window.run_file();
        // The refusal shows one dialog and leaves the paused program alone.
        QCOMPARE(f.dialogs->calls.size(), 1);
        QCOMPARE(f.dialogs->last().text, ALREADY_RUNNING);
        QVERIFY(f.debug_session()->is_paused());
        // F6 is Continue while paused.
        f.window.debug_file();
        // The second pause is the loop's next call, square(1), reaching the same breakpoint.
        QVERIFY(f.wait_for_pause(1));
        QCOMPARE(f.dialogs->calls.size(), 1);
        f.window.stop_running();
        QVERIFY(f.wait_for_end());

        // And a plain run keeps Debug File out.
        f.window.run_file();
        QTRY_VERIFY_WITH_TIMEOUT(f.answering(), TIMEOUT_MS);
        f.window.debug_file();
        QCOMPARE(f.dialogs->calls.size(), 2);
        QCOMPARE(f.dialogs->last().text, ALREADY_RUNNING);
        // The run session is busy with a plain program here, while its debug session must stay
        // idle.
        QVERIFY(!f.debug_session()->is_running());
        f.window.stop_running();
        // wait_for_end() would return at once, since exit_code still holds the result of the debug
        // run above.
        QTRY_VERIFY_WITH_TIMEOUT(!f.window.run_session()->is_running(), TIMEOUT_MS);

        // A file with issues prints its report and starts nothing.
        f.open("def broken(:\n    pass\n", "broken.py");
        f.window.debug_file();
        // startsWith also shows that the report replaced the previous run's output. The whole
        // output is printed if the check fails.
        QVERIFY2(f.output().startsWith("Code Issues  (2 problems)\n"), qPrintable(f.output()));
        QVERIFY(!f.window.debug_dock()->isVisible());
        QVERIFY(!f.window.run_session()->is_running());
        QVERIFY(!f.window.stop_action()->isEnabled());
    }

    void an_uncaught_exception_shows_above_the_variables()
    {
        DebugFixture f;
        CodeEditor *editor = f.open("def divide(a, b):\n"
                                    "    return a / b\n"
                                    "\n"
                                    "print('before')\n"
                                    "divide(1, 0)\n");
        f.window.debug_file();
        // No breakpoint is set, so the exception alone causes this pause, in the frame that raised
        // it.
        QVERIFY(f.wait_for_pause(0));
        QCOMPARE(editor->execution_line(), 2);
        QLabel *exception = f.window.debug_pane()->exception_label();
        QVERIFY(exception->isVisible());
        QCOMPARE(exception->text(), QString("ZeroDivisionError: division by zero"));
        QCOMPARE(row_text(f.variable(DebugPane::LOCALS, "b")), QString("b int 0"));
        // The traceback waits until the program goes on.
        QVERIFY(f.output().contains("before\n"));
        QVERIFY(!f.output().contains("Traceback"));

        f.window.continue_debugging();
        // The label goes away as soon as the program continues, without waiting for it to end.
        QVERIFY(exception->isHidden());
        QVERIFY(f.wait_for_end());
        // Python exits with 1 after an uncaught exception.
        QCOMPARE(*f.exit_code, 1);
        QVERIFY(f.output().contains("ZeroDivisionError: division by zero"));
        QTextCursor cursor(f.window.output_view()->document());
        // charFormat() describes the character before the cursor, so the position is one past the
        // "T" of "Traceback".
        cursor.setPosition(int(f.output().indexOf("Traceback")) + 1);
        QCOMPARE(cursor.charFormat().foreground().color().name(), RED);
    }

    void a_pause_in_a_file_not_open_opens_it()
    {
        DebugFixture f;
        // Written beside main.py, where Python's import finds it, but not opened in a tab.
        const QString helper = f.write("helper.py",
                                       "def shout(word):\n"
                                       "    loud = word.upper()\n"
                                       "    return loud + '!'\n");
        CodeEditor *main = f.open("import helper\n"
                                  "\n"
                                  "print(helper.shout('hi'))\n",
                                  "main.py");
        main->session()->toggle_breakpoint(3);
        f.window.debug_file();
        QVERIFY(f.wait_for_pause(0));
        QCOMPARE(main->execution_line(), 3);
        QCOMPARE(f.window.tabs()->count(), 1);

        f.window.step_into();
        QVERIFY(f.wait_for_pause(1));
        QCOMPARE(f.window.tabs()->count(), 2);
        CodeEditor *opened = f.window.current_editor();
        QCOMPARE(opened->session()->path(), std::optional<QString>(helper));
        QCOMPARE(opened->execution_line(), 2);
        // Only one editor holds the execution mark; it moved to the helper's tab with the pause.
        QCOMPARE(main->execution_line(), 0);

        // Choosing the caller's frame goes back to its tab.
        f.debug_session()->select_frame(1);
        QCOMPARE(f.window.current_editor(), main);
        QCOMPARE(main->frame_line(), 3);
        f.window.continue_debugging();
        QVERIFY(f.wait_for_end());
        QVERIFY(f.output().contains("HI!\n"));
        // The end of the program clears the marks in both tabs, including the one that is not
        // current.
        QCOMPARE(opened->execution_line(), 0);
        QCOMPARE(main->frame_line(), 0);
    }
};

// Supplies main() with the application object that widgets need. The .moc include must follow the
// class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code from there.
QTEST_MAIN(TestDebugWindow)
#include "test_debug_window.moc"
