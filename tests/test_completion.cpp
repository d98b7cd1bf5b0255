/*
 * Tests the completion list that analysis::check_text builds from a Python text and a cursor line.
 * Names defined in the text come first, led by those of the innermost definition around the
 * cursor; then come built-ins, the ones already used in front, and then keywords up to a cap. The
 * ranking tests run the whole check, while others call the name collectors on a parsed tree or
 * feed the sort key and the uncapped fallback list directly. Expected lists are assembled from the
 * real word lists, so they depend on the order and length of those.
 */
#include "analysis/check.h"
#include "analysis/names.h"
#include "analysis/suggestions.h"
#include "analysis/word_lists.h"
#include "python/parser.h"

#include <QTest>

#include <algorithm>
#include <set>

namespace {

const QString AREA_EXAMPLE = "import math\n"
                             "\n"
                             "def area(radius):\n"
                             "    result = math.pi * radius ** 2\n"
                             "    return result\n"
                             "\n"
                             "size = 3\n"
                             "print(area(size))";

QStringList suggestions_for(const QString &text, int cursor_line)
{
    // A list that was not rebuilt is replaced by a marker entry, so a ranking test fails with a
    // readable difference instead of reading an empty optional.
    const analysis::CheckResult result = analysis::check_text(text, cursor_line);
    return result.suggestions.value_or(QStringList {"<not rebuilt>"});
}

// The built-ins in list order without the given ones.
QStringList builtins_without(const QStringList &used)
{
    QStringList rest;
    for (const QString &name : PYTHON_BUILTINS) {
        if (!used.contains(name))
            rest.append(name);
    }
    return rest;
}

QStringList keywords_through(const QString &last)
{
    // The last keyword is included. A word that is not in the list gives index -1 and so an empty
    // result.
    return PYTHON_KEYWORDS.mid(0, PYTHON_KEYWORDS.indexOf(last) + 1);
}

std::set<QString> as_set(const std::vector<QStringView> &names)
{
    // Copies the views into owned strings, dropping order and duplicates, so tests compare only
    // which names were found.
    std::set<QString> set;
    for (QStringView name : names)
        set.insert(name.toString());
    return set;
}

} // namespace

class TestCompletion : public QObject
{
    Q_OBJECT
private slots:
    // Each expected list is exactly as long as the cap of 60. In the first row that is 6 names,
    // the 25 other built-ins and 29 keywords through "pass", so a new built-in pushes the last
    // keyword out of every row that ends in keywords.
    void ranking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor_line");
        QTest::addColumn<QStringList>("expected");

        // Inside the function its own names come first, each used twice, then the rest.
        QTest::newRow("area example, cursor in the function")
            << AREA_EXAMPLE << 4
            << QStringList {"area", "radius", "result", "math", "size", "print"}
                + builtins_without({"print"}) + keywords_through("pass");
        // Without an enclosing scope the five defined names tie at two uses each, and code-point
        // order alone places "math" before "radius".
        QTest::newRow("area example, cursor outside every definition")
            << AREA_EXAMPLE << 8
            << QStringList {"area", "math", "radius", "result", "size", "print"}
                + builtins_without({"print"}) + keywords_through("pass");
        QTest::newRow("empty text: built-ins, then keywords until the cap")
            << "" << 1 << PYTHON_BUILTINS + keywords_through("with");
        // "x" occurs three times, "y" and "z" twice, "w" once. "print" and "len" tie at two uses
        // and keep their list order. "a" and "b" are read but never defined, so they are not
        // offered.
        QTest::newRow("most used first, built-ins seen by count then list order")
            << "x = len(a) + len(b)\nprint(x)\nprint(x)\ny = input()\nz = int(y)\nw = list(z)" << 1
            << QStringList {"x", "y", "z", "w", "print", "len", "int", "list", "input"}
                + builtins_without({"print", "len", "int", "list", "input"})
                + keywords_through("raise");
        // "os" is missing because the alias binds only "p" and the star import does not bind its
        // module. "*" sorts before letters in code-point order, so its last place comes from a
        // lower use count.
        QTest::newRow("imports: alias, first dotted part, star")
            << "from os import *\nimport os.path as p\nimport a.b.c" << 1
            << QStringList {"a", "p", "*"} + PYTHON_BUILTINS + keywords_through("return");
        QTest::newRow("a defined built-in is listed once, among the defined names")
            << "def f(self):\n    return self\n"
            << 1
            << QStringList {"self", "f"} + builtins_without({"self"}) + keywords_through("while");
    }
    void ranking()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor_line);
        QFETCH(QStringList, expected);
        const QStringList list = suggestions_for(text, cursor_line);
        QCOMPARE(list, expected);
        QVERIFY(list.size() <= analysis::MAX_SUGGESTIONS);
    }

    void many_defined_names_fill_the_whole_list()
    {
        QString text;
        // Zero padding makes code-point order the same as numeric order; unpadded, "v10" would
        // come before "v2".
        for (int i = 0; i < 70; ++i)
            text += QStringLiteral("v%1 = %2\n").arg(i, 2, 10, QLatin1Char('0')).arg(i);
        text += "v69 + v69\n";
        const QStringList list = suggestions_for(text, 1);
        QCOMPARE(list.size(), analysis::MAX_SUGGESTIONS);
        QCOMPARE(list.first(), QString("v69")); // used three times
        QCOMPARE(list.at(1), QString("v00"));
        // "v69" takes the first place and "v00" to "v58" the other 59, which fills the cap of 60
        // and leaves no room for built-ins or keywords.
        QCOMPARE(list.last(), QString("v58"));
    }

    void unparsed_text_does_not_rebuild_the_list()
    {
        // A text that fails to parse gives no list at all, which callers can tell apart from an
        // empty one.
        QVERIFY(!analysis::check_text("def (", 1).suggestions.has_value());
    }

    void enclosing_scope_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor_line");
        QTest::addColumn<QStringList>("names");
        const QString nested = "class A:\n"
                               "    x = 1\n"
                               "    def m(self, p):\n"
                               "        import os.path\n"
                               "        def inner(q): r = q\n"
                               "        return p\n";
        QTest::newRow("module level") << nested << 1 + 6 << QStringList();
        QTest::newRow("class body: everything inside, nested definitions too")
            << nested << 2 << QStringList {"A", "x", "m", "self", "p", "os", "inner", "q", "r"};
        QTest::newRow("method: its own name and parameters, not the class's")
            << nested << 6 << QStringList {"m", "self", "p", "os", "inner", "q", "r"};
        QTest::newRow("innermost definition on its line")
            << nested << 5 << QStringList {"inner", "q", "r"};
        QTest::newRow("a blank line inside a definition belongs to it")
            << "def outer():\n    a = 1\n\n    def inner():\n        b = 2\n\n    return a\n"
            << 6 << QStringList {"outer", "a", "inner", "b"};
        QTest::newRow("decorator line is outside the definition") << "@dec\ndef f(a): pass\n"
                                                                  << 1 << QStringList();
    }
    void enclosing_scope()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor_line);
        QFETCH(QStringList, names);
        const python::ParseResult parsed = python::parse(text);
        // Stops here on a parse error, before the tree is used.
        QVERIFY(parsed.ok());
        const std::set<QString> expected(names.begin(), names.end());
        QCOMPARE(as_set(analysis::_get_enclosing_scope_names(parsed.tree.root(), cursor_line)),
                 expected);
    }

    void defined_names_of_every_scope()
    {
        // The text also holds names that must not be collected: "E", "m" and the replaced "n", the
        // targets of global and del, and the attribute and subscript assignments. The sets are
        // compared whole, so an extra name fails as surely as a missing one.
        const python::ParseResult parsed
            = python::parse("def f(a, /, b=1, *c, d, **e):\n    g = lambda h: h\n"
                            "async def i(): pass\nfor j, *k in x: pass\n"
                            "try: pass\nexcept E as l: pass\nfrom m import n as o, p\n"
                            "global q\ndel r\nx.s = t\nu[0] = v\n");
        QVERIFY(parsed.ok());
        const std::set<QString> expected {"f", "a", "b", "c", "d", "e", "g",
                                          "h", "i", "j", "k", "o", "p"};
        QCOMPARE(as_set(analysis::_collect_defined_names(parsed.tree.root())), expected);
    }

    void defined_key_orders_scope_then_uses_then_code_points()
    {
        using analysis::DefinedName;
        const QString astral = QString::fromUtf8("\U0001D465");
        const QString bmp_high = QString(QChar(0xFB01));
        // "z" leads with no uses because it is in scope, "c" follows with five uses, and the
        // remaining four tie at one use, so only their code points separate them.
        std::vector<DefinedName> names {{u"b", false, 1}, {u"a", false, 1},   {u"z", true, 0},
                                        {u"c", false, 5}, {astral, false, 1}, {bmp_high, false, 1}};
        std::sort(names.begin(), names.end(), [](const DefinedName &x, const DefinedName &y) {
            return analysis::defined_key(x) < analysis::defined_key(y);
        });
        QStringList order;
        for (const DefinedName &name : names)
            order.append(name.name.toString());
        QCOMPARE(order, (QStringList {"z", "c", "a", "b", bmp_high, astral}));
    }

    void fallback_is_everything_in_code_point_order_without_cap()
    {
        std::vector<QStringView> defined;
        // The views in "defined" own no text, so this list has to outlive the call that reads
        // them.
        QStringList owned;
        for (int i = 0; i < 50; ++i)
            owned.append(QStringLiteral("name%1").arg(i));
        owned.append("print"); // a built-in defined again is listed once
        for (const QString &name : owned)
            defined.push_back(name);
        const QStringList list = analysis::fallback_suggestions(defined);
        // 35 keywords, 26 built-ins and the 50 numbered names make 111, well over the cap of the
        // ranked list; the redefined "print" adds nothing.
        QCOMPARE(list.size(), 35 + 26 + 50);
        // QString's own order is by UTF-16 unit, which agrees with code-point order for ASCII
        // names such as these.
        QVERIFY(std::is_sorted(list.begin(), list.end()));
        // Capital letters come before small ones, so "False" precedes "None", "True" and the
        // lower-case names.
        QCOMPARE(list.first(), QString("False"));
        QCOMPARE(list.count("print"), 1);
    }
};

// Runs with a QCoreApplication, so no display or platform plugin is needed.
QTEST_GUILESS_MAIN(TestCompletion)
#include "test_completion.moc"
