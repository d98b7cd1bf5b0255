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
};

QTEST_GUILESS_MAIN(TestErrorPattern)
#include "test_error_pattern.moc"
