#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// Reading and writing source files, and the recovery store of unsaved editor text in
// ~/.duvo_recovery. Free functions without state; everything they know lies on disk.
//
// A function that can fail returns an absent value (or false) and, when `error` is given, puts
// the reason there as one line for the user: the system's error text ("Permission denied",
// "No such file or directory") or, for text that is not UTF-8, a decoding error.

// Only regular files are read (a symbolic link is followed to its target), and only up to a size
// limit: a pipe would wait for a writer for ever, a link to a device could be endless. Anything
// else fails with NOT_A_REGULAR_FILE_ERROR or the FILE_TOO_LARGE_ERROR sentence.
inline constexpr qint64 MAX_SOURCE_FILE_BYTES = qint64(128) << 20;
// The program's own side files (the recent-project file, the recovery metadata) are small.
inline constexpr qint64 MAX_SIDE_FILE_BYTES = qint64(4) << 20;
extern const char NOT_A_REGULAR_FILE_ERROR[];
extern const char FILE_TOO_LARGE_ERROR[]; // %1: the limit in MB

// The file's text: strict UTF-8, CR LF and lone CR turned into LF, a leading byte-order mark
// kept as U+FEFF. At most MAX_SOURCE_FILE_BYTES.
std::optional<QString> read_file(const QString &path, QString *error = nullptr);

// The bytes of a regular file of at most `limit` bytes.
std::optional<QByteArray> read_regular_file(const QString &path, qint64 limit,
                                            QString *error = nullptr);

// The JSON object held by one of the program's side files; absent when the file is missing, is
// not a regular file, is larger than MAX_SIDE_FILE_BYTES, or does not hold a JSON object. Such a
// file is skipped silently and left in place.
std::optional<QJsonObject> read_side_file_object(const QString &path);

// Replaces the file's content with `content` as UTF-8 (no mark added), each LF written as the
// platform's line separator; missing parent folders are created. The new content goes to a
// temporary file beside the old one that then atomically takes its place, so a failed write
// leaves the old file untouched. The file keeps its permissions, and its owner and group where
// the system allows; a symbolic link keeps pointing at its target, which receives the text.
// A file that may not be written fails with the system's own words ("Permission denied"). A
// writable file in a folder that takes no new entry is written in place instead, after its old
// content was put into the recovery store: a write that fails half-way puts it back, or, if even
// that fails, leaves the copy in the store to be offered at the next start; the size written is
// checked.
bool write_file(const QString &path, const QString &content, QString *error = nullptr);

// The record of one snapshot as parsed from `<key>.json`. Readers accept any object; members
// this program does not know are carried along in `object`.
struct RecoveryMeta
{
    QJsonObject object;

    QString key() const; // empty when missing or not a string
    std::optional<QString> original_path() const; // absent when missing, null or not a string
    double timestamp() const; // 0 when missing or not a number
    QString content_file() const; // empty when missing or not a string
    // Which text without a file this is, so two of them are told apart; empty when missing (a
    // file's snapshot, or one written before texts without a file had it).
    QString document() const;

    // The one-line text of a record, members in the order key, original_path, timestamp,
    // content_file, then document when there is one.
    static QByteArray json_text(const QString &key, const std::optional<QString> &original_path,
                                double timestamp, const QString &content_file,
                                const QString &document = QString());
};

// A snapshot as read back: the path it belongs to (absent for a text without a file) and its
// text (empty when there is none to read).
struct RecoveredText
{
    std::optional<QString> original_path;
    QString content;
};

// The store folder, created with its missing parents if needed.
std::optional<QString> _recovery_dir(QString *error = nullptr);

// Writes `<key>.py` with the text and then `<key>.json` with its record, each whole by a rename,
// so a snapshot is listed only once complete; returns the key. A null `content` is written as an
// empty file. Nothing is written when the disk has less free space than twice the text: that
// fails with LOW_DISK_SPACE_ERROR.
std::optional<QString> write_recovery(const std::optional<QString> &original_path,
                                      const QString &content, QString *error = nullptr);
extern const char LOW_DISK_SPACE_ERROR[];

struct SnapshotWrite
{
    std::optional<QString> key; // the new snapshot; absent when none was written
    bool low_disk_space = false; // skipped: less free space than twice the text
    QString error; // why nothing was written
};

// The autosave of one document: writes a snapshot as write_recovery does and, once it is
// complete, removes `replaced_key` (the document's previous snapshot), so the store holds one
// snapshot per document.
// `document` tells a text without a file from the others (see RecoveryMeta::document).
SnapshotWrite write_snapshot(const std::optional<QString> &original_path, const QString &content,
                             const QString &replaced_key = QString(),
                             const QString &document = QString());

// Every readable record, newest first; records without a timestamp come last, equal timestamps
// keep the order of their file names. Ill-formed metadata files are skipped and left in place.
std::optional<QList<RecoveryMeta>> list_recoveries(QString *error = nullptr);

// The snapshot named by `key`; (absent, empty) when it has no record or cannot be read. Fails
// only when the store folder cannot be created.
std::optional<RecoveredText> read_recovery(const QString &key, QString *error = nullptr);
// The snapshot of a record already read (from list_recoveries): only its text is read.
RecoveredText read_recovery(const RecoveryMeta &record);

// The snapshots of one file, or of one text that had no file, newest first; the texts without a
// file whose records name no document form one group together.
struct SnapshotGroup
{
    std::optional<QString> path; // absent for the texts without a file (or with an empty path)
    QList<RecoveryMeta> records;
};

// The records of a listing in groups, in the order of their newest records; in one pass, so a
// store of thousands of snapshots is grouped at once.
QList<SnapshotGroup> group_recoveries(const QList<RecoveryMeta> &records);

// Removes these snapshots by their keys, without listing the store again, the last of the list
// first: of records listed newest first, a removal cut short leaves the newest. Failures are
// ignored.
void remove_recoveries(const QList<RecoveryMeta> &records);
// The same on a worker thread: deleting thousands of files takes seconds on some disks, and
// start-up need not wait for it. The application waits for it at its end.
void remove_recoveries_in_background(const QList<RecoveryMeta> &records);

// Whether the file at `path` was saved after the snapshot was taken (its modification time is
// later than the record's timestamp): the disk holds newer text than the snapshot. A missing file
// or a record without a time is not.
bool file_saved_after(const QString &path, const RecoveryMeta &record);

// Deletes `<key>.json`, then `<key>.py`; failures to delete are ignored. Fails only when the
// store folder cannot be created.
bool remove_recovery(const QString &key, QString *error = nullptr);

// Removes every snapshot whose record names `original_path`, compared as plain strings, the
// oldest first. Fails only when the store cannot be listed.
bool remove_recovery_for_path(const QString &original_path, QString *error = nullptr);

// The text whose SHA-1 is a snapshot's key: the path (or "<unsaved>" for an absent or empty
// one), "::" and the time in seconds since the epoch with nine fractional digits.
QString recovery_key_source(const std::optional<QString> &original_path, qint64 epoch_ns);
// 40 lower-case hexadecimal digits: the SHA-1 of the key source's UTF-8 bytes.
QString recovery_key(const QString &key_source);
