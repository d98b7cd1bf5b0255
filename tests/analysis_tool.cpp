// duvo-check, the program that prints the editor's check of files for comparisons and
// benchmarks: its reading of files, its JSON and its timing line. The expected lines were
// recorded from tools/reference_check.py on the same bytes.

#include "analysis/word_lists.h"
#include "core/file_manager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// A line of a file without warnings: the expected lines below end where the warnings begin.
QString without_warnings(const QString &line)
{
    // Swaps the closing brace for one more member: a line ending in `"suggestions": []}` comes out
    // ending in `"suggestions": [], "warnings": []}`. The line passed in must therefore end in its
    // closing brace.
    return line.chopped(1) + QStringLiteral(", \"warnings\": []}");
}

QString json_list(const QStringList &words)
{
    QStringList quoted;
    for (const QString &word : words)
        quoted.append('"' + word + '"');
    return '[' + quoted.join(", ") + ']';
}

// The suggestions of a file that defines one name and uses no built-in.
QString suggestions_with(const QString &json_name)
{
    // The order is part of the expectation: the file's own name, then the built-ins, then the
    // keywords at indexes 0 to 32. Changing the order of either word list, or what stands among
    // those 33 keywords, changes the expected lines.
    return json_list(QStringList {json_name} + PYTHON_BUILTINS + PYTHON_KEYWORDS.mid(0, 33));
}

} // namespace

class TestAnalysisTool : public QObject
{
    Q_OBJECT
private:
    // One directory serves all tests of this object, so files written by one test are still there
    // for the next. It is deleted together with the test object.
    QTemporaryDir _dir;

    // Opening for writing empties an older file of the same name, so data rows can reuse `f.py`.
    // The file is closed when the helper returns, which puts the bytes on disk before the tool is
    // started.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Gives the tool's output as lines, or a single `<failed: ...>` line holding its error output.
    // A caller that compares lines or their number thus fails on a crash, a timeout or a non-zero
    // exit without a check of its own.
    QStringList run_tool(const QStringList &args)
    {
        QProcess process;
        // Lets tests pass bare names such as `f.py`, which the expected `"file"` members repeat.
        process.setWorkingDirectory(_dir.path());
        process.start(DUVO_CHECK_PATH, args);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return {"<failed: " + QString::fromUtf8(process.readAllStandardError()) + ">"};
        // The line break that ends the output would otherwise add an empty last element and upset
        // the line counts in the tests.
        return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void one_line_per_file_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("name issue")
            << QByteArray("x = 5\npritn(x)\n")
            << "{\"file\": \"f.py\", \"syntax\": [], \"keyword\": [], \"name\": [[2, 0, 5]], "
               "\"messages\": "
               "[\"Line 2: 'pritn' is not recognized. Check the spelling or name.\"], "
               "\"suggestions\": "
                + suggestions_with("x") + "}";
        QTest::newRow("CR LF line ends")
            << QByteArray("x = 1\r\nlenn\r\n")
            << "{\"file\": \"f.py\", \"syntax\": [], \"keyword\": [], \"name\": [[2, 0, 4]], "
               "\"messages\": "
               "[\"Line 2: 'lenn' is not recognized. Check the spelling or name.\"], "
               "\"suggestions\": "
                + suggestions_with("x") + "}";
        QTest::newRow("byte-order mark is skipped, not an error")
            << QByteArray("\xef\xbb\xbfx = 1\nlenn\n")
            << "{\"file\": \"f.py\", \"syntax\": [], \"keyword\": [], \"name\": [[2, 0, 4]], "
               "\"messages\": "
               "[\"Line 2: 'lenn' is not recognized. Check the spelling or name.\"], "
               "\"suggestions\": "
                + suggestions_with("x") + "}";
        // Columns count characters, not bytes: the mark is column 0, `é` is column 1 although it
        // takes two bytes, and `pritn` starts at 8 and ends before 13.
        QTest::newRow("byte-order mark still counts in the columns of line 1")
            << QByteArray("\xef\xbb\xbf\xc3\xa9 = 1; pritn(\xc3\xa9)\n")
            << "{\"file\": \"f.py\", \"syntax\": [], \"keyword\": [], \"name\": [[1, 8, 13]], "
               "\"messages\": [\"Line 1: 'pritn' is not recognized. Check the spelling or "
               "name.\"], \"suggestions\": "
                + suggestions_with("\\u00e9") + "}";
        // The second span starts at 6, which is the bracket counted from 1, since `print` takes 1
        // to 5. Syntax spans thus count columns differently from name spans. Each span has its own
        // message, so the same text appears twice.
        QTest::newRow("open bracket: two syntax spans, no suggestions yet")
            << QByteArray("print('hi'\n")
            << "{\"file\": \"f.py\", \"syntax\": [[1, 1, 2], [1, 6, 0]], \"keyword\": [], "
               "\"name\": [], "
               "\"messages\": [\"Line 1: Syntax error near 'print('hi''.\", \"Line 1: Syntax error "
               "near 'print('hi''.\"], \"suggestions\": []}";
        QTest::newRow("escapes: quotes, backslash, tab, non-ASCII, astral")
            << QByteArray("\xc3\xa9 = \"a\\\"b\"\t(\xf0\x9d\x91\xa5\n")
            << "{\"file\": \"f.py\", \"syntax\": [[1, 1, 2], [1, 12, 0]], \"keyword\": [], "
               "\"name\": [], "
               "\"messages\": [\"Line 1: Syntax error near '\\u00e9 = "
               "\\\"a\\\\\\\"b\\\"\\t(\\ud835\\udc65'.\", "
               "\"Line 1: Syntax error near '\\u00e9 = \\\"a\\\\\\\"b\\\"\\t(\\ud835\\udc65'.\"], "
               "\"suggestions\": []}";
    }
    void one_line_per_file()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        write("f.py", bytes);
        // Comparing the whole list also fails when the tool prints an additional line.
        QCOMPARE(run_tool({"f.py"}), QStringList {without_warnings(line)});
    }

    void warnings_end_the_line_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("warnings");
        // Warning columns count from 0 with an exclusive end: `os` follows the seven characters of
        // `import ` and gives 7 to 9, while `totl` follows the six of `print(` and gives 6 to 10.
        QTest::newRow("an undefined name, an unused import")
            << "f.py" << QByteArray("import os\ntotal = 0\nprint(totl)\n")
            << "\"warnings\": [[1, 7, 9, \"Line 1: 'os' is imported but never used.\"], "
               "[3, 6, 10, \"Line 3: 'totl' is not defined. Did you mean 'total'?\"]]}";
        QTest::newRow("non-ASCII in a message")
            << "f.py" << QByteArray("print(\xc3\xa9t\xc3\xa9)\n")
            << "\"warnings\": [[1, 6, 9, \"Line 1: '\\u00e9t\\u00e9' is not defined.\"]]}";
        // This row and the next check the same bytes under two names, so only the file name can
        // account for the different warnings.
        QTest::newRow("a package's __init__.py has __path__")
            << "__init__.py" << QByteArray("print(__path__)\n") << "\"warnings\": []}";
        QTest::newRow("any other file has not")
            << "init.py" << QByteArray("print(__path__)\n")
            << "\"warnings\": [[1, 6, 14, \"Line 1: '__path__' is not defined.\"]]}";
    }
    void warnings_end_the_line()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, warnings);
        write(name, bytes);
        const QStringList lines = run_tool({name});
        QCOMPARE(lines.size(), 1);
        // Only the tail of the line is compared, which keeps these rows independent of the
        // suggestions before it. The line itself is shown on failure.
        QVERIFY2(lines[0].endsWith(", " + warnings), qPrintable(lines[0]));
    }

    // A recorded slice of the comparison with the reference that `make corpus` runs over the
    // whole library (tests/data/check/README.md says how to record it again).
    void answers_equal_the_recorded_reference()
    {
        const QString source_dir = qEnvironmentVariable("DUVO_SOURCE_DIR");
        QFile recorded(source_dir + "/tests/data/check/expected.jsonl");
        QVERIFY2(recorded.open(QIODevice::ReadOnly), qPrintable(recorded.fileName()));
        QStringList expected;
        QStringList files;
        // Every recorded line is used twice: whole as the expected output, and its `"file"` member
        // as an argument. Both lists are filled in the same step, so equal indexes belong to the
        // same file.
        for (const QByteArray &line : recorded.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            expected.append(QString::fromUtf8(line));
            files.append(QJsonDocument::fromJson(line).object().value("file").toString());
        }
        // Keeps an empty or cut-off recording from passing with hardly anything compared.
        QVERIFY(files.size() > 50);
        QProcess process;
        process.setWorkingDirectory(source_dir);
        process.start(DUVO_CHECK_PATH, files);
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        const QStringList actual
            = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Must come before the loop, which uses one index for both lists.
        QCOMPARE(actual.size(), expected.size());
        // The reference writes no warnings (the pyflakes comparison holds those).
        const QString warnings_member = QStringLiteral(", \"warnings\": [");
        for (qsizetype i = 0; i < actual.size(); ++i) {
            // The cut takes the closing brace away with the warnings, so a brace is put back:
            // `"suggestions": [], "warnings": []}` becomes `"suggestions": []}`. Text inside a
            // message can't match, because its quotes are escaped there.
            const qsizetype cut = actual[i].lastIndexOf(warnings_member);
            QCOMPARE(cut < 0 ? actual[i] : actual[i].left(cut) + QLatin1Char('}'), expected[i]);
        }
    }

    void files_that_are_no_text_report_an_error_and_the_rest_go_on()
    {
        // Nothing ever writes to this pipe and `/dev/zero` never ends, so a tool that simply read
        // its arguments would hang here until `run_tool` gives up.
        QVERIFY(mkfifo(QFile::encodeName(_dir.filePath("pipe.py")).constData(), 0644) == 0);
        QVERIFY(QFile::link("/dev/zero", _dir.filePath("zero.py")));
        QFile huge(_dir.filePath("huge.py"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte over the limit, set as a length without writing the content.
        QVERIFY(huge.resize(MAX_SOURCE_FILE_BYTES + 1));
        huge.close();
        write("good.py", "x = 1\n");
        const QStringList lines = run_tool({"pipe.py", "zero.py", "huge.py", "good.py"});
        // Four lines also prove exit code 0, since `run_tool` returns a single line otherwise. An
        // error in one file thus neither ends the run nor makes it fail.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QString("{\"file\": \"pipe.py\", \"error\": \"Not a regular file\"}"));
        QCOMPARE(lines[1], QString("{\"file\": \"zero.py\", \"error\": \"Not a regular file\"}"));
        QCOMPARE(lines[2],
                 QString("{\"file\": \"huge.py\", \"error\": "
                         "\"The file is larger than 128 MB\"}"));
        QVERIFY(lines[3].startsWith("{\"file\": \"good.py\", \"syntax\": []"));
    }

    void unreadable_files_report_an_error_and_the_rest_go_on()
    {
        // The byte 0xff occurs nowhere in valid UTF-8, so this file can't be decoded.
        write("bad.py", "x = \"\xff\"\n");
        write("good.py", "x = 1\n");
        const QStringList lines = run_tool({"missing.py", "bad.py", "good.py"});
        QCOMPARE(lines.size(), 3);
        // Only the start is compared, which leaves the wording of the error open.
        QVERIFY2(lines[0].startsWith("{\"file\": \"missing.py\", \"error\": \""),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("{\"file\": \"bad.py\", \"error\": \""), qPrintable(lines[1]));
        QVERIFY(lines[2].startsWith("{\"file\": \"good.py\", \"syntax\": []"));
    }

    void time_option_ends_with_the_median()
    {
        write("good.py", "x = 1\n");
        const QStringList lines = run_tool({"--time", "3", "good.py"});
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].startsWith("median_ms: "));
        bool ok = false;
        // Skips the 11 characters of `median_ms: `. Text that is no number converts to 0.0 and
        // would pass this comparison, so `ok` is checked as well.
        QVERIFY(lines[1].mid(11).toDouble(&ok) >= 0.0);
        QVERIFY(ok);
    }

    void no_files_is_a_usage_error()
    {
        QProcess process;
        // Started directly, because `run_tool` would turn the expected exit code 2 into a failure
        // line.
        process.start(DUVO_CHECK_PATH, {});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().startsWith("usage: duvo-check"));
    }
};

QTEST_GUILESS_MAIN(TestAnalysisTool)
#include "analysis_tool.moc"
