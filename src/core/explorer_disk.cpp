/*
 * Creates, renames and deletes files and folders, through the Windows API and std::filesystem on
 * Windows and POSIX calls elsewhere. An operation that changes the disk returns nullopt on success
 * and the system's message as text on failure. Creating and renaming refuse a name that another
 * entry holds. Deleting on Unix opens the parent folder and works down from that descriptor, not
 * from full paths.
 */
#include "core/explorer_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <filesystem>
#include <system_error>
#include <windows.h>
#else
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace explorer_disk {

namespace {

const char *const LINK_TO_FOLDER_REFUSED = "Cannot delete a symbolic link to a folder";

#ifdef Q_OS_WIN

std::filesystem::path native(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
}

QString describe(const std::error_code &error)
{
    return QString::fromStdString(error.message());
}

QString describe_last_error()
{
    return describe(std::error_code(int(GetLastError()), std::system_category()));
}

#else

QString describe(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Device and inode number together identify an entry, so two spellings of one name compare equal.
// lstat keeps a link distinct from its target, and an entry that cannot be read equals nothing.
bool same_entry(const QByteArray &a, const QByteArray &b)
{
    struct stat sa, sb;
    return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Removes the entry `name` inside the open folder `parent_fd`. Folders are walked through
// descriptors, so a link swapped in while the removal runs is removed as a link instead of being
// followed.
std::optional<QString> remove_at(int parent_fd, const char *name)
{
    struct stat st;
    if (::fstatat(parent_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return describe(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parent_fd, name, 0) != 0)
            return describe(errno);
        return std::nullopt;
    }
    // If a link has taken the folder's place since fstatat looked, O_NOFOLLOW makes this open
    // fail, so the walk does not enter the link's target.
    int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return describe(errno);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        // A failed fdopendir leaves the descriptor to be closed here, and close may change errno,
        // so that is saved first. After success closedir closes it.
        int error = errno;
        ::close(fd);
        return describe(error);
    }
    std::optional<QString> failure;
    while (dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // The first failure ends the walk at every level; what was removed up to then stays
        // removed.
        failure = remove_at(::dirfd(dir), entry->d_name);
        if (failure)
            break;
    }
    ::closedir(dir);
    if (failure)
        return failure;
    // The folder can only go now that its contents are gone: AT_REMOVEDIR fails on one that is not
    // empty.
    if (::unlinkat(parent_fd, name, AT_REMOVEDIR) != 0)
        return describe(errno);
    return std::nullopt;
}

#endif

} // namespace

#ifdef Q_OS_WIN

bool entry_exists(const QString &path)
{
    // The status is that of the link itself, so a link whose target is gone still counts as an
    // entry.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(native(path), error));
}

std::optional<QString> create_empty_file(const QString &path)
{
    // CREATE_NEW checks and creates in one step and fails when the name is taken, so an existing
    // file is never emptied.
    HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return describe_last_error();
    CloseHandle(handle);
    return std::nullopt;
}

std::optional<QString> create_folders(const QString &path)
{
    if (entry_exists(path))
        return describe(std::make_error_code(std::errc::file_exists));
    std::error_code error;
    // False without an error means there was nothing to create: the folder appeared after the
    // check above, and is reported as existing too.
    if (!std::filesystem::create_directories(native(path), error) && !error)
        error = std::make_error_code(std::errc::file_exists);
    if (error)
        return describe(error);
    return std::nullopt;
}

std::optional<QString> rename_no_replace(const QString &from, const QString &to)
{
    if (from == to)
        return std::nullopt;
    // Without MOVEFILE_REPLACE_EXISTING an existing target is never replaced, while a change of
    // letter case names the same entry and goes through.
    if (!MoveFileExW(native(from).c_str(), native(to).c_str(), 0))
        return describe_last_error();
    return std::nullopt;
}

std::optional<QString> remove_entry(const QString &path)
{
    std::error_code error;
    const auto own = std::filesystem::symlink_status(native(path), error);
    if (error)
        return describe(error);
    const bool is_link = std::filesystem::is_symlink(own);
    // is_directory follows the link here, unlike `own`, so a link to a file passes and is removed
    // as a link below.
    if (is_link && std::filesystem::is_directory(native(path), error))
        return QString::fromLatin1(LINK_TO_FOLDER_REFUSED);
    if (std::filesystem::is_directory(own))
        std::filesystem::remove_all(native(path), error);
    else
        std::filesystem::remove(native(path), error);
    if (error)
        return describe(error);
    return std::nullopt;
}

#else

bool entry_exists(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

std::optional<QString> create_empty_file(const QString &path)
{
    // With O_EXCL an existing entry, even a dangling link, makes the open fail instead of being
    // opened. The process's umask narrows the 0666.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return describe(errno);
    ::close(fd);
    return std::nullopt;
}

std::optional<QString> create_folders(const QString &path)
{
    const QByteArray target = native(path);
    // Every missing folder above the target first; one that already exists is fine there.
    for (qsizetype slash = target.indexOf('/', 1); slash > 0;
         slash = target.indexOf('/', slash + 1)) {
        // For "/a/b/c" this makes "/a" and then "/a/b"; the search starts at 1 to pass over the
        // root's slash. A doubled slash gives a part ending in "/", which is skipped because the
        // round before handled it.
        const QByteArray above = target.left(slash);
        if (above.endsWith('/'))
            continue;
        if (::mkdir(above.constData(), 0777) != 0 && errno != EEXIST)
            return describe(errno);
    }
    // Here EEXIST counts as a failure, unlike for the folders above, so the caller learns that the
    // target was already there.
    if (::mkdir(target.constData(), 0777) != 0)
        return describe(errno);
    return std::nullopt;
}

std::optional<QString> rename_no_replace(const QString &from, const QString &to)
{
    if (from == to)
        return std::nullopt;
    const QByteArray old_path = native(from);
    const QByteArray new_path = native(to);
    int error = 0;
#if defined(Q_OS_LINUX)
    if (::renameat2(AT_FDCWD, old_path.constData(), AT_FDCWD, new_path.constData(),
                    RENAME_NOREPLACE)
        == 0)
        return std::nullopt;
    error = errno;
#elif defined(Q_OS_MACOS)
    if (::renamex_np(old_path.constData(), new_path.constData(), RENAME_EXCL) == 0)
        return std::nullopt;
    error = errno;
#else
    error = ENOSYS;
#endif
    // These errors mean that the system or file system lacks a rename that refuses an existing
    // target, not that the target is taken. The code then looks for the target itself and uses
    // plain rename.
    const bool no_atomic_form = error == EINVAL || error == ENOSYS || error == ENOTSUP;
    if (error == EEXIST || no_atomic_form) {
        // A file system that ignores letter case reports the entry itself as the existing
        // target; renaming it onto itself replaces nothing.
        if (same_entry(old_path, new_path) || (no_atomic_form && !entry_exists(to))) {
            if (::rename(old_path.constData(), new_path.constData()) == 0)
                return std::nullopt;
            error = errno;
        } else {
            // The target is another entry. Where the atomic form is missing, this replaces an
            // error such as ENOSYS with the reason that matters to the user.
            error = EEXIST;
        }
    }
    return describe(error);
}

std::optional<QString> remove_entry(const QString &path)
{
    // cleanPath drops a trailing slash, without which the name would be empty: "/a/b/" gives the
    // parent "/a" and the name "b".
    const QFileInfo info(QDir::cleanPath(path));
    if (info.isSymLink() && info.isDir())
        return QString::fromLatin1(LINK_TO_FOLDER_REFUSED);
    const QString name = info.fileName();
    // The root has no name within a parent, and "." or ".." does not name an entry that unlinkat
    // could remove.
    if (name.isEmpty() || name == "." || name == "..")
        return describe(EBUSY);
    // Links within the parent's path are followed as usual; only the entry itself and what lies
    // below it are opened without following links.
    const int parent_fd
        = ::open(native(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0)
        return describe(errno);
    const std::optional<QString> failure = remove_at(parent_fd, native(name).constData());
    ::close(parent_fd);
    return failure;
}

#endif

} // namespace explorer_disk
