// Breakpoints as a document keeps them: lines that move with edits, a reload that keeps them, the
// remembered project that brings them back, and the gutter that shows and toggles them.

#include "app/document_session.h"
#include "app/recent_project.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

namespace {

// Numbered lines the check finds nothing in: "v1 = 1" … "v10 = 10".
QString numbered_lines(int count = 10)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("v%1 = %1").arg(i));
    return lines.join('\n');
}

// A cursor at a 1-based line and a 0-based column.
QTextCursor at(QTextDocument *document, int line, int column = 0)
{
    QTextCursor cursor(document->findBlockByNumber(line - 1));
    cursor.setPosition(cursor.position() + column);
    return cursor;
}

using Edit = std::function<void(QTextDocument *)>;

void write_text(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening for writing empties an existing file, which lets the reload test replace ten lines
    // with seven. A failed or short write ends the whole test program, as the checks after it
    // would be reading the wrong text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The centre of a line's dot in the gutter, in the gutter's coordinates.
QPoint dot_centre(CodeEditor &editor, int line)
{
    // cursorRect answers in the viewport's coordinates and depends on the layout. The height
    // carries over to the gutter because the two start at the same top edge; the x comes from the
    // breakpoint strip instead. The line has to be scrolled into view for a click there to land.
    const QRect row = editor.cursorRect(at(editor.document(), line));
    return QPoint(editor.breakpoint_margin_width() / 2, row.center().y());
}

} // namespace

// Lets a std::function travel through the QVariant that holds a test column, for addColumn and
// QFETCH. The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

class TestBreakpoints : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so the dialogs
    // are installed anew every time.
    void init() { _dialogs = ScriptedDialogs::install(); }

    void lines_move_with_edits_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QList<int>>("lines");
        // How often the lines were announced as changed.
        QTest::addColumn<int>("announced");
        // The breakpoints start on lines 4 and 7.
        QTest::newRow("a line inserted above both")
            << Edit([](QTextDocument *d) { at(d, 2).insertText("new\n"); }) << QList<int> {5, 8}
            << 1;
        QTest::newRow("a line inserted between")
            << Edit([](QTextDocument *d) { at(d, 5).insertText("new\n"); }) << QList<int> {4, 8}
            << 1;
        QTest::newRow("lines inserted below")
            << Edit([](QTextDocument *d) { at(d, 9).insertText("a\nb\n"); }) << QList<int> {4, 7}
            << 0;
        QTest::newRow("a line deleted above") << Edit([](QTextDocument *d) {
            QTextCursor cursor = at(d, 1);
            cursor.setPosition(at(d, 2).position(), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }) << QList<int> {3, 6} << 1;
        // The selection ends exactly where the first breakpoint's line begins. That line is joined
        // to the emptied start of the text and must keep its breakpoint: 4 - 3 = 1 and 7 - 3 = 4.
        QTest::newRow("three lines deleted above") << Edit([](QTextDocument *d) {
            QTextCursor cursor = at(d, 1);
            cursor.setPosition(at(d, 4).position(), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }) << QList<int> {1, 4} << 1;
        QTest::newRow("a line break typed at the start of the line takes it down")
            << Edit([](QTextDocument *d) { at(d, 4).insertText("\n"); }) << QList<int> {5, 8} << 1;
        QTest::newRow("a line break typed at the end of the line leaves it")
            << Edit([](QTextDocument *d) { at(d, 4, 6).insertText("\n"); }) << QList<int> {4, 8}
            << 1;
        QTest::newRow("text typed at the start of the line leaves it")
            << Edit([](QTextDocument *d) { at(d, 4).insertText("x = "); }) << QList<int> {4, 7}
            << 0;
        QTest::newRow("joined to the line above, it goes along")
            << Edit([](QTextDocument *d) { at(d, 4).deletePreviousChar(); }) << QList<int> {3, 6}
            << 1;
        QTest::newRow("two breakpoints on one line become one") << Edit([](QTextDocument *d) {
            QTextCursor cursor = at(d, 4, 3);
            cursor.setPosition(at(d, 7, 2).position(), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }) << QList<int> {4} << 1;
        QTest::newRow("everything deleted") << Edit([](QTextDocument *d) {
            QTextCursor cursor(d);
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
        }) << QList<int> {1} << 1;
        // Three lines go in above, taking the breakpoints to 7 and 10, and the undo brings them
        // back. Each step is announced, hence 2, although the lines end where they began.
        QTest::newRow("an insertion undone") << Edit([](QTextDocument *d) {
            at(d, 2).insertText("a\nb\nc\n");
            d->undo();
        }) << QList<int> {4, 7} << 2;
        QTest::newRow("a deletion undone") << Edit([](QTextDocument *d) {
            QTextCursor cursor = at(d, 1);
            cursor.setPosition(at(d, 3).position(), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            d->undo();
        }) << QList<int> {4, 7} << 2;
    }
    void lines_move_with_edits()
    {
        QFETCH(Edit, edit);
        QFETCH(QList<int>, lines);
        QFETCH(int, announced);
        DocumentSession session;
        session.set_exact_text(numbered_lines());
        // Given out of order on purpose: the session answers in ascending order.
        session.set_breakpoint_lines({7, 4});
        QCOMPARE(session.breakpoint_lines(), (QList<int> {4, 7}));
        // Attached after the starting lines are set, so that only what the edit causes is counted.
        QSignalSpy changed(&session, &DocumentSession::breakpoints_changed);

        edit(session.document());
        // An emptied document settles once the event loop is back.
        QTRY_COMPARE(session.breakpoint_lines(), lines);
        // Compared once the lines have settled, so an announcement made from the event loop is
        // counted too.
        QCOMPARE(changed.count(), announced);
    }

    void toggling_adds_and_removes()
    {
        DocumentSession session;
        session.set_exact_text(numbered_lines());
        QSignalSpy changed(&session, &DocumentSession::breakpoints_changed);
        session.toggle_breakpoint(3);
        session.toggle_breakpoint(9);
        QCOMPARE(session.breakpoint_lines(), (QList<int> {3, 9}));
        QVERIFY(session.has_breakpoint(9));
        session.toggle_breakpoint(3);
        QCOMPARE(session.breakpoint_lines(), QList<int> {9});
        // Two additions and one removal, each announced by itself.
        QCOMPARE(changed.count(), 3);
        // Lines the text does not have are not kept.
        session.set_breakpoint_lines({0, -2, 10, 11, 40});
        // The text has ten lines, so of the five numbers only 10 is a line. The earlier 9 is gone
        // as well: setting the lines replaces the list and does not add to it.
        QCOMPARE(session.breakpoint_lines(), QList<int> {10});
    }

    void replacing_the_text_keeps_the_line_numbers()
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("a.py");
        write_text(path, numbered_lines().toUtf8());
        DocumentSession session;
        QVERIFY(session.load(path, nullptr));
        session.set_breakpoint_lines({2, 6, 9});
        QSignalSpy changed(&session, &DocumentSession::breakpoints_changed);

        // Changed on disk: a reload keeps what still exists.
        write_text(path, numbered_lines(7).toUtf8());
        QVERIFY(session.reload());
        // The new text has seven lines, so 9 is dropped while 2 and 6 keep their numbers.
        QCOMPARE(session.breakpoint_lines(), (QList<int> {2, 6}));
        QCOMPARE(changed.count(), 1);
        write_text(path, numbered_lines(12).toUtf8());
        QVERIFY(session.reload());
        QCOMPARE(session.breakpoint_lines(), (QList<int> {2, 6}));
        QCOMPARE(changed.count(), 1);
    }

    void the_remembered_project_keeps_them()
    {
        TempHome home;
        const QString project = home.file("p");
        const QString a = project + "/a.py";
        const QString b = project + QString::fromUtf8("/b\u00e9.py");
        write_recent_project(
            {project, {a, b}, a, {{b, {3, 14}}, {a, {1}}, {project + "/c.py", {}}}});
        // Files in name order, lines without a fraction, a file with none left out.
        QCOMPARE(file_bytes(recent_project_file()),
                 QByteArray(R"({"project": ")" + project.toUtf8() + R"(", "file": ")" + a.toUtf8()
                            + R"(", "files": [")" + a.toUtf8() + R"(", ")" + project.toUtf8()
                            + R"(/b\u00e9.py"], "breakpoints": {")" + a.toUtf8() + R"(": [1], ")"
                            + project.toUtf8() + R"(/b\u00e9.py": [3, 14]}})"));
        const std::optional<RememberedProject> back = read_recent_project();
        QVERIFY(back);
        // Reading undoes the escape, as the key equals the path with the real letter. The file
        // whose list was empty is absent from the map.
        QCOMPARE(back->breakpoints, (QMap<QString, QList<int>> {{a, {1}}, {b, {3, 14}}}));

        // Without breakpoints the member is left out, as older files have it.
        write_recent_project({project, {a}, a, {}});
        QVERIFY(!file_bytes(recent_project_file()).contains("\"breakpoints\""));
        QVERIFY(read_recent_project()->breakpoints.isEmpty());
    }

    void unusable_breakpoint_entries_are_passed_over_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("whole numbers") << QByteArray(R"([2, 5])") << QList<int> {2, 5};
        // JSON has a single number type, so 2.0 is the whole number 2 and is accepted.
        QTest::newRow("written with a fraction") << QByteArray(R"([2.0])") << QList<int> {2};
        // Each entry fails for its own reason: 0 and -1 lie below the first line, 2.5 is not
        // whole, "3" and null are no numbers, and 1e12 does not fit an int. The 4 at the end shows
        // that reading goes on past them.
        QTest::newRow("not lines")
            << QByteArray(R"([0, -1, 2.5, "3", null, 1e12, 4])") << QList<int> {4};
        QTest::newRow("not a list") << QByteArray(R"("7")") << QList<int> {};
    }
    void unusable_breakpoint_entries_are_passed_over()
    {
        QFETCH(QByteArray, member);
        QFETCH(QList<int>, lines);
        TempHome home;
        write_text(recent_project_file(),
                   R"({"project": "/p", "file": "/p/a.py", "breakpoints": {"/p/a.py": )" + member
                       + R"(, "": [1]}})");
        const std::optional<RememberedProject> read = read_recent_project();
        QVERIFY(read);
        QCOMPARE(read->current, std::optional<QString>("/p/a.py"));
        // For the row that is not a list this holds whether the path is missing or has an empty
        // list, since value() gives an empty list for an unknown key.
        QCOMPARE(read->breakpoints.value("/p/a.py"), lines);
        // The entry under an empty path has a usable list, [1], so it is the path alone that rules
        // it out.
        QVERIFY(!read->breakpoints.contains(""));
        // A breakpoints member that is no object leaves the rest readable.
        write_text(recent_project_file(), R"({"project": "/p", "breakpoints": [1, 2]})");
        QVERIFY(read_recent_project());
        QVERIFY(read_recent_project()->breakpoints.isEmpty());
    }

    void they_survive_a_restart()
    {
        TempHome home;
        const QString project = home.file("proj");
        QDir().mkpath(project);
        const QString a = project + "/a.py";
        const QString b = project + "/b.py";
        write_text(a, numbered_lines().toUtf8());
        write_text(b, numbered_lines().toUtf8());
        {
            // The first window lives in its own scope, so it is closed and destroyed before the
            // second one reads what it left behind.
            MainWindow window;
            window.open_project(project);
            QVERIFY(window.open_file(a));
            QVERIFY(window.open_file(b));
            // The file opened first is tab 0. This sets a breakpoint in a tab that is not current,
            // so that background tabs are covered as well.
            window.tabs()->session(0)->toggle_breakpoint(3);
            CodeEditor *editor = window.current_editor();
            editor->setTextCursor(at(editor->document(), 8));
            window.toggle_breakpoint();
            // An edit above moves it, and the moved line is what is remembered.
            at(editor->document(), 1).insertText("# new first line\n");
            QCOMPARE(editor->session()->breakpoint_lines(), QList<int> {9});
            QVERIFY(window.save_file());
            window.close();
        }
        // No project or file is opened here: both tabs have to come from what the first window
        // remembered.
        MainWindow window;
        QCOMPARE(window.tabs()->count(), 2);
        QCOMPARE(window.tabs()->session(window.tabs()->index_of_path(a))->breakpoint_lines(),
                 QList<int> {3});
        QCOMPARE(window.tabs()->session(window.tabs()->index_of_path(b))->breakpoint_lines(),
                 QList<int> {9});
    }

    void the_gutter_shows_and_toggles_them()
    {
        CodeEditor editor;
        // High enough to leave empty gutter below the ten lines, which a later click needs.
        editor.resize(400, 300);
        editor.setPlainText(numbered_lines());
        editor.show();
        // The clicks, cursorRect and the grabbed images all depend on a finished layout, so the
        // window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *gutter = editor.findChild<LineNumberArea *>();
        QVERIFY(gutter);

        // The dot stands left of the number, in a strip of its own.
        QVERIFY(editor.breakpoint_margin_width() > 0);
        QCOMPARE(gutter->width(), editor.line_number_area_width());

        QTest::mouseClick(gutter, Qt::LeftButton, {}, dot_centre(editor, 5));
        // Four pixels from the right edge is over the number and not the dot: the whole width of
        // the gutter toggles.
        QTest::mouseClick(gutter, Qt::LeftButton, {},
                          QPoint(gutter->width() - 4, dot_centre(editor, 2).y()));
        QCOMPARE(editor.session()->breakpoint_lines(), (QList<int> {2, 5}));
        QTest::mouseClick(gutter, Qt::LeftButton, {}, dot_centre(editor, 5));
        QCOMPARE(editor.session()->breakpoint_lines(), QList<int> {2});
        // Right-clicks and clicks below the last line toggle nothing.
        QTest::mouseClick(gutter, Qt::RightButton, {}, dot_centre(editor, 3));
        QTest::mouseClick(gutter, Qt::LeftButton, {}, QPoint(4, gutter->height() - 2));
        QCOMPARE(editor.session()->breakpoint_lines(), QList<int> {2});

        const QImage image = gutter->grab().toImage();
        auto colour_at = [&](int line) {
            // The grabbed image is in device pixels and the centre in logical ones, so on a scaled
            // screen the point has to be multiplied to hit the dot.
            const QPoint centre = dot_centre(editor, line) * image.devicePixelRatio();
            return image.pixelColor(centre).name();
        };
        QCOMPARE(colour_at(2), QString("#e51400"));
        QCOMPARE(colour_at(3), QString("#1e1e1e"));

        // The paused line: an arrow over the dot and a background that follows the line.
        editor.set_execution_line(2);
        QCOMPARE(editor.execution_line(), 2);
        const QImage paused = gutter->grab().toImage();
        const QPoint arrow = dot_centre(editor, 2) * paused.devicePixelRatio();
        QCOMPARE(paused.pixelColor(arrow).name(), QString("#ffcc00"));
        const auto marks = editor.selections(CodeEditor::SelectionKind::ExecutionLine);
        QCOMPARE(marks.size(), 1);
        QVERIFY(marks.first().format.property(QTextFormat::FullWidthSelection).toBool());
        // One line inserted above moves the paused line and the breakpoint together, from 2 to 3.
        at(editor.document(), 1).insertText("new\n");
        QCOMPARE(editor.execution_line(), 3);
        QCOMPARE(editor.session()->breakpoint_lines(), QList<int> {3});
        editor.set_execution_line(0);
        QCOMPARE(editor.execution_line(), 0);
        QVERIFY(editor.selections(CodeEditor::SelectionKind::ExecutionLine).isEmpty());
    }

    void other_selections_stay_beside_the_paused_line()
    {
        CodeEditor editor;
        editor.setPlainText(numbered_lines());
        QTextEdit::ExtraSelection match;
        match.cursor = at(editor.document(), 4);
        // The anchor stays at the start of the line, so the match covers all of "v4 = 4". Its text
        // tells it apart from the paused line's mark, which sits on the same line.
        match.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        editor.set_selections(CodeEditor::SelectionKind::SearchMatches, {match});
        editor.set_execution_line(4);
        editor.set_frame_line(6);
        // Current line, the paused line, the chosen frame's line, then the find match on top.
        const QList<QTextEdit::ExtraSelection> all = editor.extraSelections();
        QCOMPARE(all.size(), 4);
        QCOMPARE(all.at(1).cursor.blockNumber(), 3);
        QCOMPARE(all.at(2).cursor.blockNumber(), 5);
        QCOMPARE(all.at(3).cursor.selectedText(), QString("v4 = 4"));
        editor.set_frame_line(0);
        // Clearing the frame line takes away its own mark and leaves the other three.
        QCOMPARE(editor.extraSelections().size(), 3);
    }

private:
    ScriptedDialogs *_dialogs = nullptr;
};

// The tests show widgets, so they need the full application object that this macro creates.
QTEST_MAIN(TestBreakpoints)
#include "test_breakpoints.moc"
