/*
 * Runs a code editor widget over short Python texts and compares the issue lists, announced
 * totals, completion order and messages it holds afterwards. Setting or editing the text triggers
 * a check, which fills the issue lists and signals the total when it differs from the last one.
 * The assertions follow each edit directly, with no wait on the event loop, so they also require
 * that work to finish before the edit call returns. One case drives a whole main window and
 * follows the total to its title, badge and session.
 */
#include "analysis/editor_text.h"
#include "app/document_session.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QTextBlock>

namespace {

void move_cursor_to_line(CodeEditor &editor, int line)
{
    QTextCursor cursor(editor.document()->findBlockByNumber(line - 1));
    editor.setTextCursor(cursor);
}

} // namespace

// Qt Test runs each private slot as a separate case. Every case builds its own editor or window,
// so none depends on the lists or total left by another.
class TestAnalysisEditor : public QObject
{
    Q_OBJECT
private slots:
    void a_text_change_fills_the_lists_and_announces_the_total()
    {
        CodeEditor editor;
        QSignalSpy announced(&editor, &CodeEditor::diagnostics_changed);
        editor.setPlainText("x = 5\npritn(x)");
        QCOMPARE(editor._name_errors, (QList<IssueSpan> {{2, 0, 5}}));
        QVERIFY(editor._syntax_errors.isEmpty());
        QVERIFY(editor._keyword_errors.isEmpty());
        QCOMPARE(editor._last_diag_count, 1);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().first().toInt(), 1);
        QCOMPARE(editor._error_line_numbers(), QSet<int> {2});
        QCOMPARE(editor.get_error_messages(),
                 QStringList {"Line 2: 'pritn' is not recognized. Check the spelling or name."});
        // The current line plus one underline per span.
        QCOMPARE(editor.extraSelections().size(), 2);
    }

    // A file with thousands of issues underlines those around the view and follows it as it
    // scrolls; the check still counts every one.
    void many_issues_are_underlined_around_the_view()
    {
        const int lines = 5000;
        CodeEditor editor;
        editor.resize(600, 400);
        editor.show();
        // The underlined range depends on the visible part of the text, so the editor needs its
        // real size on screen before the text is set.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.setPlainText(QString("pritn(1)\n").repeated(lines));
        QCOMPARE(editor._name_errors.size(), lines);
        const auto underlined_lines = [&] {
            QList<int> found;
            for (const QTextEdit::ExtraSelection &mark :
                 editor.selections(CodeEditor::SelectionKind::Issues))
                found.append(mark.cursor.block().blockNumber() + 1);
            return found;
        };
        // The first and last entries are read as the topmost and bottommost underlined lines, so
        // this relies on the selections being in document order.
        QList<int> shown = underlined_lines();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.size() < lines / 10);
        QCOMPARE(shown.first(), 1);

        editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum());
        shown = underlined_lines();
        QVERIFY(shown.size() < lines / 10);
        QCOMPARE(shown.last(), lines);
        const int top = editor.cursorForPosition(QPoint(0, 0)).blockNumber() + 1;
        QVERIFY(shown.contains(top));
        QVERIFY(!shown.contains(1));
    }

    void the_first_total_is_announced_even_when_zero_and_then_only_changes()
    {
        CodeEditor editor;
        // The starting total of -1 equals no real count, so even a clean first text differs from
        // it and gets announced as 0.
        QCOMPARE(editor._last_diag_count, -1);
        QSignalSpy announced(&editor, &CodeEditor::diagnostics_changed);
        editor.setPlainText("x = 1\n");
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.takeFirst().first().toInt(), 0);
        editor.setPlainText("y = 2\n");
        // Neither the new text nor this explicit repeat moves the total from 0, so both must stay
        // silent.
        editor._check_errors();
        QCOMPARE(announced.size(), 0);
        editor.setPlainText("lenn\n");
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.takeFirst().first().toInt(), 1);
    }

    void a_text_that_does_not_parse_keeps_total_and_suggestions()
    {
        CodeEditor editor;
        editor.setPlainText("lenn\nvalue = 1\n");
        QCOMPARE(editor._last_diag_count, 1);
        const QStringList suggestions = editor._completion_model->stringList();
        QVERIFY(suggestions.contains("value"));

        // Watching starts after the first text, so its announcement of 1 isn't counted and any
        // signal seen here comes from the broken text.
        QSignalSpy announced(&editor, &CodeEditor::diagnostics_changed);
        editor.setPlainText("improt os\n");
        QCOMPARE(announced.size(), 0);
        // The total stays at the 1 found for "lenn" although the lists now hold one syntax and one
        // keyword error. While a text doesn't parse, the total and the list sizes can disagree.
        QCOMPARE(editor._last_diag_count, 1);
        QCOMPARE(editor._completion_model->stringList(), suggestions);
        QCOMPARE(editor._syntax_errors.size(), 1);
        QCOMPARE(editor._keyword_errors, (QList<IssueSpan> {{1, 0, 6}}));
        QVERIFY(editor._name_errors.isEmpty());
        QCOMPARE(editor.get_error_messages(),
                 (QStringList {"Line 1: Syntax error near 'improt os'.",
                               "Line 1: 'improt' is not valid Python. Did you mean 'import'?"}));
        // One current line plus the syntax and keyword underlines makes three.
        QCOMPARE(editor.extraSelections().size(), 3);
    }

    // A listener may answer the signal by checking again and asking for the messages; the nested
    // check must find the total unchanged and end the nesting.
    void a_listener_that_checks_again_ends_the_nesting()
    {
        CodeEditor editor;
        int depth = 0;
        int deepest = 0;
        QList<int> message_counts;
        // Depth goes up before the nested check and down after it, so a signal sent from inside
        // that check would push the deepest value to 2. The new total must be stored before the
        // signal goes out, or the nested check would see a change again and recurse.
        connect(&editor, &CodeEditor::diagnostics_changed, &editor, [&](int) {
            ++depth;
            deepest = std::max(deepest, depth);
            editor._check_errors();
            message_counts.append(int(editor.get_error_messages().size()));
            --depth;
        });
        QSignalSpy announced(&editor, &CodeEditor::diagnostics_changed);
        editor.setPlainText("elf\npritn(1)\n");
        QCOMPARE(announced.size(), 1);
        // "elf" counts twice and "pritn" once, which makes 3.
        QCOMPARE(announced.first().first().toInt(), 3);
        QCOMPARE(deepest, 1);
        QCOMPARE(message_counts, QList<int> {3});

        editor.setPlainText("x = 1\n");
        QCOMPARE(announced.size(), 2);
        QCOMPARE(message_counts, (QList<int> {3, 0}));
        QCOMPARE(deepest, 1);
    }

    void get_error_messages_checks_the_current_text_first()
    {
        CodeEditor editor;
        editor.setPlainText("x = 1\n");
        // Stale lists, as a caller might leave them: the messages describe the text instead.
        editor._name_errors = {{9, 0, 3}};
        // The call has to come before the look at the list: it runs the check that replaces the
        // planted span.
        QVERIFY(editor.get_error_messages().isEmpty());
        QVERIFY(editor._name_errors.isEmpty());
    }

    void the_cursor_line_ranks_the_enclosing_definition_first()
    {
        CodeEditor editor;
        editor.setPlainText("import math\n\ndef area(radius):\n    result = math.pi * radius ** 2\n"
                            "    return result\n\nsize = 3\nprint(area(size))");
        QCOMPARE(editor._completion_model->stringList().mid(0, 5),
                 (QStringList {"area", "math", "radius", "result", "size"}));
        move_cursor_to_line(editor, 4);
        editor._check_errors();
        QCOMPARE(editor._completion_model->stringList().mid(0, 5),
                 (QStringList {"area", "radius", "result", "math", "size"}));
    }

    void the_check_sees_the_document_lines_and_characters()
    {
        // What tools feed the check must be what the editor's own text reads back as.
        const QString raw
            = QString::fromUtf8("a = 1\u2029b\u00a0= 2\r\nc\u2028d\rlenn\uFDD0e\uFDD1f");
        CodeEditor editor;
        editor.setPlainText(raw);
        QCOMPARE(editor.exact_text(), analysis::editor_text(raw));
        // Blocks are one more than the newlines between them, so the converted text must have a
        // newline exactly where the document starts a new block.
        QCOMPARE(editor.document()->blockCount(), int(analysis::editor_text(raw).count('\n')) + 1);
    }

    // The window counts the messages of the open file in its title and in the editor's header,
    // and follows every change of the total. Each edit is checked once: the title and the badge
    // read the published result instead of checking again.
    void the_window_title_and_badge_follow_the_issues()
    {
        // Declared before the window so that it is destroyed after it.
        TempHome home;
        ScriptedDialogs::install();
        const QString path = home.file("a.py");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x = 1\nlenn\nelf\n");
        file.close();

        MainWindow window;
        QVERIFY(!window.current_editor());
        QVERIFY(window.open_file(path));
        QCOMPARE(window.windowTitle(), QString("a.py    3 \u2014 Duvo"));
        QCOMPARE(window.tabs()->error_badge()->text(), QString("3"));
        QCOMPARE(window.current_session()->issue_count(), 3);
        // Created after the file is opened, so it counts only the checks caused by the edits
        // below.
        QSignalSpy checks(window.current_session(), &DocumentSession::check_changed);

        QTextCursor cursor(window.current_editor()->document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.deletePreviousChar(); // "lenn" becomes "len", a built-in
        QCOMPARE(window.windowTitle(), QString("*a.py    2 \u2014 Duvo"));
        QCOMPARE(window.tabs()->error_badge()->text(), QString("2"));
        QCOMPARE(checks.size(), 1);
        QCOMPARE(window.current_editor()->_last_diag_count, 2);

        // The cursor still stands where the character was deleted, at the end of "len".
        cursor.insertText("("); // "len(" leaves a bracket open: the editor keeps its total
        QCOMPARE(checks.size(), 2);
        QCOMPARE(window.current_editor()->_last_diag_count, 2);
        cursor.deletePreviousChar();
        QCOMPARE(checks.size(), 3);
        QCOMPARE(window.windowTitle(), QString("*a.py    2 \u2014 Duvo"));
        QTextCursor last(window.current_editor()->document()->findBlockByNumber(2));
        // For a block after the first, Qt's selection also takes in the separator before it, so
        // the whole "elf" line goes in one edit and causes one check. Its two issues go with it,
        // taking the total from 2 to 0, and the title then shows no number.
        last.select(QTextCursor::BlockUnderCursor);
        last.removeSelectedText();
        QCOMPARE(window.windowTitle(), QString("*a.py \u2014 Duvo"));
        QCOMPARE(window.tabs()->error_badge()->text(), QString());
        QCOMPARE(checks.size(), 4);
        QCOMPARE(window.current_editor()->_last_diag_count, 0);
    }

    void spans_past_a_line_separator_quote_their_own_line()
    {
        CodeEditor editor;
        editor.setPlainText(QString::fromUtf8("s = 'a\u2028b'\nlenn\n"));
        QCOMPARE(editor._name_errors, (QList<IssueSpan> {{2, 0, 4}}));
        QCOMPARE(editor.get_error_messages(),
                 QStringList {"Line 2: 'lenn' is not recognized. Check the spelling or name."});
    }
};

// Supplies a main function that creates the application object, which widgets need before they can
// be built.
QTEST_MAIN(TestAnalysisEditor)
#include "test_analysis_editor.moc"
