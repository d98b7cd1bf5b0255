// The parser's tokens made while tokenizing for `tokenize`, and those joined from the pieces of a
// definition's body, against the parser's own reading of the same text: equal token by token
// where they are usable, and a parse from them equal to a parse of the text.

#include "python/lexer.h"
#include "python/parser.h"
#include "python/parser_tokens.h"
#include "python/tokenizer.h"
#include "test_python_dumps.h"

#include <QTest>

using python::ParserTokens;
using python::detail::Done;
using python::detail::Lexer;
using python::detail::LexToken;
using python::detail::Tok;

namespace {

// What the parser's tokenizer gives the text, as ParserTokens.
ParserTokens lexed(const QString &text)
{
    // The loop keeps the ending token too, so the last entry is ENDMARKER or ERRORTOKEN and shows
    // how the lexer stopped.
    ParserTokens lexed;
    Lexer lexer(text, false);
    for (;;) {
        LexToken token;
        const Tok type = lexer.next(token);
        lexed.tokens.push_back(token);
        if (type == Tok::ENDMARKER || type == Tok::ERRORTOKEN)
            break;
    }
    // Read after the last token, so the pair is where the lexer stood at its end; dump() prints it
    // as its first line.
    lexed.lineno = lexer.lineno();
    lexed.cur_col = lexer.cur_col();
    lexed.usable = !lexer.error() && lexer.done() == Done::Eof;
    return lexed;
}

// One line per token with its fields, so a failed comparison shows the first line that differs.
// The usable flag is not printed, and the tests check it apart. All the values filled in are
// numbers, so none can bring a new place marker into the chained arg() calls.
QString dump(const ParserTokens &tokens)
{
    QStringList lines {QStringLiteral("end %1:%2").arg(tokens.lineno).arg(tokens.cur_col)};
    for (const LexToken &t : tokens.tokens)
        lines.append(QStringLiteral("%1 kw%2 level%3 [%4,%5) %6:%7-%8:%9 after %10")
                         .arg(int(t.type))
                         .arg(int(t.keyword))
                         .arg(t.level)
                         .arg(t.start)
                         .arg(t.end)
                         .arg(t.line)
                         .arg(t.col)
                         .arg(t.end_line)
                         .arg(t.end_col)
                         .arg(t.after_col));
    return lines.join(u'\n');
}

// The same walk order on both sides makes equal trees give equal lists, and a missing or extra
// node shows as a shifted line.
QStringList nodes(const python::ParseResult &parsed)
{
    QStringList lines;
    for (const python::Node *node : python::breadth_first(parsed.tree.root()))
        lines << python_dumps::node_line(*node);
    return lines;
}

// The parse of `text` from `tokens` against the parser's own, as the check reads a chunk.
void compare_parses(const QString &text, ParserTokens tokens)
{
    // Both parses take the same error detail and reading mode, which leaves the source of the
    // tokens as the one difference between them.
    const python::ParseResult own
        = python::parse(text, python::ErrorDetail::VerdictOnly, python::SourceReading::File);
    const python::ParseResult given = python::parse(
        text, std::move(tokens), python::ErrorDetail::VerdictOnly, python::SourceReading::File);
    QCOMPARE(given.ok(), own.ok());
    // Trees are compared just for text the parser accepts; for refused text it is enough that both
    // verdicts agree.
    if (own.ok())
        QCOMPARE(nodes(given), nodes(own));
}

} // namespace

// Each test slot runs once for every row of its _data slot. Both tests compare the tokens first
// and the parses after, so a fault in the tokens is reported before it shows up as a wrong tree.
class TestPythonParserTokens : public QObject
{
    Q_OBJECT

private slots:
    void made_while_tokenizing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << "x = 1\nprint(x)\n" << true;
        QTest::newRow("no final line break") << "x = 1" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("comments beside code and alone")
            << "# top\nx = 1  # after\nif x:  # header\n    # inside\n    y = 2\n"
            << true;
        QTest::newRow("blocks and dedents at the end")
            << "class A:\n    def f(self):\n        if x:\n            return 1\n"
            << true;
        QTest::newRow("brackets over lines with comments") << "x = (1,  # one\n     2,\n\n     3)\n"
                                                           << true;
        QTest::newRow("line continuation") << "x = 1 + \\\n    2\n" << true;
        QTest::newRow("carriage returns") << "x = 1\r\nif x:\r\n    y\r\n" << true;
        QTest::newRow("comment before a carriage return")
            << "x = 1  # one\r\nif x:  # two\r\n    y\r\n"
            << true;
        QTest::newRow("tabs and form feeds") << "if x:\n\ty = 1\n\x0c\nz = 2\n" << true;
        QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFx = 1\n") << true;
        QTest::newRow("strings over lines") << "x = '''a\nb''' + \"c\"\ny = 2\n" << true;
        QTest::newRow("f-strings") << "x = f'{a!r:>{w}} {{b}}'\ny = f'''{\n1}\n'''\n" << true;
        QTest::newRow("f-string middle over lines") << "x = f'''a\n{b}\nc{{\n}}'''\n" << true;
        QTest::newRow("numbers") << "x = 0x1f + 0o7 + 0b1 + 1_000.5e-3j + 00\n" << true;
        // Legal Python, yet expected unusable: the flag says that these tokens may not stand in
        // for the parser's own, not that the text is wrong. The non-ASCII name below is legal too.
        QTest::newRow("keyword right after a number") << "x = 1if y else 2\n" << false;
        QTest::newRow("letter right after a number") << "x = 1abc\n" << false;
        QTest::newRow("leading zeros") << "x = 012\n" << false;
        QTest::newRow("non-ASCII name") << QStringLiteral("\u00e9t\u00e9 = 1\n") << false;
        QTest::newRow("unmatched closing bracket") << "x = 1)\n" << false;
        QTest::newRow("mismatched brackets") << "x = (1]\n" << false;
        QTest::newRow("open bracket at the end") << "x = (1,\n" << false;
        QTest::newRow("unterminated string") << "x = 'a\n" << false;
        QTest::newRow("dedent to no level") << "if x:\n    y\n  z\n" << false;
    }

    void made_while_tokenizing()
    {
        QFETCH(QString, source);
        QFETCH(bool, usable);
        ParserTokens tokens;
        python::tokenize(source, tokens);
        QCOMPARE(tokens.usable, usable);
        if (!usable) {
            // An unusable result has to be empty, so that no caller can take the first part of a
            // stream for the whole.
            QVERIFY(tokens.tokens.empty());
            return;
        }
        // The dump comes before the move in the next statement, after which the contents of
        // `tokens` can no longer be relied on.
        QCOMPARE(dump(tokens), dump(lexed(source)));
        compare_parses(source, std::move(tokens));
    }

    void joined_from_body_pieces_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<bool>("usable");
        QTest::newRow("methods") << QStringList {
            "class A:\n    def f(self):\n        return 1\n",
            "    def g(self):\n        if x:\n            return 2\n",
            "    x = 3\n"} << true;
        // The comment and the empty line before g belong to the first piece, so the second one
        // opens with code at the body's indentation.
        QTest::newRow("attribute before the cut, comments between")
            << QStringList {"class A:\n    x = 1\n    # about g\n\n",
                            "    def g(self):\n        pass\n# end\n"}
            << true;
        QTest::newRow("tab indentation")
            << QStringList {"def f():\n\tx = 1\n", "\ty = x\n", "\treturn y\n"} << true;
        // The second piece starts inside the class body and ends outside it, at column 0, and must
        // still join.
        QTest::newRow("last piece leaves the body")
            << QStringList {"class A:\n    x = 1\n", "    y = 2\nz = 3\n"} << true;
        QTest::newRow("stray bracket in a piece")
            << QStringList {"class A:\n    x = 1\n", "    y = 2\n)\n"} << false;
        // "y = 2" is good text by itself; it is refused because it does not start at the four
        // columns of the class body.
        QTest::newRow("piece not at the body's indentation")
            << QStringList {"class A:\n    x = 1\n", "y = 2\n"} << false;
    }

    void joined_from_body_pieces()
    {
        QFETCH(QStringList, pieces);
        QFETCH(bool, usable);
        ParserTokens joined;
        python::tokenize(pieces[0], joined);
        // Each piece is tokenized as if it stood alone, so it needs the lines and characters
        // before it. In the tab row the first piece gives 2 lines and 16 characters, the second
        // adds 1 and 7, and the third is joined at 3 and 23. Counting line breaks works because
        // the pieces end in one.
        int lines = int(pieces[0].count(u'\n'));
        int offset = int(pieces[0].size());
        bool ok = joined.usable;
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            ParserTokens piece;
            python::tokenize(pieces[i], piece);
            // The call stands left of && so that it runs even after an earlier piece has failed;
            // the other way round it would be skipped. Once false, `ok` stays false.
            ok = python::append_body_piece(joined, piece, lines, offset) && ok;
            lines += int(pieces[i].count(u'\n'));
            offset += int(pieces[i].size());
        }
        QCOMPARE(ok, usable);
        // A failed join must show both in the returned values and in the joined stream's own flag.
        QCOMPARE(joined.usable, usable);
        if (!usable)
            return;
        const QString text = pieces.join(QString());
        QCOMPARE(dump(joined), dump(lexed(text)));
        compare_parses(text, std::move(joined));
    }
};

QTEST_GUILESS_MAIN(TestPythonParserTokens)
#include "test_python_parser_tokens.moc"
