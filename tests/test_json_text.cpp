/*
 * Pins down the bytes the JSON text functions write and the bytes the parser accepts. Slots ending
 * in _data fill tables, and QtTest runs the slot of the same name once per row, with QFETCH
 * reading the columns by name. Written text is compared with literal expected bytes; numbers are
 * also read back over a large pseudo-random sample, and strings are read back through
 * parse_json_object. The string rows therefore depend on the parser as well as on the writer. The
 * slots share no state, so each can run alone.
 */
#include "core/json_text.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

class TestJsonText : public QObject
{
    Q_OBJECT
private slots:
    void numbers_are_shortest_with_a_fraction_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("whole seconds") << 1700000000.0 << QByteArray("1700000000.0");
        QTest::newRow("microseconds") << 1700000000.123456 << QByteArray("1700000000.123456");
        // Neighbouring doubles here are about 2.4e-7 apart, so both spellings name the same
        // double. The stored value is close to .98765421, which makes the text ending in 2 the
        // nearest one with 17 digits.
        QTest::newRow("fraction the clock gives")
            << 1712345678.9876543 << QByteArray("1712345678.9876542");
        QTest::newRow("zero") << 0.0 << QByteArray("0.0");
        // Both zeros compare equal as numbers, so only the text can show that the sign was kept.
        QTest::newRow("negative zero") << -0.0 << QByteArray("-0.0");
        QTest::newRow("one tenth") << 0.1 << QByteArray("0.1");
        QTest::newRow("one third") << 1.0 / 3.0 << QByteArray("0.3333333333333333");
        QTest::newRow("negative") << -2.5 << QByteArray("-2.5");
        QTest::newRow("smallest plain") << 0.0001 << QByteArray("0.0001");
        // Below 0.0001 the text switches to an exponent, which has a sign and at least two digits.
        // No ".0" is added then, because the "e" already marks the number as a fraction.
        QTest::newRow("below plain") << 0.00001 << QByteArray("1e-05");
        // Doubles of this size are 2 apart, so this is the last one before 1e16, where the
        // exponent form starts.
        QTest::newRow("largest plain") << 9999999999999998.0 << QByteArray("9999999999999998.0");
        QTest::newRow("beyond plain") << 1e16 << QByteArray("1e+16");
        QTest::newRow("beyond plain with digits")
            << 1.2345678901234568e17 << QByteArray("1.2345678901234568e+17");
        QTest::newRow("huge") << 1e300 << QByteArray("1e+300");
        // JSON has no spelling for infinity or NaN, so both become null and do not read back as
        // numbers.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray("null");
        QTest::newRow("not a number") << std::nan("") << QByteArray("null");
    }
    void numbers_are_shortest_with_a_fraction()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QCOMPARE(json_number_text(value), text);
    }

    void numbers_read_back_to_the_same_double()
    {
        // The fixed seed repeats the same sequence on each run, so a failing value can be found
        // again.
        std::mt19937_64 random(20240601);
        std::uniform_real_distribution<double> seconds(0.0, 4102444800.0);
        std::uniform_int_distribution<int> exponent(-30, 30);
        for (int i = 0; i < 20000; ++i) {
            // Odd rounds draw plain values up to about 4.1e9. Even rounds scale a value of roughly
            // 0 to 1 by a power of two between -90 and 90, which reaches both exponent forms.
            const double value
                = i % 2 ? seconds(random) : std::ldexp(seconds(random) / 4e9, exponent(random) * 3);
            const QByteArray text = json_number_text(value);
            bool ok = false;
            QCOMPARE(text.toDouble(&ok), value);
            QVERIFY(ok);
            // A whole number must not look like an integer: 12 has to come out as 12.0.
            QVERIFY2(text.contains('.') || text.contains('e'), text.constData());
            // Shortest: the same value with one significant digit fewer reads back differently.
            QByteArray digits = text.left(text.indexOf('e') < 0 ? text.size() : text.indexOf('e'));
            // Counts the significant digits: sign, point, and leading and trailing zeros do not
            // count. For example, 1700000000.0 leaves 17, and 0.0001 leaves 1.
            digits.replace("-", "").replace(".", "");
            while (digits.startsWith('0'))
                digits.remove(0, 1);
            while (digits.endsWith('0'))
                digits.chop(1);
            // A single digit cannot be shortened, and the precision below would become -1.
            if (digits.size() > 1) {
                // In the 'e' format the precision counts digits after the point, so size - 2 gives
                // one significant digit fewer. For 0.25 the digits are 25, the precision is 0, and
                // the one-digit result differs from 0.25.
                const QByteArray shorter = QByteArray::number(value, 'e', int(digits.size()) - 2);
                QVERIFY2(shorter.toDouble() != value, text.constData());
            }
        }
    }

    void strings_are_pure_ascii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain") << QString("/home/ann/app.py")
                               << QByteArray(R"("/home/ann/app.py")");
        QTest::newRow("quote and backslash")
            << QString(R"(say "hi" \ bye)") << QByteArray("\"say \\\"hi\\\" \\\\ bye\"");
        QTest::newRow("windows path")
            << QString(R"(C:\Users\ann\app.py)") << QByteArray(R"("C:\\Users\\ann\\app.py")");
        QTest::newRow("short escapes")
            << QString("a\nb\rc\td\be\ff") << QByteArray(R"("a\nb\rc\td\be\ff")");
        // JSON demands escapes only below 0x20; 0x7f is escaped here as well.
        QTest::newRow("other controls") << QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f)
                                        << QByteArray(R"("\u0001\u001f\u007f")");
        QTest::newRow("latin") << QString::fromUtf8("prøjekt/é")
                               << QByteArray(R"("pr\u00f8jekt/\u00e9")");
        QTest::newRow("cjk") << QString::fromUtf8("日本") << QByteArray(R"("\u65e5\u672c")");
        // U+1F600 minus 0x10000 is 0xF600, whose upper and lower ten bits give d83d and de00.
        QTest::newRow("beyond U+FFFF as a surrogate pair")
            << QString::fromUtf8("😀𝄞") << QByteArray(R"("\ud83d\ude00\ud834\udd1e")");
        QTest::newRow("no-break space and line separator")
            << QString::fromUtf8("a\u00a0b\u2028c") << QByteArray(R"("a\u00a0b\u2028c")");
        // A null QString is written as an empty string and not as null.
        QTest::newRow("empty") << QString() << QByteArray(R"("")");
    }
    void strings_are_pure_ascii()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        QCOMPARE(json_string_text(text), json);
        // Wrapped in an object because the parser turns down a bare string.
        const std::optional<QJsonObject> back = parse_json_object("{\"s\": " + json + "}");
        QVERIFY(back);
        QCOMPARE(back->value("s").toString(), text);
    }

    void objects_are_one_line_in_member_order()
    {
        // The members are deliberately out of alphabetical order, since a QJsonObject would sort
        // its keys and lose the given order.
        const QByteArray text = json_object_text({
            {"zeta", QString::fromUtf8("ü")},
            {"alpha", QJsonValue()},
            {"mid", 12.0},
            {"flag", true},
            {"off", false},
        });
        QCOMPARE(text,
                 QByteArray(R"({"zeta": "\u00fc", "alpha": null, "mid": 12.0, )"
                            R"("flag": true, "off": false})"));
        QCOMPARE(json_object_text({}), QByteArray("{}"));
        // Member names are escaped like values, and an undefined value is written as null so that
        // the member stays.
        QCOMPARE(json_object_text({{QString::fromUtf8("ключ"), QJsonValue::Undefined}}),
                 QByteArray(R"({"\u043a\u043b\u044e\u0447": null})"));
    }

    void only_objects_parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("is_object");
        QTest::newRow("object") << QByteArray(R"({"a": 1})") << true;
        QTest::newRow("empty object with blanks") << QByteArray(" {}\n") << true;
        QTest::newRow("non-ASCII member") << QByteArray("{\"p\": \"\xc3\xa9\"}") << true;
        QTest::newRow("array") << QByteArray(R"([{"a": 1}])") << false;
        QTest::newRow("number") << QByteArray("3") << false;
        QTest::newRow("string") << QByteArray(R"("x")") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("cut off") << QByteArray(R"({"a": )") << false;
        QTest::newRow("garbage after the object") << QByteArray(R"({"a": 1} x)") << false;
        QTest::newRow("not JSON") << QByteArray("key = value") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The byte 0xff cannot occur in UTF-8, so the whole text is refused rather than repaired.
        QTest::newRow("invalid UTF-8 in a string") << QByteArray("{\"p\": \"\xff\"}") << false;
    }
    void only_objects_parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, is_object);
        QCOMPARE(parse_json_object(bytes).has_value(), is_object);
    }
};

QTEST_GUILESS_MAIN(TestJsonText)
#include "test_json_text.moc"
