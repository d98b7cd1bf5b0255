/*
 * Tests the analysis of Python source text: which spans it reports, how the messages read, and
 * that a reused Checker agrees with a one-off check. Tables of small programs go through
 * check_text(), and hand-made spans go straight to error_messages(). Two seeded random tests then
 * look for sequences of texts and for damaged texts that break the agreement or the consistency of
 * a result. In the expected messages syntax errors come first, then keyword typos, then names.
 */
#include "analysis/check.h"
#include "analysis/editor_text.h"
#include "analysis/messages.h"
#include "analysis/suggestions.h"

#include <QSet>
#include <QTest>

#include <random>

using analysis::CheckResult;

namespace {

// "line:start-end" per span, space-separated: short enough to read in a table row.
QString spans(const QList<IssueSpan> &list)
{
    // A span {1, 0, 6} becomes "1:0-6". An end of -1 gives a double dash, as in "3:10--1", and an
    // absent end is written as "none", so the two stay apart.
    QStringList out;
    for (const IssueSpan &span : list) {
        out.append(QStringLiteral("%1:%2-%3")
                       .arg(span.line)
                       .arg(span.start)
                       .arg(span.end ? QString::number(*span.end) : QStringLiteral("none")));
    }
    return out.join(u' ');
}

// The line numbers of the syntax spans: where the parser places an error within its line is its
// own affair, the line and the message are the user's.
QList<int> lines_of(const QList<IssueSpan> &list)
{
    QList<int> lines;
    for (const IssueSpan &span : list)
        lines.append(span.line);
    return lines;
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus "_data", so the two must be renamed
// together. QFETCH finds a column by its name and needs the type given in addColumn.
class TestAnalysis : public QObject
{
    Q_OBJECT
private slots:
    void whole_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QList<int>>("syntax_lines");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");

        const QList<int> none;
        // Keyword spans count columns from 0 and end after the last character: improt fills
        // columns 0 to 5, hence "1:0-6". No name span is expected, since names are judged only in
        // a text that parses.
        QTest::newRow("misspelt import: keyword span, then the parse fails")
            << "improt os" << false << QList<int> {1} << "1:0-6"
            << ""
            << QStringList {"Line 1: Syntax error near 'improt os'.",
                            "Line 1: 'improt' is not valid Python. Did you mean 'import'?"};
        QTest::newRow("misspelt built-in") << "x = 5\npritn(x)" << true << none << ""
                                           << "2:0-5"
                                           << QStringList {"Line 2: 'pritn' is not recognized. "
                                                           "Check the spelling or name."};
        QTest::newRow("name inside a for header")
            << "for i in rnage(3):\n    pass\n"
            << true << none << ""
            << "1:9-14"
            << QStringList {"Line 1: 'rnage' is not recognized. Check the spelling or name."};
        // Flase is close to False but stands after the equals sign, where no keyword typo is
        // looked for, and it brings no name report either.
        QTest::newRow("keyword typo inside an expression is not examined")
            << "x = Flase" << true << none << ""
            << "" << QStringList();
        QTest::newRow("after a semicolon the name is not at a statement start")
            << "x = 1; note = 2" << true << none << ""
            << "" << QStringList();
        // Keyword and name checks run independently, so one word can yield two spans and two
        // messages, and total() counts both.
        QTest::newRow("one word, a keyword span and a name span")
            << "elf\n"
            << true << none << "1:0-3"
            << "1:0-3"
            << QStringList {"Line 1: 'elf' is not valid Python. Did you mean 'elif'?",
                            "Line 1: 'elf' is not recognized. Check the spelling or name."};
        // os is not imported here and still gets no report: being undefined is not enough, the
        // name must also resemble a known one.
        QTest::newRow("attribute after a dot") << "os.lenn" << true << none << ""
                                               << "" << QStringList();
        const auto name_issue = [](const QString &word) {
            return QStringList {"Line 1: '" + word
                                + "' is not recognized. Check the spelling or name."};
        };
        // file before the equals sign names a parameter of the called function, so nothing is
        // looked up. The same word is reported in the rows below where it is loaded as a value.
        QTest::newRow("keyword-argument name is not a loaded name") << "print(x, file=sys.stderr)\n"
                                                                    << true << none << ""
                                                                    << "" << QStringList();
        QTest::newRow("several keyword arguments") << "open(p, mode=\"r\", file=1)\n"
                                                   << true << none << ""
                                                   << "" << QStringList();
        QTest::newRow("a built-in as keyword-argument name") << "f(filter=1)\n"
                                                             << true << none << ""
                                                             << "" << QStringList();
        QTest::newRow("misspelt keyword-argument name") << "f(inpt=1)\n"
                                                        << true << none << ""
                                                        << "" << QStringList();
        QTest::newRow("keyword-argument value is still judged") << "print(x, sep=lenn)\n"
                                                                << true << none << ""
                                                                << "1:13-17" << name_issue("lenn");
        // Only the second file is a loaded name: f, the bracket, four letters and the equals sign
        // fill columns 0 to 6, so the span starts at 7.
        QTest::newRow("same word as keyword name and as value") << "f(file=file)\n"
                                                                << true << none << ""
                                                                << "1:7-11" << name_issue("file");
        // The equals sign in the braces asks the f-string to print the expression with its value;
        // it does not make file an argument name.
        QTest::newRow("f-string debug field is still judged") << "f\"{file=}\"\n"
                                                              << true << none << ""
                                                              << "1:3-7" << name_issue("file");
        // Here the debug field also sits between the brackets of a call, so an enclosing call and
        // a following equals sign together still do not prove a keyword argument.
        QTest::newRow("f-string debug field inside a call") << "print(f\"{file=}\")\n"
                                                            << true << none << ""
                                                            << "1:9-13" << name_issue("file");
        // The double equals sign must not be taken for the single one that marks a keyword
        // argument.
        QTest::newRow("a comparison inside a call is still judged")
            << "print(file == 1)\n"
            << true << none << ""
            << "1:6-10" << name_issue("file");
        QTest::newRow("statement-level assignment defines the name") << "file = 1\nprint(file)\n"
                                                                     << true << none << ""
                                                                     << "" << QStringList();
        QTest::newRow("nested calls with keyword arguments") << "f(g(file=1), file=2)\n"
                                                             << true << none << ""
                                                             << "" << QStringList();
        // The first file is an element of a list and is loaded, although it stands inside the
        // call's brackets; the second one is an argument name and stays silent.
        QTest::newRow("a list inside the call is judged") << "f([file], file=2)\n"
                                                          << true << none << ""
                                                          << "1:3-7" << name_issue("file");
        QTest::newRow("keyword argument after a line break") << "print(x,\n      file=sys.stderr)\n"
                                                             << true << none << ""
                                                             << "" << QStringList();
        // The name and its equals sign are tied together across a comment and two line breaks, so
        // looking at the next character or the same line would not be enough.
        QTest::newRow("comment and line break between the name and its \"=\"")
            << "print(x,  # c\n      file\n      = 1)\n"
            << true << none << ""
            << "" << QStringList();
        QTest::newRow("class keyword") << "class C(file=1): pass\n"
                                       << true << none << ""
                                       << "" << QStringList();
        // lenn is followed by an equals sign inside brackets, just like a keyword argument, but it
        // is an annotation, which is evaluated when the def runs.
        QTest::newRow("annotation of a parameter with a default is still judged")
            << "def f(a: lenn = 1): pass\n"
            << true << none << ""
            << "1:9-13" << name_issue("lenn");
        QTest::newRow("defined anywhere counts") << "print(lenn)\nlenn = 3\n"
                                                 << true << none << ""
                                                 << "" << QStringList();
        // The last line loads a name from each binding form above it. The lambda's inpt, the
        // comprehension's slef and the parameter tuplee are bound in inner scopes, yet they count
        // at module level too: definitions are pooled without scopes.
        QTest::newRow("stores, parameters, imports and definitions define")
            << "(lenn := 3)\nf = lambda inpt: inpt\n[slef for slef in x]\na, *sett = x\n"
               "with x as pritn: pass\ndef g(*, tuplee, **kw): pass\nclass Lenn: pass\n"
               "import os.rnage as rnge\nfrom m import sett as st, zipp\n"
               "print(lenn, inpt, slef, sett, pritn, tuplee, Lenn, rnge, st, zipp)\n"
            << true << none << ""
            << "" << QStringList();
        QTest::newRow("a dotted import defines its first part only")
            << "import os.lenn\nlenn\n"
            << true << none << ""
            << "2:0-4"
            << QStringList {"Line 2: 'lenn' is not recognized. Check the spelling or name."};
        // del needs the name to exist already, so it counts as a use and not as a definition.
        QTest::newRow("a deleted name is not defined")
            << "del lenn\n"
            << true << none << ""
            << "1:4-8"
            << QStringList {"Line 1: 'lenn' is not recognized. Check the spelling or name."};
        // Columns inside an f-string are those of the source line: f, the quote and the brace take
        // 0 to 2, so pritn spans 3 to 8.
        QTest::newRow("names inside f-string fields")
            << "x = 1\nf'{pritn(x)}'\n"
            << true << none << ""
            << "2:3-8"
            << QStringList {"Line 2: 'pritn' is not recognized. Check the spelling or name."};
        QTest::newRow("a comment between the dot and the name")
            << "(os.  # c\n lenn)\n"
            << true << none << ""
            << "2:1-5"
            << QStringList {"Line 2: 'lenn' is not recognized. Check the spelling or name."};
        // Both reports are kept although their messages read the same; equal messages are not
        // merged, so the count still matches the spans.
        QTest::newRow("bracket left open: tokenizer and parser both report")
            << "print('hi'" << false << QList<int> {1, 1} << ""
            << ""
            << QStringList {"Line 1: Syntax error near 'print('hi''.",
                            "Line 1: Syntax error near 'print('hi''."};
        QTest::newRow("dedent to no outer level: one span, from the parser")
            << "if x:\n    a\n  b\n"
            << false << QList<int> {3} << ""
            << "" << QStringList {"Line 3: Syntax error near 'b'."};
        QTest::newRow("syntax error on an empty last line")
            << "def f():\n\n"
            << false << QList<int> {2} << ""
            << "" << QStringList {"Line 2: Syntax error."};
        // Columns count characters and not UTF-8 bytes: é takes one column, which puts pritn at 7
        // and its end at 12. Counted in bytes it would start at 8.
        QTest::newRow("non-ASCII earlier on the line: one span, the name quoted")
            << QString::fromUtf8("é = 1; pritn(é)\n") << true << none << ""
            << "1:7-12"
            << QStringList {"Line 1: 'pritn' is not recognized. Check the spelling or name."};
        // The first letter lies outside the basic plane and takes two UTF-16 units, so the same
        // line shape as above gives 8 to 13. These are the units in which a QString is indexed.
        QTest::newRow("astral character: columns in UTF-16 units")
            << QString::fromUtf8("\U0001D465 = 1; pritn(\U0001D465)\n") << true << none << ""
            << "1:8-13"
            << QStringList {"Line 1: 'pritn' is not recognized. Check the spelling or name."};
        // Python normalises identifiers, so the full-width letters stand for prnt, which is close
        // to print. The message still quotes the word as it was typed.
        QTest::newRow("normalised identifier: only the tree sees the built-in likeness")
            << QString::fromUtf8("ｐｒｎｔ(1)\n") << true << none << ""
            << "1:0-4"
            << QStringList {QString::fromUtf8(
                   "Line 1: 'ｐｒｎｔ' is not recognized. Check the spelling or name.")};
        // After normalisation this is print itself, a known name, so no report may appear.
        QTest::newRow("normalised identifier equal to a built-in")
            << QString::fromUtf8("ｐｒｉｎｔ(1)\n") << true << none << ""
            << "" << QStringList();
        // None of the three lines before improt uses up the statement start. The word alone is a
        // valid expression, so the text parses and only the keyword hint is left.
        QTest::newRow("comment, blank line and string keep the statement start")
            << "# note\n\n'doc'\nimprot\n"
            << true << none << "4:0-6"
            << "" << QStringList {"Line 4: 'improt' is not valid Python. Did you mean 'import'?"};
        // The opening bracket takes column 0 and does not hide the word after it, so the span is 1
        // to 7.
        QTest::newRow("an operator keeps the statement start")
            << "x = 1\n(improt os)\n"
            << false << QList<int> {2} << "2:1-7"
            << ""
            << QStringList {"Line 2: Syntax error near '(improt os)'.",
                            "Line 2: 'improt' is not valid Python. Did you mean 'import'?"};
        // print uses up the statement start, and the semicolon does not open a new one, so improt
        // goes without a hint.
        QTest::newRow("a built-in at the statement start ends it") << "print; improt\n"
                                                                   << true << none << ""
                                                                   << "" << QStringList();
        QTest::newRow("indentation does not end a statement start")
            << "if x:\n    retrun\n"
            << true << none << "2:4-10"
            << "" << QStringList {"Line 2: 'retrun' is not valid Python. Did you mean 'return'?"};
        // self is not a built-in, yet a word close to it is reported in the same way as a misspelt
        // built-in.
        QTest::newRow("self misspelt") << "def f(self):\n    slef.x = 1\n"
                                       << true << none << ""
                                       << "2:4-8"
                                       << QStringList {"Line 2: 'slef' is not recognized. Check "
                                                       "the spelling or name."};
        // An empty text parses as an empty program, so the suggestions must be present here as
        // well.
        QTest::newRow("empty text") << "" << true << none << ""
                                    << "" << QStringList();
    }
    void whole_text()
    {
        QFETCH(QString, text);
        QFETCH(bool, parsed);
        QFETCH(QList<int>, syntax_lines);
        QFETCH(QString, keyword);
        QFETCH(QString, name);
        QFETCH(QStringList, messages);

        const CheckResult result = analysis::check_text(text, 1);
        QCOMPARE(result.parsed, parsed);
        // Only the lines of syntax errors are compared here; their columns are pinned in
        // interpreter_refuses() and in the tokenizer test.
        QCOMPARE(lines_of(result.syntax_errors), syntax_lines);
        QCOMPARE(spans(result.keyword_errors), keyword);
        QCOMPARE(spans(result.name_errors), name);
        QCOMPARE(result.messages, messages);
        QCOMPARE(result.total(), int(messages.size()));
        // The list is rebuilt exactly when the text parses.
        QCOMPARE(result.suggestions.has_value(), parsed);
    }

    // Correct programs a learner writes get no report, misspelt ones keep theirs. A word is a
    // misspelt keyword only where no name could stand; a name is a misspelt built-in only where
    // it would fail when its line runs.
    void programs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        // The builders take line numbers from 1 and write the exact user-facing wording, so a
        // changed message has to be changed here as well as in the tables that spell it out.
        const auto keyword = [](int line, const QString &word, const QString &meant) {
            return QStringLiteral("Line %1: '%2' is not valid Python. Did you mean '%3'?")
                .arg(QString::number(line), word, meant);
        };
        const auto name = [](int line, const QString &word) {
            return QStringLiteral("Line %1: '%2' is not recognized. Check the spelling or name.")
                .arg(QString::number(line), word);
        };
        const auto syntax = [](int line, const QString &text) {
            return QStringLiteral("Line %1: Syntax error near '%2'.")
                .arg(QString::number(line), text);
        };

        // On its own, final is reported as a misspelt finally, as a later row shows; the
        // assignment is what makes it an ordinary name.
        QTest::newRow("final assigned, then used") << "final = 10\nprint(final)\n" << none;
        QTest::newRow("words close to keywords, assigned")
            << "one = 1\nform = {}\nfield = []\ncases = [1]\nfr = 2\n"
               "print(one, form, field, cases, fr)\n"
            << none;
        QTest::newRow("a word assigned anywhere, alone on a line") << "final\nfinal = 3\n" << none;
        // final is not assigned in this text. The closing bracket after it is enough to show a
        // name, whereas final alone on its line is reported.
        QTest::newRow("followed by what follows only a name")
            << "form.append(1)\nform(1)\nform[0] = 1\nform, one = 1, 2\nform += 1\n(final)\n"
            << none;
        QTest::newRow("cls in a class method")
            << "class C:\n    @classmethod\n    def make(cls):\n        cls.count = 1\n"
               "        return cls\n"
            << none;
        QTest::newRow("an imported decorator")
            << "from typing import final\n@final\nclass C:\n    pass\n"
            << none;
        QTest::newRow("annotated class attributes")
            << "class P:\n    one: int = 1\n    form: list\n"
            << none;
        QTest::newRow("built-ins of the interpreter")
            << "numbers = iter([1, 2])\nprint(next(numbers), round(2.5), any([]), all([]))\n"
               "raise ValueError(ascii(1))\n"
            << none;
        // lenn, rnage and pritn are parts of a module path or the name fetched from it. They are
        // never loaded from this file, and only p gets bound.
        QTest::newRow("module names of imports")
            << "from types import GenericAlias\nimport os.path as osp\n"
               "from lenn.rnage import pritn as p\n"
            << none;
        QTest::newRow("an exception name")
            << "try:\n    pass\nexcept ValueError as lenn:\n    print(lenn)\n"
            << none;
        // Sequence, star and mapping-rest captures each bind a name, and each is loaded afterwards
        // to show that it counts as defined.
        QTest::newRow("match captures")
            << "match x:\n    case [lenn, *rnage]:\n        print(lenn, rnage)\n"
               "    case {'k': 1, **sett}:\n        print(sett)\n"
            << none;
        QTest::newRow("type parameters") << "def f[lenn](x: lenn) -> lenn:\n    return x\n" << none;
        // Neither name is assigned anywhere in the text; the global or nonlocal declaration alone
        // makes it known.
        QTest::newRow("global and nonlocal names")
            << "global lenn\nprint(lenn)\ndef f():\n    def g():\n        nonlocal rnage\n"
               "        print(rnage)\n"
            << none;
        QTest::newRow("for and with targets")
            << "for lenn in range(3):\n    print(lenn)\nwith open('f') as pritn:\n    pass\n"
            << none;
        // A star import may bind names that the text does not show, so neither joinn nor lenn can
        // be called unknown.
        QTest::newRow("every name of a module imported")
            << "from os.path import *\nprint(joinn(lenn))\n"
            << none;
        // Python does not evaluate annotations of local variables in a function, so lenn cannot
        // fail there. The rows on module, parameter and class annotations are the counterpart.
        QTest::newRow("a local annotation is never evaluated")
            << "def f():\n    total: lenn = 0\n    return total\n"
            << none;
        // With this import annotations are kept as text and not evaluated. Without it the last
        // line would be reported, as the row with the same statement alone shows.
        QTest::newRow("annotations imported from __future__")
            << "from __future__ import annotations\ndef f(a: lenn) -> pritn:\n    pass\n"
               "x: lenn = 1\n"
            << none;
        // Python 3.13 computes an alias's value and a type parameter's bound only on request, so
        // running these lines does not look up lenn or rnage.
        QTest::newRow("a type alias's value and a bound are evaluated when asked for")
            << "type Pair = tuple[lenn, lenn]\ndef g[T: rnage](): pass\n"
            << none;

        // Two words side by side do not parse, so the syntax error comes first and the keyword
        // hint follows as its explanation.
        QTest::newRow("retrun x") << "def f(x):\n    retrun x\n"
                                  << QStringList {syntax(2, "retrun x"),
                                                  keyword(2, "retrun", "return")};
        QTest::newRow("improt os")
            << "improt os\n"
            << QStringList {syntax(1, "improt os"), keyword(1, "improt", "import")};
        QTest::newRow("whlie x:") << "whlie x:\n    pass\n"
                                  << QStringList {syntax(1, "whlie x:"),
                                                  keyword(1, "whlie", "while")};
        QTest::newRow("esle:") << "if x:\n    pass\nesle:\n    pass\n"
                               << QStringList {syntax(3, "esle:"), keyword(3, "esle", "else")};
        // The line reads like a for loop, but the expected hint is from, the keyword that begins
        // with fro.
        QTest::newRow("fro x in y:")
            << "fro x in y:\n    pass\n"
            << QStringList {syntax(1, "fro x in y:"), keyword(1, "fro", "from")};
        // Up to the closing bracket this looks like a call, and form(1) above is accepted as one.
        // The colon after the bracket gives the misspelt keyword away.
        QTest::newRow("a condition in brackets: no call carries a block")
            << "whlie (x < 3):\n    pass\n"
            << QStringList {syntax(1, "whlie (x < 3):"), keyword(1, "whlie", "while")};
        // The bracketed list again looks like a call's arguments; here the word as behind it rules
        // a call out.
        QTest::newRow("no call is followed by as")
            << "try:\n    pass\nexept (ValueError, TypeError) as e:\n    pass\n"
            << QStringList {syntax(3, "exept (ValueError, TypeError) as e:"),
                            keyword(3, "exept", "except")};
        // The dot alone would read as an attribute access, like form.append above, so the later
        // import has to decide.
        QTest::newRow("a relative import: no attribute is followed by import")
            << "frrom .mod import x\n"
            << QStringList {syntax(1, "frrom .mod import x"), keyword(1, "frrom", "from")};
        // retrun alone is a valid expression statement, so no syntax error points to the mistake
        // and the hint is the only message.
        QTest::newRow("a misspelt keyword that parses")
            << "def f():\n    retrun\n"
            << QStringList {keyword(2, "retrun", "return")};
        QTest::newRow("a word the file never uses as a name")
            << "final\n"
            << QStringList {keyword(1, "final", "finally")};
        QTest::newRow("misspelt built-in") << "x = 5\npritn(x)\n" << QStringList {name(2, "pritn")};
        QTest::newRow("a module's annotation is evaluated") << "x: lenn = 1\n"
                                                            << QStringList {name(1, "lenn")};
        QTest::newRow("a parameter's annotation is evaluated") << "def f(a: lenn):\n    pass\n"
                                                               << QStringList {name(1, "lenn")};
        // A class body runs when its statement is reached, so its annotations are evaluated even
        // where the enclosing function's own are not.
        QTest::newRow("a class body's annotation is evaluated, also inside a function")
            << "def f():\n    class C:\n        y: lenn\n"
            << QStringList {name(3, "lenn")};
        QTest::newRow("the typo stays while a bracket is open below")
            << "retrun x\nx = (\n"
            << QStringList {syntax(2, "x = ("), syntax(1, "retrun x"),
                            keyword(1, "retrun", "return")};
        QTest::newRow("the typo stays before another syntax error")
            << "improt os\nx = = 1\n"
            << QStringList {syntax(1, "improt os"), keyword(1, "improt", "import")};
        QTest::newRow("an assignment below makes a word a name in a text that does not parse")
            << "final\nfinal = (1\n"
            << QStringList {syntax(2, "final = (1"), syntax(2, "final = (1")};
    }
    void programs()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        const CheckResult result = analysis::check_text(text, 1);
        QCOMPARE(result.messages, messages);
        QCOMPARE(result.total(), int(messages.size()));
        // A Checker in Whole mode has to give the same messages as the free function, so each
        // program runs through both.
        analysis::Checker whole(analysis::CheckMode::Whole);
        QCOMPARE(whole.check(text, 1).messages, messages);
    }

    // What the interpreter refuses when it runs the file, the check reports as a syntax error:
    // a coding declaration it does not take and a NUL character, also after a mistake that
    // hides it from the parser of strings. Spans recorded from CPython 3.13 running each file.
    void interpreter_refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QStringList>("messages");
        const QString bom(QChar(0xFEFF));
        // Built from a QChar because a string literal converted through a char pointer would end
        // at its first NUL.
        const QString nul(QChar(0));
        // Syntax spans count columns from 1, unlike keyword and name spans: uft-8 starts at index
        // 14, so the span is 15 to 20.
        QTest::newRow("unknown coding (tokenizedata/bad_coding.py)")
            << "# -*- coding: uft-8 -*-\nx = 1\n"
            << "1:15-20" << QStringList {"Line 1: Syntax error near '# -*- coding: uft-8 -*-'."};
        // The byte-order mark takes a column of its own: latin-1 starts at index 11, which gives
        // 12 to 19. The mark also stays in the quoted line.
        QTest::newRow("byte-order mark and a coding other than utf-8")
            << bom + "# coding: latin-1\nx = 1\n"
            << "1:12-19"
            << QStringList {"Line 1: Syntax error near '" + bom + "# coding: latin-1'."};
        QTest::newRow("byte-order mark and utf-8") << bom + "# coding: utf-8\nx = 1\n"
                                                   << "" << QStringList();
        QTest::newRow("a refused coding keeps the keyword hints, and no name is judged")
            << "# coding: uft-8\nimprot os\nprint(lenn)\n"
            << "1:11-16"
            << QStringList {"Line 1: Syntax error near '# coding: uft-8'.",
                            "Line 2: 'improt' is not valid Python. Did you mean 'import'?"};
        QTest::newRow("NUL after a bad dedent")
            << "if x:\n        a = 1\n    b = 2\nx = 1\nw" + nul + "\n"
            << "3:10--1" << QStringList {"Line 3: Syntax error near 'b = 2'."};
        // The first span is the tokenizer's and covers one character; the second is the parser's,
        // with 0 for both start and end. Each brings its own message.
        QTest::newRow("NUL: the tokenizer and the parser refuse its line")
            << "x = 1\nw" + nul + "\n"
            << "2:1-2 2:0-0"
            << QStringList {"Line 2: Syntax error near 'w" + nul + "'.",
                            "Line 2: Syntax error near 'w" + nul + "'."};
        // NUL is not trimmed as whitespace, so it stays in the quote together with the two blanks
        // behind it.
        QTest::newRow("NUL on the line that should hold a block")
            << "def f():\n    if x:\n" + nul + "  hi\n"
            << "3:1-2 3:1--1"
            << QStringList {"Line 3: Syntax error near '" + nul + "  hi'.",
                            "Line 3: Syntax error near '" + nul + "  hi'."};
    }
    void interpreter_refuses()
    {
        QFETCH(QString, text);
        QFETCH(QString, syntax);
        QFETCH(QStringList, messages);
        const CheckResult result = analysis::check_text(text, 1);
        QCOMPARE(spans(result.syntax_errors), syntax);
        QCOMPARE(result.messages, messages);
        QCOMPARE(result.total(), int(messages.size()));
        // A refused coding or a NUL must count as a failed parse, so an empty list of syntax spans
        // and a parsed text have to go together.
        QCOMPARE(result.parsed, syntax.isEmpty());
        QCOMPARE(result.suggestions.has_value(), syntax.isEmpty());
    }

    void tokenizer_error_span_is_one_character_after_its_column()
    {
        // The tokenizer stops at the open bracket's end with column 0 of line 1.
        const CheckResult result = analysis::check_text("print('hi'", 1);
        // Compared before first() is called: a failed QCOMPARE leaves the function, so an empty
        // list is never read.
        QCOMPARE(result.syntax_errors.size(), 2);
        // Column 0 becomes 1 because syntax columns count from 1, and the end is one further,
        // which gives {1, 1, 2}.
        QCOMPARE(result.syntax_errors.first(), (IssueSpan {1, 1, 2}));
    }

    // The spans are made by hand and need not fit the text, so the rows can reach cases that a
    // real check may not produce.
    void messages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<IssueSpan>>("syntax");
        QTest::addColumn<QList<IssueSpan>>("keyword");
        QTest::addColumn<QList<IssueSpan>>("name");
        QTest::addColumn<QStringList>("messages");
        const QList<IssueSpan> none;
        QTest::newRow("no such line: the short message of each kind")
            << "x\n"
            << QList<IssueSpan> {{5, 1, 2}} << QList<IssueSpan> {{6, 0, 3}}
            << QList<IssueSpan> {{0, 0, 3}}
            << QStringList {"Line 5: Syntax error.", "Line 6: Possible keyword typo.",
                            "Line 0: Name error."};
        QTest::newRow("blank line, with or without whitespace")
            << "x\n   \t\n"
            << QList<IssueSpan> {{2, 1, 2}, {3, 1, std::nullopt}} << none << none
            << QStringList {"Line 2: Syntax error.", "Line 3: Syntax error."};
        // The end 0 lies before the start 7 and does no harm, because a syntax message quotes the
        // whole line and takes only the line number from the span.
        QTest::newRow("the whole line quoted, trimmed")
            << "  x = (  \n"
            << QList<IssueSpan> {{1, 7, 0}} << none << none
            << QStringList {"Line 1: Syntax error near 'x = ('."};
        // Passing the quoted line through chained arg() calls could replace its own %1 and %2; the
        // message has to keep them as typed.
        QTest::newRow("a percent sign in the quoted line stays")
            << "'%1' %2 (" << QList<IssueSpan> {{1, 9, 10}} << none << none
            << QStringList {"Line 1: Syntax error near ''%1' %2 ('."};
        // Columns 2 to 4 hold only blanks, 40 to 44 lie past the line's end, and 3 to 3 is empty.
        // None of them leaves a word to quote.
        QTest::newRow("cut-out text empty or blank")
            << "ab   cd\n"
            << none << QList<IssueSpan> {{1, 2, 5}, {1, 40, 44}} << QList<IssueSpan> {{1, 3, 3}}
            << QStringList {"Line 1: Possible keyword typo.", "Line 1: Possible keyword typo.",
                            "Line 1: Name error."};
        // Nothing close to zzzz exists among the keywords, so the message drops its question
        // instead of offering a poor guess.
        QTest::newRow("keyword word with and without a close keyword")
            << "whlie zzzz\n"
            << none << QList<IssueSpan> {{1, 0, 5}, {1, 6, 10}} << none
            << QStringList {"Line 1: 'whlie' is not valid Python. Did you mean 'while'?",
                            "Line 1: 'zzzz' is not valid Python."};
        QTest::newRow("two equal spans give two messages")
            << "lenn\n"
            << none << none << QList<IssueSpan> {{1, 0, 4}, {1, 0, 4}}
            << QStringList {"Line 1: 'lenn' is not recognized. Check the spelling or name.",
                            "Line 1: 'lenn' is not recognized. Check the spelling or name."};
        // QString::trimmed() alone would leave these two control characters in place, so the quote
        // needs a wider idea of whitespace.
        QTest::newRow("separator characters count as whitespace")
            << QString("\x1c x = ( \x1f") << QList<IssueSpan> {{1, 1, 2}} << none << none
            << QStringList {"Line 1: Syntax error near 'x = ('."};
        QTest::newRow("a line separator stays inside its line")
            << QString::fromUtf8("a\u2028b = (\nc") << QList<IssueSpan> {{2, 1, 2}} << none << none
            << QStringList {"Line 2: Syntax error near 'c'."};
        // A long line would flood the problem list: a quote stops after 200 characters.
        const QString long_line = QStringLiteral("x = (") + QString(300, u'1');
        const QString long_word = QString(250, u'p');
        // One character made of two UTF-16 units, used to place the cut in the middle of a pair.
        const QString pair = QString::fromUtf8("\U0001F600");
        // The line has 305 characters, so the quote is its first 200 followed by the ellipsis, 201
        // in all.
        QTest::newRow("a long quoted line is cut after 200 characters")
            << long_line << QList<IssueSpan> {{1, 1, 2}} << none << none
            << QStringList {"Line 1: Syntax error near '" + long_line.left(200)
                            + QString::fromUtf8("…") + "'."};
        // This is the limit itself: nothing is cut at 200, so no ellipsis may appear.
        QTest::newRow("a line of exactly 200 characters stays whole")
            << long_line.left(200) << QList<IssueSpan> {{1, 1, 2}} << none << none
            << QStringList {"Line 1: Syntax error near '" + long_line.left(200) + "'."};
        // The pair fills units 200 and 201, so a plain cut at 200 would keep half of it. The whole
        // pair is dropped, which leaves 199 letters before the ellipsis.
        QTest::newRow("a cut keeps a surrogate pair whole")
            << QString(199, u'a') + pair + "b" << QList<IssueSpan> {{1, 1, 2}} << none << none
            << QStringList {"Line 1: Syntax error near '" + QString(199, u'a')
                            + QString::fromUtf8("…") + "'."};
        // The word of 250 letters runs through the keyword and the name message, and both cut it
        // to 200. It resembles no keyword, so no proposal follows.
        QTest::newRow("long quoted words are cut too")
            << long_word << none << QList<IssueSpan> {{1, 0, 250}} << QList<IssueSpan> {{1, 0, 250}}
            << QStringList {"Line 1: '" + long_word.left(200) + QString::fromUtf8("…")
                                + "' is not valid Python.",
                            "Line 1: '" + long_word.left(200) + QString::fromUtf8("…")
                                + "' is not recognized. Check the spelling or name."};
    }
    void messages()
    {
        QFETCH(QString, text);
        QFETCH(QList<IssueSpan>, syntax);
        QFETCH(QList<IssueSpan>, keyword);
        QFETCH(QList<IssueSpan>, name);
        QFETCH(QStringList, messages);
        QCOMPARE(analysis::error_messages(syntax, keyword, name, text), messages);
    }

    // The cache must be invisible: whatever sequence of texts and lines it is asked about, it
    // answers what a fresh check answers.
    void checker_answers_as_a_fresh_check()
    {
        // The texts differ in kind: one that parses with several definitions, one that shares its
        // beginning but has a misspelt name, two that do not parse, and an empty one. Jumping
        // between them makes a stale cached part show up.
        const QStringList texts {
            "def f(a):\n    b = a\n    return b\n\nclass C:\n    def g(self): pass\nx = f(1)\n",
            "def f(a):\n    b = a\n    return pritn(b)\n", "improt os\n", "x = (", ""};
        // One Checker lives through all the steps, since its memory of earlier texts is what is
        // being tested.
        analysis::Checker checker;
        // The seed is fixed, so a failure comes back at the same step on the next run.
        std::mt19937 random(7);
        for (int step = 0; step < 200; ++step) {
            // A copy with its own buffer, so the cache has to compare contents.
            const QString text = QString(texts[random() % texts.size()]).append(u'\0').chopped(1);
            const int line = int(random() % 9);
            // The reference is compared within this step, before the checker is asked about
            // another text.
            const CheckResult &cached = checker.check(text, line);
            const CheckResult fresh = analysis::check_text(text, line);
            QCOMPARE(cached.syntax_errors, fresh.syntax_errors);
            QCOMPARE(cached.keyword_errors, fresh.keyword_errors);
            QCOMPARE(cached.name_errors, fresh.name_errors);
            QCOMPARE(cached.messages, fresh.messages);
            QCOMPARE(cached.parsed, fresh.parsed);
            QCOMPARE(cached.suggestions, fresh.suggestions);
        }
    }

    // Whatever the text, the check answers with spans that fit their lines, one message per
    // span and a list of distinct suggestions exactly when the text parsed.
    void mutated_texts_keep_the_result_consistent()
    {
        // The base parses and mixes a class, a default value, a comprehension, a nested f-string
        // field and a try block, so a small edit can land in many kinds of syntax.
        const QString base = "import os\n\nclass Shape:\n    def area(self, r=2):\n"
                             "        return [x * r for x in range(r)] + f'{r!r:>{r}}'\n"
                             "\ntry:\n    print(Shape().area())\nexcept (ValueError) as e:\n"
                             "    pass\n";
        // Mostly characters that change the structure: brackets, quotes, the backslash, the
        // comment sign, blanks and line breaks. The é adds a character outside ASCII.
        const QString alphabet = "()[]{}:;.,'\"\\#@=+-*/ \n\tabcdefimnoprstuxy0123\u00e9";
        std::mt19937 random(2024);
        for (int round = 0; round < 3000; ++round) {
            QString text = base;
            // One to three edits per round keep the text close to valid Python, so both outcomes,
            // parsed and refused, stay within reach.
            for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
                // The position may equal the size: an insertion then appends, and a removal there
                // changes nothing.
                const qsizetype at = qsizetype(random() % (text.size() + 1));
                switch (random() % 3) {
                case 0:
                    text.insert(at, alphabet[qsizetype(random() % alphabet.size())]);
                    break;
                case 1:
                    text.remove(at, 1);
                    break;
                default:
                    // Copies up to three characters from a random place. The base is far longer
                    // than three removals can use up, so the modulo never divides by zero.
                    text.insert(at, text.mid(qsizetype(random() % text.size()), 3));
                }
            }
            // The base has eleven lines with the empty last one, so 0 to 11 covers each of them
            // and the line before the first.
            const CheckResult result = analysis::check_text(text, int(random() % 12));
            const QStringList lines = text.split(u'\n');
            QCOMPARE(result.messages.size(), qsizetype(result.total()));
            // Syntax spans are left out because their ends may be absent, 0 or -1, as the recorded
            // spans above show.
            for (const QList<IssueSpan> *list : {&result.keyword_errors, &result.name_errors}) {
                for (const IssueSpan &span : *list) {
                    QVERIFY(span.line >= 1 && span.line <= lines.size());
                    // A keyword or name span must have an end and cover at least one character;
                    // the editor can then mark it without further tests.
                    QVERIFY(span.end && span.start >= 0 && span.start < *span.end);
                    QVERIFY(*span.end <= lines[span.line - 1].size());
                }
            }
            QCOMPARE(result.suggestions.has_value(), result.parsed);
            if (result.parsed) {
                const QStringList &list = *result.suggestions;
                // A parsed text yields a list filled exactly to MAX_SUGGESTIONS, and comparing its
                // size with that of a set shows that no entry repeats.
                QCOMPARE(list.size(), analysis::MAX_SUGGESTIONS);
                QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), list.size());
                QVERIFY(result.syntax_errors.isEmpty());
            } else {
                // Keyword spans may remain after a failed parse, but names must not: without a
                // complete parse the definitions are not fully known.
                QVERIFY(result.name_errors.isEmpty());
            }
        }
    }

    void editor_text_breaks_lines_where_the_document_does()
    {
        // A carriage return with its newline counts as one break and not two. The lone carriage
        // return, U+2029, U+FDD0 and U+FDD1 become one newline each, so each character is replaced
        // by one and columns hold.
        QCOMPARE(analysis::editor_text(QString::fromUtf8("a\r\nb\rc\u2029d\uFDD0e\uFDD1f")),
                 QString("a\nb\nc\nd\ne\nf"));
        // U+2028, the no-break space, the form feed and the vertical tab must come through
        // unchanged; turning one into a newline would shift the line numbers of all later spans.
        const QString kept = QString::fromUtf8("a\u2028b\u00a0c\fd\ve");
        QCOMPARE(analysis::editor_text(kept), kept);
    }
};

// This main creates a QCoreApplication only, so no test here may use widgets. The moc file is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestAnalysis)
#include "test_analysis.moc"
