#include "core/chunk_coalescer.h"
#include "core/prompt_watch.h"

#include <QSignalSpy>
#include <QTest>

// How a child's reads become the chunks its view receives, and how a prompt is recognised in
// them.
class TestOutputChunks : public QObject
{
    Q_OBJECT

    static QList<QByteArray> chunks(const QSignalSpy &spy)
    {
        QList<QByteArray> found;
        for (const QList<QVariant> &arguments : spy)
            found.append(arguments.at(0).toByteArray());
        return found;
    }

private slots:
    void reads_are_gathered_while_output_keeps_coming()
    {
        ChunkCoalescer coalescer;
        QSignalSpy spy(&coalescer, &ChunkCoalescer::chunk_ready);
        // After a quiet moment the first read goes on at once (a prompt shows without delay).
        coalescer.add("Name? ");
        QCOMPARE(chunks(spy), QList<QByteArray> {"Name? "});
        // Reads within the interval wait for its end and go on together.
        coalescer.add("a");
        coalescer.add("b");
        QCOMPARE(spy.size(), 1);
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(chunks(spy).last(), QByteArray("ab"));
        // A quiet interval ends the gathering.
        QTest::qWait(3 * ChunkCoalescer::INTERVAL_MS);
        coalescer.add("c");
        QCOMPARE(chunks(spy).last(), QByteArray("c"));
        // The end of the child hands on what is pending at once.
        coalescer.add("d");
        coalescer.flush();
        QCOMPARE(chunks(spy).last(), QByteArray("d"));
        QCOMPARE(spy.size(), 4);
    }

    void a_large_gathering_goes_on_before_the_interval_ends_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<int>("reads");
        QTest::newRow("many characters")
            << QByteArray(ChunkCoalescer::MAX_CHUNK_BYTES / 4, 'a') << 4;
        QTest::newRow("many lines") << QByteArray(ChunkCoalescer::MAX_CHUNK_LINES / 4, '\n') << 4;
    }
    void a_large_gathering_goes_on_before_the_interval_ends()
    {
        QFETCH(QByteArray, read);
        QFETCH(int, reads);
        ChunkCoalescer coalescer;
        QSignalSpy spy(&coalescer, &ChunkCoalescer::chunk_ready);
        coalescer.add("x");
        for (int i = 0; i < reads; ++i)
            coalescer.add(read);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(chunks(spy).last().size(), read.size() * reads);
    }

    // A read larger than a chunk (a wide pipe, a receiver far behind) goes on at once in chunks
    // within the limits, each ending after a line break where one is near, so nothing pending
    // outgrows a chunk.
    void a_large_read_goes_on_in_chunks_within_the_limits_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("short lines") << QByteArray("line 0001234\n");
        QTest::newRow("empty lines") << QByteArray("\n");
        QTest::newRow("long lines") << QByteArray(100'000, 'a').append('\n');
        QTest::newRow("no line break, two-byte characters") << QByteArray("\xc3\xa9");
    }
    void a_large_read_goes_on_in_chunks_within_the_limits()
    {
        QFETCH(QByteArray, line);
        const QByteArray read = line.repeated(3 * ChunkCoalescer::MAX_CHUNK_BYTES / line.size());
        ChunkCoalescer coalescer;
        QSignalSpy spy(&coalescer, &ChunkCoalescer::chunk_ready);
        coalescer.add("x");
        for (int i = 0; i < 3; ++i) {
            coalescer.add(read);
            QVERIFY(chunks(spy).join().size()
                    > (i + 1) * read.size() + 1 - ChunkCoalescer::MAX_CHUNK_BYTES);
        }
        coalescer.flush();
        const QList<QByteArray> found = chunks(spy);
        QCOMPARE(found.join(), "x" + read.repeated(3));
        for (const QByteArray &chunk : found.mid(1)) {
            QVERIFY(chunk.size() <= ChunkCoalescer::MAX_CHUNK_BYTES);
            QVERIFY(chunk.count('\n') <= ChunkCoalescer::MAX_CHUNK_LINES);
            QVERIFY(ChunkCoalescer::incomplete_utf8_suffix(chunk) == 0);
            if (line.endsWith('\n') && line.size() < ChunkCoalescer::MAX_CHUNK_BYTES / 2)
                QVERIFY(chunk.endsWith('\n'));
        }
    }

    void characters_are_never_cut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("incomplete");
        QTest::newRow("ascii") << QByteArray("abc") << 0;
        QTest::newRow("whole two-byte character") << QByteArray("a\xc3\xa9") << 0;
        QTest::newRow("lead byte of two") << QByteArray("a\xc3") << 1;
        QTest::newRow("two of three bytes") << QByteArray("a\xe2\x9c") << 2;
        QTest::newRow("whole three-byte character") << QByteArray("\xe2\x9c\x93") << 0;
        QTest::newRow("three of four bytes") << QByteArray("\xf0\x9f\x98") << 3;
        QTest::newRow("whole four-byte character") << QByteArray("\xf0\x9f\x98\x80") << 0;
        QTest::newRow("stray continuation byte") << QByteArray("a\x80") << 0;
        QTest::newRow("invalid lead byte") << QByteArray("a\xff") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void characters_are_never_cut()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, incomplete);
        QCOMPARE(ChunkCoalescer::incomplete_utf8_suffix(bytes), qsizetype(incomplete));

        // Cut after the whole characters: the rest waits for the next read, but not past the end.
        ChunkCoalescer coalescer;
        QSignalSpy spy(&coalescer, &ChunkCoalescer::chunk_ready);
        coalescer.add(bytes);
        QByteArray handed_on = chunks(spy).join();
        QCOMPARE(handed_on, bytes.chopped(incomplete));
        coalescer.flush();
        handed_on = chunks(spy).join();
        QCOMPARE(handed_on, bytes);
    }

    void prompts_data()
    {
        QTest::addColumn<QStringList>("chunks"); // "|" stands for an answer sent
        QTest::addColumn<QList<bool>>("opens");
        QTest::newRow("a prompt without a line break")
            << QStringList {"Name: "} << QList<bool> {true};
        QTest::newRow("the same with a line break")
            << QStringList {"Name: \n"} << QList<bool> {false};
        QTest::newRow("a question and a greater-than")
            << QStringList {"Sure?", "\n>>> "} << QList<bool> {true, true};
        QTest::newRow("the colon only in the second chunk")
            << QStringList {"Name", ": "} << QList<bool> {false, true};
        QTest::newRow("more blanks after the same prompt")
            << QStringList {"Name:", "  "} << QList<bool> {true, false};
        QTest::newRow("the same prompt after an answer")
            << QStringList {"x\nAge: ", "|", "\nAge: "} << QList<bool> {true, false, true};
        QTest::newRow("a prompt after an answer without a line break")
            << QStringList {"A: ", "|", "B: "} << QList<bool> {true, false, true};
        QTest::newRow("no prompt") << QStringList {"1 2 3"} << QList<bool> {false};
    }
    void prompts()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QList<bool>, opens);
        PromptWatch watch;
        QList<bool> found;
        for (const QString &chunk : chunks) {
            if (chunk == "|") {
                watch.answered();
                found.append(false);
            } else {
                found.append(watch.add_output(chunk));
            }
        }
        QCOMPARE(found, opens);
    }

    void a_flood_without_line_breaks_keeps_a_short_tail()
    {
        PromptWatch watch;
        const QString part(100'000, u'a');
        for (int i = 0; i < 20; ++i)
            QVERIFY(!watch.add_output(part));
        QVERIFY(watch.add_output(part + "Continue? "));
        QCOMPARE(watch.tail().size(), PromptWatch::MAX_TAIL);
        QVERIFY(watch.active_prompt().endsWith("aaaContinue?"));
        // The previous prompt and the answer after it are not part of a new line's tail.
        QVERIFY(!watch.add_output(u"\n"));
        QVERIFY(watch.tail().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOutputChunks)
#include "test_output_chunks.moc"
