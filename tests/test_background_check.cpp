// The editor on a text checked in the background: keys typed into it come back as the same
// underlines, gutter lines, issue places, announced totals and suggestions as the plain check of
// the text as it stands gives.

#include "analysis/check.h"
#include "app/background_check.h"
#include "app/document_session.h"
#include "app/issue_places.h"
#include "ui/editor/editor.h"

#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Past the length from which every check runs in the background.
QString long_module()
{
    QString text = QStringLiteral("import os\n\n\nclass Store:\n");
    for (int i = 0; text.size() < 110'000; ++i) {
        text += QStringLiteral("    def method_%1(self, value):\n"
                               "        total = value + %1\n"
                               "        return total\n\n")
                    .arg(i);
    }
    return text;
}

} // namespace

class TestBackgroundCheck : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // No test leaves a check running into the next one, or into the program's end.
        QTRY_COMPARE(BackgroundCheck::live_threads(), 0);
    }

    // Each row types its keys at the end of line 6 (the first method's body), some after a
    // Return, waits for the check, and holds every indicator against the plain check.
    void typed_keys_reach_every_indicator_data()
    {
        QTest::addColumn<bool>("new_line");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("total");
        QTest::newRow("an open bracket: a syntax error") << false << " + (1" << 2;
        QTest::newRow("a misspelt built-in: a name issue") << true << "pritn(total)" << 1;
        QTest::newRow("a misspelt keyword and a syntax error") << true << "improt os" << 2;
    }
    void typed_keys_reach_every_indicator()
    {
        QFETCH(bool, new_line);
        QFETCH(QString, keys);
        QFETCH(int, total);
        CodeEditor editor;
        QSignalSpy announced(&editor, &CodeEditor::diagnostics_changed);
        editor.set_exact_text(long_module());
        DocumentSession *session = editor.session();
        QVERIFY(session->checks_in_background());
        QTRY_VERIFY(session->is_checked());
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.last().first().toInt(), 0);
        QCOMPARE(editor._completion_model->stringList(),
                 *analysis::check_text(long_module(), 1).suggestions);

        QTextCursor cursor(editor.document()->findBlockByNumber(5));
        cursor.movePosition(QTextCursor::EndOfBlock);
        editor.setTextCursor(cursor);
        if (new_line)
            QTest::keyClick(&editor, Qt::Key_Return);
        QTest::keyClicks(&editor, keys);
        QTRY_VERIFY(session->is_checked());

        const int line = editor.textCursor().blockNumber() + 1;
        const analysis::CheckResult plain = analysis::check_text(editor.exact_text(), line);
        QCOMPARE(plain.total(), total);
        QCOMPARE(editor._syntax_errors, plain.syntax_errors);
        QCOMPARE(editor._keyword_errors, plain.keyword_errors);
        QCOMPARE(editor._name_errors, plain.name_errors);
        QCOMPARE(editor.get_error_messages(), plain.messages);
        QCOMPARE(session->issue_count(), total);
        QCOMPARE(editor.issue_places(), issue_places(plain));
        // Next Issue goes to the first issue of the text as it stands.
        editor.moveCursor(QTextCursor::Start);
        const std::optional<IssuePlace> first = editor.go_to_issue(+1);
        QVERIFY(first);
        QCOMPARE(*first, issue_places(plain).first());
        // The gutter reads the same lines.
        QSet<int> lines;
        for (const QList<IssueSpan> *list :
             {&plain.syntax_errors, &plain.keyword_errors, &plain.name_errors}) {
            for (const IssueSpan &span : *list)
                lines.insert(span.line);
        }
        QCOMPARE(editor._error_line_numbers(), lines);
        // A text that parses announces its new total, and one that does not keeps the last.
        QCOMPARE(announced.last().first().toInt(), plain.parsed ? total : 0);
        if (plain.parsed)
            QCOMPARE(editor._completion_model->stringList(), *plain.suggestions);
    }
};

QTEST_MAIN(TestBackgroundCheck)
#include "test_background_check.moc"
