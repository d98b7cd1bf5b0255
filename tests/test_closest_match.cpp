/*
 * Tests how a mistyped word is matched to a known Python word: similarity_ratio scores two
 * strings, closest_match picks an entry of a list or gives a null pointer, and the code-point
 * comparisons define string order. The ratio rows pin the score itself, the closest rows the
 * choice made from the real keyword and built-in lists. Each list is searched separately, so a
 * word can hit both, one or neither, and editing a list can change the expected results.
 */
#include "analysis/word_lists.h"
#include "python/closest_match.h"

#include <QTest>

class TestClosestMatch : public QObject
{
    Q_OBJECT
private slots:
    // Ratios recorded from CPython's difflib.SequenceMatcher (no junk) for the same pairs.
    void ratio_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The ratio is twice the matched characters over the length of both strings: "print" and
        // "pritn" share "pri" and one more letter, so 2 * 4 / 10 = 0.8. Row values must have the
        // column's exact type, hence 10.0 / 14 below.
        QTest::addColumn<double>("ratio");
        QTest::newRow("transposed tail") << "print"
                                         << "pritn" << 0.8;
        QTest::newRow("block moved to the end") << "abxcd"
                                                << "abcdx" << 0.8;
        QTest::newRow("longest block decides the rest") << " abcd"
                                                        << "abcd abcd" << 10.0 / 14;
        // "aa" at index 0 of the first string pairs with the end of the second, leaving nothing to
        // match after it: 2 * 2 / 8. Starting at index 1 instead would also match the leading "a"
        // and give 0.75.
        QTest::newRow("equal blocks: earliest in the first wins") << "aaab"
                                                                  << "abaa" << 0.5;
        // "bb" is taken first as the longest block, then only "c" fits to its left: 2 * 3 / 12.
        // The common subsequence "abbb" would give 8 / 12.
        QTest::newRow("greedy, not the longest subsequence") << "cababbc"
                                                             << "acbbb" << 0.5;
        QTest::newRow("three blocks") << "private"
                                      << "pritvae" << 12.0 / 14;
        // Both lengths are 0, so the formula would be 0 / 0; two empty strings count as equal.
        QTest::newRow("both empty") << ""
                                    << "" << 1.0;
        QTest::newRow("one empty") << "a"
                                   << "" << 0.0;
        QTest::newRow("case-sensitive") << "print"
                                        << "Print" << 0.8;
        // Two characters against three, both of the first matched: 4 / 5. Counting UTF-16 units
        // would give 6 / 7.
        QTest::newRow("astral character counts once")
            << QString::fromUtf8("\U0001D465y") << QString::fromUtf8("x\U0001D465y") << 0.8;
    }
    void ratio()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, ratio);
        QCOMPARE(similarity_ratio(first, second), ratio);
    }

    void closest_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("builtin");
        QTest::newRow("improt") << "improt"
                                << "import"
                                << "";
        QTest::newRow("retrun") << "retrun"
                                << "return"
                                << "";
        QTest::newRow("Flase") << "Flase"
                               << "False"
                               << "";
        QTest::newRow("fro") << "fro"
                             << "from"
                             << "";
        QTest::newRow("whlie") << "whlie"
                               << "while"
                               << "";
        // "for" scores 6 / 7, about 0.86, while "from" matches only three letters of four: 6 / 8 =
        // 0.75.
        QTest::newRow("form: for beats from at the cutoff") << "form"
                                                            << "for"
                                                            << "";
        QTest::newRow("note") << "note"
                              << "not"
                              << "";
        QTest::newRow("el") << "el"
                            << "del"
                            << "";
        QTest::newRow("elf matches both lists") << "elf"
                                                << "elif"
                                                << "self";
        QTest::newRow("pritn") << "pritn"
                               << ""
                               << "print";
        QTest::newRow("Print") << "Print"
                               << ""
                               << "print";
        // "s", "l" and "f" match but "e" is out of order: 6 / 8 = 0.75, which is still accepted.
        QTest::newRow("slef: exactly the cutoff") << "slef"
                                                  << ""
                                                  << "self";
        // "input" scores 8 / 9, about 0.89, against 6 / 7, about 0.86, for "int".
        QTest::newRow("inpt: input beats int") << "inpt"
                                               << ""
                                               << "input";
        QTest::newRow("lenn") << "lenn"
                              << ""
                              << "len";
        // "set" and "str" both score 4 / 5.
        QTest::newRow("st: tie goes to the greater string") << "st"
                                                            << ""
                                                            << "str";
        // Even the keyword "if" shares just one letter in order: 2 / 4 = 0.5, below the cutoff.
        QTest::newRow("fi") << "fi"
                            << ""
                            << "";
        QTest::newRow("exact word") << "print"
                                    << ""
                                    << "print";
        // "isinstance" matches whole, but the long tail counts against it: 20 / 31, about 0.65.
        QTest::newRow("long word") << "isinstanceofsomething"
                                   << ""
                                   << "";
        // Letters beyond ASCII whose low byte is that of a letter of "print".
        QTest::newRow("lookalike low bytes are no match")
            << QString::fromUtf8("\u0170\u0172\u0169n\u0174") << ""
            << "";
        // "pr" and "nt" match around the accented letter: 8 / 10.
        QTest::newRow("one accented letter") << QString::fromUtf8("pr\u00EDnt") << ""
                                             << "print";
    }
    void closest()
    {
        QFETCH(QString, word);
        QFETCH(QString, keyword);
        QFETCH(QString, builtin);
        const QString *k = closest_match(word, PYTHON_KEYWORDS);
        const QString *b = closest_match(word, PYTHON_BUILTINS);
        // A null pointer becomes a null QString, which compares equal to "", so an empty column
        // means no match.
        QCOMPARE(k ? *k : QString(), keyword);
        QCOMPARE(b ? *b : QString(), builtin);
    }

    void ties_go_to_the_greatest_candidate_whatever_the_list_order()
    {
        const QStringList set_first {"set", "str"};
        const QStringList str_first {"str", "set"};
        const QString *forward = closest_match(u"st", set_first);
        const QString *backward = closest_match(u"st", str_first);
        // QVERIFY leaves the function on failure, so the pointers are not dereferenced when null.
        QVERIFY(forward && backward);
        QCOMPARE(*forward, QString("str"));
        QCOMPARE(*backward, QString("str"));
    }

    void code_point_order_puts_astral_characters_last()
    {
        // In UTF-16 this character starts with the surrogate 0xD835, which is below 0xFB01
        // although the code point is above it.
        const QString astral = QString::fromUtf8("\U0001D465");
        const QString private_use = QString(QChar(0xFB01));
        QVERIFY(!(private_use < astral)); // QString's own order gets this wrong...
        QVERIFY(code_point_less(private_use, astral)); // ...code-point order does not.
        QVERIFY(code_point_less(u"a", u"b"));
        QVERIFY(code_point_less(u"ab", u"abc"));
        QCOMPARE(compare_code_points(u"abc", u"abc"), 0);
        QVERIFY(code_point_less(u"Z", u"a"));
    }
};

// The Q_OBJECT class is declared in a .cpp file, so moc's output has to be included after it.
QTEST_GUILESS_MAIN(TestClosestMatch)
#include "test_closest_match.moc"
