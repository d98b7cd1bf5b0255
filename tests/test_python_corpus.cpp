// The full comparison with CPython 3.13 over the interpreter's own library and test suite: token
// streams, trees, and the verdict and error line on seeded mutations of every file. It asks the
// interpreter live (through tools/python_reference.py), so it runs where CPython 3.13 is found
// and skips itself elsewhere. CTest label: corpus (`make corpus`).

#include "support/python313.h"
#include "test_python_dumps.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

namespace {

// Goes both to the reference script and to python_dumps::mutations, because the two lists of cases
// are paired by index and must be equally long.
constexpr int MUTATIONS_PER_FILE = 6;
// Thirty minutes in milliseconds, allowed to each results() call on its own.
constexpr int PYTHON_TIMEOUT_MS = 30 * 60 * 1000;

// Runs the reference script over all files in one interpreter process, the file list passed in
// a temporary file; the output of each file, by path.
class Reference
{
public:
    // Starts the script and returns without waiting, so several references can run side by side;
    // results() collects the output later. The arguments are the script, the command, any extra
    // ones, then the list file marked with a leading @.
    Reference(const Python313 &interpreter, const QString &command, const QString &list_file,
              const QStringList &extra = {})
    {
        // An unset variable reads as an empty string, which would leave a path starting at /tools,
        // so DUVO_SOURCE_DIR has to be set.
        const QString script = qEnvironmentVariable("DUVO_SOURCE_DIR")
            + QStringLiteral("/tools/python_reference.py");
        _process.setProcessEnvironment(interpreter.environment);
        _process.start(interpreter.program,
                       QStringList {script, command} + extra
                           + QStringList {QLatin1Char('@') + list_file});
    }

    // Blocks until the script ends, then groups its output by file. A line "### " plus a path
    // opens a section and the lines below it belong to that path: "### /lib/a.py" followed by "OK"
    // stores {"OK"} under "/lib/a.py". A path with no lines gets no entry, so looking it up gives
    // an empty list.
    QHash<QString, QStringList> results()
    {
        // A timeout or a failing script ends the whole run here, so that partial output is not
        // mistaken for differences in our parser.
        if (!_process.waitForFinished(PYTHON_TIMEOUT_MS) || _process.exitCode() != 0)
            qFatal("reference script failed: %s", _process.readAllStandardError().constData());
        QHash<QString, QStringList> byFile;
        QString current;
        const QStringList lines
            = QString::fromUtf8(_process.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            // The mark "### " is four characters long, hence mid(4) for the path.
            if (line.startsWith(QLatin1String("### ")))
                current = line.mid(4);
            else if (!current.isEmpty() && !line.isEmpty())
                byFile[current] << line;
        }
        return byFile;
    }

private:
    QProcess _process;
};

// The line of an error verdict, or -1.
int error_line_of(const QString &verdict)
{
    // "ERROR expected ':'|1|5|1|6" gives 1, the field after the first bar. A line of "None" does
    // not convert and gives 0, so two errors without a line count as equal and stay distinct from
    // the -1 of "OK".
    if (!verdict.startsWith(QLatin1String("ERROR ")))
        return -1;
    return verdict.section(QLatin1Char('|'), 1, 1).toInt();
}

} // namespace

// A single slot walks the library and gathers differences in a list instead of stopping at the
// first, so one long run reports them together.
class TestPythonCorpus : public QObject
{
    Q_OBJECT

private slots:
    void whole_library_matches_the_interpreter()
    {
        const std::optional<Python313> interpreter = find_python313();
        if (!interpreter)
            QSKIP("CPython 3.13 not found (set DUVO_PYTHON313 or install it through pyenv)");
        QStringList files;
        QDirIterator it(interpreter->library, {QStringLiteral("*.py")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // QDirIterator promises no order; sorting keeps the reports of two runs comparable.
        files.sort();
        // Without a lower bound, a wrong or nearly empty library directory would pass with hardly
        // anything compared.
        QVERIFY2(files.size() > 1000, "the interpreter's library looks incomplete");

        QTemporaryFile list;
        QVERIFY(list.open());
        // One path per line. The file is closed before the scripts start so that the text has
        // reached the disk, and the object has to outlive them because QTemporaryFile deletes its
        // file when destroyed.
        list.write((files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        list.close();
        QElapsedTimer timer;
        timer.start();
        Reference tokens(*interpreter, QStringLiteral("tokens"), list.fileName());
        Reference trees(*interpreter, QStringLiteral("trees"), list.fileName());
        Reference mutated(*interpreter, QStringLiteral("mutations"), list.fileName(),
                          {QString::number(MUTATIONS_PER_FILE)});
        // By now the three processes are running, so the waits overlap and take about as long as
        // the slowest script.
        const auto expected_tokens = tokens.results();
        const auto expected_trees = trees.results();
        const auto expected_mutations = mutated.results();

        int compared = 0, tokens_identical = 0, accepted = 0, trees_identical = 0;
        int names_identical = 0, cases = 0, verdicts_equal = 0, rejected = 0, lines_equal = 0;
        int messages_equal = 0;
        QStringList failures;
        QStringList message_differences;
        for (const QString &path : files) {
            QString text;
            // A file that is not strict UTF-8 is left out of every comparison and of the count.
            if (!python_dumps::read_source(path, &text))
                continue;
            ++compared;
            if (python_dumps::token_dump(text) == expected_tokens.value(path))
                ++tokens_identical;
            else
                failures << QStringLiteral("tokens differ: ") + path;

            const QStringList expected = expected_trees.value(path);
            const QStringList ours = python_dumps::tree_dump(text);
            // The reference list may be empty, hence the check before first(); tree_dump returns
            // at least one line, so ours.first() needs none.
            if (!expected.isEmpty() && expected.first() == QLatin1String("OK")) {
                ++accepted;
                // A refused file, or one whose names differ, also fails the comparison of whole
                // dumps below and so adds two entries to failures.
                if (ours.first() != QLatin1String("OK"))
                    failures << QStringLiteral("refused a file the interpreter accepts: %1 %2")
                                    .arg(path, ours.first());
                else if (ours.mid(1, 2) == expected.mid(1, 2))
                    ++names_identical;
                else
                    failures << QStringLiteral("defined or loaded names differ: ") + path;
                if (ours == expected)
                    ++trees_identical;
                else
                    failures << QStringLiteral("trees differ: ") + path;
            } else if (ours.first() == QLatin1String("OK")) {
                failures << QStringLiteral("accepted a file the interpreter refuses: ") + path;
            }

            const QStringList verdicts = expected_mutations.value(path);
            const auto mutations = python_dumps::mutations(path, text, MUTATIONS_PER_FILE);
            // With different counts, index i would no longer mean the same mutation on both sides,
            // so the verdicts of this file are not compared.
            if (qsizetype(mutations.size()) != verdicts.size()) {
                failures << QStringLiteral("mutations differ in number: ") + path;
                continue;
            }
            for (size_t i = 0; i < mutations.size(); ++i) {
                ++cases;
                // Drops the two words of the description: "delete 12 ERROR invalid syntax|3|1|3|2"
                // leaves "ERROR invalid syntax|3|1|3|2", the form verdict() returns.
                const QString theirs = verdicts.at(qsizetype(i)).section(QLatin1Char(' '), 2);
                const QString mine = python_dumps::verdict(mutations[i].text);
                if ((theirs == QLatin1String("OK")) != (mine == QLatin1String("OK"))) {
                    failures << QStringLiteral("verdict differs: %1 %2: %3 / ours %4")
                                    .arg(path, mutations[i].description, theirs, mine);
                    continue;
                }
                ++verdicts_equal;
                if (theirs == QLatin1String("OK"))
                    continue;
                ++rejected;
                const QString difference = QStringLiteral("%1 %2: %3 / ours %4")
                                               .arg(path, mutations[i].description, theirs, mine);
                if (error_line_of(theirs) == error_line_of(mine))
                    ++lines_equal;
                else
                    failures << QStringLiteral("error line differs: ") + difference;
                // The part before the first bar is "ERROR " and the message. A difference here is
                // only listed, and does not fail the test.
                if (theirs.section(QLatin1Char('|'), 0, 0) == mine.section(QLatin1Char('|'), 0, 0))
                    ++messages_equal;
                else
                    message_differences << difference;
            }
        }
        qInfo("%d files in %.0f s: tokens identical %d; %d parse, trees identical %d, names "
              "identical %d",
              compared, timer.elapsed() / 1000.0, tokens_identical, accepted, trees_identical,
              names_identical);
        qInfo("%d mutations: verdict equal %d; %d rejected, error line equal %d, message equal %d",
              cases, verdicts_equal, rejected, lines_equal, messages_equal);
        // Messages and offsets are matched as closely as the parser can; only the line is required.
        for (const QString &difference : message_differences)
            qInfo("message differs: %s", qPrintable(difference));
        // Printed before the final check, because QVERIFY2 leaves the function when it fails.
        for (const QString &failure : failures)
            qWarning("%s", qPrintable(failure));
        QVERIFY2(failures.isEmpty(),
                 qPrintable(QStringLiteral("%1 differences").arg(failures.size())));
    }
};

QTEST_GUILESS_MAIN(TestPythonCorpus)
#include "test_python_corpus.moc"
