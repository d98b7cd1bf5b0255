// The tokenizer and parser of the Python language layer against CPython 3.13 itself, live, over
// every .py file of the interpreter's library and seeded mutations of each (a token deleted,
// doubled or swapped). tools/python_reference.py prints CPython's answers.

#include "python_compare.h"
#include "support/python313.h"

#include <QDirIterator>
#include <QProcess>
#include <QTest>

#include <algorithm>

namespace {

const char *const SCRIPT = "/tools/python_reference.py";
const char *const MUTATIONS_PER_FILE = "3";
constexpr int PARALLEL_RUNS = 8;
constexpr int REPORTED_DIFFERENCES = 15;

// `SCRIPT` starts with a slash and is simply appended, so the variable must hold the source
// directory without one at its end.
QString script_path()
{
    return qEnvironmentVariable("DUVO_SOURCE_DIR") + SCRIPT;
}

// Runs the recording script over groups of files at once; one JSON object per output line.
QList<QJsonObject> emit_records(const Python313 &python, const QStringList &files, QString *error)
{
    // All processes are started before the first is waited for, which is what makes them run side
    // by side. The records come back group by group and so not in the order of `files`; each one
    // names its own file.
    QList<QProcess *> processes;
    for (int group = 0; group < PARALLEL_RUNS; ++group) {
        QStringList arguments = {script_path(), "emit", "--mutations", MUTATIONS_PER_FILE};
        // Deals the files out in turn: group 0 gets files 0, 8, 16, group 1 gets 1, 9, 17. Large
        // neighbouring files are thereby spread over the groups.
        for (qsizetype i = group; i < files.size(); i += PARALLEL_RUNS)
            arguments.append(files[i]);
        auto *process = new QProcess;
        process->setProcessEnvironment(python.environment);
        process->start(python.program, arguments);
        processes.append(process);
    }
    QList<QJsonObject> records;
    for (QProcess *process : std::as_const(processes)) {
        // Waits without a time limit, since a group may cover a large part of the library. Output
        // arriving meanwhile is buffered by QProcess.
        process->waitForFinished(-1);
        // The exit code means something only after a normal exit, so the status is tested first.
        // Errors of several groups add up in `error`, with at most 2000 characters from each, and
        // the caller must look at it before relying on the records.
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            *error += QString::fromUtf8(process->readAllStandardError()).left(2000);
        for (const QByteArray &line : process->readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                records.append(QJsonDocument::fromJson(line).object());
        // The processes have no parent object that would delete them.
        delete process;
    }
    return records;
}

// The emitted records carry only a digest of the tokens, which shows that streams differ but not
// where. This asks the script again for the full tokens of one file, which costs an interpreter
// start for each call.
QString first_difference_of_file(const Python313 &python, const QString &path)
{
    QProcess process;
    process.setProcessEnvironment(python.environment);
    process.start(python.program, {script_path(), "json-tokens", path});
    process.waitForFinished(-1);
    const QJsonObject full = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    bool found = false;
    // Going through `record_text` decodes the file exactly as the main comparison did, byte-order
    // mark included.
    const QString text = python_compare::record_text(QJsonObject {{"file", path}}, {}, &found);
    return python_compare::first_token_difference(python::tokenize(text).tokens,
                                                  full["tokens"].toArray());
}

// The factor 100.0 comes first so that the division isn't done in integers: 1 of 3 gives `33.33%`.
// With nothing to divide by the result is a dash.
QString percent(qsizetype part, qsizetype whole)
{
    return whole == 0 ? QString("-") : QString::number(100.0 * part / whole, 'f', 2) + "%";
}

} // namespace

class PythonCorpus : public QObject
{
    Q_OBJECT

private slots:
    // Collects CPython's answers for all texts first, then runs our tokenizer and parser on each
    // text and counts agreement. Differences are only gathered in the loop, so the summary is
    // printed in full before the checks at the end can fail.
    void library_and_mutations()
    {
        const std::optional<Python313> python = find_python313();
        if (!python)
            QSKIP("CPython 3.13 is not available");
        QStringList files;
        QDirIterator it(python->library, {"*.py"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        // The order a directory is walked in isn't fixed; sorting keeps the division into groups
        // the same from run to run.
        std::sort(files.begin(), files.end());
        QVERIFY(!files.isEmpty());

        QString error;
        const QList<QJsonObject> records = emit_records(*python, files, &error);
        // Stops before the loop if a group failed, as its records may be incomplete.
        QVERIFY2(error.isEmpty(), qPrintable(error));

        qsizetype skipped = 0, parsed_files = 0, rejected_files = 0, same_tokens = 0;
        qsizetype texts = 0, same_verdicts = 0, lines_compared = 0, same_lines = 0;
        qsizetype mutations = 0, same_mutation_verdicts = 0;
        QStringList token_differences, verdict_differences, line_differences;
        for (const QJsonObject &record : records) {
            // Skipped records are left out of `texts`, so they don't lower the percentages.
            if (record.contains("skip")) {
                ++skipped;
                continue;
            }
            bool found = false;
            const QString text = python_compare::record_text(record, {}, &found);
            // The paths come from the script's records, so a file that has gone since or can't be
            // opened ends the test with its name.
            QVERIFY2(found, qPrintable(record["file"].toString()));
            // Only a mutation has an `edit`; the record of the unchanged file has none.
            const bool mutated = record.contains("edit");
            const bool accepted = record["error"].isNull();
            ++texts;
            if (mutated)
                ++mutations;
            else if (accepted)
                ++parsed_files;
            else
                ++rejected_files;
            // Tokens are compared only for unchanged files that CPython accepts. That is the same
            // condition under which `parsed_files` grows, which makes it the right total for the
            // token percentage.
            if (!mutated && accepted) {
                const python::TokenizeResult tokens = python::tokenize(text);
                if (tokens.ok()
                    && python_compare::token_hash(tokens.tokens) == record["token_hash"].toString())
                    ++same_tokens;
                else
                    token_differences.append(record["file"].toString());
            }
            // Every text is parsed, mutations included, because the verdict on broken code matters
            // as much as that on valid code.
            const python::ParseResult result = python::parse(text);
            const auto comparison = python_compare::compare_verdict(result.error, record["error"]);
            const QString both = record["name"].toString() + ": ours "
                + python_compare::describe(result.error) + ", CPython "
                + python_compare::describe(record["error"]);
            if (comparison.same_verdict) {
                ++same_verdicts;
                if (mutated)
                    ++same_mutation_verdicts;
            } else {
                verdict_differences.append(both);
            }
            // Counts only texts that both sides reject and for which CPython gives a line.
            // Differing verdicts are therefore never counted a second time as line differences.
            if (comparison.line_compared) {
                ++lines_compared;
                if (comparison.same_line)
                    ++same_lines;
                else
                    line_differences.append(both);
            }
        }

        qInfo().noquote() << QString("files %1 (CPython parses %2, rejects %3, not UTF-8 %4)")
                                 .arg(files.size())
                                 .arg(parsed_files)
                                 .arg(rejected_files)
                                 .arg(skipped);
        qInfo().noquote() << QString("identical token streams %1 of %2 (%3)")
                                 .arg(same_tokens)
                                 .arg(parsed_files)
                                 .arg(percent(same_tokens, parsed_files));
        qInfo().noquote() << QString("verdict agreement %1 of %2 texts (%3); mutations %4 of %5")
                                 .arg(same_verdicts)
                                 .arg(texts)
                                 .arg(percent(same_verdicts, texts))
                                 .arg(same_mutation_verdicts)
                                 .arg(mutations);
        qInfo().noquote() << QString("error-line agreement %1 of %2 (%3)")
                                 .arg(same_lines)
                                 .arg(lines_compared)
                                 .arg(percent(same_lines, lines_compared));
        // The limit also bounds the interpreter starts, one for each file shown.
        for (const QString &file : token_differences.mid(0, REPORTED_DIFFERENCES))
            qInfo().noquote() << "tokens differ:" << file
                              << first_difference_of_file(*python, file);
        for (const QString &difference : verdict_differences.mid(0, REPORTED_DIFFERENCES))
            qInfo().noquote() << "verdict differs:" << difference;
        for (const QString &difference : line_differences.mid(0, REPORTED_DIFFERENCES))
            qInfo().noquote() << "error line differs:" << difference;

        // Token streams and verdicts must agree completely. Differing error lines are printed
        // above but don't fail the test.
        QVERIFY2(token_differences.isEmpty(),
                 qPrintable(QString::number(token_differences.size()) + " token streams differ"));
        QVERIFY2(verdict_differences.isEmpty(),
                 qPrintable(QString::number(verdict_differences.size()) + " verdicts differ"));
    }
};

QTEST_GUILESS_MAIN(PythonCorpus)
#include "python_corpus.moc"
