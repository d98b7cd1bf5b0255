// Links from output to source: the traceback and `PATH:N:` forms found in a line, and clicking
// them in the Output and Terminal views of a real window after real runs.

#include "app/run_session.h"
#include "app/source_links.h"
#include "app/traceback.h"
#include "core/runner.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "support/window_probe.h"
#include "ui/editor/editor.h"
#include "ui/output/inline_output.h"
#include "ui/output/terminal.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

// The data table below stores this type in a QVariant, through addColumn() and QFETCH, which needs
// it known to Qt's meta-type system. The macro has to stand at global scope, so it cannot move
// into the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<SourceLink>)

namespace {

// An upper bound for waits on real processes. The waits return as soon as their condition holds,
// so only a failing test takes this long.
const int TIMEOUT_MS = 30'000;

// A module in a folder with a space in its name fails on its line 3, called from the program.
const char HELPER[] = "def fail(value):\n"
                      "    total = value * 2\n"
                      "    raise ValueError('bad value %d' % total)\n";
const char PROGRAM[] = "import helper\n"
                       "\n"
                       "helper.fail(21)\n";

// The middle of the first occurrence of `needle` in a view, in viewport coordinates.
QPoint point_of(QPlainTextEdit *view, const QString &needle)
{
    const qsizetype at = view->toPlainText().indexOf(needle);
    // A missing needle gives a null point, which QTest's mouse functions take as the centre of the
    // widget. Wait for the text before asking for its point.
    if (at < 0)
        return {};
    QTextCursor cursor(view->document());
    // The middle keeps the point well inside the needle: "helper.py:2" has 11 characters, so the
    // cursor goes 5 past its start.
    cursor.setPosition(int(at + needle.size() / 2));
    view->setTextCursor(cursor);
    // cursorRect() is relative to the viewport, so the place must be scrolled into view first.
    // This can move the text, which makes points computed earlier stale.
    view->ensureCursorVisible();
    return view->cursorRect(cursor).center();
}

// Holds a shown window and a two-file Python project whose program fails. The member order
// matters: `folder` is built from `dir`, which is built from `temp`, and `finished` needs the
// runner of a constructed `window`, so it comes last.
struct Fixture
{
    Fixture() : folder(dir.filePath("my project")), finished(runner(), &PythonRunner::finished)
    {
        helper = QDir(folder).filePath("helper.py");
        program = QDir(folder).filePath("main.py");
        write_bytes(helper, HELPER);
        write_bytes(program, PROGRAM);
        window.resize(900, 700);
        window.show();
        // A failed QVERIFY would only return from the constructor and let the test go on with a
        // hidden window, so this ends the program instead.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window is not shown");
    }
    PythonRunner *runner() { return window.run_session()->runner(); }
    QString status() const { return window.statusBar()->currentMessage(); }
    InlineInputOutput *output() const { return window.output_view(); }
    // Runs main.py to its traceback.
    bool run_program()
    {
        // run_file() takes no path, so the program is brought to the front first. On a second run
        // another tab may be the current one.
        if (!window.open_file(program))
            return false;
        window.run_file();
        // wait() reports only a signal that arrives while it is waiting. The count covers a first
        // run that finished before the wait began.
        return finished.wait(TIMEOUT_MS) || finished.count() == 1;
    }

    TempHome home;
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    QTemporaryDir temp;
    QDir dir {temp.path()};
    QString folder;
    QString helper;
    QString program;
    MainWindow window;
    QSignalSpy finished;
};

} // namespace

class TestSourceLinks : public QObject
{
    Q_OBJECT
private slots:
    void links_in_a_line_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("forms");
        QTest::addColumn<std::optional<SourceLink>>("link");
        // The forms are bit flags. Rows that expect nothing with both set show that neither form
        // matches; rows with one flag show that a form left out is not searched for.
        const int both = TRACEBACK_FRAME | FILE_LOCATION;
        const QString frame = "  File \"/tmp/my project/a.py\", line 12, in <module>";
        QTest::newRow("traceback frame")
            << frame << int(TRACEBACK_FRAME)
            << std::optional(SourceLink {2, 36, "/tmp/my project/a.py", 12});
        // The path runs up to the quote before `, line`, not to the first quote after it begins: 6
        // + 16 + 1 + 8 = 31.
        QTest::newRow("a quote inside the path")
            << "File \"/tmp/say \"hi\".py\", line 3" << int(TRACEBACK_FRAME)
            << std::optional(SourceLink {0, 31, "/tmp/say \"hi\".py", 3});
        QTest::newRow("a frame without a line number")
            << "  File \"a.py\", in f" << both << std::optional<SourceLink>();
        QTest::newRow("frames are not locations")
            << frame << int(FILE_LOCATION) << std::optional<SourceLink>();
        // The first number is the line and the column after it is left out: 12 characters of path
        // and 3 of `:14` make 15.
        QTest::newRow("compiler") << "src/main.cpp:14:5: error: expected ';'" << both
                                  << std::optional(SourceLink {0, 15, "src/main.cpp", 14});
        QTest::newRow("grep -n") << "notes.txt:2:second line" << both
                                 << std::optional(SourceLink {0, 11, "notes.txt", 2});
        QTest::newRow("pytest") << "tests/test_x.py:8: AssertionError" << both
                                << std::optional(SourceLink {0, 17, "tests/test_x.py", 8});
        QTest::newRow("a path with spaces")
            << "my dir/a b.py:3: x" << both
            << std::optional(SourceLink {0, 15, "my dir/a b.py", 3});
        QTest::newRow("locations are not frames")
            << "notes.txt:2:second line" << int(TRACEBACK_FRAME) << std::optional<SourceLink>();
        QTest::newRow("a time of day") << "12:30:45 started" << both << std::optional<SourceLink>();
        QTest::newRow("a web address")
            << "http://localhost:8000: ready" << both << std::optional<SourceLink>();
        // The colon after the number is required, though it is not counted in the link's length.
        QTest::newRow("no colon after the number")
            << "notes.txt:2 was read" << both << std::optional<SourceLink>();
        QTest::newRow("an error message")
            << "ValueError: bad value 42" << both << std::optional<SourceLink>();
    }
    void links_in_a_line()
    {
        QFETCH(QString, line);
        QFETCH(int, forms);
        QFETCH(std::optional<SourceLink>, link);
        const std::optional<SourceLink> found = find_source_link(line, forms);
        // Comparing this first ends the test on a mismatch, so `found` is dereferenced below only
        // when it holds a link.
        QCOMPARE(found.has_value(), link.has_value());
        if (link) {
            QCOMPARE(found->path, link->path);
            QCOMPARE(found->line, link->line);
            QCOMPARE(found->start, link->start);
            QCOMPARE(found->length, link->length);
        }
    }

    void link_targets()
    {
        // An absolute path ignores the folder given as second argument; the relative ones below
        // are joined to it. In both cases "." and ".." are resolved.
        QCOMPARE(link_target("/a/b/../c.py", "/elsewhere"), QString("/a/c.py"));
        QCOMPARE(link_target("src/./x.c", "/work/project"), QString("/work/project/src/x.c"));
        QCOMPARE(link_target("../x.c", "/work/project"), QString("/work/x.c"));
    }

    // The interpreter's own traceback from a real run: its frames are links; hovering shows a
    // hand and an underline, a click opens the module at the failing line, selected, and the
    // innermost frame's line is marked in the tab.
    void traceback_link_opens_the_failing_line()
    {
        Fixture f;
        QVERIFY(f.run_program());
        // The text is polled even though the run has finished, since the view may receive the last
        // output later than that signal.
        QTRY_VERIFY_WITH_TIMEOUT(f.output()->toPlainText().contains("ValueError: bad value 42"),
                                 TIMEOUT_MS);
        const QString frame = QString("File \"%1\", line 3").arg(f.helper);
        QVERIFY2(f.output()->toPlainText().contains(frame), qPrintable(f.output()->toPlainText()));
        const QPoint point = point_of(f.output(), frame);

        QTest::mouseMove(f.output()->viewport(), point);
        QTRY_COMPARE(f.output()->viewport()->cursor().shape(), Qt::PointingHandCursor);
        const QList<QTextEdit::ExtraSelection> underline = f.output()->extraSelections();
        QCOMPARE(underline.size(), 1);
        QVERIFY(underline.first().format.fontUnderline());
        // The underline covers exactly the link, without the indentation before it or the function
        // name after it.
        QCOMPARE(underline.first().cursor.selectedText(), frame);

        QTest::mouseClick(f.output()->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(current_path(f.window), std::optional<QString>(f.helper));
        const QTextCursor cursor = f.window.current_editor()->textCursor();
        QCOMPARE(cursor.blockNumber() + 1, 3);
        QCOMPARE(cursor.selectedText(), QString("    raise ValueError('bad value %d' % total)"));
        // Opened after the run, the module still gets the failing line's mark.
        QCOMPARE(f.window.current_editor()->failing_line(), std::optional<int>(3));

        // The program's own frame goes back to its tab, which was open before.
        const int tabs = f.window.tabs()->count();
        QTest::mouseClick(f.output()->viewport(), Qt::LeftButton, {},
                          point_of(f.output(), QString("File \"%1\", line 3").arg(f.program)));
        QCOMPARE(current_path(f.window), std::optional<QString>(f.program));
        QCOMPARE(f.window.tabs()->count(), tabs);
        QCOMPARE(f.window.current_editor()->textCursor().selectedText(),
                 QString("helper.fail(21)"));

        // The next run starts clean and marks the innermost frame's line in the open module.
        f.window.tabs()->editor(f.window.tabs()->index_of_file(f.helper))->clear_failing_line();
        // The mark was cleared just above; otherwise the one left by the first run could satisfy
        // the last check.
        QVERIFY(f.run_program());
        const int helper_tab = f.window.tabs()->index_of_file(f.helper);
        QVERIFY(helper_tab >= 0);
        QTRY_COMPARE(f.window.tabs()->editor(helper_tab)->failing_line(), std::optional<int>(3));
    }

    // A click beside a link, past the end of its line, or a drag over it is no click on it.
    void only_a_click_on_the_link_follows_it()
    {
        Fixture f;
        QVERIFY(f.run_program());
        const QString frame = QString("File \"%1\", line 3").arg(f.helper);
        QTRY_VERIFY_WITH_TIMEOUT(f.output()->toPlainText().contains(frame), TIMEOUT_MS);
        const QPoint point = point_of(f.output(), frame);
        // Same height as the link but 4 pixels from the right edge, so only the horizontal
        // position tells it from a point on the link.
        const QPoint past_the_end(f.output()->viewport()->width() - 4, point.y());
        const QString before = *current_path(f.window);

        QTest::mouseMove(f.output()->viewport(), past_the_end);
        QTRY_COMPARE(f.output()->viewport()->cursor().shape(), Qt::IBeamCursor);
        QTest::mouseClick(f.output()->viewport(), Qt::LeftButton, {}, past_the_end);
        QCOMPARE(*current_path(f.window), before);

        // The press lands on the link, so only the movement before the release separates this from
        // a click. The selection shows that the drag worked as an ordinary text selection.
        QTest::mousePress(f.output()->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseMove(f.output()->viewport(), point + QPoint(60, 0));
        QTest::mouseRelease(f.output()->viewport(), Qt::LeftButton, {}, point + QPoint(60, 0));
        QVERIFY(f.output()->textCursor().hasSelection());
        QCOMPARE(*current_path(f.window), before);
    }

    // A file that is gone since the run, or a path that is a folder, only says so.
    void link_to_no_file_says_so()
    {
        Fixture f;
        QVERIFY(f.run_program());
        const QString frame = QString("File \"%1\", line 3").arg(f.helper);
        QTRY_VERIFY_WITH_TIMEOUT(f.output()->toPlainText().contains(frame), TIMEOUT_MS);
        // Removed only after the traceback is in the view, so the link's text is still there to
        // click while its target is gone.
        QVERIFY(QFile::remove(f.helper));
        const int tabs = f.window.tabs()->count();
        QTest::mouseClick(f.output()->viewport(), Qt::LeftButton, {}, point_of(f.output(), frame));
        QCOMPARE(f.status(), QString("Cannot open %1: there is no such file.").arg(f.helper));
        QCOMPARE(f.window.tabs()->count(), tabs);

        // No line of the output names the folder, so the window's method is called directly.
        QVERIFY(!f.window.open_source_link(f.folder, 1));
        QCOMPARE(f.status(), QString("Cannot open %1: it is not a file.").arg(f.folder));
        QCOMPARE(f.window.tabs()->count(), tabs);
    }

    // grep -n in the Terminal tab prints a path relative to the working folder.
    void terminal_location_opens_the_line()
    {
        Fixture f;
        f.window.terminal()->set_working_directory(f.folder);
        f.window.show_bottom_panel(PANE_TERMINAL);
        auto *view = f.window.terminal()->findChild<InlineInputOutput *>();
        QVERIFY(view);
        f.window.terminal()->_run_command("grep -n total helper.py main.py");
        const QString location = "helper.py:2:";
        // An echo of the command cannot satisfy this wait, because the command holds "helper.py"
        // without a line number.
        QTRY_VERIFY_WITH_TIMEOUT(view->toPlainText().contains(location), TIMEOUT_MS);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point_of(view, "helper.py:2"));
        QCOMPARE(current_path(f.window), std::optional<QString>(f.helper));
        QCOMPARE(f.window.current_editor()->textCursor().selectedText(),
                 QString("    total = value * 2"));
    }
};

QTEST_MAIN(TestSourceLinks)
#include "test_source_links.moc"
