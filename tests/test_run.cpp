// Run File in the main window with real python3 children: the output view's text and colours,
// prompts and answers, Stop, the code issues report and the start-failure report.

#include "app/run_session.h"
#include "core/runner.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "support/window_probe.h"
#include "ui/editor/editor.h"
#include "ui/output/inline_output.h"
#include "ui/output/terminal.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <optional>

namespace {

// Children start slowly on a loaded machine; every wait allows for that.
const int TIMEOUT_MS = 30'000;
// How long a test lets the event loop run to show that something does not happen.
const int SETTLE_MS = 300;

// colors_of() returns what QColor::name() gives, which is lower-case "#rrggbb". An upper-case or
// short form here would never match.
const QString GREEN = QStringLiteral("#00ff00");
const QString RED = QStringLiteral("#ff0000");
// The code issues report has a red of its own, so a comparison tells a report from an output line
// in RED.
const QString REPORT_RED = QStringLiteral("#ff6b6b");
const QString STATUS_RUNNING = QStringLiteral("status: running");
const QString STATUS_READY = QStringLiteral("status: ready");
// The leading line break is part of the expected text. After a program that ends its last line,
// the view shows an empty line first: "hello\n" is followed by "\nProcess finished ...".
const QString FINISHED_LINE
    = QStringLiteral("\nProcess finished with exit code %1. Thank You for using Duvo!\n");
// There is no line break at the end, because the one that opens FINISHED_LINE closes this line
// when the stopped child has ended.
const QString STOP_LINE = QStringLiteral("\n\nCode stop running successfully.");

// Every test program starts with these helpers: out() and err() write and flush at once, so each
// call reaches the window as a chunk of its own when the program then waits for the test to create
// a flag file in its folder (the working folder).
const char PRELUDE[] = "import os\n"
                       "import sys\n"
                       "import time\n"
                       "\n"
                       "def out(text):\n"
                       "    sys.stdout.write(text)\n"
                       "    sys.stdout.flush()\n"
                       "\n"
                       "def err(text):\n"
                       "    sys.stderr.write(text)\n"
                       "    sys.stderr.flush()\n"
                       "\n"
                       "def wait_for(flag):\n"
                       "    while not os.path.exists(flag):\n"
                       "        time.sleep(0.01)\n"
                       "\n";

// Sets an environment variable for as long as it lives.
class EnvironmentOverride
{
public:
    // A given value sets the variable, and std::nullopt removes it. The initialisers read the old
    // state before the body changes it. _had_value is kept beside _previous because qgetenv()
    // returns an empty array both for an unset variable and for an empty one.
    EnvironmentOverride(const char *name, const std::optional<QByteArray> &value)
        : _name(name), _had_value(qEnvironmentVariableIsSet(name)), _previous(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // A variable that was not set before is removed again, not left behind as an empty one.
    // Overrides of the same variable have to end in reverse order, as they do when they are locals
    // of one scope.
    ~EnvironmentOverride()
    {
        if (_had_value)
            qputenv(_name, _previous);
        else
            qunsetenv(_name);
    }
    // A copy would put the old value back a second time, at the end of its own life, possibly over
    // a newer value.
    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;

private:
    // Only the pointer is kept and the destructor uses it again, so the name must live as long as
    // the object. The string literals the tests pass do.
    const char *_name;
    bool _had_value;
    QByteArray _previous;
};

// A window in a fresh home folder, with a folder for the programs it runs.
class RunFixture
{
public:
    // The spy is connected before any program is opened or run, so even a child that ends at once
    // is counted in `finished`.
    RunFixture()
        : dialogs(ScriptedDialogs::install())
        , finished(window.run_session()->runner(), &PythonRunner::finished)
    { }
    // The body runs before the members are destroyed, so the window, its runner and the spy are
    // all still there while the child is stopped. Tests that leave their program waiting on
    // purpose, such as the prompt rows and the refused second run, rely on this too.
    ~RunFixture()
    {
        // A test that failed half-way must not leave its child waiting for input.
        if (window.run_session()->is_running()) {
            window.run_session()->runner()->stop();
            // Waiting runs the event loop, which lets the end of the child be noticed before the
            // window goes away. The wait is bounded, so a child that does not end cannot hold the
            // test for ever.
            finished.wait(TIMEOUT_MS);
        }
    }

    // Writes the program (the helpers above, then `body`) and makes it the current, saved
    // document; a project folder, when given, becomes the working folder.
    QString open_program(const QString &body, const QString &folder = {},
                         const std::optional<QString> &project = std::nullopt)
    {
        // An empty `folder` means the fixture's own folder. A program that calls wait_for() needs
        // that default and no project: it looks for flags in its working folder, while
        // create_flag() writes them to dir.path().
        const QString program_folder = folder.isEmpty() ? dir.path() : folder;
        QDir().mkpath(program_folder);
        const QString path = QDir(program_folder).filePath(QStringLiteral("prog.py"));
        const QString source = QString::fromLatin1(PRELUDE) + body;
        QFile file(path);
        // QVERIFY cannot be used here, since it returns without a value from the function it
        // stands in and this one returns the path. qFatal ends the whole test program instead.
        if (!file.open(QIODevice::WriteOnly) || file.write(source.toUtf8()) < 0)
            qFatal("cannot write the test program");
        // Closing writes out what the file still buffers. The child reads the program from the
        // disk, so this has to happen before the run.
        file.close();
        open_text(source, path, project);
        return path;
    }

    void open_text(const QString &source, const QString &path,
                   const std::optional<QString> &project = std::nullopt)
    {
        if (project)
            window.open_project(*project);
        // The last argument is the modified flag. With false the document counts as saved, and a
        // run has nothing to write first.
        window.open_text(path, source, false);
    }

    // wait_for() only tests that the file exists, so an empty one is enough. The name is the one
    // the program passes, without a folder.
    void create_flag(const QString &name)
    {
        QFile flag(QDir(dir.path()).filePath(name));
        if (!flag.open(QIODevice::WriteOnly))
            qFatal("cannot create a flag file");
    }

    QString text() const { return window.output_view()->toPlainText(); }
    // The view accepts typing only while an answer area is open, so its read-only flag tells
    // whether the program is being answered.
    bool answering() const { return !window.output_view()->isReadOnly(); }
    QString status() const { return window.statusBar()->currentMessage(); }
    bool stop_controls_enabled() const
    {
        return window.stop_button()->isEnabled() && window.stop_action()->isEnabled();
    }
    // This is not the negation of stop_controls_enabled(). If the button and the menu action
    // disagree, both functions return false, so either check catches the mismatch.
    bool stop_controls_disabled() const
    {
        return !window.stop_button()->isEnabled() && !window.stop_action()->isEnabled();
    }

    // The foreground colours of the characters of the first occurrence of `needle` in the view,
    // or an empty list when it is not there.
    QStringList colors_of(const QString &needle) const
    {
        // The index in the plain text also serves as a document position, because each line break
        // counts as one character in both. Only the first occurrence is looked at, so `needle` has
        // to be specific enough to hit the intended place.
        const qsizetype at = text().indexOf(needle);
        if (at < 0)
            return {};
        QStringList colors;
        QTextCursor cursor(window.output_view()->document());
        for (qsizetype i = 0; i < needle.size(); ++i) {
            // Line breaks are skipped because the cursor would then stand at the start of a block,
            // where charFormat() reports the character after it. The colour of the next line would
            // be counted as part of `needle`.
            if (needle.at(i) == QLatin1Char('\n'))
                continue;
            // A cursor reports the format of the character before its position.
            cursor.setPosition(int(at + i + 1));
            const QString color = cursor.charFormat().foreground().color().name();
            // Each colour is listed once, in order of first appearance. A green line followed by
            // two red ones gives {GREEN, RED}, so a comparison with a single colour also proves
            // that no character differs.
            if (!colors.contains(color))
                colors.append(color);
        }
        return colors;
    }

    // Members are built in this order and destroyed in reverse. The home folder and the scripted
    // dialogs are in place before the window is made, and the spy comes last because it needs the
    // runner that belongs to the window.
    TempHome home;
    ScriptedDialogs *dialogs;
    QTemporaryDir dir;
    MainWindow window;
    QSignalSpy finished;
};

// This is the first line of each run's output, so what the program prints starts at index 1 when
// the text is split at line breaks.
QString running_line(const QString &path)
{
    return QStringLiteral("Running at %1\n").arg(path);
}

// An empty answer sends the Return key alone. The text and Return are separate events, so the
// answer stands in the view before it is submitted.
void type_answer(InlineInputOutput *view, const QString &answer)
{
    // One key event carrying the whole text, as an input method delivers it; this also takes
    // characters that have no key of their own.
    if (!answer.isEmpty())
        QTest::sendKeyEvent(QTest::Press, view, Qt::Key_unknown, answer, Qt::NoModifier);
    QTest::keyClick(view, Qt::Key_Return);
}

} // namespace

// Qt Test calls a slot once for each row that the slot of the same name ending in _data adds. Each
// call builds its own RunFixture, so no window, folder or child is carried over from one row to
// the next.
class TestRun : public QObject
{
    Q_OBJECT
private slots:
    void exit_code_line_ends_the_run_data()
    {
        QTest::addColumn<int>("exit_code");
        QTest::newRow("normal end") << 0;
        QTest::newRow("sys.exit(3)") << 3;
    }
    void exit_code_line_ends_the_run()
    {
        QFETCH(int, exit_code);
        RunFixture f;
        // Old output and another current tab are set up first, so the test fails unless the run
        // replaces the text and brings the output view to the front.
        f.window.output_view()->setPlainText("the last run's output");
        f.window.bottom_tabs()->setCurrentWidget(f.window.terminal());
        const QString path
            = f.open_program(QStringLiteral("print('hello')\nsys.exit(%1)\n").arg(exit_code));

        f.window.run_file();
        QCOMPARE(f.window.bottom_tabs()->currentWidget(), f.window.output_container());
        // No event loop has run since run_file(), so the running state, the stop controls and the
        // status message must all be in place when that call returns.
        QVERIFY(f.window.run_session()->is_running());
        QVERIFY(f.stop_controls_enabled());
        QCOMPARE(f.status(), STATUS_RUNNING);

        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        // For exit code 3 this is the running line, "hello", an empty line, then "Process finished
        // with exit code 3." and the rest of that line. Comparing the whole text also rules out
        // anything left from the last run.
        QCOMPARE(f.text(), running_line(path) + "hello\n" + FINISHED_LINE.arg(exit_code));
        QCOMPARE(f.colors_of("hello"), QStringList {GREEN});
        QCOMPARE(f.colors_of("Process finished"), QStringList {GREEN});
        QVERIFY(f.stop_controls_disabled());
        QCOMPARE(f.status(), STATUS_READY);
        QVERIFY(!f.answering());
    }

    void working_folder_data()
    {
        QTest::addColumn<bool>("with_project");
        QTest::newRow("the project folder") << true;
        QTest::newRow("without a project, the file's folder") << false;
    }
    void working_folder()
    {
        QFETCH(bool, with_project);
        RunFixture f;
        const QString project = QDir(f.dir.path()).filePath("project");
        const QString files = QDir(f.dir.path()).filePath("files");
        // Only the project folder is made here, as open_program() makes the other one. The program
        // lies outside the project, so the two possible working folders differ.
        QDir().mkpath(project);
        f.open_program("print(os.getcwd())\n", files,
                       with_project ? std::optional<QString>(project) : std::nullopt);

        f.window.run_file();
        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        // Index 0 is the running line and index 1 is what the program printed. value() gives an
        // empty string when the line is missing, so the comparison fails without an index out of
        // range.
        const QString printed = f.text().split('\n').value(1);
        // os.getcwd() reports a path with its symbolic links resolved, while the temporary
        // folder's path may still contain some. Both sides are made canonical so that only the
        // folder itself counts.
        QCOMPARE(QFileInfo(printed).canonicalFilePath(),
                 QFileInfo(with_project ? project : files).canonicalFilePath());
    }

    void error_and_output_streams_arrive_in_order()
    {
        RunFixture f;
        // Each write goes to the other stream than the one before and is flushed at once. Any
        // grouping by stream would show up as "out 0", "out 1" instead of "out 0", "err 0".
        f.open_program("for i in range(10):\n"
                       "    out('out ' + str(i) + '\\n')\n"
                       "    err('err ' + str(i) + '\\n')\n");
        f.window.run_file();
        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);

        QString expected;
        for (int i = 0; i < 10; ++i)
            expected += QStringLiteral("out %1\nerr %1\n").arg(i);
        QVERIFY2(f.text().contains(expected), qPrintable(f.text()));
    }

    void invalid_utf8_shows_replacement_characters()
    {
        RunFixture f;
        // The bytes go through sys.stdout.buffer, past Python's own encoding. The lone lead byte
        // C3 before a blank and the bytes FF FE are not valid UTF-8. The second line is valid and
        // shows that decoding recovers after the bad bytes.
        f.open_program("sys.stdout.buffer.write(b'caf\\xc3 and \\xff\\xfe end\\n')\n"
                       "sys.stdout.buffer.write('caf\\u00e9\\n'.encode())\n");
        f.window.run_file();
        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);

        const QString lines = f.text().split('\n').mid(1, 2).join('\n');
        // The start and the end are checked separately, so the test does not fix how many
        // replacement characters stand for the two bytes FF FE. At least one is required.
        QVERIFY2(lines.startsWith(QStringLiteral("caf\uFFFD and \uFFFD")), qPrintable(lines));
        QVERIFY2(lines.endsWith(QStringLiteral("\uFFFD end\ncaf\u00e9")), qPrintable(lines));
    }

    void prompt_opens_answer_area_data()
    {
        QTest::addColumn<QString>("printed"); // a Python string literal
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("prompt"); // "" when no answer area opens

        QTest::newRow("colon and a blank") << "'Name: '"
                                           << "Name: "
                                           << "Name:";
        QTest::newRow("question mark") << "'Continue? '"
                                       << "Continue? "
                                       << "Continue?";
        QTest::newRow("angle bracket") << "'>>> '"
                                       << ">>> "
                                       << ">>>";
        // Only the text after the last line break counts, and the blanks around it are dropped:
        // "\n  Value:\t" leaves "  Value:\t", which becomes the prompt "Value:".
        QTest::newRow("blanks around the prompt, tab after it") << "'\\n  Value:\\t'"
                                                                << "\n  Value:\t"
                                                                << "Value:";
        // After the line break the current line is empty, so the colon before it no longer asks
        // for anything. The program does wait for input here, which shows that it is the text that
        // opens the area, not the reading.
        QTest::newRow("the prompt's line already ended") << "'Name: \\n'"
                                                         << "Name: \n"
                                                         << "";
        QTest::newRow("no prompt ending") << "'Working...'"
                                          << "Working..."
                                          << "";
        QTest::newRow("only blanks") << "'   '"
                                     << "   "
                                     << "";
    }
    void prompt_opens_answer_area()
    {
        QFETCH(QString, printed);
        QFETCH(QString, shown);
        QFETCH(QString, prompt);
        RunFixture f;
        // readline() keeps the child alive after its output, so the view can be examined without a
        // finish line. Nothing answers it; the fixture stops it at the end.
        const QString path
            = f.open_program(QStringLiteral("out(%1)\nsys.stdin.readline()\n").arg(printed));

        f.window.run_file();
        QTRY_VERIFY_WITH_TIMEOUT(f.text().endsWith(shown), TIMEOUT_MS);
        QCOMPARE(f.text(), running_line(path) + shown);
        // There is no further wait after the text has appeared. The answer area therefore has to
        // open in the same step that puts the prompt into the view.
        QCOMPARE(f.answering(), !prompt.isEmpty());
        QCOMPARE(f.window.run_session()->active_prompt(), prompt);
    }

    void answer_is_written_with_a_line_break_and_shown_once_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("a word") << "Bob";
        QTest::newRow("empty answer") << "";
        QTest::newRow("not ASCII") << QStringLiteral("J\u00fcrgen \u00e9t\u00e9");
    }
    void answer_is_written_with_a_line_break_and_shown_once()
    {
        QFETCH(QString, answer);
        RunFixture f;
        // ascii() keeps the child's reply in plain ASCII, so the reply shows which characters
        // arrived whatever encoding the child uses for its output.
        const QString path = f.open_program("answer = input('Name: ')\n"
                                            "print('got ' + ascii(answer))\n");
        f.window.run_file();
        QTRY_VERIFY_WITH_TIMEOUT(f.answering(), TIMEOUT_MS);
        QCOMPARE(f.window.run_session()->active_prompt(), QString("Name:"));

        type_answer(f.window.output_view(), answer);
        // Return closes the area and clears the prompt at once, before the child has reacted.
        QVERIFY(!f.answering());
        QCOMPARE(f.window.run_session()->active_prompt(), QString());
        // The tail holds only what the program wrote. The answer and its line break are in the
        // view but not here, and the next prompt is joined to this tail.
        QCOMPARE(f.window.run_session()->output_line_tail(), QString("Name: "));

        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        QString escaped;
        for (const uint code : answer.toUcs4())
            escaped
                += code < 0x80 ? QString(QChar(code)) : QStringLiteral("\\x%1").arg(code, 2, 16);
        QCOMPARE(f.text(),
                 running_line(path) + "Name: " + answer + "\ngot '" + escaped + "'\n"
                     + FINISHED_LINE.arg(0));
    }

    void prompt_in_two_chunks_opens_the_answer_area_once()
    {
        RunFixture f;
        // The flag files split the output into three chunks: text without a prompt ending, the
        // colon that completes the prompt, and blanks that leave the trimmed prompt unchanged.
        f.open_program("out('Enter value')\n"
                       "wait_for('colon')\n"
                       "out(':')\n"
                       "wait_for('blanks')\n"
                       "out('   ')\n"
                       "print('got ' + repr(sys.stdin.readline()))\n");
        f.window.run_file();
        QTRY_VERIFY_WITH_TIMEOUT(f.text().endsWith("Enter value"), TIMEOUT_MS);
        QVERIFY(!f.answering());
        QCOMPARE(f.window.run_session()->active_prompt(), QString());

        f.create_flag("colon");
        QTRY_VERIFY_WITH_TIMEOUT(f.answering(), TIMEOUT_MS);
        QCOMPARE(f.window.run_session()->active_prompt(), QString("Enter value:"));

        // Had the blanks opened the area again, its start would have moved past "ab".
        QTest::keyClicks(f.window.output_view(), "ab");
        f.create_flag("blanks");
        // Output that arrives while the user types is put after the typed text, giving "ab" and
        // then three blanks.
        QTRY_VERIFY_WITH_TIMEOUT(f.text().endsWith("Enter value:ab   "), TIMEOUT_MS);
        QCOMPARE(f.window.run_session()->active_prompt(), QString("Enter value:"));
        QTest::keyClick(f.window.output_view(), Qt::Key_Return);

        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        // The answer is everything from the start of the area to the end of the text. The
        // program's three blanks came in after "ab", so they are sent back to it as part of the
        // answer.
        QVERIFY2(f.text().contains("Enter value:ab   \ngot 'ab   \\n'\n"), qPrintable(f.text()));
    }

    void prompt_asked_again_opens_the_answer_area_again_data()
    {
        QTest::addColumn<QString>("between"); // Python printed between the two prompts
        QTest::addColumn<QString>("second_prompt");
        // print() writes only a line break, which starts a new tail, so the second prompt is
        // "Name:" alone.
        QTest::newRow("same prompt on a new line") << "print()"
                                                   << "Name:";
        // The tail holds neither the answer nor its line break, so the prompts run together.
        QTest::newRow("next prompt right after the answer") << "pass"
                                                            << "Name: Name:";
    }
    void prompt_asked_again_opens_the_answer_area_again()
    {
        QFETCH(QString, between);
        QFETCH(QString, second_prompt);
        RunFixture f;
        f.open_program(QStringLiteral("first = input('Name: ')\n"
                                      "%1\n"
                                      "second = input('Name: ')\n"
                                      "print('got', first, second)\n")
                           .arg(between));
        f.window.run_file();
        QTRY_VERIFY_WITH_TIMEOUT(f.answering(), TIMEOUT_MS);
        QCOMPARE(f.window.run_session()->active_prompt(), QString("Name:"));
        type_answer(f.window.output_view(), "ann");

        // The first area was closed by Return, so finding the view editable again means that a
        // second one was opened.
        QTRY_VERIFY_WITH_TIMEOUT(f.answering(), TIMEOUT_MS);
        QCOMPARE(f.window.run_session()->active_prompt(), second_prompt);
        type_answer(f.window.output_view(), "bea");

        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        // Both rows share this ending, while what stands before the second "Name: " differs
        // between them.
        QVERIFY2(f.text().contains("Name: bea\ngot ann bea\n"), qPrintable(f.text()));
    }

    // A program that floods the view and then asks: all of its output stands in the view in the
    // order written, each line in its colour, and the prompt at its end opens the answer area once.
    void a_prompt_after_a_flood_opens_the_answer_area_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("flood");
        QString lines;
        for (int i = 0; i < 200'000; ++i) {
            lines += QStringLiteral("line %1\n").arg(i, 6, 10, QChar(u'0'));
            if (i == 100'000)
                lines += QStringLiteral("ValueError: in the middle\n");
        }
        QTest::newRow("short lines") << "for i in range(200000):\n"
                                        "    sys.stdout.write('line %06d\\n' % i)\n"
                                        "    if i == 100000:\n"
                                        "        sys.stdout.write('ValueError: in the middle\\n')\n"
                                     << lines;
        // Three million characters without a line break form a single line, so nothing in this row
        // can rely on line ends to cut the output into pieces.
        QTest::newRow("long text without a line break") << "sys.stdout.write('a' * 3000000)\n"
                                                        << QString(3'000'000, u'a');
    }
    void a_prompt_after_a_flood_opens_the_answer_area()
    {
        QFETCH(QString, body);
        QFETCH(QString, flood);
        RunFixture f;
        const QString path = f.open_program(body
                                            + "answer = input('Name: ')\n"
                                              "print('got ' + answer)\n");
        // The spy is set up before the run so that an opening in the middle of the flood would be
        // counted as well.
        QSignalSpy opened(f.window.run_session(), &RunSession::input_opened);
        f.window.run_file();
        QTRY_VERIFY_WITH_TIMEOUT(f.answering(), TIMEOUT_MS);
        QCOMPARE(f.window.output_view()->output_text(), running_line(path) + flood + "Name: ");
        QCOMPARE(opened.count(), 1);
        // Only the end of the tail is compared. In the row without line breaks the prompt stands
        // on the same line as the whole flood, so the tail need not be just "Name: ".
        QVERIFY(f.window.run_session()->output_line_tail().endsWith("Name: "));

        type_answer(f.window.output_view(), "Bob");
        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        QCOMPARE(f.window.output_view()->output_text(),
                 running_line(path) + flood + "Name: Bob\ngot Bob\n" + FINISHED_LINE.arg(0));
        QCOMPARE(opened.count(), 1);
        // Only the first row has an error line. Its neighbours 100000 and 100001 must stay green,
        // so the red covers exactly that line even though all of them arrive in one flood.
        if (flood.contains("ValueError")) {
            QCOMPARE(f.colors_of("line 100000\n"), QStringList {GREEN});
            QCOMPARE(f.colors_of("ValueError: in the middle"), QStringList {RED});
            QCOMPARE(f.colors_of("line 100001\n"), QStringList {GREEN});
            QCOMPARE(f.colors_of("line 199999\nName: "), QStringList {GREEN});
        }
    }

    void chunk_colour_follows_the_error_pattern()
    {
        RunFixture f;
        f.open_program("out('ordinary line\\nTraceback (most recent call last):\\n'\n"
                       "    '  File \"prog.py\", line 9, in <module>\\n')\n"
                       "wait_for('source')\n"
                       "out('    total = compute(values)\\n')\n"
                       "wait_for('error')\n"
                       "out('ValueError: no values\\n')\n");
        f.window.run_file();
        // Each chunk is awaited in the view before the next flag is created, so two chunks can
        // never arrive as one.
        QTRY_VERIFY_WITH_TIMEOUT(f.text().contains("in <module>\n"), TIMEOUT_MS);
        f.create_flag("source");
        QTRY_VERIFY_WITH_TIMEOUT(f.text().contains("compute(values)\n"), TIMEOUT_MS);
        f.create_flag("error");
        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);

        // Each line is judged on its own: the ordinary line stays green beside the traceback.
        QCOMPARE(f.colors_of("ordinary line\nTraceback (most recent call last):\n"
                             "  File \"prog.py\", line 9, in <module>\n"),
                 (QStringList {GREEN, RED}));
        // This line arrives in a chunk of its own and has nothing in it that matches the error
        // pattern. It stays green although it belongs to the traceback, so the red is not carried
        // over from the chunk before.
        QCOMPARE(f.colors_of("    total = compute(values)"), QStringList {GREEN});
        QCOMPARE(f.colors_of("ValueError: no values"), QStringList {RED});
    }

    void running_line_colour_follows_the_path_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("color");
        // The running line is coloured by the same kind of match as the program's output, and it
        // contains the path. The rows show that the error name has to be a whole word and that
        // letter case does not matter: "valueERROR" matches, "MyValueErrors" does not.
        QTest::newRow("ValueError as a folder name") << "ValueError" << RED;
        QTest::newRow("other letter case") << "valueERROR" << RED;
        QTest::newRow("inside a longer word") << "MyValueErrors" << GREEN;
        QTest::newRow("plain name") << "values" << GREEN;
    }
    void running_line_colour_follows_the_path()
    {
        QFETCH(QString, folder);
        QFETCH(QString, color);
        RunFixture f;
        const QString path = f.open_program("pass\n", QDir(f.dir.path()).filePath(folder));
        f.window.run_file();
        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        QCOMPARE(f.colors_of(running_line(path)), QStringList {color});
        // The red of the running line must not spread to later lines of the same run.
        QCOMPARE(f.colors_of("Process finished"), QStringList {GREEN});
    }

    void code_issues_report_instead_of_a_run_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<IssueSpan>>("spans");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("with_project");
        // A span here is a line counted from 1, then a start and an end column: {1, 0, 5} covers
        // the five letters of "pritn", and {2, 0, 4} the four of "lenn".
        QTest::newRow("one issue, no project")
            << "pritn(1)\n"
            << QList<IssueSpan> {{1, 0, 5}} << "1 problem" << false;
        QTest::newRow("two issues in a project")
            << "pritn(1)\nlenn(2)\n"
            << QList<IssueSpan> {{1, 0, 5}, {2, 0, 4}} << "2 problems" << true;
    }
    void code_issues_report_instead_of_a_run()
    {
        QFETCH(QString, source);
        QFETCH(QList<IssueSpan>, spans);
        QFETCH(QString, count);
        QFETCH(bool, with_project);
        RunFixture f;
        const QString project = QDir(f.dir.path()).filePath("project");
        // The test writes neither this file nor the project folder. The document is opened as
        // unmodified, and the report has to come from the editor's text and the spans alone.
        const QString path = QDir(f.dir.path()).filePath("broken.py");
        f.open_text(source, path, with_project ? std::optional<QString>(project) : std::nullopt);
        // The spans the check finds in this text, for as long as the editor keeps them as set.
        f.window.current_editor()->_name_errors = spans;
        f.window.output_view()->setPlainText("the last run's output");
        f.window.bottom_tabs()->setCurrentWidget(f.window.terminal());
        // Together with the spy on the finish, this one shows that no child was started: neither
        // output nor an end may be reported.
        QSignalSpy output(f.window.run_session()->runner(), &PythonRunner::output_ready);

        f.window.run_file();
        QCOMPARE(f.window.bottom_tabs()->currentWidget(), f.window.output_container());
        QVERIFY(!f.window.run_session()->is_running());
        const QStringList messages = f.window.current_editor()->get_error_messages();
        QCOMPARE(messages.size(), spans.size());
        // Without a project the report names the folder of the file in its place.
        QString expected = QStringLiteral("Code Issues  (%1)\nProject Path: %2\n\n")
                               .arg(count, with_project ? project : f.dir.path());
        for (const QString &message : messages)
            expected += QStringLiteral("\u2022 ") + message + '\n';
        QCOMPARE(f.text(), expected);
        QCOMPARE(f.colors_of(expected), QStringList {REPORT_RED});
        QVERIFY(f.stop_controls_disabled());
        QCOMPARE(f.status(), STATUS_READY);

        // The counts would be zero at this point anyway, so the event loop gets some time in which
        // a child started by mistake could make itself known.
        QTest::qWait(SETTLE_MS);
        QCOMPARE(output.count(), 0);
        QCOMPARE(f.finished.count(), 0);
    }

    // A long file is checked in the background. Run File does not wait for that check with the
    // window held: it says so, and the run (or the code issues report) follows once the result
    // of the saved text is there.
    void a_run_follows_the_background_check_of_a_long_file_data()
    {
        QTest::addColumn<QString>("last_line");
        QTest::addColumn<bool>("runs");
        QTest::newRow("clean: it runs") << "out('done\\n')\n" << true;
        QTest::newRow("an issue: the report") << "pritn('done')\n" << false;
    }
    void a_run_follows_the_background_check_of_a_long_file()
    {
        QFETCH(QString, last_line);
        QFETCH(bool, runs);
        RunFixture f;
        QString body;
        // Both %1 in a line are filled by the one arg() call, giving "value_0 = 0", "value_1 = 1"
        // and so on. The names are all defined and differ, so the only issue can come from
        // `last_line`. The check below confirms that the length is enough for a background check.
        for (int i = 0; body.size() < 110'000; ++i)
            body += QStringLiteral("value_%1 = %1\n").arg(i);
        const QString path = f.open_program(body + last_line);
        CodeEditor *editor = f.window.current_editor();
        QVERIFY(editor->session()->checks_in_background());
        // The user goes on typing before the check of the opened text is there.
        QTextCursor cursor(editor->document());
        // A new cursor stands at position 0, so the line goes in front of the helpers. It changes
        // the text after the opened version was handed to the check, so a result for that version
        // cannot count for this one.
        cursor.insertText("extra = 1\n");
        QVERIFY(!editor->session()->is_checked());

        f.window.run_file();
        // run_file() has returned without starting a child. Only the status message tells the user
        // that the run is pending.
        QVERIFY(!f.window.run_session()->is_running());
        QCOMPARE(f.status(), QString("Checking prog.py before the run\u2026"));
        QTRY_VERIFY_WITH_TIMEOUT(f.text().contains(runs ? "done\n" : "Code Issues"), TIMEOUT_MS);
        if (runs) {
            QVERIFY(f.text().startsWith(running_line(path)));
            QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        } else {
            QVERIFY(f.text().contains("'pritn' is not recognized"));
        }
        // The edit made while the check ran was saved before the run.
        QVERIFY(!editor->session()->is_modified());
        QVERIFY(file_bytes(path).startsWith("extra = 1\n"));
    }

    void run_saves_the_document_first_data()
    {
        QTest::addColumn<bool>("has_path");
        QTest::addColumn<bool>("folder_usable");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("save_as_answered");
        QTest::addColumn<QString>("printed"); // "" when nothing runs
        QTest::addColumn<QString>("dialog"); // the dialog shown, "" for none

        QTest::newRow("untitled, Save As cancelled") << false << true << true << false << ""
                                                     << "getSaveFileName";
        QTest::newRow("untitled, saved through Save As")
            << false << true << true << true << "from the editor"
            << "getSaveFileName";
        QTest::newRow("modified file is saved first")
            << true << true << true << false << "from the editor"
            << "";
        // The editor's text differs from the file, yet the file's version runs. What decides about
        // saving is the document's modified flag, not a comparison of the texts.
        QTest::newRow("saved file with a clear flag is not saved again")
            << true << true << false << false << "from the disk"
            << "";
        QTest::newRow("the save fails") << true << false << true << false << ""
                                        << "critical";
    }
    void run_saves_the_document_first()
    {
        QFETCH(bool, has_path);
        QFETCH(bool, folder_usable);
        QFETCH(bool, modified);
        QFETCH(bool, save_as_answered);
        QFETCH(QString, printed);
        QFETCH(QString, dialog);
        RunFixture f;
        const QString folder = QDir(f.dir.path()).filePath("files");
        QString path = QDir(folder).filePath("prog.py");
        if (folder_usable) {
            f.open_program("print('from the disk')\n", folder);
        } else {
            // A file where the folder should be: no folder can be made there, so the save fails.
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString editor_text = QString::fromLatin1(PRELUDE) + "print('from the editor')\n";
        if (has_path) {
            if (!folder_usable)
                f.window.open_text(path, QString(), false);
            f.window.current_editor()->setPlainText(editor_text);
            // The flag is set after setPlainText(), so that the row's value is the one in force
            // when the run starts.
            f.window.current_editor()->document()->setModified(modified);
        } else {
            f.window.open_text(std::nullopt, editor_text, modified);
            // From here on `path` is the file chosen in Save As, so the running line is expected
            // to name that file and not prog.py.
            path = QDir(f.dir.path()).filePath("chosen.py");
            if (save_as_answered)
                f.dialogs->answer_text(path);
        }
        // These two texts are markers: in the rows where nothing runs, both have to be found
        // unchanged.
        f.window.output_view()->setPlainText("the last run's output");
        f.window.statusBar()->showMessage("before");

        f.window.run_file();
        QCOMPARE(f.dialogs->calls.isEmpty() ? QString() : f.dialogs->last().kind, dialog);
        // When the save is cancelled or fails, run_file() has to leave the output, the status
        // message and the stop controls as they were. No finish will come, so the test ends here.
        if (printed.isEmpty()) {
            QVERIFY(!f.window.run_session()->is_running());
            QCOMPARE(f.text(), QString("the last run's output"));
            QCOMPARE(f.status(), QString("before"));
            QVERIFY(f.stop_controls_disabled());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        QCOMPARE(f.text(), running_line(path) + printed + "\n" + FINISHED_LINE.arg(0));
        QVERIFY(!f.window.current_editor()->document()->isModified());
    }

    void stop_while_waiting_for_an_answer_data()
    {
        QTest::addColumn<bool>("from_menu");
        QTest::newRow("the stop button") << false;
        QTest::newRow("Stop Running in the menu") << true;
    }
    void stop_while_waiting_for_an_answer()
    {
        QFETCH(bool, from_menu);
        RunFixture f;
        const QString path = f.open_program("input('Name: ')\n");
        f.window.run_file();
        QTRY_VERIFY_WITH_TIMEOUT(f.answering(), TIMEOUT_MS);

        if (from_menu)
            f.window.stop_action()->trigger();
        else
            f.window.stop_button()->click();
        // These checks follow the click directly. The answer area closes and the stop message
        // appears before the child is known to have ended.
        QVERIFY(!f.answering());
        QCOMPARE(f.window.run_session()->active_prompt(), QString());
        QCOMPARE(f.status(), QString("Killed"));
        // Stopping ends the prompt's line with a line break of its own. STOP_LINE then brings two
        // more, so two empty lines stand between "Name: " and the message.
        QCOMPARE(f.text(), running_line(path) + "Name: \n" + STOP_LINE);
        // The controls stay enabled until the child has really ended; the same check after the
        // finish expects them disabled.
        QVERIFY(f.stop_controls_enabled());

        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        // The code of a stopped child depends on how it ended, so it is read from the signal and
        // not fixed in the test.
        const int exit_code = f.finished.first().first().toInt();
        QCOMPARE(f.text(),
                 running_line(path) + "Name: \n" + STOP_LINE + FINISHED_LINE.arg(exit_code));
        QVERIFY(f.stop_controls_disabled());
        QCOMPARE(f.status(), STATUS_READY);
    }

    void stop_does_nothing_while_idle()
    {
        RunFixture f;
        f.window.output_view()->setPlainText("the last run's output");
        f.window.statusBar()->showMessage("before");
        f.window.stop_running();
        // Input sent with no program running has to be dropped without a trace in the view.
        f.window.run_session()->send_input("ignored");
        QCOMPARE(f.text(), QString("the last run's output"));
        QCOMPARE(f.status(), QString("before"));
    }

    void ctrl_c_in_the_output_view_never_stops_the_program_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::newRow("while the program waits for an answer") << true;
        QTest::newRow("while the program runs") << false;
    }
    void ctrl_c_in_the_output_view_never_stops_the_program()
    {
        QFETCH(bool, answering);
        RunFixture f;
        // Both programs end by printing "got it", the first from the typed answer "it" and the
        // second after the flag file, so one check at the end serves both rows.
        f.open_program(answering ? "print('got', input('Name: '))\n"
                                 : "out('working\\n')\nwait_for('go')\nprint('got it')\n");
        QSignalSpy interrupts(f.window.output_view(), &InlineInputOutput::interrupt_requested);
        f.window.run_file();
        if (answering)
            QTRY_VERIFY_WITH_TIMEOUT(f.answering(), TIMEOUT_MS);
        else
            QTRY_VERIFY_WITH_TIMEOUT(f.text().contains("working\n"), TIMEOUT_MS);

        QTest::keyClick(f.window.output_view(), Qt::Key_C, Qt::ControlModifier);
        QTest::qWait(SETTLE_MS);
        // The child has to be alive after the wait, with the answer area in the state it had
        // before the key. Finishing the program normally afterwards shows that its input still
        // works too.
        QVERIFY(f.window.run_session()->is_running());
        QCOMPARE(f.finished.count(), 0);
        QCOMPARE(interrupts.count(), 0);
        QCOMPARE(f.answering(), answering);
        QVERIFY(!f.text().contains(STOP_LINE));

        if (answering)
            type_answer(f.window.output_view(), "it");
        else
            f.create_flag("go");
        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        QVERIFY2(f.text().endsWith("got it\n" + FINISHED_LINE.arg(0)), qPrintable(f.text()));
    }

    void start_failure_is_reported_data()
    {
        QTest::addColumn<bool>("folder_gone");
        QTest::newRow("the project folder is gone") << true;
        QTest::newRow("no interpreter on the search path") << false;
    }
    void start_failure_is_reported()
    {
        QFETCH(bool, folder_gone);
        RunFixture f;
        // This folder is never created. Given as the project it becomes the working folder, and
        // the child cannot start in a folder that does not exist.
        const QString gone = QDir(f.dir.path()).filePath("gone");
        const QString path
            = f.open_program("print('never shown')\n", {},
                             folder_gone ? std::optional<QString>(gone) : std::nullopt);
        // Declared before the two overrides, so it is destroyed after them: PATH is back to its
        // old value before the folder it pointed to is removed.
        QTemporaryDir empty_bin;
        // For the missing folder PATH is set to the value it already has, so only one cause of
        // failure is present in each row. In the other row the search path holds a single empty
        // folder.
        const EnvironmentOverride search_path(
            "PATH", folder_gone ? qgetenv("PATH") : empty_bin.path().toLocal8Bit());
        // Without this, the outcome could depend on whether the tests themselves are started
        // inside a virtual environment.
        const EnvironmentOverride venv("VIRTUAL_ENV", std::nullopt);
        QSignalSpy failures(f.window.run_session()->runner(), &PythonRunner::start_failed);

        f.window.run_file();
        QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, TIMEOUT_MS);
        const QString message = failures.first().first().toString();
        QVERIFY(!message.isEmpty());
        // The running line is already in the view when the start fails. The message follows it,
        // and there is no finish line, because no process existed that could end.
        QCOMPARE(f.text(), running_line(path) + message + '\n');
        QCOMPARE(f.colors_of(message), QStringList {RED});
        QVERIFY(f.stop_controls_disabled());
        QCOMPARE(f.status(), STATUS_READY);
        QVERIFY(!f.answering());
        QCOMPARE(f.finished.count(), 0);
    }

    // A run that ends in a traceback marks the innermost line in its open tab until the text
    // changes; the next run starts clean.
    void a_traceback_marks_the_failing_line()
    {
        RunFixture f;
        f.open_program("def fail():\n    return 1 / 0\n\nfail()\n");
        const int failing = QString::fromLatin1(PRELUDE).count('\n') + 2;
        f.window.run_file();
        QTRY_COMPARE_WITH_TIMEOUT(f.finished.count(), 1, TIMEOUT_MS);
        CodeEditor *editor = f.window.current_editor();
        QCOMPARE(editor->failing_line(), std::optional<int>(failing));
        QCOMPARE(editor->selections(CodeEditor::SelectionKind::FailingLine).size(), 1);

        // The edit is made at the end of the text, away from the marked line, and still has to
        // clear the mark.
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText("# edited\n");
        QCOMPARE(editor->failing_line(), std::nullopt);
    }

    void second_run_while_one_runs_is_refused()
    {
        RunFixture f;
        const QString path = f.open_program("input('Name: ')\n");
        f.window.run_file();
        QTRY_VERIFY_WITH_TIMEOUT(f.answering(), TIMEOUT_MS);
        const QString before = f.text();

        // The refusal shows in the dialog alone: the output, the open answer area and the status
        // of the first run have to stay as they are. That program is still waiting when the test
        // ends, and the fixture stops it.
        f.window.run_file();
        QCOMPARE(f.dialogs->last().kind, QString("information"));
        QCOMPARE(f.dialogs->last().title, QString("Duvo"));
        QCOMPARE(f.dialogs->last().text, QString("A program is already running."));
        QCOMPARE(f.text(), before);
        QVERIFY(f.answering());
        QCOMPARE(f.status(), STATUS_RUNNING);
        QVERIFY(f.window.run_session()->is_running());
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included here, after the class.
QTEST_MAIN(TestRun)
#include "test_run.moc"
