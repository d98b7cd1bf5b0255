// The parser's tree and errors against CPython 3.13's `ast.parse` (the expected values were taken
// from the interpreter), with columns in the editor's UTF-16 units.

#include "test_python_dumps.h"

#include <QTest>

using python::Node;
using python::NodeKind;

namespace {

// Joins count copies without a separator: "x+" three times is "x+x+x+". A count of 0 gives an
// empty string.
QString repeated(const QString &piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace

// Mostly tables: a row holds a source and the text expected for it, in the form that node_line or
// error_line writes. To add a case, add a row with the values the interpreter gives, with columns
// converted to UTF-16 units.
class TestPythonParser : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a source, the node kinds to keep and the lines expected for them. The lines
    // stand in breadth-first order, so a node deeper in the tree comes later even if it is earlier
    // in the source.
    void tree_nodes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QString>("expected");
        // The kinds travel through the table as ints; tree_nodes() casts each node's kind the same
        // way before it looks it up.
        auto kinds = [](std::initializer_list<NodeKind> list) {
            QList<int> out;
            for (NodeKind kind : list)
                out << int(kind);
            return out;
        };
        QTest::newRow("definitions span their bodies, decorators excluded")
            << "@dec\ndef f():\n    pass\n\nasync def g():\n    return 1\nclass C(B):\n    x = 1\n"
            << kinds({NodeKind::FunctionDef, NodeKind::AsyncFunctionDef, NodeKind::ClassDef})
            << "FunctionDef f 2:0-3:8\nAsyncFunctionDef g 5:0-6:12\nClassDef C 7:0-8:9";
        // The span of a starred parameter covers the name alone: the star of *args is at column
        // 17, the span is 18-22. The lambda's parameters come last because they are deeper in the
        // tree.
        QTest::newRow("every kind of parameter, lambda and nested ones included")
            << "def f(a, /, b=1, *args, c, d=2, **kw):\n    lambda e, *g, h=3, **i: 0\n"
            << kinds({NodeKind::Arg})
            << "arg a 1:6-1:7\narg b 1:12-1:13\narg args 1:18-1:22\narg c 1:24-1:25\narg d "
               "1:27-1:28\n"
               "arg kw 1:34-1:36\narg e 2:11-2:12\narg g 2:15-2:16\narg h 2:18-2:19\narg i "
               "2:25-2:26";
        QTest::newRow("name contexts")
            << "x = y\ndel z\nfor a, *b in c: pass\n(w := 1)\n"
            << kinds({NodeKind::Name})
            << "Name x Store 1:0-1:1\nName y Load 1:4-1:5\nName z Del 2:4-2:5\nName c Load "
               "3:13-3:14\n"
               "Name a Store 3:4-3:5\nName w Store 4:1-4:2\nName b Store 3:8-3:9";
        // CPython's ast counts columns in UTF-8 bytes, where the accented letter takes two. In
        // UTF-16 units it takes one, so pritn starts at 7 and not at 8.
        QTest::newRow("columns of names after non-ASCII text")
            << "\u00e9 = 1; pritn(\u00e9)\n"
            << kinds({NodeKind::Name})
            << "Name \u00e9 Store 1:0-1:1\nName pritn Load 1:7-1:12\nName \u00e9 Load 1:13-1:14";
        // The emoji is a surrogate pair at columns 5 and 6, so lenn starts at 10; counting code
        // points would give 9.
        QTest::newRow("a character outside the BMP counts two units")
            << QString::fromUtf8("s = '\xf0\x9f\x98\x80'; lenn\n") << kinds({NodeKind::Name})
            << "Name s Store 1:0-1:1\nName lenn Load 1:10-1:14";
        // "from .. import" names no module, hence "-" and the level 2. The dotted name os.path
        // stays whole in the alias line; only the DEFINED line of tree_dump shortens it. The
        // ImportFrom nodes come first as they are one level above the aliases.
        QTest::newRow("imports and their aliases")
            << "import os.path as p, sys\nfrom .. import x as y\nfrom m import *\n"
            << kinds({NodeKind::Alias, NodeKind::ImportFrom})
            << "ImportFrom - 2 2:0-2:21\nImportFrom m 0 3:0-3:15\nalias os.path p 1:7-1:19\n"
               "alias sys - 1:21-1:24\nalias x y 2:15-2:21\nalias * - 3:14-3:15";
        // The columns are those in the source line, not counted from the start of the replacement
        // field. The b inside the format specification of a is deeper, so it follows c.
        QTest::newRow("names inside f-string replacement fields")
            << "f'{a!r:>{b}} {c=}'\n"
            << kinds({NodeKind::Name})
            << "Name a Load 1:3-1:4\nName c Load 1:14-1:15\nName b Load 1:9-1:10";
        // U+FB01 is a single character that normalises to the two letters "fi". The name changes
        // but the span still covers the one column in the source.
        QTest::newRow("identifiers are NFKC-normalised")
            << "\ufb01 = 1\n"
            << kinds({NodeKind::Name}) << "Name fi Store 1:0-1:1";
        // "match", "case" and "type" are keywords only in the right place. The outer MatchAs spans
        // the whole pattern up to "as q"; the one at 3:23 is the wildcard "_", which ast
        // represents by the same kind.
        QTest::newRow("match statement and type alias")
            << "type T[X] = list[X]\nmatch p:\n    case Point(x=0) | [_, *rest] as q:\n        "
               "pass\n"
            << kinds({NodeKind::TypeAlias, NodeKind::Match, NodeKind::MatchAs, NodeKind::MatchStar,
                      NodeKind::TypeVar})
            << "TypeAlias 1:0-1:19\nMatch 2:0-4:12\nTypeVar 1:7-1:8\nMatchAs 3:9-3:37\nMatchAs "
               "3:23-3:24\n"
               "MatchStar 3:26-3:31";
        QTest::newRow("a leading byte-order mark is skipped and keeps its column")
            << QStringLiteral("\ufeffx = 1\n") << kinds({NodeKind::Name}) << "Name x Store 1:1-1:2";
    }
    void tree_nodes()
    {
        QFETCH(QString, source);
        QFETCH(QList<int>, kinds);
        QFETCH(QString, expected);
        python::ParseResult result = python::parse(source);
        // The message is picked by a condition because error is empty after a successful parse and
        // must not be dereferenced then.
        QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error->message));
        QStringList lines;
        // Filtering keeps the order of the walk, so the comparison below checks order as well as
        // content.
        for (const Node *node : python::breadth_first(result.tree.root())) {
            if (kinds.contains(int(node->kind)))
                lines << python_dumps::node_line(*node);
        }
        QCOMPARE(lines.join(QLatin1Char('\n')), expected);
    }

    void breadth_first_order_is_ast_walks()
    {
        // ast.walk over the same text, contexts and operators left out.
        const QString source = QStringLiteral("def f(a):\n    return g(a) + 1\nx = [f(2)]\n");
        QStringList kinds;
        for (const Node *node : python::breadth_first(python::parse(source).tree.root()))
            kinds << QLatin1String(python::node_kind_name(node->kind));
        // Level by level: the module; the function and the assignment; arguments, Return, the
        // target x and the list; then arg, the addition and the call f(2). Next come the call g(a)
        // and the 1, followed by f and the 2, and at the bottom g and a.
        QCOMPARE(kinds.join(QLatin1Char(' ')),
                 QStringLiteral("Module FunctionDef Assign arguments Return Name List arg BinOp "
                                "Call Call Constant Name Constant Name Name"));
    }

    // Expected values read message|line|offset|end line|end offset. Offsets count from 1, unlike
    // the columns in tree_nodes_data, and the end is exclusive for most spans: the call in "f() =
    // 1" is 1 to 4.
    void syntax_errors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        struct Row
        {
            const char *name;
            // A QString rather than a literal, since some rows build their source or hold a
            // byte-order mark.
            QString source;
            const char *expected;
        };
        // End offsets of 0 or -1 are what the interpreter reports for some errors, such as an
        // unclosed bracket or a wrong indentation, and have to be reproduced unchanged. In the
        // last row 200 open brackets are still allowed, so the error points at number 201.
        const Row rows[] = {
            {"invalid assignment target", "f() = 1\n",
             "cannot assign to function call here. Maybe you meant '==' instead of '='?|1|1|1|4"},
            {"assignment to a literal", "1 = x\n",
             "cannot assign to literal here. Maybe you meant '==' instead of '='?|1|1|1|2"},
            {"augmented assignment to a tuple", "a, b += 1\n",
             "'tuple' is an illegal expression for augmented assignment|1|1|1|5"},
            {"delete of a call", "del f()\n", "cannot delete function call|1|5|1|8"},
            {"annotation of a tuple", "a, b: int\n",
             "only single target (not tuple) can be annotated|1|1|1|2"},
            {"annotation of a call", "f(): int\n", "illegal target for annotation|1|1|1|4"},
            {"for target", "for f() in x: pass\n", "cannot assign to function call|1|5|1|8"},
            {"with target", "with a as f(): pass\n", "cannot assign to function call|1|11|1|14"},
            {"walrus on an attribute", "(a.b := 1)\n",
             "cannot use assignment expressions with attribute|1|2|1|5"},
            {"positional after keyword", "f(a=1, b)\n",
             "positional argument follows keyword argument|1|9|1|10"},
            {"positional after unpacking", "f(**a, b)\n",
             "positional argument follows keyword argument unpacking|1|9|1|10"},
            {"unparenthesised generator", "f(x for x in y, 1)\n",
             "Generator expression must be parenthesized|1|3|1|15"},
            {"leading zeros", "x = 0777\n",
             "leading zeros in decimal integer literals are not permitted; use an 0o prefix for "
             "octal integers|1|5|1|6"},
            {"unknown character name", "s = '\\N{NO SUCH NAME}'\n",
             "(unicode error) 'unicodeescape' codec can't decode bytes in position 0-15: unknown "
             "Unicode character name|1|5|1|23"},
            {"truncated hex escape", "s = '\\x4'\n",
             "(unicode error) 'unicodeescape' codec can't decode bytes in position 0-2: truncated "
             "\\xXX escape|1|5|1|10"},
            {"non-ASCII bytes", "b = b'\u00e9'\n",
             "bytes can only contain ASCII literal characters|1|5|1|9"},
            {"bytes mixed with text", "s = 'a' b'b'\n",
             "cannot mix bytes and nonbytes literals|1|13|1|14"},
            {"bracket never closed", "print('hi'\n", "'(' was never closed|1|6|1|0"},
            {"bracket never closed on an earlier line", "x = (1,\n2\ny = 3\n",
             "'(' was never closed|1|5|1|0"},
            {"unmatched bracket", "x = 1)\n", "unmatched ')'|1|6|1|6"},
            {"mismatched bracket", "x = (1]\n",
             "closing parenthesis ']' does not match opening parenthesis '('|1|7|1|7"},
            {"missing colon", "if x\n    pass\n", "expected ':'|1|5|1|6"},
            {"missing indented block", "def f():\nreturn 1\n",
             "expected an indented block after function definition on line 1|2|1|2|7"},
            {"unexpected indent", "x = 1\n    y = 2\n", "unexpected indent|2|4|2|-1"},
            {"unindent mismatch", "if x:\n    a\n  b\n",
             "unindent does not match any outer indentation level|3|4|3|-1"},
            {"tabs and spaces", "if x:\n\ta\n        b\n",
             "inconsistent use of tabs and spaces in indentation|3|1|3|0"},
            {"missing comma", "[a b]\n", "invalid syntax. Perhaps you forgot a comma?|1|2|1|5"},
            {"legacy print", "print 'hi'\n",
             "Missing parentheses in call to 'print'. Did you mean print(...)?|1|1|1|11"},
            {"empty f-string expression", "f'{}'\n",
             "f-string: valid expression required before '}'|1|4|1|5"},
            {"bad conversion", "f'{x!z}'\n",
             "f-string: invalid conversion character 'z': expected 's', 'r', or 'a'|1|6|1|7"},
            {"single brace in an f-string", "f'}'\n",
             "f-string: single '}' is not allowed|1|3|1|3"},
            {"unterminated f-string", "f'abc\n",
             "unterminated f-string literal (detected at line 1)|1|1|1|1"},
            {"invalid character", "x = 1 \u20ac 2\n",
             "invalid character '\u20ac' (U+20AC)|1|7|1|7"},
            {"keyword as a name", "class = 1\n", "invalid syntax|1|7|1|8"},
            {"parameter without default after one with", "def f(a=1, b): pass\n",
             "parameter without a default follows parameter with a default|1|12|1|13"},
            {"bare star", "def f(*): pass\n", "named arguments must follow bare *|1|7|1|8"},
            {"missing return annotation", "def f() -> : pass\n", "expected ':'|1|9|1|11"},
            {"empty type parameter list", "def f[](): pass\n",
             "Type parameter list cannot be empty|1|7|1|7"},
            {"match block without cases", "match x:\n    pass\n", "invalid syntax|2|5|2|9"},
            {"byte-order mark after the start", QStringLiteral("x = 1\n\ufeffy = 2\n"),
             "invalid non-printable character U+FEFF|2|1|2|1"},
            {"expected except", "try:\n    pass\nx = 1\n",
             "expected 'except' or 'finally' block|3|1|3|2"},
            {"unterminated triple-quoted string", "s = '''abc\n",
             "unterminated triple-quoted string literal (detected at line 1)|1|5|1|5"},
            {"invalid decimal literal", "x = 1_\n", "invalid decimal literal|1|6|1|6"},
            {"starred expression alone in brackets", "x = (*a)\n",
             "cannot use starred expression here|1|6|1|8"},
            {"too many nested brackets", repeated("(", 201) + repeated(")", 201) + "\n",
             "too many nested parentheses|1|201|1|201"},
        };
        // The rows leave out the "ERROR " that verdict() puts in front, so it is added here once.
        for (const Row &row : rows)
            QTest::newRow(row.name) << row.source << QStringLiteral("ERROR ") + row.expected;
    }
    void syntax_errors()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        // One string comparison covers the message and the four numbers together.
        QCOMPARE(python_dumps::verdict(source), expected);
    }

    void null_byte_has_no_position()
    {
        // The length is given because fromUtf16 would otherwise stop at the NUL: five characters
        // and the NUL make 6.
        python::ParseResult result = python::parse(QString::fromUtf16(u"x = 1\0", 6));
        QVERIFY(!result.ok());
        QCOMPARE(result.error->message,
                 QStringLiteral("source code string cannot contain null bytes"));
        // The position has to be absent, not zero. This is the default way of reading; reading as
        // a file, tested below, does give one.
        QVERIFY(!result.error->line && !result.error->offset);
    }

    // Running a file, the interpreter refuses a NUL only when it reads the line that holds it.
    // Recorded from CPython 3.13 running each text as a file.
    void null_byte_read_from_a_file_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // The size is counted by hand, with the NUL and without the terminator of the literal: "x
        // = 1", a line break, "w", the NUL and a line break make 9. A wrong size would cut the
        // text or take in the terminator.
        const auto text
            = [](const char16_t *units, qsizetype size) { return QString::fromUtf16(units, size); };
        QTest::newRow("refused on its own line")
            << text(u"x = 1\nw\0\n", 9) << "source code cannot contain null bytes 2:0-2:0";
        QTest::newRow("a bad dedent before it is reported")
            << text(u"if x:\n        a = 1\n    b = 2\nx = 1\nw\0\n", 39)
            << "unindent does not match any outer indentation level 3:10-3:-1";
        QTest::newRow("its line read for the block's indentation")
            << text(u"def f():\n    if x:\n\0  hi\n", 25)
            << "expected an indented block after 'if' statement on line 2 3:1-3:-1";
        // Eight spaces and "bisect" make 14 characters before the NUL, so the error is placed at
        // offset 15, where the line is cut.
        QTest::newRow("the error line ends at the NUL")
            << text(u"def f():\n    if x:\n        bisect\0(a)\n", 38)
            << "expected an indented block after 'if' statement on line 2 3:15-3:-1";
        QTest::newRow("a plain syntax error before it gives way")
            << text(u"x = = 1\nw\0\n", 11) << "source code cannot contain null bytes 2:0-2:0";
        // The NUL is met before the end of the text, so it is reported rather than the bracket
        // that was never closed.
        QTest::newRow("a bracket left open before it")
            << text(u"x = (\n\0", 7) << "source code cannot contain null bytes 2:0-2:0";
    }
    void null_byte_read_from_a_file()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        // SourceReading::File selects the behaviour under test; the plain parse() used elsewhere
        // reports a NUL without a position.
        const python::ParseResult result
            = python::parse(source, python::ErrorDetail::Located, python::SourceReading::File);
        QVERIFY(!result.ok());
        const python::SyntaxError &error = *result.error;
        QCOMPARE(QStringLiteral("%1 %2:%3-%4:%5")
                     .arg(error.message)
                     .arg(error.line.value_or(-99))
                     .arg(error.offset.value_or(-99))
                     .arg(error.end_line.value_or(-99))
                     .arg(error.end_offset.value_or(-99)),
                 expected);
    }

    void absurd_nesting_ends_in_a_syntax_error()
    {
        // The brackets are never closed, but the depth limit is met long before the end of the
        // text and decides the message.
        python::ParseResult brackets = python::parse(QString(100000, QLatin1Char('(')));
        QVERIFY(!brackets.ok());
        QCOMPARE(brackets.error->message, QStringLiteral("too many nested parentheses"));

        QString ifs;
        // Line n is indented by n - 1 spaces. The innermost "if" has no body, which must not
        // matter because the limit is hit first.
        for (int i = 0; i < 10000; ++i)
            ifs += QString(i, QLatin1Char(' ')) + QStringLiteral("if x:\n");
        python::ParseResult nested = python::parse(ifs);
        QVERIFY(!nested.ok());
        QCOMPARE(nested.error->message, QStringLiteral("too many levels of indentation"));
        QCOMPARE(*nested.error->line, 101);
    }

    // Each row is parsed twice, as piece repeated accepted times plus end and as piece repeated
    // refused times plus end. In the first rows the two counts are neighbours, so they pin the
    // limit exactly; a change to the recursion or its accounting shows up here.
    void nesting_limits_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<int>("refused");
        // The deepest nesting ast.parse accepts, and one more, which it refuses.
        QTest::newRow("unary minus") << "-"
                                     << "x" << 5969 << 5970;
        QTest::newRow("not") << "not "
                             << "x" << 5969 << 5970;
        QTest::newRow("lambdas") << "lambda: "
                                 << "x" << 2984 << 2985;
        // The operator is left-associative, so the tree leans to the left and its depth grows with
        // the number of additions though no bracket is opened.
        QTest::newRow("a chain of additions") << "x+"
                                              << "x" << 9994 << 9995;
        // The copies run together into one chain: three of them give "x.ax.ax.a", that is x
        // followed by the attributes ax, ax and a. One piece therefore adds one attribute, and no
        // end is needed.
        QTest::newRow("a chain of attributes") << "x.a"
                                               << "" << 9994 << 9995;
        // These recurse deeper on the machine stack than the others: the parser's stack budget
        // refuses them somewhat before the interpreter would.
        QTest::newRow("conditional expressions") << "a if b else "
                                                 << "x" << 2000 << 5970;
        // The power operator is right-associative, so each piece nests inside the right operand of
        // the one before. The two counts here and in the row above lie apart, and what happens
        // between them is not checked.
        QTest::newRow("powers") << "x**"
                                << "x" << 1500 << 2985;
    }
    void nesting_limits()
    {
        QFETCH(QString, piece);
        QFETCH(QString, end);
        QFETCH(int, accepted);
        QFETCH(int, refused);
        // Has to succeed on the machine stack the test runs with, so a parser that uses more stack
        // per level may fail here first.
        QVERIFY(python::parse(repeated(piece, accepted) + end).ok());
        const python::ParseResult deeper = python::parse(repeated(piece, refused) + end);
        QVERIFY(!deeper.ok());
        // The refusal has to carry a line, so that it can be shown at a place in the source like
        // other syntax errors.
        QVERIFY(deeper.error->line.has_value());
    }
};

QTEST_GUILESS_MAIN(TestPythonParser)
#include "test_python_parser.moc"
