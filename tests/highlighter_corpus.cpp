#include "highlighter_compare.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {

const char *const PYTHON_LIBRARY = "/root/.pyenv/versions/3.13.0/lib/python3.13";
const int REPORTED_FILES = 5;

} // namespace

class TestHighlighterCorpus : public QObject
{
    Q_OBJECT
private slots:
    void scanner_matches_rule_table_on_the_library()
    {
        if (!QDir(PYTHON_LIBRARY).exists())
            QSKIP("the interpreter's library is not on this machine");
        QStringList paths;
        QDirIterator files(PYTHON_LIBRARY, {"*.py"}, QDir::Files, QDirIterator::Subdirectories);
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

QTEST_MAIN(TestHighlighterCorpus)
#include "highlighter_corpus.moc"
