#include "analysis/check.h"
#include "app/document_session.h"
#include "app/sliced_text_load.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/window/main_window.h"

#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>

namespace {

constexpr int TIMEOUT_MS = 60000;

// Enough lines to go in slice by slice, each line naming its number so a lost or doubled slice
// shows; `extra` goes at the start of every 10,000th line.
QString many_lines(int lines, const QString &extra = QString())
{
    QString text;
    text.reserve(lines * 12);
    for (int i = 1; i <= lines; ++i) {
        if (i % 10'000 == 0)
            text += extra;
        text += QStringLiteral("x%1 = %1\n").arg(i);
    }
    return text;
}

bool wait_loaded(DocumentSession &session)
{
    return QTest::qWaitFor([&] { return !session.is_loading(); }, TIMEOUT_MS);
}

QString write(const TempHome &home, const QString &name, const QString &text)
{
    const QString path = home.file(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(text.toUtf8());
    return path;
}

} // namespace

class TestSlicedLoad : public QObject
{
    Q_OBJECT
private slots:
    // Slices of a few lines, cut anywhere a line ends, give the document exactly what setting the
    // text at once gives: a "\r\n" is never split into two breaks, a lone "\r" stays one.
    void slices_add_up_to_the_whole_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("piece_lines");
        QTest::newRow("plain lines") << QString("a\nb\nc\nd\ne\n") << 1;
        QTest::newRow("no final line break") << QString("a\nb\nc") << 2;
        QTest::newRow("crlf") << QString("a\r\nb\r\nc\r\nd\r\n") << 1;
        QTest::newRow("crlf, pieces of two") << QString("a\r\nb\r\nc\r\nd\r\ne") << 2;
        QTest::newRow("lone cr") << QString("a\rb\nc\r\rd\ne") << 1;
        QTest::newRow("blank lines") << QString("\n\n\na\n\n") << 2;
        QTest::newRow("paragraph separator") << QString("s = '\u2029'\nt = 1\n\u2029\nu\n") << 1;
        QTest::newRow("one long line") << QString(5000, QChar('z')) << 1;
    }

    void slices_add_up_to_the_whole_text()
    {
        QFETCH(QString, text);
        QFETCH(int, piece_lines);
        QTextDocument whole;
        whole.setPlainText(text);

        QTextDocument sliced;
        sliced.setDocumentLayout(new QPlainTextDocumentLayout(&sliced));
        const qsizetype first = text.indexOf(u'\n') + 1;
        sliced.setPlainText(text.left(first));
        SlicedTextLoad load(&sliced, text, first, nullptr, 0, piece_lines);
        QSignalSpy finished(&load, &SlicedTextLoad::finished);
        QVERIFY(finished.wait(TIMEOUT_MS));
        QVERIFY(load.is_done());
        QCOMPARE(sliced.toRawText(), whole.toRawText());
        QCOMPARE(sliced.blockCount(), whole.blockCount());
    }

    // Short texts go in at once; only very many lines are worth the slices.
    void only_many_lines_are_sliced()
    {
        QVERIFY(!SlicedTextLoad::wanted(many_lines(1'000)));
        QVERIFY(!SlicedTextLoad::wanted(QString(2'000'000, QChar('x'))));
        QVERIFY(SlicedTextLoad::wanted(many_lines(60'000)));
    }

    // While the text comes in it is not edited, checked or saved; once whole it is the file's
    // text byte for byte (a kept paragraph separator included), unmodified, with nothing to undo,
    // checked once, and the breakpoints given meanwhile stand on their lines.
    void a_long_file_loads_whole_before_anything_else()
    {
        TempHome home;
        const QString text = many_lines(120'000, QStringLiteral("s = '\u2029'\r\n"))
            + QStringLiteral("print(lenn(x3))\n");
        const QString path = write(home, "big.py", text);
        const QByteArray bytes = file_bytes(path);

        DocumentSession session;
        CodeEditor editor(&session);
        QSignalSpy checks(&session, &DocumentSession::check_changed);
        QSignalSpy loading(&session, &DocumentSession::loading_changed);
        QVERIFY(session.load(path, nullptr));
        QVERIFY(session.is_loading());
        QVERIFY(editor.isReadOnly());
        QVERIFY(session.document()->blockCount() < 120'000);
        QCOMPARE(loading.size(), 1);

        session.set_breakpoint_lines({3, 110'000});
        QTest::keyClicks(&editor, "typed");
        QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Down);
        QCOMPARE(editor.textCursor().blockNumber(), 1);
        editor.indent_lines();
        editor.toggle_comment();
        QVERIFY(!session.save(nullptr, home.path()));
        QCOMPARE(checks.size(), 0);
        QVERIFY(QTest::qWaitFor([&] { return session.document()->blockCount() > 4'000; }));
        QVERIFY(!session.is_modified());

        QVERIFY(wait_loaded(session));
        QCOMPARE(loading.size(), 2);
        QVERIFY(!editor.isReadOnly());
        // Line endings come in unified, as for any file.
        QCOMPARE(session.exact_text(), QString(text).replace("\r\n", "\n"));
        QVERIFY(!session.is_modified());
        QVERIFY(!session.document()->isUndoAvailable());
        QCOMPARE(session.breakpoint_lines(), (QList<int> {3, 110'000}));
        QCOMPARE(file_bytes(path), bytes);
        const auto check_is_plain = [&] {
            const analysis::CheckResult plain
                = analysis::check_text(session.exact_text(), 1, false);
            QCOMPARE(session.check_result().messages, plain.messages);
            QCOMPARE(session.check_result().name_errors, plain.name_errors);
            QCOMPARE(session.check_result().syntax_errors, plain.syntax_errors);
        };
        QVERIFY(QTest::qWaitFor([&] { return session.is_checked(); }, TIMEOUT_MS));
        QVERIFY(checks.size() >= 1);
        QVERIFY(!session.check_result().messages.isEmpty());
        check_is_plain();

        // And now it takes edits, each one step to undo, checked as they stand.
        QTest::keyClicks(&editor, "y(");
        QVERIFY(session.is_modified());
        QVERIFY(session.document()->isUndoAvailable());
        QVERIFY(QTest::qWaitFor([&] { return session.is_checked(); }, TIMEOUT_MS));
        check_is_plain();
    }

    // A reload or a closed tab while the text comes in ends the slices: nothing of the old text
    // is added later, and nothing is left running.
    void a_new_text_or_a_closed_tab_ends_the_load()
    {
        TempHome home;
        const QString path = write(home, "big.py", many_lines(120'000));
        DocumentSession session;
        QVERIFY(session.load(path, nullptr));
        QVERIFY(session.is_loading());
        session.set_exact_text("short = 1\n");
        QVERIFY(!session.is_loading());
        QTest::qWait(50);
        QCOMPARE(session.exact_text(), QString("short = 1\n"));

        auto *closing = new DocumentSession;
        QVERIFY(closing->load(path, nullptr));
        QVERIFY(closing->is_loading());
        delete closing;
        QTest::qWait(50);
    }

    // The window shows the file at once and says when all of it is in; a Save meanwhile says why
    // it waits and leaves the file alone.
    void the_window_opens_a_long_file_at_once()
    {
        TempHome home;
        ScriptedDialogs::install();
        const QString text = many_lines(120'000);
        const QString path = write(home, "big.py", text);
        MainWindow window;
        QVERIFY(window.open_file(path));
        DocumentSession *session = window.current_session();
        QVERIFY(session->is_loading());
        QCOMPARE(window.statusBar()->currentMessage(), "Opening " + path + "\u2026");
        QVERIFY(!window.save_file());
        QCOMPARE(window.statusBar()->currentMessage(),
                 QString("Still opening big.py: it can be saved once all of it is in"));
        QVERIFY(wait_loaded(*session));
        QCOMPARE(window.statusBar()->currentMessage(), "Opened " + path);
        QCOMPARE(window.current_editor()->exact_text(), text);
        QCOMPARE(window.current_editor()->textCursor().position(), 0);
    }
};

QTEST_MAIN(TestSlicedLoad)
#include "test_sliced_load.moc"
