// A slice of the comparison with CPython 3.13 that runs without the interpreter: files of its
// library kept in tests/data/python/sources, and what the interpreter said about them (recorded
// by tools/python_reference.py into tests/data/python/expectations.jsonl).

#include "test_python_dumps.h"

#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

QString data_dir()
{
    return qEnvironmentVariable("DUVO_SOURCE_DIR") + QStringLiteral("/tests/data/python");
}

// What the interpreter said about one source file, as the line dumps put it: kept in the
// "dump" member of the file's record in expectations.jsonl and of each of its mutations' records.
struct Expected
{
    QString tokens; // "count digest"
    QString verdict; // "OK" or the error line
    QString defined;
    QString loaded;
    QString nodes; // "count digest"
    // Kept in file order; entry i is compared with the i-th case python_dumps::mutations makes.
    QStringList mutations; // "description verdict"
};

// Keys are paths below sources/, such as "x.py" for "sources/x.py". If the file can't be opened
// the result is empty, and the token test then fails for lack of an expectation.
QHash<QString, Expected> read_expectations()
{
    QHash<QString, Expected> by_name;
    QFile file(data_dir() + QStringLiteral("/expectations.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return by_name;
    const QString prefix = QStringLiteral("sources/");
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        const QString path = record["file"].toString();
        // An empty or malformed line parses to an empty object, has no path and is skipped here,
        // as are records for texts outside sources/.
        if (!path.startsWith(prefix) || !record.contains("dump"))
            continue;
        // operator[] creates the entry on first sight, so a file's own record and those of its
        // mutations may come in any order.
        Expected &expected = by_name[path.mid(prefix.size())];
        const QJsonValue dump = record["dump"];
        // A string is the dump of one mutation; an object is the dump of the unchanged file.
        if (dump.isString()) {
            expected.mutations << dump.toString();
            continue;
        }
        expected.tokens = dump["tokens"].toString();
        expected.verdict = dump["verdict"].toString();
        expected.defined = dump["defined"].toString();
        expected.loaded = dump["loaded"].toString();
        expected.nodes = dump["nodes"].toString();
    }
    return by_name;
}

// The expectations are read once, on the first call, and shared by the rows after that. An unknown
// name gives an Expected with empty fields.
Expected read_expected(const QString &name)
{
    static const QHash<QString, Expected> expectations = read_expectations();
    return expectations.value(name);
}

} // namespace

class TestPythonDifferential : public QObject
{
    Q_OBJECT

private:
    // Fills the table for the three tests below, one row per source file, so a failure names its
    // file.
    void files_table()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = QDir(data_dir() + QStringLiteral("/sources"))
                                      .entryList({QStringLiteral("*.py")}, QDir::Files, QDir::Name);
        QVERIFY2(!names.isEmpty(), "no source files in tests/data/python/sources");
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }

    // Ends the run when the file can't be read, since an empty text would be compared as if it
    // were the source.
    QString source(const QString &name)
    {
        QString text;
        if (!python_dumps::read_source(data_dir() + QStringLiteral("/sources/") + name, &text))
            qFatal("cannot read %s", qPrintable(name));
        return text;
    }

private slots:
    void tokens_match_the_interpreter_data() { files_table(); }
    void tokens_match_the_interpreter()
    {
        QFETCH(QString, name);
        const Expected expected = read_expected(name);
        QVERIFY2(!expected.tokens.isEmpty(), "no recorded expectation");
        const QStringList tokens = python_dumps::token_dump(source(name));
        // Only a count and a hash are recorded, so a mismatch shows that the streams differ but
        // not where; a differing count is the first hint.
        QCOMPARE(QStringLiteral("%1 %2").arg(tokens.size()).arg(python_dumps::digest(tokens)),
                 expected.tokens);
    }

    void trees_match_the_interpreter_data() { files_table(); }
    void trees_match_the_interpreter()
    {
        QFETCH(QString, name);
        const Expected expected = read_expected(name);
        const QStringList tree = python_dumps::tree_dump(source(name));
        QCOMPARE(tree.first(), expected.verdict);
        // An error dump is a single line, so the at() calls below would be out of range. The error
        // itself was compared just above.
        if (expected.verdict != QLatin1String("OK"))
            return;
        QCOMPARE(tree.at(1), expected.defined);
        QCOMPARE(tree.at(2), expected.loaded);
        // The first four lines are OK, DEFINED, LOADED and NODES; the nodes start at index 4.
        const QStringList nodes = tree.mid(4);
        QCOMPARE(QStringLiteral("%1 %2").arg(nodes.size()).arg(python_dumps::digest(nodes)),
                 expected.nodes);
    }

    void mutations_get_the_interpreters_verdict_data() { files_table(); }
    void mutations_get_the_interpreters_verdict()
    {
        QFETCH(QString, name);
        const Expected expected = read_expected(name);
        // The bare name is enough here because the seed depends on the file name and not on its
        // directory.
        const auto cases
            = python_dumps::mutations(name, source(name), int(expected.mutations.size()));
        // Has to hold before the loop, which uses the index of our case to read the recorded list.
        QCOMPARE(qsizetype(cases.size()), expected.mutations.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            const QString ours
                = cases[i].description + QLatin1Char(' ') + python_dumps::verdict(cases[i].text);
            QCOMPARE(ours, expected.mutations.at(qsizetype(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPythonDifferential)
#include "test_python_differential.moc"
