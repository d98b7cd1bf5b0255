/*
 * Resolves the folder to its canonical path, then climbs from there towards the root and stops at
 * the first level whose git entry passes the check.
 */
#include "core/git_working_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace {

const char GIT_ENTRY[] = ".git";
const char GIT_HEAD[] = "HEAD";
// A linked worktree or a submodule has a `.git` file holding this line instead of the folder.
const char GIT_FILE_PREFIX[] = "gitdir:";

bool holds_git_entry(const QDir &folder)
{
    const QFileInfo entry(folder.filePath(GIT_ENTRY));
    if (entry.isDir())
        return QFileInfo::exists(QDir(entry.filePath()).filePath(GIT_HEAD));
    if (!entry.isFile())
        return false;
    QFile file(entry.filePath());
    return file.open(QIODevice::ReadOnly) && file.readLine().startsWith(GIT_FILE_PREFIX);
}

} // namespace

bool is_git_working_copy(const QString &folder)
{
    // The result is empty for a path that does not exist, so a missing folder answers false; with
    // links resolved first, cdUp climbs the real parents.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    QDir current(canonical);
    while (!holds_git_entry(current)) {
        if (current.isRoot() || !current.cdUp())
            return false;
    }
    return true;
}
