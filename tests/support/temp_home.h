#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

// Points HOME at a fresh temporary folder for as long as it lives, so a test never touches the
// real home folder. QDir::homePath() reads HOME on every call.
class TempHome
{
public:
    TempHome() : _previous(qgetenv("HOME")) { qputenv("HOME", _dir.path().toLocal8Bit()); }
    ~TempHome() { qputenv("HOME", _previous); }
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return _dir.path(); }
    QString file(const QString &name) const { return QDir(_dir.path()).filePath(name); }

private:
    QByteArray _previous;
    QTemporaryDir _dir;
};
