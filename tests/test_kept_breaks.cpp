/*
 * Checks that CodeEditor returns a loaded text character for character, including characters that
 * a Qt text document turns into block breaks. Text goes in through set_exact_text, is edited by
 * keys, text cursors, undo or wholesale replacement, and is compared through exact_text. A break
 * that came from a special character must keep it while it survives, and a break made later must
 * read as a plain line break. Each slot builds its own editor, so no state passes between them.
 * The last slot repeats the check with pseudo-random edits against a plain string.
 */
#include "ui/editor/editor.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Qt's text documents use these three characters for their own structure, so inserting one as text
// starts a new block. Their plain text then shows a line break in its place.
const QChar PARAGRAPH_SEPARATOR(0x2029);
const QChar FRAME_START(0xfdd0);
const QChar FRAME_END(0xfdd1);

// Gives the text that exact_text should report for characters inserted through a cursor, where the
// three special characters are not remembered.
QString with_kept_characters_as_breaks(QString text)
{
    for (QChar kept : {PARAGRAPH_SEPARATOR, FRAME_START, FRAME_END})
        text.replace(kept, QLatin1Char('\n'));
    return text;
}

} // namespace

class TestKeptBreaks : public QObject
{
    Q_OBJECT
private slots:
    void set_exact_text_gives_every_character_back_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("paragraph separator in a string") << QString("s = 'a\u2029b'\nprint(s)");
        QTest::newRow("frame characters") << QString("x = '\ufdd0\ufdd1'\n");
        QTest::newRow("separator at both ends") << QString("\u2029middle\u2029");
        // Six breaks in a row with empty blocks between them, so each character must be matched to
        // its own break and not to a neighbour.
        QTest::newRow("next to line breaks") << QString("\n\u2029\n\u2029\u2029\n");
        // These make no new block, yet QTextDocument's plain text would turn the no-break space
        // into a space and U+2028 into a line break.
        QTest::newRow("no character to keep") << QString("a\u00a0b\u2028c\n\ufeff\t \n");
        QTest::newRow("empty") << QString();
    }
    void set_exact_text_gives_every_character_back()
    {
        QFETCH(QString, text);
        CodeEditor editor;
        editor.set_exact_text(text);
        QCOMPARE(editor.exact_text(), text);
        // Loading a text must not count as an edit, or a fresh file would look changed and undo
        // could empty it.
        QVERIFY(!editor.document()->isModified());
        QVERIFY(!editor.document()->isUndoAvailable());
    }

    void a_plain_replacement_forgets_the_breaks_data()
    {
        QTest::addColumn<QString>("replacement");
        // The same length with a break at the same place: only a forgotten break gives "\n".
        QTest::newRow("setPlainText, same shape") << QString("c\nd");
        QTest::newRow("setPlainText, other text") << QString("hello\nworld\n");
        // An empty replacement makes the test call clear() instead of setPlainText().
        QTest::newRow("clear") << QString();
    }
    void a_plain_replacement_forgets_the_breaks()
    {
        QFETCH(QString, replacement);
        CodeEditor editor;
        editor.set_exact_text("a\u2029b");
        if (replacement.isEmpty())
            editor.clear();
        else
            editor.setPlainText(replacement);
        QCOMPARE(editor.exact_text(), replacement);
    }

    void a_new_text_replaces_the_remembered_breaks()
    {
        CodeEditor editor;
        editor.set_exact_text("a\u2029b\u2029c");
        // Both texts break at positions 1 and 3. A break left over from the first text would turn
        // the "\n" at 1 back into a separator.
        editor.set_exact_text("x\ny\u2029z");
        QCOMPARE(editor.exact_text(), QString("x\ny\u2029z"));
    }

    void typed_enter_is_a_plain_line_break()
    {
        CodeEditor editor;
        editor.set_exact_text("ab\u2029cd");
        QTextCursor cursor(editor.document());
        // Inside the block after the separator, at its start, and at the end of the one before.
        for (int position : {4, 3, 2}) {
            cursor.setPosition(position);
            // Key clicks act on the editor's own cursor, which the local one does not move.
            editor.setTextCursor(cursor);
            QTest::keyClick(&editor, Qt::Key_Return);
        }
        QCOMPARE(editor.exact_text(), QString("ab\n\u2029\nc\nd"));
    }

    void deleting_the_break_forgets_it()
    {
        CodeEditor editor;
        editor.set_exact_text("ab\u2029cd");
        QTextCursor cursor(editor.document());
        cursor.setPosition(3);
        editor.setTextCursor(cursor);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.exact_text(), QString("abcd"));
        // The cursor now stands where the separator was, so a break remembered by position alone
        // would wrongly come back here.
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(editor.exact_text(), QString("ab\ncd"));
    }

    void undoing_an_edit_elsewhere_keeps_the_break()
    {
        CodeEditor editor;
        editor.set_exact_text("ab\u2029cd");
        QTextCursor cursor(editor.document());
        cursor.setPosition(1);
        cursor.insertText("xyz\n");
        // The insertion moves the separator from position 2 to 6, and undo and redo must carry it
        // along both ways.
        QCOMPARE(editor.exact_text(), QString("axyz\nb\u2029cd"));
        editor.undo();
        QCOMPARE(editor.exact_text(), QString("ab\u2029cd"));
        editor.redo();
        QCOMPARE(editor.exact_text(), QString("axyz\nb\u2029cd"));
    }

    // Random insertions, deletions and replacements through text cursors, followed in a plain
    // string where each remembered character stands for itself.
    void random_edits_follow_the_breaks()
    {
        QRandomGenerator random(20240615);
        const QString alphabet = QStringLiteral("ab \n\t\u00e9\u2029");
        for (int round = 0; round < 40; ++round) {
            QString shadow;
            const int length = random.bounded(1, 40);
            for (int i = 0; i < length; ++i) {
                const int pick = random.bounded(10);
                // One pick in ten each gives a separator, a frame start or a line break; the
                // remaining seven give a letter.
                shadow += pick == 0 ? PARAGRAPH_SEPARATOR
                    : pick == 1     ? FRAME_START
                    : pick == 2     ? QChar('\n')
                                    : QChar('a' + random.bounded(26));
            }
            CodeEditor editor;
            editor.set_exact_text(shadow);
            for (int step = 0; step < 30; ++step) {
                // bounded() excludes its upper limit, so the + 1 lets an edit start at the very
                // end and keeps the call valid for an empty text. Equal ends make a pure
                // insertion.
                const int from = random.bounded(int(shadow.size()) + 1);
                const int to = from + random.bounded(int(shadow.size()) - from + 1);
                QString inserted;
                // Zero to three characters; with zero, insertText only deletes the selection.
                const int inserted_length = random.bounded(4);
                for (int i = 0; i < inserted_length; ++i)
                    inserted += alphabet[random.bounded(int(alphabet.size()))];
                QTextCursor cursor(editor.document());
                cursor.setPosition(from);
                cursor.setPosition(to, QTextCursor::KeepAnchor);
                cursor.insertText(inserted);
                // A separator that arrives with typed or pasted text is a line break like any.
                shadow.replace(from, to - from, with_kept_characters_as_breaks(inserted));
                // Compared after each step, so a failure points at the first edit that went wrong.
                QCOMPARE(editor.exact_text(), shadow);
            }
        }
    }
};

QTEST_MAIN(TestKeptBreaks)
#include "test_kept_breaks.moc"
