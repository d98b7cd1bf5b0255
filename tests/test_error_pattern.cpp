#include "core/error_pattern.h"

#include <QTest>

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
        QTest::newRow("name inside a longer word") << "MyValueErrors" << false;
        QTest::newRow("name followed by an underscore") << "KeyError_count" << false;
        QTest::newRow("name after a non-ASCII letter") << "\u00c4ValueError" << false;
        QTest::newRow("name between digits") << "1TypeError2" << false;
        QTest::newRow("name after a path separator") << "/home/ValueError/a.py" << true;
        QTest::newRow("unlisted name without colon") << "RecursionError" << false;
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
        QCOMPARE(output_color(chunk), QString(error ? "#ff0000" : "#00ff00"));
    }

    // Each run as (text, error) pairs, so a table row reads as the chunk it cuts.
    void lines_are_judged_one_by_one_data()
    {
        using Runs = QList<std::pair<QString, bool>>;
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<int>("source");
        QTest::addColumn<Runs>("runs");
        const int program = int(OutputSource::Program);
        const int shell = int(OutputSource::Shell);

        QTest::newRow("empty chunk") << "" << program << Runs {};
        QTest::newRow("plain lines form one run")
            << "a\nb\nc" << program << Runs {{"a\nb\nc", false}};
        QTest::newRow("output before a traceback stays normal")
            << "about to divide\nTraceback (most recent call last):\n  File \"a.py\", line 2\n"
               "ZeroDivisionError: division by zero\n"
            << program
            << Runs {{"about to divide\n", false},
                     {"Traceback (most recent call last):\n  File \"a.py\", line 2\n"
                      "ZeroDivisionError: division by zero\n",
                      true}};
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
        QTest::newRow("quotes on two lines are no source line")
            << "File \"a\n\" b" << program << Runs {{"File \"a\n\" b", false}};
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
            QCOMPARE(run.start, covered);
            covered += run.length;
            found.append({chunk.mid(run.start, run.length), run.error});
        }
        QCOMPARE(covered, chunk.size());
        QCOMPARE(found, runs);
    }
};

QTEST_GUILESS_MAIN(TestErrorPattern)
#include "test_error_pattern.moc"
