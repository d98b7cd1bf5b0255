// The warnings against pyflakes, the passive checker of the Python world, over every file of the
// interpreter's library that pyflakes reads: undefined names, unused imports and unused
// variables by line and name. tools/pyflakes_reference.py runs both, prints precision and recall
// per kind, and fails on any difference it cannot explain.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

namespace {

// Debian's python3-pyflakes installs here; CPython 3.13 finds it through PYTHONPATH.
const char PYFLAKES_PATH[] = "/usr/lib/python3/dist-packages";
const char REFERENCE[] = "/tools/pyflakes_reference.py";

// Candidates are tried in order, the one on PATH first and then pyenv's, and the first that proves
// to be 3.13 wins. An empty string means none did, which the test turns into a skip.
QString find_python313()
{
    QStringList candidates;
    const QString on_path = QStandardPaths::findExecutable("python3.13");
    if (!on_path.isEmpty())
        candidates.append(on_path);
    const QString pyenv_root = qEnvironmentVariable("PYENV_ROOT", QDir::homePath() + "/.pyenv");
    const QDir versions(pyenv_root + "/versions");
    // The order is by name, not by version number, so 3.13.10 comes before 3.13.2.
    for (const QString &version : versions.entryList({"3.13*"}, QDir::Dirs, QDir::Name))
        candidates.append(versions.filePath(version + "/bin/python3"));
    for (const QString &candidate : candidates) {
        // Each candidate is run, not judged by its name. One that doesn't exist fails to start, so
        // waitForFinished returns false and the loop goes on to the next.
        QProcess probe;
        probe.start(candidate, {"-c", "import sys; print(sys.version_info[:2] == (3, 13))"});
        if (probe.waitForFinished(30000) && probe.readAllStandardOutput().trimmed() == "True")
            return candidate;
    }
    return QString();
}

QProcessEnvironment with_pyflakes()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This replaces any inherited PYTHONPATH for the child process only; the rest of the
    // environment is passed on unchanged.
    environment.insert("PYTHONPATH", PYFLAKES_PATH);
    return environment;
}

} // namespace

class TestWarningsCorpus : public QObject
{
    Q_OBJECT
private slots:
    void warnings_agree_with_pyflakes_on_the_whole_library()
    {
        const QString python = find_python313();
        if (python.isEmpty())
            QSKIP("CPython 3.13 is not installed; the comparison runs pyflakes on it.");
        QProcess probe;
        probe.setProcessEnvironment(with_pyflakes());
        probe.start(python, {"-c", "import pyflakes"});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            QSKIP("pyflakes is not installed (Debian's python3-pyflakes).");

        QProcess library;
        // The interpreter names its own library folder, so the files compared belong to the same
        // Python that runs pyflakes.
        library.start(python, {"-c", "import sysconfig; print(sysconfig.get_paths()['stdlib'])"});
        QVERIFY(library.waitForFinished(30000));
        const QString root = QString::fromUtf8(library.readAllStandardOutput()).trimmed();
        QStringList files;
        QDirIterator it(root, {"*.py"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        // QDirIterator promises no order; sorting gives the script the same sequence on each run.
        files.sort();
        // A wrong or nearly empty root would otherwise leave little to compare and could pass
        // unnoticed.
        QVERIFY(files.size() > 1000);

        QProcess compare;
        compare.setProcessEnvironment(with_pyflakes());
        compare.start(python,
                      QStringList {qEnvironmentVariable("DUVO_SOURCE_DIR") + REFERENCE, "compare",
                                   "--duvo-check", DUVO_CHECK_PATH}
                          + files);
        // -1 switches off QProcess's default limit of 30 seconds, which a run over the whole
        // library may exceed.
        QVERIFY(compare.waitForFinished(-1));
        const QString report = QString::fromUtf8(compare.readAllStandardOutput());
        qInfo("%s", qPrintable(report));
        // The failure message keeps just the last 4000 characters of the report, followed by
        // stderr; the full report has already been logged above.
        QVERIFY2(
            compare.exitCode() == 0,
            qPrintable(report.right(4000) + QString::fromUtf8(compare.readAllStandardError())));
    }
};

QTEST_GUILESS_MAIN(TestWarningsCorpus)
#include "warnings_corpus.moc"
