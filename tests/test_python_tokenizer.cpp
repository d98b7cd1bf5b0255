// The tokenizer against what CPython 3.13's `tokenize` gives for the same text (the expected
// streams and errors were taken from the interpreter), in the editor's UTF-16 columns.

#include "test_python_dumps.h"

#include <QTest>

using python::TokenizeError;

// The streams are compared as text, one line per token, and the errors field by field. Neither
// test looks at the parser.
class TestPythonTokenizer : public QObject
{
    Q_OBJECT

private slots:
    // An expected line reads: kind, start line:column, end line:column, text. Lines count from 1
    // and columns from 0, the end column is exclusive, and a line break within a token is written
    // as \n. A token with no text still has the space before it, hence the space that closes each
    // ENDMARKER line.
    void token_streams_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line without a final line break")
            << "x = 1"
            << "NAME 1:0-1:1 x\nOP 1:2-1:3 =\nNUMBER 1:4-1:5 1\nNEWLINE 1:5-1:6 \nENDMARKER "
               "2:0-2:0 ";
        // Five spaces follow the INDENT range: the separator and the four of the token itself.
        // DEDENT has no width and stands where the next line would start.
        QTest::newRow("dedent at the end")
            << "if x:\n    y\n"
            << "NAME 1:0-1:2 if\nNAME 1:3-1:4 x\nOP 1:4-1:5 :\nNEWLINE 1:5-1:6 \\n\n"
               "INDENT 2:0-2:4     \nNAME 2:4-2:5 y\nNEWLINE 2:5-2:6 \\n\nDEDENT 3:0-3:0 \n"
               "ENDMARKER 3:0-3:0 ";
        // A line with nothing but a comment ends in NL; a comment after code leaves the NEWLINE
        // that ends the statement.
        QTest::newRow("comment lines are NL")
            << "# c\nx  # d\n"
            << "COMMENT 1:0-1:3 # c\nNL 1:3-1:4 \\n\nNAME 2:0-2:1 x\nCOMMENT 2:3-2:6 # d\n"
               "NEWLINE 2:6-2:7 \\n\nENDMARKER 3:0-3:0 ";
        // The backslash and the break after it give no token, and the tokens that follow carry the
        // physical line, 2.
        QTest::newRow("line continuation")
            << "x = 1 \\\n  + 2\n"
            << "NAME 1:0-1:1 x\nOP 1:2-1:3 =\nNUMBER 1:4-1:5 1\nOP 2:2-2:3 +\nNUMBER 2:4-2:5 2\n"
               "NEWLINE 2:5-2:6 \\n\nENDMARKER 3:0-3:0 ";
        // After the colon the text is format spec, so ">" is FSTRING_MIDDLE and not an operator.
        // An empty FSTRING_MIDDLE at column 12 stands between the brace that closes {w} and the
        // one that closes the field.
        QTest::newRow("f-string with conversion and nested format spec")
            << "f'a{x!r:>{w}}'\n"
            << "FSTRING_START 1:0-1:2 f'\nFSTRING_MIDDLE 1:2-1:3 a\nOP 1:3-1:4 {\nNAME 1:4-1:5 x\n"
               "OP 1:5-1:6 !\nNAME 1:6-1:7 r\nOP 1:7-1:8 :\nFSTRING_MIDDLE 1:8-1:9 >\nOP 1:9-1:10 "
               "{\n"
               "NAME 1:10-1:11 w\nOP 1:11-1:12 }\nFSTRING_MIDDLE 1:12-1:12 \nOP 1:12-1:13 }\n"
               "FSTRING_END 1:13-1:14 '\nNEWLINE 1:14-1:15 \\n\nENDMARKER 2:0-2:0 ";
        // Each pair gives one brace, and its second character is in no token: the first middle
        // ends at column 3 and the next starts at 4, and the second ends at 6 with FSTRING_END at
        // 7.
        QTest::newRow("doubled braces count once")
            << "f'{{a}}'\n"
            << "FSTRING_START 1:0-1:2 f'\nFSTRING_MIDDLE 1:2-1:3 {\nFSTRING_MIDDLE 1:4-1:6 a}\n"
               "FSTRING_END 1:7-1:8 '\nNEWLINE 1:8-1:9 \\n\nENDMARKER 2:0-2:0 ";
        QTest::newRow("quotes reused inside a replacement field")
            << "f\"{'x' + \"y\"}\"\n"
            << "FSTRING_START 1:0-1:2 f\"\nOP 1:2-1:3 {\nSTRING 1:3-1:6 'x'\nOP 1:7-1:8 +\n"
               "STRING 1:9-1:12 \"y\"\nOP 1:12-1:13 }\nFSTRING_END 1:13-1:14 \"\n"
               "NEWLINE 1:14-1:15 \\n\nENDMARKER 2:0-2:0 ";
        QTest::newRow("triple-quoted string over two lines")
            << "s = '''a\nb'''\n"
            << "NAME 1:0-1:1 s\nOP 1:2-1:3 =\nSTRING 1:4-2:4 '''a\\nb'''\nNEWLINE 2:4-2:5 \\n\n"
               "ENDMARKER 3:0-3:0 ";
        QTest::newRow("numbers")
            << "0x_1 1_000 1e-3 1j 0o7 .5\n"
            << "NUMBER 1:0-1:4 0x_1\nNUMBER 1:5-1:10 1_000\nNUMBER 1:11-1:15 1e-3\n"
               "NUMBER 1:16-1:18 1j\nNUMBER 1:19-1:22 0o7\nNUMBER 1:23-1:25 .5\n"
               "NEWLINE 1:25-1:26 \\n\nENDMARKER 2:0-2:0 ";
        // The longest operator wins: "**=" is one token, not "**" and "=".
        QTest::newRow("operators of two and three characters")
            << "a **= b // c -> d := e ... f\n"
            << "NAME 1:0-1:1 a\nOP 1:2-1:5 **=\nNAME 1:6-1:7 b\nOP 1:8-1:10 //\nNAME 1:11-1:12 c\n"
               "OP 1:13-1:15 ->\nNAME 1:16-1:17 d\nOP 1:18-1:20 :=\nNAME 1:21-1:22 e\n"
               "OP 1:23-1:26 ...\nNAME 1:27-1:28 f\nNEWLINE 1:28-1:29 \\n\nENDMARKER 2:0-2:0 ";
        // The columns count characters here and not UTF-8 bytes: x is at 9, where bytes would put
        // it at 11.
        QTest::newRow("non-ASCII text before a name")
            << "\u00e9 = '\u00fc'; x\n"
            << "NAME 1:0-1:1 \u00e9\nOP 1:2-1:3 =\nSTRING 1:4-1:7 '\u00fc'\nOP 1:7-1:8 ;\n"
               "NAME 1:9-1:10 x\nNEWLINE 1:10-1:11 \\n\nENDMARKER 2:0-2:0 ";
        // The emoji is two UTF-16 units, so x stands one column further than in the
        // interpreter's code-point columns.
        QTest::newRow("character outside the BMP counts two units")
            << QString::fromUtf8("s = '\xf0\x9f\x98\x80'; x\n")
            << QString::fromUtf8("NAME 1:0-1:1 s\nOP 1:2-1:3 =\nSTRING 1:4-1:8 '\xf0\x9f\x98\x80'\n"
                                 "OP 1:8-1:9 ;\nNAME 1:10-1:11 x\nNEWLINE 1:11-1:12 \\n\n"
                                 "ENDMARKER 2:0-2:0 ");
        QTest::newRow("byte-order mark is skipped but keeps its column")
            << QStringLiteral("\ufeffx = 1\n")
            << "NAME 1:1-1:2 x\nOP 1:3-1:4 =\nNUMBER 1:5-1:6 1\nNEWLINE 1:6-1:7 \\n\n"
               "ENDMARKER 2:0-2:0 ";
        QTest::newRow("soft keywords are names")
            << "match = type\n"
            << "NAME 1:0-1:5 match\nOP 1:6-1:7 =\nNAME 1:8-1:12 type\nNEWLINE 1:12-1:13 \\n\n"
               "ENDMARKER 2:0-2:0 ";
        QTest::newRow("empty text") << ""
                                    << "ENDMARKER 1:0-1:0 ";
    }
    void token_streams()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(python_dumps::token_dump(source).join(QLatin1Char('\n')), expected);
    }

    // `located` is false for the errors about indentation, the last three rows. The columns of the
    // string errors count from 1: in print('hi the quote has index 6 and is reported at 7. An end
    // of text inside a bracket is put at column 0 of the last line that has text.
    void errors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("located");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        QTest::newRow("unterminated string")
            << "print('hi\n"
            << true << 1 << 7 << "unterminated string literal (detected at line 1)";
        QTest::newRow("unterminated triple-quoted string")
            << "x = '''abc\n"
            << true << 1 << 5 << "EOF in multi-line string";
        QTest::newRow("end inside a bracket")
            << "print('hi'" << true << 1 << 0 << "unexpected EOF in multi-line statement";
        QTest::newRow("end inside a bracket after lines")
            << "a = (1,\n2,\n"
            << true << 2 << 0 << "unexpected EOF in multi-line statement";
        QTest::newRow("unterminated f-string")
            << "f'abc\n"
            << true << 1 << 1 << "unterminated f-string literal (detected at line 1)";
        QTest::newRow("single closing brace in an f-string")
            << "f'}'\n"
            << true << 1 << 3 << "f-string: single '}' is not allowed";
        // 200 open brackets are accepted, so the error falls on the 201st.
        QTest::newRow("too many nested brackets")
            << QString(201, QLatin1Char('(')) << true << 1 << 201 << "too many nested parentheses";
        // The length is passed because fromUtf16 would otherwise stop at the null character and
        // leave just "a".
        QTest::newRow("null byte") << QString::fromUtf16(u"a\0b\n", 4) << true << 1 << 0
                                   << "source code cannot contain null bytes";
        QTest::newRow("invalid decimal literal") << "x = 1_\n"
                                                 << true << 1 << 6 << "invalid decimal literal";
        QTest::newRow("text after a line continuation")
            << "x = 1 \\ y\n"
            << true << 1 << 10 << "unexpected character after line continuation character";
        // For the indentation errors the column is the length of the line with its break: "  b"
        // and the break make 4.
        QTest::newRow("dedent to no outer level")
            << "if x:\n    a\n  b\n"
            << false << 3 << 4 << "unindent does not match any outer indentation level";
        // A tab reaches column 8 just as eight spaces do, but with another tab width the two lines
        // would not match, so Python refuses the mix.
        QTest::newRow("tabs and spaces")
            << "if x:\n\ta\n        b\n"
            << false << 3 << 10 << "inconsistent use of tabs and spaces in indentation";
        QString deep;
        for (int i = 0; i < 101; ++i)
            deep += QString(i, QLatin1Char(' ')) + QStringLiteral("if x:\n");
        deep += QString(101, QLatin1Char(' ')) + QStringLiteral("pass\n");
        QTest::newRow("too many indentation levels")
            << deep << false << 101 << 106 << "too many levels of indentation";
    }
    void errors()
    {
        QFETCH(QString, source);
        QFETCH(bool, located);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, message);
        const python::TokenizeResult result = python::tokenize(source);
        // QVERIFY leaves the test when it fails, so the error is dereferenced below only when
        // there is one.
        QVERIFY(!result.ok());
        QCOMPARE(result.error->kind == TokenizeError::Kind::Located, located);
        QCOMPARE(result.error->line, line);
        QCOMPARE(result.error->column, column);
        QCOMPARE(result.error->message, message);
    }

    void tokens_before_an_error_are_kept()
    {
        const python::TokenizeResult result = python::tokenize(QStringLiteral("x = (1,\n"));
        QVERIFY(!result.ok());
        QCOMPARE(
            python_dumps::token_dump(QStringLiteral("x = (1,\n")).mid(0, 5).join(QLatin1Char('\n')),
            QStringLiteral("NAME 1:0-1:1 x\nOP 1:2-1:3 =\nOP 1:4-1:5 (\nNUMBER 1:5-1:6 1\n"
                           "OP 1:6-1:7 ,"));
        // Inside the open bracket the line break is NL, not NEWLINE. It is the sixth and last
        // token, as the error comes before any ENDMARKER.
        QCOMPARE(result.tokens.back().kind, python::TokenKind::NL);
    }

    void a_hundred_thousand_brackets_end_in_an_error()
    {
        const python::TokenizeResult result = python::tokenize(QString(100000, QLatin1Char('[')));
        QVERIFY(!result.ok());
        QCOMPARE(result.error->message, QStringLiteral("too many nested parentheses"));
        // The same column as for 201 brackets: the first one too many ends the work, however long
        // the rest is.
        QCOMPARE(result.error->column, 201);
    }
};

QTEST_GUILESS_MAIN(TestPythonTokenizer)
#include "test_python_tokenizer.moc"
