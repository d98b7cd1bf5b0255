/*
 * Checks how program and shell output is judged for errors, both as one verdict and colour for a
 * whole chunk and as runs of lines marked error or normal. Two tables pin hand-picked chunks to
 * exact results, and a third test feeds random chunks to the line judge and compares it with a
 * slower reference. The reference searches the whole chunk from each position not yet judged,
 * widens a match to its full line and merges neighbours of the same kind. In both, the runs follow
 * each other without gaps and cover the chunk to its end.
 */
#include "core/error_pattern.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {

// The lines of `chunk` that the patterns match anywhere, searched over the whole chunk at once:
// what the judge must find however it narrows its search.
QList<OutputRun> lines_matched_anywhere(QStringView chunk, OutputSource source)
{
    // Multiline lets ^ match after a line break as well as at the start of the chunk, so a fatal
    // line is found wherever it stands.
    const QRegularExpression failure(QStringLiteral("^fatal:"),
                                     QRegularExpression::CaseInsensitiveOption
                                         | QRegularExpression::MultilineOption);
    QList<OutputRun> runs;
    // Spans must come in order and without gaps, because a merge stretches the last run to `end`
    // and ignores `start`. Error spans 3 to 12 and 12 to 21 become one run with start 3 and length
    // 18.
    const auto add = [&runs](qsizetype start, qsizetype end, bool error) {
        // Empty spans arise when an error line opens the chunk or directly follows another one; a
        // run for them would keep the two error lines from merging.
        if (end <= start)
            return;
        if (!runs.isEmpty() && runs.last().error == error)
            runs.last().length = end - runs.last().start;
        else
            runs.append({start, end - start, error});
    };
    qsizetype at = 0;
    while (at < chunk.size()) {
        // Passing an offset instead of a shortened view keeps the characters before `at` visible
        // to ^ and to word boundaries.
        const QRegularExpressionMatch match = error_pattern().match(chunk, at);
        qsizetype found = match.hasMatch() ? match.capturedStart() : -1;
        const QRegularExpressionMatch shell = failure.match(chunk, at);
        // The earlier match wins, since jumping to the later one would hand out the first error
        // line as normal text.
        if (source == OutputSource::Shell && shell.hasMatch()
            && (found < 0 || shell.capturedStart() < found))
            found = shell.capturedStart();
        if (found < 0)
            break;
        // Without a line break before the match lastIndexOf gives -1, so the line starts at 0. For
        // x, ValueError and y on three lines, the match at 2 gives the line from 2 to 13, its line
        // break included.
        const qsizetype line_start = chunk.lastIndexOf(u'\n', found) + 1;
        const qsizetype line_break = chunk.indexOf(u'\n', found);
        const qsizetype line_end = line_break < 0 ? chunk.size() : line_break + 1;
        add(at, std::max(at, line_start), false);
        add(std::max(at, line_start), line_end, true);
        // Going on behind the line skips further matches on it, and because line_end lies beyond
        // the match the loop makes progress.
        at = line_end;
    }
    add(at, chunk.size(), false);
    return runs;
}

} // namespace

// Qt Test runs a slot once per row added by its namesake ending in _data. QFETCH finds a value by
// column name and expects the column's exact type, so both slots must change together.
class TestErrorPattern : public QObject
{
    Q_OBJECT
private slots:
    void chunk_is_an_error_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<bool>("error");

        QTest::newRow("traceback header") << "x\nTraceback (most recent call last):\n" << true;
        QTest::newRow("traceback header in other case")
            << "TRACEBACK (MOST RECENT CALL LAST):" << true;
        QTest::newRow("traceback without its colon")
            << "Traceback (most recent call last)" << false;
        QTest::newRow("source line of a traceback") << "  File \"/tmp/a.py\", line 3, in <module>\n"
                                                    << true;
        QTest::newRow("file quote never closed") << "File \"a.py, line 3" << false;
        QTest::newRow("file quotes on two lines") << "File \"a.py\n\"" << false;
        QTest::newRow("exception name as a word") << "raised ValueError here" << true;
        QTest::newRow("exception name in lower case") << "valueerror" << true;
        QTest::newRow("last listed name") << "ImportError" << true;
        // A listed name counts as a whole word only: a letter, digit or underscore touching it
        // spoils the match, non-ASCII letters included, while a path separator does not.
        QTest::newRow("name inside a longer word") << "MyValueErrors" << false;
        QTest::newRow("name followed by an underscore") << "KeyError_count" << false;
        QTest::newRow("name after a non-ASCII letter") << "\u00c4ValueError" << false;
        QTest::newRow("name between digits") << "1TypeError2" << false;
        QTest::newRow("name after a path separator") << "/home/ValueError/a.py" << true;
        QTest::newRow("unlisted name without colon") << "RecursionError" << false;
        // With the colon, the end of a longer word is enough, unlike the bare RecursionError
        // above.
        QTest::newRow("error colon after a longer word") << "ZeroDivisionError: x" << true;
        QTest::newRow("error colon in lower case") << "gcc: error: no input" << true;
        QTest::newRow("errors without colon") << "0 errors found" << false;
        QTest::newRow("exception colon") << "Exception: boom" << true;
        QTest::newRow("exception without colon") << "Exception" << false;
        QTest::newRow("plain output") << "Hello, world!\n" << false;
        QTest::newRow("empty chunk") << "" << false;
    }
    void chunk_is_an_error()
    {
        QFETCH(QString, chunk);
        QFETCH(bool, error);
        QCOMPARE(looks_like_error(chunk), error);
        // The colour follows the same verdict, so an empty chunk is green.
        QCOMPARE(output_color(chunk), QString(error ? "#ff0000" : "#00ff00"));
    }

    // Each run as (text, error) pairs, so a table row reads as the chunk it cuts.
    void lines_are_judged_one_by_one_data()
    {
        using Runs = QList<std::pair<QString, bool>>;
        QTest::addColumn<QString>("chunk");
        // The enum crosses the table as an int and is cast back where the judge is called.
        QTest::addColumn<int>("source");
        QTest::addColumn<Runs>("runs");
        const int program = int(OutputSource::Program);
        const int shell = int(OutputSource::Shell);

        QTest::newRow("empty chunk") << "" << program << Runs {};
        QTest::newRow("plain lines form one run")
            << "a\nb\nc" << program << Runs {{"a\nb\nc", false}};
        // All three traceback lines match on their own and touch each other, so they come back as
        // one run.
        QTest::newRow("output before a traceback stays normal")
            << "about to divide\nTraceback (most recent call last):\n  File \"a.py\", line 2\n"
               "ZeroDivisionError: division by zero\n"
            << program
            << Runs {{"about to divide\n", false},
                     {"Traceback (most recent call last):\n  File \"a.py\", line 2\n"
                      "ZeroDivisionError: division by zero\n",
                      true}};
        // A normal line between two errors keeps them apart: the runs start at 0, 3, 14 and 19.
        QTest::newRow("normal lines between errors") << "ok\nValueError\nfine\nKeyError\n"
                                                     << program
                                                     << Runs {{"ok\n", false},
                                                              {"ValueError\n", true},
                                                              {"fine\n", false},
                                                              {"KeyError\n", true}};
        QTest::newRow("an unfinished last line is judged too")
            << "x\nraise TypeError" << program << Runs {{"x\n", false}, {"raise TypeError", true}};
        QTest::newRow("two matches on one line")
            << "Error: Exception: x\n"
            << program << Runs {{"Error: Exception: x\n", true}};
        // Searched as one text, the two quotes could pair up across the line break; the pattern
        // has to stay within a line.
        QTest::newRow("quotes on two lines are no source line")
            << "File \"a\n\" b" << program << Runs {{"File \"a\n\" b", false}};
        // The same word is an error in shell output only, and there just at the start of a line,
        // as the next two rows show.
        QTest::newRow("fatal is ordinary output of a program")
            << "fatal: no\n"
            << program << Runs {{"fatal: no\n", false}};
        QTest::newRow("fatal at a shell line's start")
            << "on main\nfatal: not a git repository\ndone\n"
            << shell
            << Runs {{"on main\n", false},
                     {"fatal: not a git repository\n", true},
                     {"done\n", false}};
        QTest::newRow("fatal inside a shell line") << "not fatal: here\n"
                                                   << shell << Runs {{"not fatal: here\n", false}};
        QTest::newRow("error at a shell line's start")
            << "x\nerror: src refspec main does not match any" << shell
            << Runs {{"x\n", false}, {"error: src refspec main does not match any", true}};
    }
    void lines_are_judged_one_by_one()
    {
        using Runs = QList<std::pair<QString, bool>>;
        QFETCH(QString, chunk);
        QFETCH(int, source);
        QFETCH(Runs, runs);
        Runs found;
        qsizetype covered = 0;
        for (const OutputRun &run : judge_output_lines(chunk, OutputSource(source))) {
            // Each run has to start where the previous one ended, which rules out gaps, overlaps
            // and a wrong order.
            QCOMPARE(run.start, covered);
            covered += run.length;
            found.append({chunk.mid(run.start, run.length), run.error});
        }
        // Catches a tail that no run covers, which the check inside the loop cannot see.
        QCOMPARE(covered, chunk.size());
        QCOMPARE(found, runs);
    }

    // Chunks put together from pieces near the patterns' edges: letters that Unicode case folding
    // matches (the Kelvin sign, the long s), words that begin like a listed one, quotes, line
    // breaks and carriage returns.
    void lines_are_judged_as_the_pattern_matches_them_anywhere()
    {
        // Pieces also join into matches across their borders: "Value" and "Error" make a listed
        // name, "e" and "rror:" make an error with its colon.
        const QStringList pieces = {
            "error",
            "ERROR:",
            "Error",
            "rror:",
            "exception",
            "Exception:",
            "traceback",
            "Traceback (most recent call last):",
            "TRACEBACK (MOST RECENT CALL LAST):",
            "Tracebac\u212a (mo\u017ft recent call la\u017ft):",
            "File \"",
            "file",
            "\"",
            "fatal:",
            "FATAL",
            "\n",
            "\r",
            " ",
            "_",
            "a",
            "\u00e9",
            "\u00c4",
            "\u212aeyError",
            "\u017fyntaxError",
            "KeyError",
            "Value",
            "Error",
            "Type",
            "T",
            "e",
            "f",
            "\U0001F600",
        };
        // The fixed seed repeats the same chunks on every run, so a failure can be reproduced.
        QRandomGenerator random(20261221);
        for (int round = 0; round < 3000; ++round) {
            QString chunk;
            // The upper bound is exclusive, giving 1 to 11 pieces.
            const int count = int(random.bounded(1, 12));
            for (int i = 0; i < count; ++i)
                chunk += pieces.at(int(random.bounded(qsizetype(pieces.size()))));
            for (const OutputSource source : {OutputSource::Program, OutputSource::Shell}) {
                const QList<OutputRun> judged = judge_output_lines(chunk, source);
                // Comparing whole lists checks the merging and the order of the runs as well as
                // the verdicts.
                if (judged != lines_matched_anywhere(chunk, source))
                    QFAIL(qPrintable(QStringLiteral("judged otherwise: ") + chunk));
            }
        }
    }
};

// No GUI application is created, so nothing here may need a window or a font.
QTEST_GUILESS_MAIN(TestErrorPattern)
#include "test_error_pattern.moc"
