#include "analysis/word_lists.h"

#include <QTest>

#include <algorithm>

class TestWordLists : public QObject
{
    Q_OBJECT
private slots:
    void keywords_are_the_35_in_code_point_order()
    {
        QCOMPARE(PYTHON_KEYWORDS.size(), 35);
        QVERIFY(std::is_sorted(PYTHON_KEYWORDS.begin(), PYTHON_KEYWORDS.end()));
        QVERIFY(!PYTHON_KEYWORDS.contains("match"));
    }
    void builtins_keep_their_ranking_order()
    {
        QCOMPARE(PYTHON_BUILTINS.size(), 26);
        QCOMPARE(PYTHON_BUILTINS.first(), QString("print"));
        QCOMPARE(PYTHON_BUILTINS.last(), QString("self"));
    }
    void module_members_are_case_sensitive()
    {
        QVERIFY(module_members("os"));
        QCOMPARE(module_members("pathlib")->size(), 2);
        QVERIFY(!module_members("OS"));
        QVERIFY(!module_members("re"));
    }
};

QTEST_GUILESS_MAIN(TestWordLists)
#include "test_word_lists.moc"
