/*
 * Feeds small Python programs to check_text and compares the complete warning list, texts and
 * order alike, with what each program must give. A second table adds the marked columns, and a
 * third compares whole library files with recorded pyflakes findings, once both sides are reduced
 * to sorted "line kind name" strings. Qt Test runs a slot once per row of the slot of the same
 * name ending in _data, and the QFETCH names must match the columns added there. The recorded
 * comparison finds its files through the environment variable DUVO_SOURCE_DIR; the other tests
 * need nothing outside their strings.
 */
#include "analysis/check.h"
#include "analysis/editor_text.h"
#include "core/file_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

// The warnings of the live check: small programs, one or two per scope rule of the interpreter,
// with the exact warnings each must give.

using analysis::check_text;
using analysis::CheckResult;

namespace {

// Both paths are relative to the source folder, not to the folder the test runs in.
const char SLICE_FOLDER[] = "tests/data/python";
const char SLICE_FINDINGS[] = "tests/data/warnings/pyflakes_slice.jsonl";
const char PACKAGE_FILE[] = "__init__.py";

// The three kinds compared with pyflakes, as tools/pyflakes_reference.py names them.
const QList<QPair<QRegularExpression, QString>> COMPARED_KINDS = {
    {QRegularExpression(R"(^Line \d+: '(.*)' is not defined\.( Did you mean '.*'\?)?$)"),
     "undefined name"},
    {QRegularExpression(R"(^Line \d+: '(.*)' is imported but never used\.$)"), "unused import"},
    {QRegularExpression(R"(^Line \d+: '(.*)' is assigned but never used\.$)"), "unused variable"},
};

// The warnings of the three kinds as "line kind name", sorted.
QStringList compared_findings(const CheckResult &result)
{
    QStringList out;
    for (qsizetype i = 0; i < result.warnings.size(); ++i) {
        for (const auto &[pattern, kind] : COMPARED_KINDS) {
            // The two lists run in parallel, message i belonging to span i. value() gives an empty
            // string past the end, which matches no pattern, where an index would be out of range.
            const QRegularExpressionMatch match = pattern.match(result.warning_messages.value(i));
            if (match.hasMatch())
                out.append(QStringLiteral("%1 %2 %3")
                               .arg(result.warnings[i].line)
                               .arg(kind, match.captured(1)));
        }
    }
    // The order is that of strings, so "10 ..." comes before "2 ...". That does no harm as long as
    // the recorded findings are sorted the same way.
    out.sort();
    return out;
}

// The program's warnings as "line:start:end message".
QStringList placed_warnings(const CheckResult &result)
{
    QStringList out;
    for (qsizetype i = 0; i < result.warnings.size(); ++i) {
        const IssueSpan &span = result.warnings[i];
        // An end that is absent prints as -1, so a row can tell it from a real column. The message
        // is filled in last, so a percent sign in it can't be taken for a placeholder.
        out.append(QStringLiteral("%1:%2:%3 %4")
                       .arg(span.line)
                       .arg(span.start)
                       .arg(span.end.value_or(-1))
                       .arg(result.warning_messages.value(i)));
    }
    return out;
}

} // namespace

// A new rule needs a row in scope_rules_data when its message is enough to pin it down, and one in
// places_data when the marked columns matter.
class TestWarnings : public QObject
{
    Q_OBJECT
private slots:
    // An empty list is as strict as a full one: the program must draw no warning at all. Where a
    // row expects two messages, they stand in line order.
    void scope_rules_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("module: a misspelt variable")
            << "total = 0\nprint(totl)\n"
            << QStringList {"Line 2: 'totl' is not defined. Did you mean 'total'?"};
        // The module does bind the name, but after the read, so asking whether the name exists
        // somewhere in the module isn't enough.
        QTest::newRow("module: used before it is bound")
            << "print(count)\ncount = 1\n"
            << QStringList {"Line 1: 'count' is not defined."};
        // The body of f runs when f is called, by which time g is bound, so function bodies have
        // to be judged against the finished module.
        QTest::newRow("module: a function may use what is defined after it")
            << "def f():\n    return g()\n\ndef g():\n    return 1\n"
            << QStringList {};
        QTest::newRow("module: conditional definitions")
            << "import sys\nif sys.argv:\n    mode = 'a'\nelse:\n    mode = 'b'\nprint(mode)\n"
            << QStringList {};
        // Python skips class scopes when a nested function looks up a name; the method would have
        // to write self.size.
        QTest::newRow("class: its names are not visible in its methods")
            << "class C:\n    size = 1\n    def m(self):\n        return size\n"
            << QStringList {"Line 4: 'size' is not defined."};
        QTest::newRow("class: its names are visible in its body")
            << "class C:\n    size = 1\n    double = size * 2\n"
            << QStringList {};
        QTest::newRow("function: a variable never read")
            << "def f():\n    x = 1\n"
            << QStringList {"Line 2: 'x' is assigned but never used."};
        // The misspelt read doesn't count as a use of the variable it resembles, so one slip gives
        // two warnings.
        QTest::newRow("function: a misspelt local, with the close name of its scope")
            << "def f():\n    counter = 0\n    return countr\n"
            << QStringList {"Line 2: 'counter' is assigned but never used.",
                            "Line 3: 'countr' is not defined. Did you mean 'counter'?"};
        QTest::newRow("function: a variable read by a nested function")
            << "def f():\n    x = 1\n    def g():\n        return x\n    return g\n"
            << QStringList {};
        // The result of locals() holds the function's variables, so x may be read through it
        // without being named.
        QTest::newRow("function: locals() reads every variable")
            << "def f():\n    x = 1\n    return locals()\n"
            << QStringList {};
        QTest::newRow("function: an unused import")
            << "def f():\n    import os\n"
            << QStringList {"Line 2: 'os' is imported but never used."};
        QTest::newRow("lambda: parameters are its own, other names are looked up outside")
            << "f = lambda a: a + b\n"
            << QStringList {"Line 1: 'b' is not defined."};
        QTest::newRow("comprehension: its variable stays inside")
            << "squares = [n * n for n in range(3)]\nprint(n)\n"
            << QStringList {"Line 2: 'n' is not defined."};
        // Python evaluates the first iterable in the enclosing scope, before the comprehension's
        // own scope starts, so items is found in the class.
        QTest::newRow("comprehension: the first iterable belongs to the class around it")
            << "class C:\n    items = [1, 2]\n    doubled = [i * 2 for i in items]\n"
            << QStringList {};
        // Here k is read inside the comprehension's scope, which like a method doesn't see the
        // class, although k is bound one line above.
        QTest::newRow("comprehension: the rest does not see the class")
            << "class C:\n    k = 2\n    doubled = [i * k for i in range(3)]\n"
            << QStringList {"Line 3: 'k' is not defined."};
        // The target of := goes to the function and outlives the comprehension, unlike v, which
        // stays inside it.
        QTest::newRow("walrus in a comprehension binds in the function")
            << "def f(values):\n    if any((big := v) > 10 for v in values):\n        return big\n"
            << QStringList {};
        // No statement at module level assigns total; the global declaration alone must carry the
        // binding there.
        QTest::newRow("global: a function defines a module name")
            << "def set_total():\n    global total\n    total = 1\n\nset_total()\nprint(total)\n"
            << QStringList {};
        QTest::newRow("nonlocal: the enclosing variable is read and written")
            << "def outer():\n    count = 0\n    def inner():\n        nonlocal count\n"
               "        count += 1\n    inner()\n"
            << QStringList {};
        QTest::newRow("del: the name is gone") << "x = 1\ndel x\nprint(x)\n"
                                               << QStringList {"Line 3: 'x' is not defined."};
        // The deletion may be skipped, so the name has to stay known after the if. The row above
        // deletes without a condition and expects the opposite.
        QTest::newRow("del: on a branch that may not run") << "x = 1\nif x:\n    del x\nprint(x)\n"
                                                           << QStringList {};
        // Python unbinds the name when the handler ends. It is therefore unused at the except line
        // and also undefined at the read after the handler.
        QTest::newRow("except as: the name exists inside the handler only")
            << "try:\n    pass\nexcept ValueError as problem:\n    pass\nprint(problem)\n"
            << QStringList {"Line 3: 'problem' is assigned but never used.",
                            "Line 5: 'problem' is not defined."};
        // The handler reads the name this time, so the read after it is the one warning left, with
        // a suggestion taken from the built-ins.
        QTest::newRow("a close built-in is offered too")
            << "try:\n    pass\nexcept ValueError as error:\n    print(error)\nprint(error)\n"
            << QStringList {"Line 5: 'error' is not defined. Did you mean 'KeyError'?"};
        QTest::newRow("except as at module level: a star import in the handler is the module's")
            << "try:\n    import fast\nexcept ImportError as problem:\n    print(problem)\n"
               "    from slow import *\n__all__ = ['fast']\n"
            << QStringList {"Line 5: 'slow.*' is imported but never used."};
        QTest::newRow("except as at module level: __all__ in the handler is the module's")
            << "try:\n    pass\nexcept ImportError as problem:\n    print(problem)\n"
               "    __all__ = ['launch']\n"
            << QStringList {"Line 5: 'launch' is not defined."};
        QTest::newRow("del of a built-in the module never bound")
            << "del print\nprint(1)\n"
            << QStringList {"Line 1: 'print' is not defined."};
        QTest::newRow("except NameError: the name may be missing")
            << "try:\n    unicode\nexcept NameError:\n    unicode = str\n"
            << QStringList {};
        // Both captures are bindings in the function; x is returned, so y alone is left unused.
        QTest::newRow("match: patterns bind names")
            << "def f(p):\n    match p:\n        case [x, y]:\n            return x\n"
            << QStringList {"Line 3: 'y' is assigned but never used."};
        QTest::newRow("match: a capture at module level")
            << "shape = (1, 2)\nmatch shape:\n    case (x, y):\n        print(x, y)\n"
            << QStringList {};
        QTest::newRow("type parameters are visible in their definition")
            << "def first[T](items: list[T]) -> T:\n    return items[0]\n\n"
               "type Pair[K] = tuple[K, K]\nclass Box[V]:\n    item: V\n"
            << QStringList {};
        QTest::newRow("type parameters are visible nowhere else")
            << "def first[T](items: list[T]) -> T:\n    return items[0]\nprint(T)\n"
            << QStringList {"Line 3: 'T' is not defined."};
        // Being listed counts as a use, which keeps the import quiet, and also as a read, which
        // reports a name the module never binds.
        QTest::newRow("__all__: its names count as used, and must exist")
            << "import os\n__all__ = ['os', 'missing']\n"
            << QStringList {"Line 2: 'missing' is not defined."};
        // The second binding runs when the import has failed, so it replaces nothing. The next row
        // has the same two bindings in a straight line and expects a warning.
        QTest::newRow("try import, except ImportError: a fallback")
            << "try:\n    import json\nexcept ImportError:\n    json = None\nprint(json)\n"
            << QStringList {};
        QTest::newRow("an import bound again before any use")
            << "import json\njson = None\nprint(json)\n"
            << QStringList {"Line 2: 'json' is redefined before its first use."};
        // The warning stands at the second definition, not at the one that is lost.
        QTest::newRow("a function defined again before any use")
            << "def f():\n    pass\ndef f():\n    pass\n"
            << QStringList {"Line 3: 'f' is redefined before its first use."};
        QTest::newRow("a function defined on each branch of an if")
            << "import sys\nif sys.argv:\n    def f():\n        pass\nelse:\n    def f():\n"
               "        pass\n"
            << QStringList {};
        QTest::newRow("overloads of a function")
            << "from typing import overload\n@overload\ndef f(x: int) -> int: ...\n"
               "@overload\ndef f(x: str) -> str: ...\ndef f(x):\n    return x\n"
            << QStringList {};
        // The decorator x.setter reads x before the second def binds it again, so the getter has
        // been used by then.
        QTest::newRow("a property and its setter")
            << "class C:\n    @property\n    def x(self):\n        return 1\n"
               "    @x.setter\n    def x(self, value):\n        pass\n"
            << QStringList {};
        // The quoted name has to be parsed and looked up like code, or the import would be
        // reported as unused.
        QTest::newRow("if TYPE_CHECKING: an import used in a string annotation")
            << "from typing import TYPE_CHECKING\nif TYPE_CHECKING:\n"
               "    from decimal import Decimal\n\ndef total(x: \"Decimal\") -> int:\n"
               "    return 0\n"
            << QStringList {};
        QTest::newRow("if TYPE_CHECKING: an import used nowhere")
            << "from typing import TYPE_CHECKING\nif TYPE_CHECKING:\n"
               "    from decimal import Decimal\n"
            << QStringList {"Line 3: 'Decimal' is imported but never used."};
        QTest::newRow("a string annotation naming nothing")
            << "def f(x: \"Missing\"):\n    return x\n"
            << QStringList {"Line 1: 'Missing' is not defined."};
        QTest::newRow("a bare annotation binds nothing")
            << "x: int\nprint(x)\n"
            << QStringList {"Line 2: 'x' is not defined."};
        // The annotation is evaluated when the def statement runs, before the class below it
        // exists. With the __future__ import of the next row, annotations are not evaluated there,
        // and a later class is fine.
        QTest::newRow("annotations are read at once")
            << "def f(x: Gadget):\n    return x\nclass Gadget:\n    pass\n"
            << QStringList {"Line 1: 'Gadget' is not defined."};
        QTest::newRow("postponed annotations are read at the end")
            << "from __future__ import annotations\ndef f(x: Later) -> Later:\n    return x\n"
               "class Later:\n    pass\n"
            << QStringList {};
        // Any name found nowhere else might come from the star import, so getcwd isn't reported,
        // and it counts as a use of the import.
        QTest::newRow("from m import *: names may come from it")
            << "from os import *\nprint(getcwd())\n"
            << QStringList {};
        QTest::newRow("from m import *: used by nothing")
            << "from os import *\nx = 1\n"
            << QStringList {"Line 1: 'os.*' is imported but never used."};
        QTest::newRow("built-ins and module attributes")
            << "print(__file__, __name__, __doc__, __spec__, iter([]), ValueError)\n"
            << QStringList {};
        QTest::newRow("__path__ outside a package")
            << "print(__path__)\n"
            << QStringList {"Line 1: '__path__' is not defined."};
        // The second import binds multiprocessing, which no line reads by that name. The read of
        // mp.connection has to count for it, since mp is the same module.
        QTest::newRow("an aliased import uses the submodule import beside it")
            << "import multiprocessing as mp\nimport multiprocessing.connection\n"
               "print(mp.connection)\n"
            << QStringList {};
        QTest::newRow("an f-string without placeholders")
            << "name = 'x'\nprint(f'hello')\nprint(f'{name}')\n"
            << QStringList {"Line 2: This f-string has no placeholders."};
        QTest::newRow("is with a literal")
            << "x = 1\nif x is 1:\n    pass\nif x is None:\n    pass\n"
            << QStringList {"Line 2: 'is' compares identity; use '==' with a literal."};
        // The messages compared here are the warnings alone; the report on the misspelt call
        // belongs to the issues, and the row makes sure that it isn't doubled.
        QTest::newRow("a name the name pass reports is not warned about again")
            << "x = 5\npritn(x)\n"
            << QStringList {};
    }

    void scope_rules()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, messages);
        const CheckResult result = check_text(program, 1);
        // A text that doesn't parse has no warnings, so without this line a typing mistake in a
        // program would let each row with an empty list pass.
        QVERIFY2(result.parsed, qPrintable(program));
        QCOMPARE(result.warning_messages, messages);
        // Other code pairs spans and messages by index, as placed_warnings does, so the two lists
        // must have the same length.
        QCOMPARE(result.warnings.size(), result.warning_messages.size());
    }

    // Lines count from 1 and columns from 0, and the end is the column after the last one marked.
    // In "print(totl)" the name fills columns 6 to 9, which gives 2:6:10.
    void places_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("a name") << "total = 0\nprint(totl)\n"
                                << QStringList {"2:6:10 Line 2: 'totl' is not defined. Did you "
                                                "mean 'total'?"};
        // The opening quote is at column 9; the mark starts after it and covers the name alone. A
        // string in __all__, in the next row, is marked with its quotes, from 11 to 20.
        QTest::newRow("inside a string annotation")
            << "def f(x: \"Missing\"):\n    return x\n"
            << QStringList {"1:10:17 Line 1: 'Missing' is not defined."};
        QTest::newRow("a string of __all__")
            << "__all__ = ['missing']\n"
            << QStringList {"1:11:20 Line 1: 'missing' is not defined."};
        // The mark covers "os.path as osp" as a whole, while the message names osp, the name the
        // import binds.
        QTest::newRow("an import alias, named by what it binds")
            << "import os.path as osp\n"
            << QStringList {"1:7:21 Line 1: 'osp' is imported but never used."};
        QTest::newRow("a submodule import, named by its module")
            << "import os.path\n"
            << QStringList {"1:7:14 Line 1: 'os.path' is imported but never used."};
        QTest::newRow("the name of an exception handler")
            << "try:\n    pass\nexcept (KeyError, ValueError) as error:\n    pass\n"
            << QStringList {"3:33:38 Line 3: 'error' is assigned but never used."};
        // The two spaces after async are deliberate: a column worked out from the usual spelling
        // "async def " would be 10, not 11.
        QTest::newRow("a function's name")
            << "def f(): pass\nasync  def f(): pass\n"
            << QStringList {"2:11:12 Line 2: 'f' is redefined before its first use."};
        QTest::newRow("a multi-line f-string is marked to the end of its first line")
            << "x = f'''one\ntwo'''\n"
            << QStringList {"1:4:11 Line 1: This f-string has no placeholders."};
        QTest::newRow("is with a literal marks the comparison")
            << "x = 1\nprint(x is 'a')\n"
            << QStringList {"2:6:14 Line 2: 'is' compares identity; use '==' with a literal."};
        // The é is one UTF-16 unit but two bytes in UTF-8, so a byte offset would put the start at
        // 14 instead of 13.
        QTest::newRow("columns count UTF-16 units")
            << "é = 1; print(ï)\n"
            << QStringList {"1:13:14 Line 1: 'ï' is not defined."};
    }

    void places()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, warnings);
        // No separate look at parsed is needed: each row expects a warning, so a program that
        // fails to parse fails the comparison.
        QCOMPARE(placed_warnings(check_text(program, 1)), warnings);
    }

    void warnings_never_count_as_issues()
    {
        const CheckResult result = check_text("import os\n", 1);
        QCOMPARE(result.warnings.size(), 1);
        // total() must stay 0 although a warning exists, so whoever reads it as the number of
        // issues isn't misled by warnings.
        QCOMPARE(result.total(), 0);
        QVERIFY(result.messages.isEmpty());
    }

    void a_text_that_does_not_parse_has_no_warnings()
    {
        const CheckResult result = check_text("import os\nprint(\n", 1);
        QVERIFY(!result.parsed);
        QVERIFY(result.warnings.isEmpty());
        QVERIFY(result.warning_messages.isEmpty());
    }

    void a_package_has_its_path_and_submodules()
    {
        const QString program = "print(__path__)\n__all__ = ['submodule']\n";
        QCOMPARE(check_text(program, 1, true).warning_messages, QStringList {});
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(check_text(program, 1, false).warning_messages,
                 (QStringList {"Line 1: '__path__' is not defined.",
                               "Line 2: 'submodule' is not defined."}));
        // The package flag is part of the check: changing it changes the cached result.
        analysis::Checker checker;
        // The first call stores a result with two warnings. The same text is then checked again
        // with the flag changed, so a result reused by text alone would still hold two.
        QCOMPARE(checker.check(program, 1).warnings.size(), 2);
        checker.set_in_package(true);
        QCOMPARE(checker.check(program, 1).warnings.size(), 0);
    }

    // Files of the interpreter's library with pyflakes' findings as tools/pyflakes_reference.py
    // recorded them, less the differences it explains (where pyflakes is wrong).
    void recorded_pyflakes_slice_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("findings");
        // What pyflakes finds where an issue of the check marks the name: a warning or the issue.
        QTest::addColumn<QStringList>("covered");
        // Without the variable the folder is empty, and the paths are then taken from the current
        // folder.
        const QDir source(qEnvironmentVariable("DUVO_SOURCE_DIR"));
        QFile recorded(source.filePath(SLICE_FINDINGS));
        // A failure here leaves the function before it has added a row.
        QVERIFY2(recorded.open(QIODevice::ReadOnly), qPrintable(recorded.fileName()));
        while (!recorded.atEnd()) {
            const QJsonObject line = QJsonDocument::fromJson(recorded.readLine()).object();
            // Turns one member of the line into the form of compared_findings: [3, "unused
            // import", "os"] becomes "3 unused import os". A member that is missing reads as an
            // empty array and gives an empty list.
            const auto read = [&line](const char *member) {
                QStringList findings;
                for (const QJsonValue &finding : line.value(member).toArray()) {
                    const QJsonArray parts = finding.toArray();
                    findings.append(QStringLiteral("%1 %2 %3")
                                        .arg(parts[0].toInt())
                                        .arg(parts[1].toString(), parts[2].toString()));
                }
                // Must be the same string order as in compared_findings, because the lists are
                // compared element by element.
                findings.sort();
                return findings;
            };
            const QString file = line.value("file").toString();
            QTest::newRow(qPrintable(file)) << source.filePath(QString(SLICE_FOLDER) + '/' + file)
                                            << read("findings") << read("covered");
        }
    }

    void recorded_pyflakes_slice()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, findings);
        QFETCH(QStringList, covered);
        QString error;
        const std::optional<QString> text = read_file(path, &error);
        QVERIFY2(text, qPrintable(error));
        // Inside a package file __path__ exists and __all__ may name submodules, so the flag has
        // to follow the file name or such files would give extra warnings.
        const bool package = QFileInfo(path).fileName() == QLatin1String(PACKAGE_FILE);
        QStringList actual
            = compared_findings(check_text(analysis::editor_text(*text), 1, package));
        // A covered finding may be a warning, or left to the issue that marks its name.
        for (const QString &finding : covered)
            actual.removeAll(finding);
        // What remains must equal the findings exactly, so an extra warning fails as surely as a
        // missing one. Removing a covered finding that isn't there changes nothing, and the
        // removal keeps the sorted order.
        QCOMPARE(actual, findings);
    }

    // Nesting far past what the scope reader follows must still end, and still see the names.
    void very_deep_expressions_end()
    {
        // Each ".b" wraps the expression before it in one more attribute access, so the name a
        // lies 5000 levels down in the tree. Code that recurses once a level could run out of
        // stack here.
        QString chain = "x = a";
        for (int i = 0; i < 5000; ++i)
            chain += ".b";
        chain += "\n";
        const CheckResult result = check_text(chain, 1);
        QVERIFY(result.parsed);
        // Ending isn't enough: the name at the very bottom must still be looked up and reported.
        QCOMPARE(result.warning_messages, QStringList {"Line 1: 'a' is not defined."});
    }
};

// Runs without a GUI application, so no display is needed; a test here must not create widgets.
QTEST_GUILESS_MAIN(TestWarnings)
#include "test_warnings.moc"
