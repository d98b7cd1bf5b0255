/*
 * Guards what lookups rely on in the word lists and the interpreter's name tables: their size,
 * their order, and that the short list of built-ins agrees with the full table. Nothing is
 * searched for in the sorted tables themselves; the tests walk them from end to end, so one entry
 * out of place is enough to fail.
 */
#include "analysis/word_lists.h"
#include "python/interpreter_names.h"

#include <QTest>

#include <algorithm>
#include <cstring>

class TestWordLists : public QObject
{
    Q_OBJECT
private slots:
    void keywords_are_the_35_in_code_point_order()
    {
        QCOMPARE(PYTHON_KEYWORDS.size(), 35);
        // Code-point order puts capitals first, so False, None and True come before and. The word
        // match is a keyword in some places only and stays out of the 35.
        QVERIFY(std::is_sorted(PYTHON_KEYWORDS.begin(), PYTHON_KEYWORDS.end()));
        QVERIFY(!PYTHON_KEYWORDS.contains("match"));
    }
    void builtins_keep_their_ranking_order()
    {
        // This list is ranked, not sorted: sorting it would move print from the front.
        QCOMPARE(PYTHON_BUILTINS.size(), 26);
        QCOMPARE(PYTHON_BUILTINS.first(), QString("print"));
        QCOMPARE(PYTHON_BUILTINS.last(), QString("self"));
    }
    // The binary searches over the generated tables need them in code-point order.
    void interpreter_tables_are_sorted_and_hold_the_common_builtins()
    {
        // Compares the characters; the default comparison of const char pointers would compare
        // addresses.
        const auto before = [](const char *a, const char *b) { return std::strcmp(a, b) < 0; };
        QVERIFY(std::is_sorted(python::BUILTIN_NAMES,
                               python::BUILTIN_NAMES + python::BUILTIN_NAME_COUNT, before));
        QVERIFY(std::is_sorted(python::TEXT_CODEC_MODULES,
                               python::TEXT_CODEC_MODULES + python::TEXT_CODEC_MODULE_COUNT,
                               before));
        QVERIFY(std::is_sorted(python::OTHER_CODEC_MODULES,
                               python::OTHER_CODEC_MODULES + python::OTHER_CODEC_MODULE_COUNT,
                               before));
        QVERIFY(std::is_sorted(python::CODEC_ALIASES,
                               python::CODEC_ALIASES + python::CODEC_ALIAS_COUNT,
                               [](const python::CodecAlias &a, const python::CodecAlias &b) {
                                   // The alias is the search key, so the other contents of an
                                   // entry play no part in the order.
                                   return std::strcmp(a.alias, b.alias) < 0;
                               }));
        QStringList builtins;
        for (size_t i = 0; i < python::BUILTIN_NAME_COUNT; ++i)
            builtins.append(QString::fromLatin1(python::BUILTIN_NAMES[i]));
        // The word self is a customary parameter name and no built-in, so it is the one entry
        // excused from being in the interpreter's table.
        for (const QString &name : PYTHON_BUILTINS)
            QVERIFY2(name == u"self" || builtins.contains(name), qPrintable(name));
        QVERIFY(builtins.contains("iter") && builtins.contains("ValueError"));
    }
    void module_members_are_case_sensitive()
    {
        // The result is tested before it is used, because an unknown name yields nothing: "OS"
        // differs from "os" in case alone, and re is a real module without an entry.
        QVERIFY(module_members("os"));
        QCOMPARE(module_members("pathlib")->size(), 2);
        QVERIFY(!module_members("OS"));
        QVERIFY(!module_members("re"));
    }
};

QTEST_GUILESS_MAIN(TestWordLists)
#include "test_word_lists.moc"
