// The live check against a second implementation of the same rules written on CPython's own
// tokenize, ast and difflib (tools/reference_check.py), over every file of the interpreter's
// library that CPython parses. Both print one JSON line per file; the lines must be equal up to
// the warnings, which only duvo-check writes (tests/warnings_corpus.cpp compares them).

#include "support/python313.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

namespace {

constexpr int PARALLEL_RUNS = 8;
constexpr int REPORTED_DIFFERENCES = 10;

// Splits the files into groups of about equal total size, one per parallel run.
QList<QStringList> balanced_groups(QStringList files)
{
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).size() > QFileInfo(b).size();
    });
    QList<QStringList> groups(PARALLEL_RUNS);
    QList<qint64> sizes(PARALLEL_RUNS, 0);
    for (const QString &file : files) {
        const auto smallest = std::min_element(sizes.begin(), sizes.end()) - sizes.begin();
        groups[smallest].append(file);
        sizes[smallest] += QFileInfo(file).size();
    }
    return groups;
}

// Runs `program args... group` for every group at once and collects the output lines.
QStringList run_parallel(const QString &program, const QStringList &args,
                         const QList<QStringList> &groups, QString *error)
{
    QList<QProcess *> processes;
    for (const QStringList &group : groups) {
        if (group.isEmpty())
            continue;
        auto *process = new QProcess;
        process->start(program, args + group);
        processes.append(process);
    }
    QStringList lines;
    for (QProcess *process : processes) {
        if (!process->waitForFinished(-1) || process->exitCode() != 0)
            *error = program + ": " + QString::fromUtf8(process->readAllStandardError()).left(2000);
        lines
            += QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        delete process;
    }
    return lines;
}

// A duvo-check line without its last member, the warnings, which the reference does not write.
QString without_warnings(const QString &line)
{
    static const QString member = QStringLiteral(", \"warnings\": [");
    const qsizetype at = line.lastIndexOf(member);
    return at < 0 ? line : line.left(at) + u'}';
}

// The "file" member of a report line; both writers put it first.
QString file_of(const QString &line)
{
    static const QString prefix = QStringLiteral("{\"file\": ");
    return line.startsWith(prefix) ? line.mid(prefix.size(), line.indexOf(", \"") - prefix.size())
                                   : QString();
}

} // namespace

class TestAnalysisCorpus : public QObject
{
    Q_OBJECT
private slots:
    void check_equals_the_reference_on_the_whole_library_data()
    {
        QTest::addColumn<int>("cursor_line");
        // Line 1 is where a file opens; further down the cursor usually stands in a definition,
        // whose names then rank first.
        QTest::newRow("cursor on line 1") << 1;
        QTest::newRow("cursor on line 60") << 60;
    }
    void check_equals_the_reference_on_the_whole_library()
    {
        QFETCH(int, cursor_line);
        const QStringList cursor_option {"--cursor-line", QString::number(cursor_line)};
        const std::optional<Python313> python313 = find_python313();
        if (!python313)
            QSKIP("CPython 3.13 is not installed; the comparison needs it as the reference.");
        const QString python = python313->program;
        const QString reference
            = qEnvironmentVariable("DUVO_SOURCE_DIR") + "/tools/reference_check.py";
        QVERIFY2(QFileInfo::exists(reference), qPrintable(reference));

        QString error;
        const QString library = python313->library;
        QStringList files;
        QDirIterator it(library, {"*.py"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        QVERIFY(files.size() > 1000);

        // The reference prints only the files CPython parses; the same files go to duvo-check.
        const QStringList expected
            = run_parallel(python, QStringList {reference, "--parsable-only"} + cursor_option,
                           balanced_groups(files), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QHash<QString, QString> expected_by_file;
        for (const QString &line : expected) {
            expected_by_file.insert(file_of(line), line);
        }
        QStringList parsable_paths;
        for (const QString &file : files) {
            if (expected_by_file.contains(QString("\"%1\"").arg(file)))
                parsable_paths.append(file);
        }
        QVERIFY(parsable_paths.size() > 1000);

        const QStringList actual
            = run_parallel(DUVO_CHECK_PATH, cursor_option, balanced_groups(parsable_paths), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(actual.size(), parsable_paths.size());

        QStringList differences;
        for (const QString &full_line : actual) {
            const QString line = without_warnings(full_line);
            const QString want = expected_by_file.value(file_of(line));
            if (line != want)
                differences.append(
                    QString("duvo-check: %1\nreference:  %2").arg(line.left(600), want.left(600)));
        }
        qInfo("%lld files in the library, %lld parse; %lld differ", qlonglong(files.size()),
              qlonglong(parsable_paths.size()), qlonglong(differences.size()));
        QVERIFY2(differences.isEmpty(),
                 qPrintable(differences.mid(0, REPORTED_DIFFERENCES).join("\n\n")));
    }

    // The slice `make test` compares with (tests/data/check/expected.jsonl) must be what the
    // reference says today.
    void recorded_slice_is_current()
    {
        const std::optional<Python313> python313 = find_python313();
        if (!python313)
            QSKIP("CPython 3.13 is not installed; the comparison needs it as the reference.");
        const QString python = python313->program;
        const QString source_dir = qEnvironmentVariable("DUVO_SOURCE_DIR");
        QFile recorded(source_dir + "/tests/data/check/expected.jsonl");
        QVERIFY2(recorded.open(QIODevice::ReadOnly), qPrintable(recorded.fileName()));
        QStringList expected;
        QStringList files;
        for (const QByteArray &line : recorded.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            expected.append(QString::fromUtf8(line));
            files.append(QJsonDocument::fromJson(line).object().value("file").toString());
        }
        QProcess process;
        process.setWorkingDirectory(source_dir);
        process.setProcessEnvironment(python313->environment);
        process.start(python, QStringList {source_dir + "/tools/reference_check.py"} + files);
        QVERIFY(process.waitForFinished(-1));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestAnalysisCorpus)
#include "analysis_corpus.moc"
