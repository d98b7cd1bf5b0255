/*
 * Feeds sample program output to innermost_frame and compares the file and line it returns with
 * the expected frame, or with an empty optional when no frame counts. Each row of the data method
 * is one output, and the test method below runs once per row.
 */
#include "app/traceback.h"

#include <QTest>

// Lets the optional travel through a QTest data column; addColumn and QFETCH need a registered
// type.
Q_DECLARE_METATYPE(std::optional<TracebackFrame>)

class TestTraceback : public QObject
{
    Q_OBJECT
private slots:
    void innermost_frame_of_the_last_traceback_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<std::optional<TracebackFrame>>("frame");
        const QString two_frames = "Traceback (most recent call last):\n"
                                   "  File \"/p/main.py\", line 9, in <module>\n"
                                   "    run()\n"
                                   "  File \"/p/helpers.py\", line 3, in run\n"
                                   "    1 / 0\n"
                                   "ZeroDivisionError: division by zero\n";
        // A well-formed frame line alone is not enough without the traceback header above it.
        QTest::newRow("no traceback") << "File \"/p/a.py\", line 2\n"
                                      << std::optional<TracebackFrame>();
        QTest::newRow("the innermost of two frames")
            << two_frames << std::optional<TracebackFrame>({"/p/helpers.py", 3});
        QTest::newRow("a path with spaces")
            << "Traceback (most recent call last):\n  File \"/my files/a b.py\", line 12, in f\n"
            << std::optional<TracebackFrame>({"/my files/a b.py", 12});
        QTest::newRow("the last of two tracebacks")
            << two_frames
                + "During handling...\nTraceback (most recent call last):\n"
                  "  File \"/p/other.py\", line 7, in <module>\n"
            << std::optional<TracebackFrame>({"/p/other.py", 7});
        QTest::newRow("frames printed before the traceback do not count")
            << "  File \"/p/x.py\", line 1\nTraceback (most recent call last):\nKeyError: 1\n"
            << std::optional<TracebackFrame>();
    }
    void innermost_frame_of_the_last_traceback()
    {
        QFETCH(QString, output);
        QFETCH(std::optional<TracebackFrame>, frame);
        QCOMPARE(innermost_frame(output), frame);
    }
};

QTEST_MAIN(TestTraceback)
#include "test_traceback.moc"
