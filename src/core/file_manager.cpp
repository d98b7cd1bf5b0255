#include "core/file_manager.h"

#include "core/json_text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ranges>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#else
#include <QStorageInfo>
#endif

namespace {

const QString RECOVERY_FOLDER_NAME = QStringLiteral(".duvo_recovery");
const QString UNSAVED_KEY_SOURCE = QStringLiteral("<unsaved>");
const QString KEY_SOURCE_SEPARATOR = QStringLiteral("::");
const QString CONTENT_SUFFIX = QStringLiteral(".py");
const QString META_SUFFIX = QStringLiteral(".json");
const QString NOT_UTF8_ERROR
    = QStringLiteral("The file is not valid UTF-8 text: the byte 0x%1 at position %2 cannot be "
                     "decoded.");
const QString LINK_LOOP_ERROR = QStringLiteral("Too many levels of symbolic links");
constexpr qint64 BYTES_PER_MB = 1 << 20;
constexpr qint64 READ_BLOCK_BYTES = 1 << 16;
// The same limit as Linux's own path resolution.
constexpr int MAX_LINK_HOPS = 40;
constexpr qint64 NS_PER_SECOND = 1'000'000'000;

#ifdef Q_OS_WIN
const QByteArray PLATFORM_LINE_SEPARATOR = "\r\n";
#else
const QByteArray PLATFORM_LINE_SEPARATOR = "\n";
#endif

QByteArray source_bytes(const QString &content)
{
    QByteArray bytes = content.toUtf8();
    if (PLATFORM_LINE_SEPARATOR != "\n")
        bytes.replace('\n', PLATFORM_LINE_SEPARATOR);
    return bytes;
}

void set_error(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

std::filesystem::path to_fs(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString from_fs(const std::filesystem::path &path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString system_error_text(const std::error_code &code)
{
    return QString::fromLocal8Bit(code.message());
}

// Where the first byte that does not begin a well-formed UTF-8 sequence stands, or -1. Overlong
// forms, surrogates and code points beyond U+10FFFF are ill-formed, as are cut-off sequences.
qsizetype first_invalid_utf8(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const uchar lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        uchar second_min = 0x80;
        uchar second_max = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0)
                second_min = 0xa0;
            else if (lead == 0xed)
                second_max = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0)
                second_min = 0x90;
            else if (lead == 0xf4)
                second_max = 0x8f;
        } else {
            return i;
        }
        if (i + length > size || data[i + 1] < second_min || data[i + 1] > second_max)
            return i;
        for (int k = 2; k < length; ++k) {
            if (data[i + k] < 0x80 || data[i + k] > 0xbf)
                return i;
        }
        i += length;
    }
    return -1;
}

QString unify_line_endings(const QString &text)
{
    if (!text.contains(u'\r'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r') {
            out += text[i];
            continue;
        }
        out += u'\n';
        if (i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return out;
}

QString too_large_error(qint64 limit)
{
    return QString::fromLatin1(FILE_TOO_LARGE_ERROR).arg(limit / BYTES_PER_MB);
}

#ifdef Q_OS_UNIX
QString errno_text(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Opened without waiting (a pipe with no writer would block the open itself) and judged by what
// was opened, so a file swapped for a pipe between a test and the open is still caught.
std::optional<QByteArray> read_bytes(const QString &path, qint64 limit, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        set_error(error, errno_text(errno));
        return std::nullopt;
    }
    struct FdCloser
    {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer {fd};
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        set_error(error, errno_text(errno));
        return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
        set_error(error, errno_text(EISDIR));
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        set_error(error, QString::fromLatin1(NOT_A_REGULAR_FILE_ERROR));
        return std::nullopt;
    }
    if (status.st_size > limit) {
        set_error(error, too_large_error(limit));
        return std::nullopt;
    }
    // The size may change while reading; the limit holds for what is read.
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char block[READ_BLOCK_BYTES];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            set_error(error, errno_text(errno));
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        if (bytes.size() + got > limit) {
            set_error(error, too_large_error(limit));
            return std::nullopt;
        }
        bytes.append(block, qsizetype(got));
    }
}
#else
std::optional<QByteArray> read_bytes(const QString &path, qint64 limit, QString *error)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        set_error(error, QString::fromLatin1(NOT_A_REGULAR_FILE_ERROR));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        set_error(error, file.errorString());
        return std::nullopt;
    }
    if (file.size() > limit) {
        set_error(error, too_large_error(limit));
        return std::nullopt;
    }
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        set_error(error, file.errorString());
        return std::nullopt;
    }
    if (bytes.size() > limit) {
        set_error(error, too_large_error(limit));
        return std::nullopt;
    }
    return bytes;
}
#endif

// The file a write to `path` lands in: a symbolic link is followed to its final target, which
// need not exist yet, so the link itself stays a link.
std::optional<QString> resolve_links(const QString &path, QString *error)
{
    QString current = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymbolicLink())
            return current;
        current = info.symLinkTarget();
    }
    set_error(error, LINK_LOOP_ERROR);
    return std::nullopt;
}

bool make_folders(const QString &folder, QString *error)
{
    std::error_code code;
    std::filesystem::create_directories(to_fs(folder), code);
    if (code) {
        set_error(error, system_error_text(code));
        return false;
    }
    return true;
}

#ifdef Q_OS_UNIX
// The file keeps its owner and group where the system allows it: all of it for root, the group
// for a member of it; what the system refuses keeps the saving user's.
void keep_owner_and_group(int fd, const struct stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0)
        return;
    // A change of owner clears the set-user-id and set-group-id bits.
    ::fchmod(fd, old.st_mode & 07777);
}

// Writes `bytes` over the file's own content, for a file whose folder takes no new entry (so no
// temporary file can be made beside it), and checks the size the file ends with.
bool write_in_place(const QString &path, const QByteArray &bytes, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        set_error(error, errno_text(errno));
        return false;
    }
    bool ok = true;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t written
            = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            ok = false;
            break;
        }
        done += written;
    }
    struct stat written_status;
    ok = ok && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0
        && ::fstat(fd, &written_status) == 0;
    if (ok && written_status.st_size != bytes.size()) {
        ok = false;
        errno = EIO;
    }
    const int failure = errno;
    ::close(fd);
    if (!ok)
        set_error(error, errno_text(failure));
    return ok;
}

std::optional<QString> write_snapshot_bytes(const std::optional<QString> &original_path,
                                            const QByteArray &content, const QString &document,
                                            QString *error);

// A writable file in a folder that is not: the old content goes into the snapshot store first,
// so a write that fails half-way loses nothing; it is put back if it can be, and the copy stays
// in the store (to be offered at the next start) only if it could not.
bool save_in_place(const QString &path, const QByteArray &bytes, QString *error)
{
    const std::optional<QByteArray> old = read_bytes(path, MAX_SOURCE_FILE_BYTES, error);
    if (!old)
        return false;
    const std::optional<QString> backup = write_snapshot_bytes(path, *old, QString(), error);
    if (!backup)
        return false;
    if (write_in_place(path, bytes, error)) {
        remove_recovery(*backup);
        return true;
    }
    if (write_in_place(path, *old, nullptr))
        remove_recovery(*backup);
    return false;
}
#endif

enum class WriteMode { NewFileOnly, InPlaceWhereNeeded };

// Never truncates the old file: the bytes go to a temporary file in the same folder, which is
// renamed over the old one only once everything was written and flushed. Where the folder takes
// no new entry, `InPlaceWhereNeeded` writes into the file itself instead (see save_in_place).
bool write_bytes(const QString &path, const QByteArray &bytes, QString *error,
                 WriteMode mode = WriteMode::NewFileOnly)
{
    const std::optional<QString> target = resolve_links(path, error);
    if (!target || !make_folders(QFileInfo(*target).absolutePath(), error))
        return false;
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(*target);
    struct stat old;
    const bool exists = ::stat(native.constData(), &old) == 0;
    // The system's own words for a file that may not be written.
    if (exists && ::access(native.constData(), W_OK) != 0) {
        set_error(error, errno_text(errno));
        return false;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(*target).absolutePath());
    if (exists && mode == WriteMode::InPlaceWhereNeeded && S_ISREG(old.st_mode)
        && ::access(folder.constData(), W_OK) != 0 && errno == EACCES)
        return save_in_place(*target, bytes, error);
#endif
    QSaveFile file(*target);
    // Unbuffered, so every write reaches the system here: a buffered one would flush at commit,
    // where a short write goes unnoticed and the cut-off file replaces the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        set_error(error, file.errorString());
        return false;
    }
#ifdef Q_OS_UNIX
    if (exists)
        keep_owner_and_group(file.handle(), old);
#endif
    // A short write (a size limit reached, a full disk) is no error to the file and would be
    // committed as a cut-off file; writing the rest makes the system report why.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            set_error(error, file.errorString());
            return false;
        }
        done += written;
    }
    if (!file.commit()) {
        set_error(error, file.errorString());
        return false;
    }
    return true;
}

qint64 now_ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

QString store_file(const QString &folder, const QString &name)
{
    return folder + QDir::separator() + name;
}

// A key from a metadata file names files inside the store; one that would reach out of it
// (a separator, a drive colon) names no snapshot.
bool is_store_name(const QString &key)
{
    return !key.isEmpty() && !key.contains(u'/') && !key.contains(u'\\') && !key.contains(u':')
        && !key.contains(QChar(0));
}

} // namespace

const char NOT_A_REGULAR_FILE_ERROR[] = "Not a regular file";
const char FILE_TOO_LARGE_ERROR[] = "The file is larger than %1 MB";

std::optional<QByteArray> read_regular_file(const QString &path, qint64 limit, QString *error)
{
    return read_bytes(path, limit, error);
}

std::optional<QJsonObject> read_side_file_object(const QString &path)
{
    const std::optional<QByteArray> bytes = read_bytes(path, MAX_SIDE_FILE_BYTES, nullptr);
    return bytes ? parse_json_object(*bytes) : std::nullopt;
}

std::optional<QString> read_file(const QString &path, QString *error)
{
    const std::optional<QByteArray> bytes = read_bytes(path, MAX_SOURCE_FILE_BYTES, error);
    if (!bytes)
        return std::nullopt;
    const qsizetype bad = first_invalid_utf8(*bytes);
    if (bad >= 0) {
        set_error(
            error,
            NOT_UTF8_ERROR.arg(QString::number(uchar(bytes->at(bad)), 16).toUpper()).arg(bad));
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return unify_line_endings(decoder.decode(*bytes));
}

bool write_file(const QString &path, const QString &content, QString *error)
{
    return write_bytes(path, source_bytes(content), error, WriteMode::InPlaceWhereNeeded);
}

QString RecoveryMeta::key() const
{
    return object.value("key").toString();
}

std::optional<QString> RecoveryMeta::original_path() const
{
    const QJsonValue value = object.value("original_path");
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

double RecoveryMeta::timestamp() const
{
    return object.value("timestamp").toDouble(0.0);
}

QString RecoveryMeta::content_file() const
{
    return object.value("content_file").toString();
}

QString RecoveryMeta::document() const
{
    return object.value("document").toString();
}

QByteArray RecoveryMeta::json_text(const QString &key, const std::optional<QString> &original_path,
                                   double timestamp, const QString &content_file,
                                   const QString &document)
{
    QList<JsonMember> members = {
        {"key", key},
        {"original_path", original_path ? QJsonValue(*original_path) : QJsonValue()},
        {"timestamp", timestamp},
        {"content_file", content_file},
    };
    if (!document.isEmpty())
        members.append({"document", document});
    return json_object_text(members);
}

QString recovery_key_source(const std::optional<QString> &original_path, qint64 epoch_ns)
{
    const QString owner
        = original_path && !original_path->isEmpty() ? *original_path : UNSAVED_KEY_SOURCE;
    const QString time = QString::number(epoch_ns / NS_PER_SECOND) + u'.'
        + QString::number(epoch_ns % NS_PER_SECOND).rightJustified(9, u'0');
    return owner + KEY_SOURCE_SEPARATOR + time;
}

QString recovery_key(const QString &key_source)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(key_source.toUtf8(), QCryptographicHash::Sha1).toHex());
}

std::optional<QString> _recovery_dir(QString *error)
{
    const QString folder = QDir::toNativeSeparators(QDir::homePath() + u'/' + RECOVERY_FOLDER_NAME);
    if (!make_folders(folder, error))
        return std::nullopt;
    return folder;
}

namespace {

// Whether the disk holding `folder` has room for a snapshot of `size` bytes and as much again,
// so a snapshot never takes the last space the user's own saves need.
bool has_room_for_snapshot(const QString &folder, qint64 size)
{
#ifdef Q_OS_UNIX
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return true;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize) >= 2 * size;
#else
    const QStorageInfo disk(folder);
    return !disk.isValid() || disk.bytesAvailable() >= 2 * size;
#endif
}

// Each file of the pair appears whole, by a rename, and the record last: a snapshot is listed
// only once its text is complete.
std::optional<QString> write_snapshot_bytes(const std::optional<QString> &original_path,
                                            const QByteArray &content, const QString &document,
                                            QString *error)
{
    const std::optional<QString> folder = _recovery_dir(error);
    if (!folder)
        return std::nullopt;
    if (!has_room_for_snapshot(*folder, content.size())) {
        set_error(error, QString::fromLatin1(LOW_DISK_SPACE_ERROR));
        return std::nullopt;
    }
    // Keys differ by their clock reading; should two readings coincide (a coarse clock, another
    // instance of the program), the clock is read again rather than overwriting a snapshot.
    QString key;
    qint64 previous_ns = 0;
    for (;;) {
        const qint64 ns = now_ns();
        if (ns == previous_ns)
            continue;
        previous_ns = ns;
        key = recovery_key(recovery_key_source(original_path, ns));
        if (!QFileInfo::exists(store_file(*folder, key + CONTENT_SUFFIX))
            && !QFileInfo::exists(store_file(*folder, key + META_SUFFIX)))
            break;
    }
    const QString content_file = store_file(*folder, key + CONTENT_SUFFIX);
    if (!write_bytes(content_file, content, error))
        return std::nullopt;
    const double timestamp = double(now_ns()) / double(NS_PER_SECOND);
    const QByteArray meta
        = RecoveryMeta::json_text(key, original_path, timestamp, content_file, document);
    if (!write_bytes(store_file(*folder, key + META_SUFFIX), meta, error))
        return std::nullopt;
    return key;
}

} // namespace

const char LOW_DISK_SPACE_ERROR[] = "Not enough free disk space for a snapshot";

std::optional<QString> write_recovery(const std::optional<QString> &original_path,
                                      const QString &content, QString *error)
{
    return write_snapshot_bytes(original_path, source_bytes(content), QString(), error);
}

SnapshotWrite write_snapshot(const std::optional<QString> &original_path, const QString &content,
                             const QString &replaced_key, const QString &document)
{
    SnapshotWrite result;
    result.key
        = write_snapshot_bytes(original_path, source_bytes(content), document, &result.error);
    result.low_disk_space
        = !result.key && result.error == QString::fromLatin1(LOW_DISK_SPACE_ERROR);
    // The older snapshot goes only once the new one is complete; a crash in between leaves both,
    // and the newer is the one offered.
    if (result.key && !replaced_key.isEmpty() && replaced_key != *result.key)
        remove_recovery(replaced_key);
    return result;
}

std::optional<QList<RecoveryMeta>> list_recoveries(QString *error)
{
    const std::optional<QString> folder = _recovery_dir(error);
    if (!folder)
        return std::nullopt;

    std::error_code code;
    std::filesystem::directory_iterator entries(to_fs(*folder), code);
    QStringList names;
    for (; !code && entries != std::filesystem::directory_iterator(); entries.increment(code)) {
        const QString name = from_fs(entries->path().filename());
        if (name.endsWith(META_SUFFIX))
            names += name;
    }
    if (code) {
        set_error(error, system_error_text(code));
        return std::nullopt;
    }
    // The system lists a folder in no particular order; by name, equal timestamps come out the
    // same way at every start.
    names.sort();

    QList<RecoveryMeta> records;
    records.reserve(names.size());
    for (const QString &name : std::as_const(names)) {
        if (std::optional<QJsonObject> object = read_side_file_object(store_file(*folder, name)))
            records += RecoveryMeta {*object};
    }
    std::stable_sort(
        records.begin(), records.end(),
        [](const RecoveryMeta &a, const RecoveryMeta &b) { return a.timestamp() > b.timestamp(); });
    return records;
}

QList<SnapshotGroup> group_recoveries(const QList<RecoveryMeta> &records)
{
    QList<SnapshotGroup> groups;
    QHash<QString, qsizetype> by_path;
    // Texts without a file, by their document; those that name none share one group.
    QHash<QString, qsizetype> by_document;
    for (const RecoveryMeta &record : records) {
        // An empty path names no file; its snapshots belong with the unsaved texts.
        const std::optional<QString> recorded = record.original_path();
        const bool unsaved_text = !recorded || recorded->isEmpty();
        QHash<QString, qsizetype> &owners = unsaved_text ? by_document : by_path;
        const QString owner = unsaved_text ? record.document() : *recorded;
        qsizetype index = owners.value(owner, -1);
        if (index < 0) {
            index = groups.size();
            groups.append({unsaved_text ? std::nullopt : recorded, {}});
            owners.insert(owner, index);
        }
        groups[index].records.append(record);
    }
    return groups;
}

void remove_recoveries(const QList<RecoveryMeta> &records)
{
    const std::optional<QString> folder = _recovery_dir();
    if (!folder)
        return;
    // Oldest first: a removal cut short (the program killed) leaves the newest snapshot, offered
    // or dropped again at the next start, never an older text in its place.
    for (const RecoveryMeta &record : records | std::views::reverse) {
        const QString key = record.key();
        if (!is_store_name(key))
            continue;
        QFile::remove(store_file(*folder, key + META_SUFFIX));
        QFile::remove(store_file(*folder, key + CONTENT_SUFFIX));
    }
}

void remove_recoveries_in_background(const QList<RecoveryMeta> &records)
{
    if (records.isEmpty())
        return;
    // The store folder is found here, on the calling thread, where the home folder is known.
    const std::optional<QString> folder = _recovery_dir();
    if (!folder)
        return;
    QStringList keys;
    keys.reserve(records.size());
    for (const RecoveryMeta &record : records | std::views::reverse) {
        if (is_store_name(record.key()))
            keys.append(record.key());
    }
    QThreadPool::globalInstance()->start([folder = *folder, keys] {
        for (const QString &key : keys) {
            QFile::remove(store_file(folder, key + META_SUFFIX));
            QFile::remove(store_file(folder, key + CONTENT_SUFFIX));
        }
    });
}

bool file_saved_after(const QString &path, const RecoveryMeta &record)
{
    // A record without a time cannot tell.
    const QFileInfo info(path);
    if (!info.isFile() || record.timestamp() <= 0)
        return false;
    return double(info.lastModified().toMSecsSinceEpoch()) / 1000.0 > record.timestamp();
}

RecoveredText read_recovery(const RecoveryMeta &record)
{
    // The text comes from wherever the record points, not necessarily `<key>.py`.
    QString content;
    const QString content_file = record.content_file();
    if (!content_file.isEmpty() && QFileInfo(content_file).isFile()) {
        const std::optional<QString> text = read_file(content_file);
        if (!text)
            return RecoveredText {};
        content = *text;
    }
    return RecoveredText {record.original_path(), content};
}

std::optional<RecoveredText> read_recovery(const QString &key, QString *error)
{
    const std::optional<QString> folder = _recovery_dir(error);
    if (!folder)
        return std::nullopt;
    if (!is_store_name(key))
        return RecoveredText {};
    const std::optional<QJsonObject> object
        = read_side_file_object(store_file(*folder, key + META_SUFFIX));
    if (!object)
        return RecoveredText {};
    return read_recovery(RecoveryMeta {*object});
}

bool remove_recovery(const QString &key, QString *error)
{
    const std::optional<QString> folder = _recovery_dir(error);
    if (!folder)
        return false;
    if (!is_store_name(key))
        return true;
    // A file that is missing or cannot be deleted does not keep the other from being tried.
    QFile::remove(store_file(*folder, key + META_SUFFIX));
    QFile::remove(store_file(*folder, key + CONTENT_SUFFIX));
    return true;
}

bool remove_recovery_for_path(const QString &original_path, QString *error)
{
    const std::optional<QList<RecoveryMeta>> records = list_recoveries(error);
    if (!records)
        return false;
    // Oldest first, as remove_recoveries does.
    for (const RecoveryMeta &record : *records | std::views::reverse) {
        if (record.original_path() == original_path && !record.key().isEmpty())
            remove_recovery(record.key());
    }
    return true;
}
