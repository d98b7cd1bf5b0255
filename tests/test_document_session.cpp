#include "analysis/check.h"
#include "app/background_check.h"
#include "app/document_session.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Long enough to be checked in the background from its first check on: one class of many
// methods, with a misspelt built-in in each and a name only a package defines at the end.
QString long_module()
{
    QString text = QStringLiteral("import os\n\n\nclass Store:\n");
    for (int i = 0; text.size() < 110'000; ++i) {
        text += QStringLiteral("    def method_%1(self, value):\n"
                               "        total = value + %1\n"
                               "        if total > 3:\n"
                               "            print(total, os.sep)\n"
                               "        return lenn(total)\n\n")
                    .arg(i);
    }
    return text + QStringLiteral("print(__path__)\n");
}

// Empty when the two results are the same, else what differs.
QString difference(const analysis::CheckResult &got, const analysis::CheckResult &plain)
{
    QStringList differ;
    if (got.syntax_errors != plain.syntax_errors)
        differ << "syntax spans";
    if (got.keyword_errors != plain.keyword_errors)
        differ << "keyword spans";
    if (got.name_errors != plain.name_errors)
        differ << "name spans";
    if (got.parsed != plain.parsed)
        differ << "parsed";
    if (got.suggestions != plain.suggestions)
        differ << "suggestions";
    if (got.messages != plain.messages)
        differ << "messages: " + got.messages.join(" | ") + " against "
                + plain.messages.join(" | ");
    if (got.warnings != plain.warnings || got.warning_messages != plain.warning_messages)
        differ << "warnings";
    return differ.join("; ");
}

// What typing does to a text, a few characters at a time: brackets and quotes left open, lines
// broken and joined, names misspelt.
const QStringList TYPED_PIECES
    = {"(", ")", "x", " = ", ":", "\n", "pritn", "\"", "#", "    ", "[1, ", "lambda",
       // Characters a document keeps as they are, and ones it turns into block breaks.
       "\u00a0", "\u2028", "\u2029", "a\r\nb"};

void edit_at_random(QTextDocument *document, QRandomGenerator &random, int around)
{
    QTextCursor cursor(document);
    const int last = document->characterCount() - 1;
    const int at = std::clamp(around + int(random.bounded(-200, 200)), 0, last);
    cursor.setPosition(at);
    if (random.bounded(3) == 0) {
        cursor.setPosition(std::min(last, at + int(random.bounded(1, 6))), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        cursor.insertText(TYPED_PIECES[random.bounded(int(TYPED_PIECES.size()))]);
    }
}

} // namespace

class TestDocumentSession : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // No test leaves a check running into the next one, or into the program's end.
        QTRY_COMPARE(BackgroundCheck::live_threads(), 0);
    }

    // The first check of an opened file reads the text as the file has it: a paragraph
    // separator inside a string is no line break, so the string is no unterminated one.
    void an_opened_file_is_checked_as_the_file_has_it_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("paragraph separator") << QByteArray("s = 'a\xe2\x80\xa9"
                                                           "b'\nprint(s)\n");
        QTest::newRow("text-frame characters") << QByteArray("x = '\xef\xb7\x90\xef\xb7\x91'\n");
    }
    void an_opened_file_is_checked_as_the_file_has_it()
    {
        QFETCH(QByteArray, bytes);
        TempHome home;
        ScriptedDialogs::install();
        const QString path = home.file("kept.py");
        write_bytes(path, bytes);
        DocumentSession session;
        QSignalSpy published(&session, &DocumentSession::check_changed);
        QVERIFY(session.load(path, nullptr));
        QCOMPARE(published.size(), 1);
        QCOMPARE(session.check_result().messages, QStringList());
        QCOMPARE(session.exact_text().toUtf8(), bytes);
        QCOMPARE(session.issue_count(), 0);
    }

    // One result per check, also for a text that does not parse, and none for a check of a text
    // that did not change.
    void every_check_publishes_its_result_once()
    {
        DocumentSession session;
        QSignalSpy published(&session, &DocumentSession::check_changed);
        QTextCursor cursor(session.document());
        cursor.insertText("print(");
        QCOMPARE(published.size(), 1);
        // The count every indicator shows is that of the text as it is, syntax errors included.
        QVERIFY(session.issue_count() > 0);
        QCOMPARE(session.issue_count(), int(session.check_result().messages.size()));
        session.check();
        QCOMPARE(published.size(), 1);
        cursor.insertText("1)\nlenn\n");
        QCOMPARE(published.size(), 2);
        QCOMPARE(session.check_result().messages,
                 QStringList {"Line 2: 'lenn' is not recognized. Check the spelling or name."});
    }

    // Edits come in bursts, each burst without the event loop in between, as keys come while
    // a check runs: every result published is that of the text as it stood then, exactly the
    // plain check's, and after each burst the text as it stands is checked.
    void background_checks_equal_the_plain_check_after_edit_runs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("in_package");
        QTest::addColumn<int>("where");
        QTest::newRow("a module, inside the big class") << "store.py" << false << 50'000;
        QTest::newRow("a package's __init__, at the end") << "__init__.py" << true << 110'000;
    }
    void background_checks_equal_the_plain_check_after_edit_runs()
    {
        QFETCH(QString, path);
        QFETCH(bool, in_package);
        QFETCH(int, where);
        TempHome home;
        DocumentSession session;
        int published = 0;
        QStringList wrong;
        connect(&session, &DocumentSession::check_changed, this,
                [&](const analysis::CheckResult &result) {
                    ++published;
                    const QString differs = difference(
                        result, analysis::check_text(session.exact_text(), 1, in_package));
                    if (!differs.isEmpty())
                        wrong << differs;
                });
        session.adopt_text(home.file(path), long_module(), false);
        QVERIFY(session.checks_in_background());
        // The tab is there before its check.
        QVERIFY(!session.is_checked());
        QTRY_VERIFY(session.is_checked());

        QRandomGenerator random(20261221);
        constexpr int BURSTS = 24;
        int edits = 0;
        for (int burst = 0; burst < BURSTS; ++burst) {
            for (int n = int(random.bounded(1, 5)); n > 0; --n, ++edits)
                edit_at_random(session.document(), random, where);
            QTRY_VERIFY(session.is_checked());
            QCOMPARE(difference(session.check_result(),
                                analysis::check_text(session.exact_text(), 1, in_package)),
                     QString());
        }
        QCOMPARE(wrong, QStringList());
        // A newer edit superseded the checks of the texts it replaced before they were made.
        QVERIFY2(published <= BURSTS + 1, qPrintable(QString::number(published)));
        QVERIFY(edits > BURSTS);
        QCOMPARE(session.issue_count(), int(session.check_result().messages.size()));
    }

    // Closing a tab never waits for its check: the thread finishes alone, its result goes
    // nowhere, and it ends.
    void a_session_closed_while_its_check_runs_goes_at_once()
    {
        auto *session = new DocumentSession;
        QSignalSpy published(session, &DocumentSession::check_changed);
        session->set_exact_text(long_module());
        QTextCursor(session->document()).insertText("x = (");
        QVERIFY(!session->is_checked());
        delete session;
        QTRY_COMPARE(BackgroundCheck::live_threads(), 0);
        QCOMPARE(published.size(), 0);
    }

    // An explicit check of a text checked in the background gives the current result once it
    // is there, and a text that becomes short again is checked here, at once.
    void a_text_that_shrinks_is_checked_here_again()
    {
        DocumentSession session;
        session.set_exact_text(long_module());
        QTRY_VERIFY(session.is_checked());
        QTextCursor cursor(session.document());
        cursor.insertText("improt os\n");
        QTRY_VERIFY(session.is_checked());
        QCOMPARE(session.check_result().messages.first(),
                 QString("Line 1: Syntax error near 'improt os'."));
        cursor.select(QTextCursor::Document);
        cursor.insertText("x = 5\npritn(x)\n");
        QVERIFY(!session.checks_in_background());
        QVERIFY(session.is_checked());
        QCOMPARE(session.check_result().messages,
                 QStringList {"Line 2: 'pritn' is not recognized. Check the spelling or name."});
    }

    void save_as_names_the_file_and_clears_the_flag()
    {
        TempHome home;
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        DocumentSession session;
        QTextCursor(session.document()).insertText("x = 1\n");
        QVERIFY(session.is_modified());
        const QString path = home.file("named.py");
        dialogs->answer_text(path);
        QVERIFY(session.save(nullptr, home.path()));
        QCOMPARE(session.path(), std::optional<QString>(path));
        QCOMPARE(session.display_name(), QString("named.py"));
        QVERIFY(!session.is_modified());
        QCOMPARE(file_bytes(path), QByteArray("x = 1\n"));
    }
};

QTEST_MAIN(TestDocumentSession)
#include "test_document_session.moc"
