// The tokenizer and parser of the Python language layer against what CPython 3.13's `tokenize`
// and `ast.parse` said about a slice of its own library, hand-written snippets and seeded
// mutations (recorded by tools/python_reference.py into tests/data/python/).

#include "python_compare.h"

#include <QTest>

namespace {

const char *const DATA_DIR = "/tests/data/python";
const char *const EXPECTATIONS = "/expectations.jsonl";

QString data_dir()
{
    return qEnvironmentVariable("DUVO_SOURCE_DIR") + DATA_DIR;
}

// One object per line that isn't blank. A file that can't be opened gives an empty list, which
// initTestCase turns into a failure.
QList<QJsonObject> load_records()
{
    QList<QJsonObject> records;
    QFile file(data_dir() + EXPECTATIONS);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            records.append(QJsonDocument::fromJson(line).object());
    return records;
}

// A depth of 2 with round brackets gives "x = (())" and a line break; an empty middle is enough,
// since only the depth matters.
QString nested(const QString &open, const QString &close, int depth)
{
    return "x = " + open.repeated(depth) + close.repeated(depth) + "\n";
}

// Each level is indented by one more space, the least that opens a block. A depth of 2 gives "if
// x:", " if x:" and "  pass", so the text is valid apart from its depth.
QString nested_ifs(int depth)
{
    QString text;
    for (int i = 0; i < depth; ++i)
        text += QString(i, ' ') + "if x:\n";
    return text + QString(depth, ' ') + "pass\n";
}

} // namespace

// The recorded cases are loaded once, and each data function picks the records its test can use.
class TestPythonLayer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the first data function, so _records is filled when the tables are
    // built. If it fails, the other tests don't run.
    void initTestCase()
    {
        _records = load_records();
        QVERIFY2(!_records.isEmpty(), qPrintable("no expectations in " + data_dir()));
    }

    void token_streams_data()
    {
        QTest::addColumn<QJsonObject>("record");
        // isNull() holds only for an explicit JSON null, so a record without an "error" member
        // doesn't count as accepted. Records with an "edit" member are left to the verdict test.
        for (const QJsonObject &record : std::as_const(_records))
            if (record["error"].isNull() && !record.contains("edit"))
                QTest::newRow(qPrintable(record["name"].toString())) << record;
    }

    // A text CPython accepts gives the same tokens, and no error, from us.
    void token_streams()
    {
        QFETCH(QJsonObject, record);
        bool found = false;
        const QString text = python_compare::record_text(record, data_dir(), &found);
        QVERIFY(found);
        const python::TokenizeResult result = python::tokenize(text);
        QVERIFY2(result.ok(), qPrintable(result.error->message));
        // Only some records list their tokens. For those the first differing token is looked up
        // before the count and the hash, which could only say that something differs.
        if (record.contains("tokens")) {
            const QString difference
                = python_compare::first_token_difference(result.tokens, record["tokens"].toArray());
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
        QCOMPARE(qsizetype(result.tokens.size()), record["token_count"].toInteger());
        QCOMPARE(python_compare::token_hash(result.tokens), record["token_hash"].toString());
    }

    // Takes every record, accepted or not, unlike the two filtered tables around it.
    void verdicts_data()
    {
        QTest::addColumn<QJsonObject>("record");
        for (const QJsonObject &record : std::as_const(_records))
            QTest::newRow(qPrintable(record["name"].toString())) << record;
    }

    // Every text, valid, hand-broken or mutated, gets CPython's verdict and its error line.
    void verdicts()
    {
        QFETCH(QJsonObject, record);
        bool found = false;
        const QString text = python_compare::record_text(record, data_dir(), &found);
        QVERIFY(found);
        const python::ParseResult result = python::parse(text);
        const auto comparison = python_compare::compare_verdict(result.error, record["error"]);
        // Built before the checks so that each failure below shows both sides.
        const QString both = "ours " + python_compare::describe(result.error) + ", CPython "
            + python_compare::describe(record["error"]);
        QVERIFY2(comparison.same_verdict, qPrintable(both));
        // A root is present exactly when there is no error: a refused text must not leave a
        // partial tree, nor an accepted one a null root.
        QVERIFY2(result.ok() == (result.tree.root() != nullptr), qPrintable(both));
        if (comparison.line_compared)
            QVERIFY2(comparison.same_line, qPrintable(both));
    }

    // Limited to records that carry their own text and an error, so the source can be read
    // straight from the record, without the data directory.
    void snippet_errors_data()
    {
        QTest::addColumn<QJsonObject>("record");
        for (const QJsonObject &record : std::as_const(_records))
            if (record.contains("text") && !record["error"].isNull())
                QTest::newRow(qPrintable(record["name"].toString())) << record;
    }

    // Each hand-written error names CPython's exception, message and span.
    void snippet_errors()
    {
        QFETCH(QJsonObject, record);
        const python::ParseResult result = python::parse(record["text"].toString());
        const auto comparison = python_compare::compare_verdict(result.error, record["error"]);
        const QString both = "ours " + python_compare::describe(result.error) + ", CPython "
            + python_compare::describe(record["error"]);
        // Stricter than verdicts(), which stops at the line: here the class, the message and the
        // offsets have to agree too.
        QVERIFY2(comparison.same_class_and_message, qPrintable(both));
        QVERIFY2(comparison.same_offsets, qPrintable(both));
    }

    // The braces are left open on purpose: the depth limit has to be reported even though the text
    // would also be wrong for its missing closers.
    void absurd_nesting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("100000 parentheses")
            << nested("(", ")", 100000) << QString("too many nested parentheses");
        QTest::newRow("100000 brackets")
            << nested("[", "]", 100000) << QString("too many nested parentheses");
        QTest::newRow("100000 unclosed braces")
            << ("x = " + QString(100000, '{')) << QString("too many nested parentheses");
        QTest::newRow("10000 nested ifs")
            << nested_ifs(10000) << QString("too many levels of indentation");
    }

    // Absurd nesting ends in a syntax error, not in a stack overflow.
    void absurd_nesting()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // The tokenizer has to refuse the text by itself, before the parser could recurse into it.
        const python::TokenizeResult tokens = python::tokenize(text);
        QVERIFY(!tokens.ok());
        const python::ParseResult result = python::parse(text);
        QVERIFY(!result.ok());
        QCOMPARE(result.error->message, message);
    }

    // A leading U+FEFF is no token, but line-1 columns count it as the editor's line holds it.
    void byte_order_mark()
    {
        // The mark takes column 0 as one UTF-16 unit, so "ab" spans columns 1 to 3.
        const QString text = QChar(0xFEFF) + QString("ab = 1\n");
        const python::TokenizeResult result = python::tokenize(text);
        QVERIFY(result.ok());
        // Guards the accesses to tokens[0] below.
        QVERIFY(result.tokens.size() >= 2);
        QCOMPARE(result.tokens[0].text, QStringView(u"ab"));
        QCOMPARE(result.tokens[0].column, 1);
        QCOMPARE(result.tokens[0].end_column, 3);
        QVERIFY(python::parse(text).ok());
    }

private:
    // Filled by initTestCase and only read afterwards.
    QList<QJsonObject> _records;
};

QTEST_GUILESS_MAIN(TestPythonLayer)
#include "test_python_layer.moc"
