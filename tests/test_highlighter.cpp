/*
 * Checks how Python source is coloured, in two ways: short cases against masks written by hand,
 * and large texts by comparing the scanner with a reference built from a rule table. The
 * hand-written cases run through both highlighters, which ties the reference to the intended
 * colours before it is used as a measure. A last test records Qt's calls to the highlighter and
 * counts how often a line of an opened file is coloured.
 */
#include "highlighter_compare.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>

#include <vector>

namespace {

const char *const FIXTURE = "tests/fixtures/highlighter_lines.py";
const char *const PYTHON_LIBRARY = "/root/.pyenv/versions/3.13.0/lib/python3.13";

// A file that cannot be read gives an empty text, which scanner_matches_rule_table() takes to mean
// that it is not there.
QString read_text(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The test can run from any folder as long as the variable names the source folder.
QString source_path(const QString &relative)
{
    return QDir(qEnvironmentVariable("DUVO_SOURCE_DIR")).filePath(relative);
}

// Lines stitched from the pieces that decide the rules' edges: quotes, escapes, digits and dots,
// white space of every kind the patterns know, braces, "#", non-ASCII letters and lone halves of
// surrogate pairs.
QString generated_lines(int count)
{
    // "|" separates the pieces and so cannot be one itself. The surrogate halves are added as
    // single QChars, because a text literal cannot hold one alone.
    static const QStringList pieces
        = QString(
              "def|class|print|self|True|undef|classy| |  |\t|\v|\f|\r|'|\"|'''|\\|\\'|#|{|}|{x}|"
              "{_a1}|{1}|_|x|e|j|0x|1|42|.|..|1.|.5|3.14|1e5|1_0|(|)|:|=|,|é|λ|٣|\u00a0|\u2028|"
              "𝔘|名")
              .split('|')
        + QStringList {QString(QChar(0xD800)), QString(QChar(0xDC00))};
    // A fixed seed gives the same lines in every run, so a difference that was found once can be
    // found again.
    QRandomGenerator random(7);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line;
        // The bound is exclusive: a line has 0 to 23 pieces, so empty lines occur too.
        const int length = random.bounded(24);
        for (int j = 0; j < length; ++j)
            line += pieces[random.bounded(int(pieces.size()))];
        lines << line;
    }
    return lines.join('\n');
}

// Records every line Qt asks it to colour, with the text it was given.
class RecordingHighlighter : public PythonHighlighter
{
public:
    using PythonHighlighter::PythonHighlighter;
    // In the order of the calls: the block's number, counted from 0, and its text at that time.
    QList<QPair<int, QString>> calls;

protected:
    // Notes the call and then passes it on, so the document is coloured as it would be without the
    // recording.
    void highlightBlock(const QString &text) override
    {
        calls.append({currentBlock().blockNumber(), text});
        PythonHighlighter::highlightBlock(text);
    }
};

} // namespace

class TestHighlighter : public QObject
{
    Q_OBJECT
private slots:
    void colours_lines_data()
    {
        // K keyword, B built-in, F function name, C class name, N number, S string,
        // V name in braces, # comment, . uncoloured; lines of one case stand apart by "\n".
        QTest::addColumn<QString>("source");
        // A mask has one letter for each character of the source, so in "class Dog:" the name at
        // columns 6 to 8 gives CCC.
        QTest::addColumn<QString>("expected");

        QTest::newRow("function name") << "def main():"
                                       << "KKK.FFFF...";
        QTest::newRow("class name") << "class Dog:"
                                    << "KKKKK.CCC.";
        QTest::newRow("def inside a word") << "undef main():"
                                           << ".............";
        QTest::newRow("definition names win over built-ins")
            << "def print(self):\nclass list(object):"
            << "KKK.FFFFF.BBBB..\nKKKKK.CCCC.........";
        QTest::newRow("constants are keywords") << "x = True or False is None"
                                                << "....KKKK.KK.KKKKK.KK.KKKK";
        QTest::newRow("built-in names") << "print(self.x)"
                                        << "BBBBB.BBBB...";
        QTest::newRow("longer words are not built-ins") << "printer = my_print"
                                                        << "..................";
        QTest::newRow("decimal number") << "pi = 3.14"
                                        << ".....NNNN";
        QTest::newRow("trailing dot stays plain") << "x = 10. "
                                                  << "....NN..";
        QTest::newRow("numbers glued to word characters") << "x1 1e5 0x1F 1_000 3j"
                                                          << "....................";
        // A dot joins the number when a word character follows: "1.e5" gives NN for "1.", while
        // "10. " above keeps its dot plain. In "1.2.3" the first number takes "1.2", the next dot
        // stays plain and "3" is a number again.
        QTest::newRow("numbers beside dots") << ".5 1.e5 1.2.3"
                                             << ".N.NN...NNN.N";
        // The "1" after "é" is coloured because a number may start there, unlike in "x1" above.
        QTest::newRow("non-ASCII letters are no word characters") << "é1 = 2"
                                                                  << ".N...N";
        QTest::newRow("escape in single quotes") << "s = 'a\\nb'"
                                                 << "....SSSSSS";
        QTest::newRow("escaped quotes in double quotes") << "\"say \\\"hi\\\"\""
                                                         << "SSSSSSSSSSSS";
        QTest::newRow("string wins over what it holds") << "x = \"if 42\" + 'def f'"
                                                        << "....SSSSSSS...SSSSSSS";
        // The braces keep the string's colour; just the four letters between them change.
        QTest::newRow("name in braces inside a string") << "f\"{name}!\""
                                                        << ".SSVVVVSSS";
        QTest::newRow("name in braces outside a string") << "{value}"
                                                         << ".VVVVV.";
        QTest::newRow("braces without a simple name; the digit is a number") << "{1} {a b}"
                                                                             << ".N.......";
        // The comment starts at the "#" in column 7 although a quote is open: columns 4 to 6 are
        // string, and the rest of the line, closing quote included, is comment.
        QTest::newRow("hash inside a string") << "s = \"a # b\" + c"
                                              << "....SSS########";
        QTest::newRow("comment wins over everything") << "# def main(): return 1"
                                                      << "######################";
        QTest::newRow("unclosed quote") << "print('oops)"
                                        << "BBBBB.......";
        QTest::newRow("escaped closing quote") << "'it\\'s"
                                               << "......";
        // No state passes from line to line. The first two quotes form an empty string, SS, the
        // third stays open and plain, and the second line is coloured as ordinary code.
        QTest::newRow("triple quotes") << "x = \"\"\"doc\ndef f(): 'a'\n\"\"\""
                                       << "....SS....\nKKK.F....SSS\nSS.";
    }

    void colours_lines()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(ColouredDocument<PythonHighlighter>(source).masks(), expected);
        QCOMPARE(ColouredDocument<ReferencePythonHighlighter>(source).masks(), expected);
    }

    // Counting the properties shows that nothing beyond the colour, and the weight when asked for,
    // is set: 1 for the plain format, 2 for the bold one.
    void formats_set_only_colour_and_weight()
    {
        const QTextCharFormat plain = PythonHighlighter::make_format(QColor("#123456"));
        QCOMPARE(plain.properties().size(), 1);
        QCOMPARE(plain.foreground().color(), QColor("#123456"));

        const QTextCharFormat bold = PythonHighlighter::make_format(QColor("#123456"), true);
        QCOMPARE(bold.properties().size(), 2);
        QCOMPARE(bold.fontWeight(), int(QFont::Bold));
    }

    void scanner_matches_rule_table_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("optional");
        // The fixture and the generated lines must be there. The library files below are marked
        // optional, because not every machine has that interpreter.
        QTest::newRow("tricky lines") << read_text(source_path(FIXTURE)) << false;
        QTest::newRow("generated lines") << generated_lines(20000) << false;
        for (const char *library_file :
             {"test/test_typing.py", "test/test_fstring.py", "test/test_grammar.py",
              "test/test_unicode_identifiers.py", "test/test_tokenize.py", "re/_parser.py"})
            QTest::newRow(library_file)
                << read_text(QDir(PYTHON_LIBRARY).filePath(library_file)) << true;
    }

    void scanner_matches_rule_table()
    {
        QFETCH(QString, text);
        QFETCH(bool, optional);
        // An empty text skips an optional row but fails a required one at the next check, so a
        // lost fixture does not go unnoticed.
        if (text.isEmpty() && optional)
            QSKIP("the interpreter's library is not on this machine");
        QVERIFY(!text.isEmpty());
        // The result is empty when both highlighters agree; otherwise it becomes the failure
        // message.
        const QString difference = first_difference(text);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A file opened in the editor is coloured line by line exactly once, also when it is opened
    // before the event loop first runs (the recent project restored at start-up). Qt may colour
    // the emptied document once before the new text arrives; that colours nothing.
    void opened_file_is_coloured_once_per_line_data()
    {
        QTest::addColumn<bool>("events_before_opening");
        QTest::newRow("opened from a running window") << true;
        QTest::newRow("opened during start-up") << false;
    }

    void opened_file_is_coloured_once_per_line()
    {
        QFETCH(bool, events_before_opening);
        QStringList lines;
        // The number in the text makes all 10000 lines different, so a recorded text can belong to
        // one line only.
        for (int i = 0; i < 10000; ++i)
            lines << QString("def f%1(x): return x + %1  # line").arg(i);

        QPlainTextEdit editor;
        RecordingHighlighter highlighter(editor.document());
        // A new highlighter queues a first pass over its document. Letting it run here leaves
        // nothing pending when the text arrives; in the other row it is still waiting.
        if (events_before_opening)
            QCoreApplication::processEvents();
        // Calls for the still empty editor do not count towards the opened file.
        highlighter.calls.clear();
        editor.setPlainText(lines.join('\n'));
        editor.show();
        // A queued pass would run here, and if it coloured the lines again their counts would
        // reach 2.
        QCoreApplication::processEvents();

        std::vector<int> coloured(lines.size());
        int empty_calls = 0;
        for (const auto &[line, text] : std::as_const(highlighter.calls)) {
            // The range is tested first, so `lines` is not read past its end. What does not match
            // its line must be the emptied document's blank text; other text means that old
            // content was coloured.
            if (line < lines.size() && text == lines[line]) {
                ++coloured[line];
            } else {
                QVERIFY2(text.isEmpty(),
                         qPrintable(QString("line %1 coloured from a stale text").arg(line + 1)));
                ++empty_calls;
            }
        }
        // One blank call is the most that is accepted, and the loop below then demands exactly 1
        // for each line, so both a missed line and a repeated one fail.
        QVERIFY(empty_calls <= 1);
        for (int line = 0; line < lines.size(); ++line)
            QVERIFY2(
                coloured[line] == 1,
                qPrintable(QString("line %1 coloured %2 times").arg(line + 1).arg(coloured[line])));
    }
};

// The editor is a widget, so this main has to create a QApplication.
QTEST_MAIN(TestHighlighter)
#include "test_highlighter.moc"
