/*
 * Puts every `.py` file of a CPython 3.13 library through `first_difference`, which colours the
 * text with both highlighters and returns the first line where they disagree. Differing files are
 * collected and judged once at the end, so a single run tells how many there are. Without that
 * interpreter the test is skipped.
 */
#include "highlighter_compare.h"
#include "support/python313.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {

const int REPORTED_FILES = 5;

} // namespace

class TestHighlighterCorpus : public QObject
{
    Q_OBJECT
private slots:
    void scanner_matches_rule_table_on_the_library()
    {
        const std::optional<Python313> python = find_python313();
        if (!python)
            QSKIP("the library of CPython 3.13 is not on this machine");
        QStringList paths;
        QDirIterator files(python->library, {"*.py"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            paths << files.next();
        paths.sort();
        QVERIFY(!paths.isEmpty());

        QStringList differences;
        for (const QString &path : std::as_const(paths)) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString difference = first_difference(QString::fromUtf8(file.readAll()));
            if (!difference.isEmpty())
                differences << path + ", " + difference;
        }
        QVERIFY2(differences.isEmpty(),
                 qPrintable(QString("%1 of %2 files differ, first:\n%3")
                                .arg(differences.size())
                                .arg(paths.size())
                                .arg(differences.mid(0, REPORTED_FILES).join('\n'))));
    }
};

// Text documents with their layouts and fonts need a GUI application, so the guiless main won't do
// here.
QTEST_MAIN(TestHighlighterCorpus)
#include "highlighter_corpus.moc"
