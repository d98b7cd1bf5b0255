#include "highlighter_compare.h"
#include "ui/editor/editor.h"
#include "ui/editor/line_colouring.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

namespace {

// Pieces that exercise every colour, repeated past the length from which a line is painted by
// its visible slice.
QString long_line(int length)
{
    static const QString pieces[] = {
        "x = 'a#b' ", "def f(): ",   "class C: ", "{name} ", "3.14 ", "print(self) ",
        "1e5 ",       "\"s\\\"t\" ", "True ",     "'open ",  "λ1 ",   "{1} ",
    };
    QString line;
    for (int i = 0; line.size() < length; ++i)
        line += pieces[i % std::size(pieces)];
    return line;
}

// The colouring a user sees, as colour_mask() writes it, of `length` characters from `from`.
QString long_line_mask(const CodeEditor &editor, const QTextBlock &block, int from, int length)
{
    QString mask(length, QChar(UNCOLOURED));
    for (const QTextLayout::FormatRange &range :
         editor.line_colouring()->long_line_formats(block, from, from + length)) {
        for (int i = range.start; i < range.start + range.length && i < mask.size(); ++i)
            mask[i] = QChar(colour_letter(range.format));
    }
    return mask;
}

QString reference_mask(const QString &line)
{
    ColouredDocument<ReferencePythonHighlighter> reference(line);
    return colour_mask(reference.document.firstBlock());
}

void show(CodeEditor &editor)
{
    editor.resize(800, 400);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.viewport()->repaint();
}

} // namespace

class TestLongLines : public QObject
{
    Q_OBJECT
private slots:
    // A long line keeps its colours beside its layout, and they are the rule table's.
    void long_line_colours_as_the_rule_table()
    {
        const QString line = long_line(LineColouring::LONG_LINE_LENGTH + 5000);
        CodeEditor editor;
        editor.set_exact_text("a = 1\n" + line + "\nb = 2");
        show(editor);
        const QTextBlock block = editor.document()->findBlockByNumber(1);
        QVERIFY(LineColouring::is_long(block));
        QVERIFY(editor.line_colouring()->is_coloured(block));
        // No format ranges in the layout: they would split it into a piece per token.
        QVERIFY(block.layout()->formats().isEmpty());
        const QString expected = reference_mask(line);
        QCOMPARE(long_line_mask(editor, block, 0, int(line.size())), expected);
        // A slice from the middle counts from its own start.
        const int from = int(line.size()) / 2 + 3;
        QCOMPARE(long_line_mask(editor, block, from, 200), expected.mid(from, 200));
    }

    // Typing into a long line keeps the text right and the line's colours follow the edit.
    void editing_a_long_line()
    {
        const QString line = long_line(LineColouring::LONG_LINE_LENGTH * 3);
        CodeEditor editor;
        editor.set_exact_text(line);
        show(editor);
        editor.setFocus();
        const int middle = int(line.size()) / 2;
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(middle);
        editor.setTextCursor(cursor);
        QTest::keyClicks(&editor, "#zz");
        QTest::keyClick(&editor, Qt::Key_Backspace);
        editor.viewport()->repaint();

        QString expected = line;
        expected.insert(middle, "#z");
        QCOMPARE(editor.toPlainText(), expected);
        QCOMPARE(editor.textCursor().position(), middle + 2);
        const QTextBlock block = editor.document()->firstBlock();
        QVERIFY(editor.line_colouring()->is_coloured(block));
        QCOMPARE(long_line_mask(editor, block, 0, int(expected.size())), reference_mask(expected));
        // The cursor stays in view, far right of the line's start.
        QVERIFY(editor.horizontalScrollBar()->value() > 0);
        QVERIFY(editor.viewport()->rect().contains(editor.cursorRect().center()));
    }

    // Only the lines shown get coloured; the others when they come into view, and an edited line
    // again.
    void lines_are_coloured_as_they_are_shown()
    {
        QStringList lines;
        for (int i = 0; i < 5000; ++i)
            lines << QString("def f%1(): return %1 # note").arg(i);
        CodeEditor editor;
        editor.set_exact_text(lines.join('\n'));
        show(editor);
        QTextDocument *document = editor.document();
        const QString expected_mask = reference_mask(lines[0]);
        QVERIFY(editor.line_colouring()->is_coloured(document->firstBlock()));
        QCOMPARE(colour_mask(document->firstBlock()), expected_mask);
        const QTextBlock far = document->findBlockByNumber(4000);
        QVERIFY(!editor.line_colouring()->is_coloured(far));
        // A width change without wrapping lays out no line out of view.
        editor.resize(600, 400);
        QCOMPARE(far.layout()->lineCount(), 0);

        editor.go_to_line(4001);
        editor.viewport()->repaint();
        QVERIFY(editor.line_colouring()->is_coloured(far));
        QCOMPARE(colour_mask(far), reference_mask(lines[4000]));

        QTextCursor cursor(far);
        cursor.insertText("class ");
        QVERIFY(!editor.line_colouring()->is_coloured(far));
        editor.viewport()->repaint();
        QCOMPARE(colour_mask(far), reference_mask("class " + lines[4000]));
    }
};

QTEST_MAIN(TestLongLines)
#include "test_long_lines.moc"
