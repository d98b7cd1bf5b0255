#include "analysis/check.h"
#include "app/document_session.h"
#include "app/issue_places.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>

Q_DECLARE_METATYPE(IssuePlace)

namespace {

// Three misspelt built-in names on lines 1, 3 and 4, and a correct line between.
const char THREE_ISSUES[] = "pritn(1)\nx = 1\nlenn(2)\ny = rnage(3)\n";
const QString PRITN = "Line 1: 'pritn' is not recognized. Check the spelling or name.";
const QString LENN = "Line 3: 'lenn' is not recognized. Check the spelling or name.";
const QString RNAGE = "Line 4: 'rnage' is not recognized. Check the spelling or name.";

struct Fixture
{
    explicit Fixture(const QString &text) { window.open_text(std::nullopt, text, false); }
    CodeEditor *editor() const { return window.current_editor(); }
    QString status() const { return window.statusBar()->currentMessage(); }

    TempHome home;
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    MainWindow window;
};

// The 1-based line and column of the editor's cursor.
QPair<int, int> place_of(const CodeEditor *editor)
{
    const QTextCursor cursor = editor->textCursor();
    return {cursor.blockNumber() + 1, cursor.positionInBlock() + 1};
}

void put_cursor(CodeEditor *editor, int line, int column)
{
    QTextCursor cursor(editor->document()->findBlockByNumber(line - 1));
    cursor.setPosition(cursor.position() + column - 1);
    editor->setTextCursor(cursor);
}

QString numbered_lines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QString("value_%1 = %1").arg(i));
    return lines.join('\n');
}

} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    // Return puts the cursor at the start of the line (or at the column given); numbers out of
    // range go to the nearest line and column.
    void go_to_line_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        // 20 lines "value_N = N"; line 7 is "value_7 = 7", 11 characters.
        QTest::newRow("a line") << "5" << 5 << 1;
        QTest::newRow("line and column") << "5:3" << 5 << 3;
        QTest::newRow("blanks around the numbers") << "  12 : 2 " << 12 << 2;
        QTest::newRow("the first line") << "1" << 1 << 1;
        QTest::newRow("the last line") << "20" << 20 << 1;
        QTest::newRow("line 0 is the first") << "0" << 1 << 1;
        QTest::newRow("a negative line is the first") << "-4" << 1 << 1;
        QTest::newRow("past the end is the last") << "999" << 20 << 1;
        QTest::newRow("a huge number is the last") << "99999999999999999999" << 20 << 1;
        QTest::newRow("a column past the line's end") << "7:999" << 7 << 12;
        QTest::newRow("column 0 is the first") << "7:0" << 7 << 1;
        QTest::newRow("the column after the last character") << "7:12" << 7 << 12;
    }
    void go_to_line()
    {
        QFETCH(QString, answer);
        QFETCH(int, line);
        QFETCH(int, column);
        Fixture f(numbered_lines(20));
        put_cursor(f.editor(), 9, 4);
        f.dialogs->answer_text(answer);
        f.window.go_to_line();
        QCOMPARE(f.dialogs->calls.size(), 1);
        const ScriptedDialogs::Call asked = f.dialogs->last();
        QCOMPARE(asked.kind, QString("getText"));
        QCOMPARE(asked.title, QString("Go to Line"));
        QCOMPARE(asked.text, QString("Line (or line:column), 1 to 20:"));
        // The current line is the default.
        QCOMPARE(asked.initial, QString("9"));
        QCOMPARE(place_of(f.editor()), qMakePair(line, column));
        QVERIFY(!f.editor()->textCursor().hasSelection());
    }

    void go_to_line_without_a_number_stays_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("status");
        QTest::newRow("cancelled") << "" << false << "before";
        QTest::newRow("letters") << "abc" << true << "Not a line number: abc";
        QTest::newRow("empty") << "" << true << "Not a line number: ";
        QTest::newRow("a colon without a column") << "3:" << true << "Not a line number: 3:";
    }
    void go_to_line_without_a_number_stays()
    {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(QString, status);
        Fixture f(numbered_lines(5));
        put_cursor(f.editor(), 2, 3);
        f.window.statusBar()->showMessage("before");
        f.dialogs->answer_text(answer, ok);
        f.window.go_to_line();
        QCOMPARE(place_of(f.editor()), qMakePair(2, 3));
        QCOMPARE(f.status(), status);
    }

    void go_to_line_centres_the_line()
    {
        Fixture f(numbered_lines(400));
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const int line_height = f.editor()->fontMetrics().height();
        const int middle = f.editor()->viewport()->height() / 2;
        QVERIFY(middle > 4 * line_height);
        for (const char *answer : {"250", "120:4", "300"}) {
            f.dialogs->answer_text(answer);
            f.window.go_to_line();
            QVERIFY(qAbs(f.editor()->cursorRect().center().y() - middle) <= line_height * 3 / 2);
        }
        QCOMPARE(place_of(f.editor()).first, 300);
    }

    // The spans of every list in the order of the text, with columns counted from 0 and the
    // message of each.
    void issue_places_of_a_check()
    {
        analysis::CheckResult result;
        result.syntax_errors
            = {IssueSpan {2, 3, 6}, IssueSpan {4, 0, std::nullopt}, IssueSpan {5, 2, 0}};
        result.keyword_errors = {IssueSpan {1, 0, 4}};
        result.name_errors = {IssueSpan {2, 0, 2}, IssueSpan {2, 2, 5}};
        result.messages = {"syntax 2", "syntax 4", "syntax 5", "keyword 1", "name 2a", "name 2b"};
        // Warnings have messages of their own and are visited too.
        result.warnings = {IssueSpan {3, 4, 8}, IssueSpan {1, 0, 4}};
        result.warning_messages = {"warning 3", "warning 1"};
        const QList<IssuePlace> places = issue_places(result);
        const QList<IssuePlace> expected = {
            {1, 0, 4, IssueKind::Keyword, "keyword 1"},
            {1, 0, 4, IssueKind::Warning, "warning 1"},
            {2, 0, 2, IssueKind::Name, "name 2a"},
            // Same column: the lists' order decides, syntax first.
            {2, 2, 5, IssueKind::Syntax, "syntax 2"},
            {2, 2, 5, IssueKind::Name, "name 2b"},
            {3, 4, 8, IssueKind::Warning, "warning 3"},
            // Without an end, or with one before the start: one character.
            {4, 0, 1, IssueKind::Syntax, "syntax 4"},
            {5, 1, 2, IssueKind::Syntax, "syntax 5"},
        };
        QCOMPARE(places.size(), expected.size());
        for (qsizetype i = 0; i < places.size(); ++i)
            QCOMPARE(places.at(i), expected.at(i));
    }

    // From wherever the cursor stands, F8 goes to the next issue and Shift+F8 to the previous
    // one, both wrapping, and the status bar shows the issue's message.
    void next_and_previous_issue_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("from the top") << 1 << 1 << QList<int> {+1} << QList<int> {3};
        QTest::newRow("from inside the first") << 1 << 3 << QList<int> {+1} << QList<int> {3};
        QTest::newRow("on through the file") << 2 << 1 << QList<int> {+1, +1} << QList<int> {3, 4};
        QTest::newRow("wrapping after the last")
            << 3 << 1 << QList<int> {+1, +1, +1} << QList<int> {4, 1, 3};
        QTest::newRow("back from the middle") << 2 << 1 << QList<int> {-1} << QList<int> {1};
        QTest::newRow("back wrapping before the first")
            << 1 << 1 << QList<int> {-1, -1} << QList<int> {4, 3};
        QTest::newRow("from the end of the text")
            << 5 << 1 << QList<int> {+1, -1} << QList<int> {1, 4};
        QTest::newRow("there and back")
            << 2 << 2 << QList<int> {+1, +1, -1, -1} << QList<int> {3, 4, 3, 1};
    }
    void next_and_previous_issue()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QList<int>, moves);
        QFETCH(QList<int>, lines);
        Fixture f(THREE_ISSUES);
        const QHash<int, QPair<int, QString>> issue
            = {{1, {1, PRITN}}, {3, {1, LENN}}, {4, {5, RNAGE}}};
        put_cursor(f.editor(), line, column);
        for (int i = 0; i < moves.size(); ++i) {
            f.window.go_to_issue(moves.at(i));
            const int expected_line = lines.at(i);
            QCOMPARE(place_of(f.editor()), qMakePair(expected_line, issue[expected_line].first));
            QCOMPARE(f.status(), issue[expected_line].second);
        }
    }

    void next_issue_without_issues()
    {
        Fixture f("x = 1\nprint(x)\n");
        put_cursor(f.editor(), 2, 3);
        f.window.go_to_issue(+1);
        QCOMPARE(place_of(f.editor()), qMakePair(2, 3));
        QCOMPARE(f.status(), QString("No issues in this file"));
    }

    // Clicking the header's badge lists the messages; choosing one goes to its line.
    void the_badge_lists_the_issues()
    {
        Fixture f(THREE_ISSUES);
        f.window.show();
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // The badge of an untitled tab shows no count; a file's does.
        f.window.current_session()->adopt_text(f.home.file("three.py"), THREE_ISSUES, false);
        QLabel *badge = f.window.tabs()->error_badge();
        QCOMPARE(badge->text(), QString("3"));
        QCOMPARE(badge->cursor().shape(), Qt::PointingHandCursor);
        QStringList entries;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions())
                entries.append(action->text());
            QAction *lenn = menu->actions().at(1);
            menu->close();
            lenn->trigger();
        });
        QTest::mouseClick(badge, Qt::LeftButton);
        QCOMPARE(entries, (QStringList {PRITN, LENN, RNAGE}));
        QCOMPARE(place_of(f.editor()), qMakePair(3, 1));
        QCOMPARE(f.status(), LENN);
    }

    // "Ln 12, Col 5" follows the cursor of the current tab; the cursor line's first message
    // stands beside it.
    void status_bar_shows_the_cursor_place_and_its_issue()
    {
        Fixture f(THREE_ISSUES);
        f.window.show();
        QLabel *place = f.window.cursor_place_label();
        QLabel *summary = f.window.issue_summary_label();
        const QList<QWidget *> permanent = f.window.statusBar()->findChildren<QWidget *>();
        QVERIFY(permanent.contains(place));
        QVERIFY(permanent.contains(summary));
        // The place is the right-most item.
        QVERIFY(place->geometry().left() > summary->geometry().left());

        put_cursor(f.editor(), 4, 7);
        QCOMPARE(place->text(), QString("Ln 4, Col 7"));
        QCOMPARE(summary->text(), RNAGE);
        QVERIFY(summary->isVisible());
        put_cursor(f.editor(), 2, 1);
        QCOMPARE(place->text(), QString("Ln 2, Col 1"));
        QVERIFY(summary->isHidden());
        QTest::keyClicks(f.editor(), "lenn = 1");
        QTest::keyClick(f.editor(), Qt::Key_Return);
        QCOMPARE(place->text(), QString("Ln 3, Col 1"));
        // "lenn" is defined now, so line 4 ("lenn(2)") has no issue.
        put_cursor(f.editor(), 4, 1);
        QVERIFY(summary->isHidden());

        // Another tab has its own place; without a tab nothing is shown.
        f.window.open_text(std::nullopt, "a\nbb\n", false);
        QCOMPARE(place->text(), QString("Ln 1, Col 1"));
        f.window.tabs()->set_current_index(0);
        QCOMPARE(place->text(), QString("Ln 4, Col 1"));
        f.window.close_tab(1);
        f.dialogs->answer_button(QMessageBox::Discard);
        f.window.close_tab(0);
        QCOMPARE(place->text(), QString());
    }

    // Hovering an underlined span shows its message; anywhere else no tip.
    void hovering_an_issue_shows_its_message()
    {
        Fixture f(THREE_ISSUES);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        CodeEditor *editor = f.editor();
        const auto point_at = [&](int line, int column) {
            QTextCursor at(editor->document()->findBlockByNumber(line - 1));
            at.setPosition(at.position() + column);
            const QRect rect = editor->cursorRect(at);
            // Inside the character that starts there.
            return rect.center() + QPoint(editor->fontMetrics().horizontalAdvance('x') / 2, 0);
        };
        const auto hover = [&](QPoint point) {
            // A tip fades out after a moment; the next hover starts without one.
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                return QString("(still shown)");
            QHelpEvent event(QEvent::ToolTip, point, editor->viewport()->mapToGlobal(point));
            QApplication::sendEvent(editor->viewport(), &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(hover(point_at(3, 0)), LENN);
        QCOMPARE(hover(point_at(3, 3)), LENN);
        QCOMPARE(hover(point_at(4, 6)), RNAGE);
        // Beside the spans: the "(" after a name, the indentation, a clean line, past the end.
        QCOMPARE(hover(point_at(3, 4)), QString());
        QCOMPARE(hover(point_at(4, 1)), QString());
        QCOMPARE(hover(point_at(2, 1)), QString());
        QCOMPARE(hover(point_at(1, 20)), QString());
    }
};

QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
