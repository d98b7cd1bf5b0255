/*
 * Locates a CPython 3.13 interpreter for tests and returns its program, library folder and
 * environment. The install prefix comes from an environment variable, or else from pyenv, and a
 * probe run must confirm the version before the result is handed out. A step that fails ends the
 * search with nullopt.
 */
#include "support/python313.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

const char PREFIX_VARIABLE[] = "DUVO_PYTHON313_PREFIX";
const char PYENV_VERSION[] = "3.13.0";
const int PROBE_TIMEOUT_MS = 60'000;
const char PROBE[] = "import sys, sysconfig; print(sys.version_info[:2] == (3, 13)); "
                     "print(sysconfig.get_paths()['stdlib'])";

QString pyenv_prefix()
{
    QProcess pyenv;
    pyenv.start(QStringLiteral("pyenv"), {QStringLiteral("prefix"), PYENV_VERSION});
    if (!pyenv.waitForFinished(PROBE_TIMEOUT_MS) || pyenv.exitStatus() != QProcess::NormalExit
        || pyenv.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(pyenv.readAllStandardOutput()).trimmed();
}

} // namespace

std::optional<Python313> find_python313()
{
    // A variable set to an empty string counts like an unset one, so pyenv is asked in both cases.
    QString prefix = qEnvironmentVariable(PREFIX_VARIABLE);
    if (prefix.isEmpty())
        prefix = pyenv_prefix();
    if (prefix.isEmpty())
        return std::nullopt;
    Python313 python;
    python.program = QDir(prefix).filePath(QStringLiteral("bin/python3.13"));
    if (!QFileInfo(python.program).isExecutable())
        return std::nullopt;
    python.environment = QProcessEnvironment::systemEnvironment();
    python.environment.insert(QStringLiteral("PYENV_VERSION"), PYENV_VERSION);

    QProcess probe;
    probe.setProcessEnvironment(python.environment);
    probe.start(python.program, {QStringLiteral("-c"), PROBE});
    if (!probe.waitForFinished(PROBE_TIMEOUT_MS) || probe.exitCode() != 0)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
    // Good output is "True", the folder and a last newline, which split into three pieces; another
    // Python version prints "False" and is refused here.
    if (lines.size() < 2 || lines[0] != QLatin1String("True"))
        return std::nullopt;
    python.library = lines[1].trimmed();
    return python;
}
