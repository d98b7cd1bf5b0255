#include "app/document_session.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

class TestDocumentSession : public QObject
{
    Q_OBJECT
private slots:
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
