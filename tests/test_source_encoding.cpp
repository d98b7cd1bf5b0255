// The coding declarations the interpreter refuses when it runs a file. Each verdict was recorded
// from CPython 3.13 running a file that holds the declaration.

#include "python/source_encoding.h"

#include <QTest>

namespace {

const QString BOM = QString(QChar(0xFEFF));

// "line:column-end message" of a problem, "" for none.
QString problem_of(const QString &text)
{
    const std::optional<python::CodingProblem> problem = python::coding_problem(text);
    // A null QString compares equal to the empty text in the rows.
    if (!problem)
        return QString();
    // The message goes in last, so a percent sign in it is not taken for a place marker.
    return QStringLiteral("%1:%2-%3 %4")
        .arg(problem->line)
        .arg(problem->column)
        .arg(problem->end_column)
        .arg(problem->message);
}

} // namespace

class TestSourceEncoding : public QObject
{
    Q_OBJECT
private slots:
    void declarations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no declaration") << "x = 1\n"
                                        << "";
        QTest::newRow("utf-8") << "# -*- coding: utf-8 -*-\n"
                               << "";
        // Columns count from 0 and the end is exclusive: the name follows 14 characters and is 5
        // long, giving 14-19.
        QTest::newRow("unknown name") << "# -*- coding: uft-8 -*-\nx = 1\n"
                                      << "1:14-19 encoding problem: uft-8";
        QTest::newRow("on line 2, after a comment line")
            << "#!/usr/bin/env python3\n# vim: set fileencoding=uft-8 :\n"
            << "2:24-29 encoding problem: uft-8";
        QTest::newRow("on line 2, after a blank line") << "\n# coding=nosuch\n"
                                                       << "2:9-15 encoding problem: nosuch";
        QTest::newRow("after code on line 1, not a declaration") << "x = 1\n# coding: uft-8\n"
                                                                 << "";
        QTest::newRow("on line 3, not a declaration") << "\n\n# coding: uft-8\n"
                                                      << "";
        QTest::newRow("indented comment") << "  # coding: uft-8\n"
                                          << "1:12-17 encoding problem: uft-8";
        // Python finds this codec, but it is not a text encoding and cannot decode source.
        QTest::newRow("a codec of bytes, not of text") << "# coding: rot13\n"
                                                       << "1:10-15 encoding problem: rot13";
#ifdef Q_OS_WIN
        // Python provides mbcs on Windows only, so the verdict depends on the platform.
        QTest::newRow("a codec of Windows' code pages") << "# coding: mbcs\n"
                                                        << "";
#else
        QTest::newRow("a codec of Windows' code pages") << "# coding: mbcs\n"
                                                        << "1:10-14 encoding problem: mbcs";
#endif
        QTest::newRow("spellings the codec lookup accepts") << "# coding: ISO_8859-15\n"
                                                            << "";
        QTest::newRow("an alias with a dot") << "# coding: ANSI_X3.4.1968\n"
                                             << "";
        QTest::newRow("latin-1 is named as the interpreter knows it") << "# coding: Latin_1\n"
                                                                      << "";
        QTest::newRow("the locale's encoding") << "# coding: locale\n"
                                               << "";
        // Case matters for this name, unlike for Latin_1 above.
        QTest::newRow("the locale's, capitalised") << "# coding: Locale\n"
                                                   << "1:10-16 encoding problem: Locale";
        // The name read is utf, which Python knows as an alias of UTF-8.
        QTest::newRow("the name ends at a space") << "# coding: utf 8\n"
                                                  << "";
        // A comma cannot start a name, so the search goes on along the line and finds the name at
        // column 20.
        QTest::newRow("a declaration without a name, then one")
            << "# coding: , coding: uft-8\n"
            << "1:20-25 encoding problem: uft-8";
        // UTF_8 is normalised to utf-8, which agrees with the mark.
        QTest::newRow("byte-order mark and utf-8") << BOM + "# coding: UTF_8\n"
                                                   << "";
        // The message gives the normalised name, while the range covers latin-1 as written: 10
        // plus 1 for the mark, then 7 long, so 11-18.
        QTest::newRow("byte-order mark and another name")
            << BOM + "# coding: latin-1\n"
            << "1:11-18 encoding problem: iso-8859-1 with BOM";
        // Without the mark utf8 would pass, but it is not normalised to utf-8, so beside the mark
        // it counts as another name.
        QTest::newRow("byte-order mark and utf8 (tokenizedata/bad_coding2.py)")
            << BOM + "#coding: utf8\nprint('\u6211')\n"
            << "1:10-14 encoding problem: utf8 with BOM";
        QTest::newRow("byte-order mark, declaration on line 2")
            << BOM + "#!python\n# coding: cp1252\n"
            << "2:10-16 encoding problem: cp1252 with BOM";
    }
    // Qt Test calls this once for each row of declarations_data(); the fetched names must match
    // the columns added there.
    void declarations()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QCOMPARE(problem_of(text), problem);
    }
};

// Only strings are compared, so no GUI application is created.
QTEST_GUILESS_MAIN(TestSourceEncoding)
#include "test_source_encoding.moc"
