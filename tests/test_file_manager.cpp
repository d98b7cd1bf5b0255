/*
 * Checks the reading and saving of source files and the recovery store that keeps snapshots of
 * edited text, by running the real functions against real files. Tests build their input in a
 * temporary folder or a temporary home, call the function, then compare bytes, modes, folder
 * listings and error texts. A slot whose name ends in "_data" fills a table, and Qt Test runs the
 * slot of the same name once per row. Saves that need lost privileges or a file-size limit go
 * through a forked child, which reports back over a pipe. Store tests create their TempHome first,
 * because paths into the store are worked out from the current home folder.
 */
#include "core/file_manager.h"
#include "core/json_text.h"

#include "support/file_bytes.h"
#include "support/temp_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <chrono>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#ifdef Q_OS_WIN
// The line ending expected on disk after a save. Text in memory uses a bare "\n", so expected
// bytes have to be built with this value or with with_platform_eol().
const QByteArray EOL = "\r\n";
#else
const QByteArray EOL = "\n";
#endif
// The store's folder name directly under the home folder. Tests reach the same folder through
// home.file(STORE) and through store_path(), so both depend on this one name.
const QString STORE = QStringLiteral(".duvo_recovery");

// Follows links, since stat() does, so a link reports the mode of its target. The mask drops the
// file type and keeps the permission, set-id and sticky bits: 0100644 for a regular file becomes
// 0644. A failure gives -1, which equals no real mode, so a comparison with an expected mode
// fails.
int mode_of(const QString &path)
{
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Hidden and system entries are included so that a temporary file left behind by a save shows up
// even when its name starts with a dot. Sorting by name lets callers compare the result with a
// fixed list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Expects text whose line breaks are bare "\n"; a "\r\n" passed in would turn into "\r\r\n" where
// EOL is "\r\n". The argument is taken by value because replace() changes it in place.
QByteArray with_platform_eol(QByteArray text)
{
    return text.replace("\n", EOL);
}

// Nanoseconds since the epoch from the system clock, the unit that recovery_key_source() takes.
// The snapshot test brackets a call between two of these readings and searches the range for the
// one that was used.
qint64 now_ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// Looks the home folder up on each call, so the result follows a home changed by the test. Native
// separators are used because the content path in a record is compared with this string exactly.
QString store_path(const QString &name)
{
    return QDir::toNativeSeparators(QDir::homePath() + u'/' + STORE + u'/' + name);
}

// Table rows carry a flag beside the path because "no path" and "empty path" are different inputs:
// the first is stored as null in a record, the second as "". The path is ignored when the flag is
// set.
std::optional<QString> optional_path(bool absent, const QString &path)
{
    return absent ? std::nullopt : std::optional<QString>(path);
}

// What the child gives up before it saves. Tables store the value as an int and the tests cast it
// back. FileSizeLimit alone keeps the user, so a run as root stays root for that case.
enum class Restriction { Unprivileged, FileSizeLimit, UnprivilegedWithSizeLimit };

// The defaults describe a child that could not be started or did not report properly. `ready` is
// kept apart from `ok` so that a failed setup is not mistaken for the failed save that a test
// expects.
struct ChildWrite
{
    bool ready = false;
    bool ok = false;
    QString error;
};

// Saves from a child process, so a lowered file-size limit or dropped privileges never reach
// the test process. A run as root drops to "nobody", for whom permissions still count.
ChildWrite write_in_child(const QString &path, const QString &content, Restriction restriction,
                          rlim_t size_limit = 0)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return {};
    // If the fork fails, control falls through to the parent's path: the write end is closed, the
    // read loop ends at once with an empty report, and the final check returns the default result.
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_ends[0]);
        bool ready = true;
        if (restriction != Restriction::Unprivileged) {
            // Without this the first write past the limit kills the child instead of failing.
            signal(SIGXFSZ, SIG_IGN);
            // Both the soft and the hard limit are lowered. With the 4096 bytes the tests pass, a
            // content of 65549 characters cannot be written in full, so the save breaks off part
            // of the way through.
            const rlimit limit {size_limit, size_limit};
            ready = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        // Groups have to go before the user: once setuid() has given up root, the process may no
        // longer change its groups. A run that is not root skips this step, as permissions already
        // apply to it.
        if (restriction != Restriction::FileSizeLimit && geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            ready = ready && nobody && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0
                && setuid(nobody->pw_uid) == 0;
        }
        // The save is attempted only after the restrictions took hold. Otherwise a child that is
        // still root could write where the test expects a refusal.
        QString error;
        const bool ok = ready && write_file(path, content, &error);
        // Two flag characters, then the error text: "r1" is a good save, "r0File too large" a
        // failed one, and "-0" a child that could not restrict itself.
        const QByteArray report = QByteArray(ready ? "r" : "-") + (ok ? "1" : "0") + error.toUtf8();
        // The file-size limit counts for files and not for pipes, so the report still gets out of
        // a child that may write only 4096 bytes to a file.
        const ssize_t written = write(pipe_ends[1], report.constData(), size_t(report.size()));
        // _exit() leaves without running the exit handlers or flushing the output buffers copied
        // from the test process, which would otherwise act a second time. A status of 0 means that
        // the whole report was written.
        _exit(written == report.size() ? 0 : 1);
    }
    // The parent's copy of the write end must be closed before reading. While it stays open the
    // pipe never reaches its end, and the loop below would wait for ever.
    close(pipe_ends[1]);
    QByteArray report;
    char buffer[512];
    ssize_t got;
    // The pipe is drained before waitpid(): a child blocked on a full pipe could not exit, and
    // each process would then wait for the other. A read error ends the loop just as the end of
    // the pipe does.
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, got);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The report counts only if the child ended by itself with status 0 and sent at least both
    // flags. A child killed by a signal therefore gives `ready` false, and the caller's test says
    // so.
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.size() < 2)
        return {};
    return {report[0] == 'r', report[1] == '1', QString::fromUtf8(report.mid(2))};
}

// A file that is not a regular one, or one too large, made at `path` as `kind` says: "fifo", a
// link to "/dev/zero", a "folder", or a "sparse" file of `size` bytes that takes no disk space.
void make_odd_file(const QString &path, const QString &kind, qint64 size = 0)
{
    // A failing check in this helper marks the test as failed but returns only from the helper, so
    // the calling test goes on to its next line.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (kind == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else if (kind == "device link") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        // Each kind not named above ends here. Growing the file with resize() leaves a hole that
        // reads as zero bytes, which is how a file at the size limit can be made quickly.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    }
}

} // namespace

// Holds no fields and has no setup or cleanup slots, so tests share nothing through the object.
// Some do change state of the whole process, such as the umask or HOME, which matters when a test
// is added or moved.
class TestFileManager : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs the bytes on disk with the text expected in memory. "a\r\r\nb" holds a lone
    // CR followed by a CR LF pair, so it gives two line breaks, and so does LF CR, which is not a
    // pair.
    void reading_unifies_line_endings_and_keeps_the_mark_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("CR LF") << QByteArray("a = 1\r\nb = 2\r\n") << QString("a = 1\nb = 2\n");
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QString("a\nb\n");
        QTest::newRow("mixed") << QByteArray("a\r\nb\rc\nd") << QString("a\nb\nc\nd");
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QString("a\n\nb");
        QTest::newRow("LF CR") << QByteArray("a\n\rb") << QString("a\n\nb");
        QTest::newRow("byte-order mark")
            << QByteArray("\xef\xbb\xbfprint(1)\r\n") << QString(QChar(0xfeff)) + "print(1)\n";
        QTest::newRow("mark alone") << QByteArray("\xef\xbb\xbf") << QString(QChar(0xfeff));
        QTest::newRow("mark later is kept too")
            << QByteArray("x\xef\xbb\xbf") << QString("x") + QChar(0xfeff);
        QTest::newRow("empty") << QByteArray() << QString();
        // Valid UTF-8 at the upper edge has to be accepted. U+FFFF is one UTF-16 unit; U+10FFFF
        // becomes the pair DBFF DFFF, because 0x10000 + 0x3FF * 0x400 + 0x3FF is 0x10FFFF.
        QTest::newRow("largest code points")
            << QByteArray("\xef\xbf\xbf\xf4\x8f\xbf\xbf")
            << QString(QChar(0xffff)) + QChar(0xdbff) + QChar(0xdfff);
    }
    void reading_unifies_line_endings_and_keeps_the_mark()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath("source.py");
        write_bytes(path, bytes);
        QString error;
        const std::optional<QString> read = read_file(path, &error);
        // Checked before the optional is dereferenced on the next line; a failed read ends the
        // test here and prints its reason.
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(*read, text);
    }

    // The position is the zero-based byte offset at which the bad sequence starts, not the offset
    // of the byte that reveals it. In "x = '\xe2\x82" the first five bytes are ASCII, so the
    // unfinished sequence starts at 5.
    void invalid_utf8_fails_to_read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("position");
        QTest::newRow("invalid start byte") << QByteArray("ok\xff") << 2;
        QTest::newRow("lone continuation byte") << QByteArray("\x80") << 0;
        QTest::newRow("latin-1 text") << QByteArray("caf\xe9 = 1\n") << 3;
        QTest::newRow("overlong two bytes") << QByteArray("\xc0\x80") << 0;
        QTest::newRow("overlong three bytes") << QByteArray("a\xe0\x80\xaf") << 1;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << 0;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 0;
        QTest::newRow("cut off at the end") << QByteArray("x = '\xe2\x82") << 5;
        // The literal is split because a hex escape takes in every hex digit that follows it;
        // written together, the A would become part of the escape.
        QTest::newRow("cut off before ASCII") << QByteArray("\xe2\x82"
                                                            "A")
                                              << 0;
        // The three bytes of the byte-order mark count towards the offset, so the bad byte after
        // them is at 3 and not at 0.
        QTest::newRow("valid mark, then invalid") << QByteArray("\xef\xbb\xbf\xfe") << 3;
    }
    void invalid_utf8_fails_to_read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, position);
        QTemporaryDir dir;
        const QString path = dir.filePath("latin.py");
        write_bytes(path, bytes);
        QString error;
        QVERIFY(!read_file(path, &error));
        QVERIFY2(error.contains("UTF-8"), qPrintable(error));
        QVERIFY2(error.contains(QString("position %1").arg(position)), qPrintable(error));
        // A refused read must leave the file as it was, since these bytes are the user's only copy
        // of the text.
        QCOMPARE(file_bytes(path), bytes);
    }

    void reading_reports_the_system_error()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!read_file(dir.filePath("missing.py"), &error));
        QCOMPARE(error, QString("No such file or directory"));
        // Emptied so that the check after the next read cannot pass on the text left by the
        // previous failure.
        error.clear();
        QVERIFY(!read_file(dir.path(), &error));
        QVERIFY(!error.isEmpty());
    }

    // A pipe would wait for a writer for ever, a device could be endless: only regular files of
    // a bounded size are read, and the reason says so.
    void only_regular_files_of_a_bounded_size_are_read_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("named pipe") << "fifo" << qint64(0) << "Not a regular file";
        QTest::newRow("link to a device") << "device link" << qint64(0) << "Not a regular file";
        QTest::newRow("folder") << "folder" << qint64(0) << "Is a directory";
        // This row and the next one fix the limit as inclusive: a file of exactly the limit is
        // read, one byte more is refused.
        QTest::newRow("over the limit")
            << "sparse" << MAX_SOURCE_FILE_BYTES + 1 << "The file is larger than 128 MB";
        QTest::newRow("at the limit") << "sparse" << MAX_SOURCE_FILE_BYTES << "";
    }
    void only_regular_files_of_a_bounded_size_are_read()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("odd.py");
        make_odd_file(path, kind, size);
        QString reason;
        const std::optional<QString> text = read_file(path, &reason);
        QCOMPARE(reason, error);
        // An empty expected reason stands for a successful read, so the one column decides both
        // the error text and whether a text comes back.
        QCOMPARE(text.has_value(), error.isEmpty());
        // The sparse file reads as zero bytes, and each decodes to one character, so the length of
        // the text must equal the size of the file. A read that stopped early would give a smaller
        // number.
        if (text)
            QCOMPARE(text->size(), size);
        // The side files of the program have a far smaller limit.
        QVERIFY(!read_regular_file(path, MAX_SIDE_FILE_BYTES));
    }

    void writing_creates_missing_folders()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("src/pkg/deep/app.py");
        QString error;
        QVERIFY2(write_file(path, "print(1)\n", &error), qPrintable(error));
        QCOMPARE(file_bytes(path), with_platform_eol("print(1)\n"));
        // The second save is shorter than the first, so bytes left over from "print(1)" would show
        // in the comparison. Listing the folder afterwards shows that neither save left a
        // temporary file beside the target.
        QVERIFY(write_file(path, "x", &error));
        QCOMPARE(file_bytes(path), QByteArray("x"));
        QCOMPARE(entries(QFileInfo(path).absolutePath()), QStringList {"app.py"});
    }

    // Characters that are easily lost on the way through an editor: a no-break space must not
    // become a plain space, U+2028 must not become a line break, and blanks at line ends and a
    // missing final break must stay as they are.
    void saving_gives_back_the_bytes_opened_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no-break spaces") << QByteArray("a\xc2\xa0=\xc2\xa0"
                                                       "1\n");
        QTest::newRow("line separator") << QByteArray("s = 'one\xe2\x80\xa8two'\n");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfprint('hi')\n");
        QTest::newRow("tabs and trailing blanks") << QByteArray("\tx = 1   \n\t\t\n  \n");
        QTest::newRow("no final line break") << QByteArray("x = 1\ny = 2");
        QTest::newRow("beyond U+FFFF") << QByteArray("s = '\xf0\x9f\x98\x80\xf0\x9d\x84\x9e'\n");
        QTest::newRow("all of them")
            << QByteArray("\xef\xbb\xbf\tname\xc2\xa0=\xc2\xa0'\xe2\x80\xa8\xf0\x9f\x90\x8d'  ");
        QTest::newRow("empty") << QByteArray();
    }
    void saving_gives_back_the_bytes_opened()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("round.py");
        // The rows are written with "\n" and converted first. Saving uses the platform's line
        // ending, so only a file that already has it can come back byte for byte.
        write_bytes(path, with_platform_eol(bytes));
        const std::optional<QString> text = read_file(path);
        QVERIFY(text);
        QVERIFY(write_file(path, *text));
        QCOMPARE(file_bytes(path), with_platform_eol(bytes));
    }

    // Mixed line endings are not kept. The three kinds in the file are each read as "\n", and each
    // is then written as the platform's own separator.
    void saving_writes_the_platform_line_separator()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("crlf.py");
        write_bytes(path, "a\r\nb\rc\n");
        const std::optional<QString> text = read_file(path);
        QVERIFY(text);
        QVERIFY(write_file(path, *text));
        QCOMPARE(file_bytes(path), "a" + EOL + "b" + EOL + "c" + EOL);
    }

    // `blocker` is a file created first, and its path shapes the obstacle: "app.py/keep" makes
    // app.py a folder, while "src" is a plain file where the target needs a folder.
    void writing_fails_in_the_way_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("target");
        QTest::newRow("a folder at the path") << "app.py/keep"
                                              << "app.py";
        QTest::newRow("a file where a folder should be") << "src"
                                                         << "src/app.py";
        QTest::newRow("a file deeper in the way") << "src"
                                                  << "src/pkg/app.py";
    }
    void writing_fails_in_the_way()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, target);
        QTemporaryDir dir;
        write_bytes(dir.filePath(blocker), "keep");
        // Taken before the save and compared after it, so a temporary file or a half-made folder
        // left by the failed attempt is noticed.
        const QStringList before = entries(dir.path());
        QString error;
        QVERIFY(!write_file(dir.filePath(target), "new", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(entries(dir.path()), before);
        QCOMPARE(file_bytes(dir.filePath(blocker)), QByteArray("keep"));
    }

    void a_failed_save_keeps_the_old_file_data()
    {
        QTest::addColumn<int>("restriction");
        QTest::addColumn<int>("folder_mode");
        QTest::addColumn<int>("file_mode");
        QTest::addColumn<QString>("error");
        QTest::newRow("read-only folder")
            << int(Restriction::Unprivileged) << 0555 << 0666 << "Permission denied";
        // The open folder would allow the file to be replaced by a rename, which needs no write
        // permission on the file itself. The save must still be refused, because the file is
        // marked read-only.
        QTest::newRow("read-only file")
            << int(Restriction::Unprivileged) << 0777 << 0444 << "Permission denied";
        QTest::newRow("file size limit")
            << int(Restriction::FileSizeLimit) << 0755 << 0644 << "File too large";
    }
    void a_failed_save_keeps_the_old_file()
    {
        QFETCH(int, restriction);
        QFETCH(int, folder_mode);
        QFETCH(int, file_mode);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString folder = dir.filePath("project");
        const QString path = folder + "/app.py";
        // The mark, the CR LF endings and a length of 8208 bytes, twice the child's size limit,
        // make a rewritten, converted or cut file differ from the original.
        const QByteArray original = "\xef\xbb\xbf# keep me\r\n" + QByteArray(8192, 'x') + "\r\n";
        write_bytes(path, original);
        // A QTemporaryDir is open to its owner alone, so a child that became "nobody" could not
        // even reach the project folder. Each hex digit here is one class of user: owner 7,
        // current user 7, group 5, others 5.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)));
        QCOMPARE(chmod(QFile::encodeName(path).constData(), mode_t(file_mode)), 0);
        // Comes last of the setup steps: once the folder is read-only, an unprivileged run can no
        // longer create the file in it.
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), mode_t(folder_mode)), 0);

        const QString content = "print('new')\n" + QString(65536, u'y');
        const ChildWrite write = write_in_child(path, content, Restriction(restriction), 4096);
        // The folder is opened again before the first check, because a failing check returns from
        // the test at once and a closed folder would keep the temporary folder from being removed.
        chmod(QFile::encodeName(folder).constData(), 0755);
        QVERIFY2(write.ready, "the child could not restrict itself");
        QVERIFY(!write.ok);
        QVERIFY2(write.error.contains(error), qPrintable(write.error));
        QCOMPARE(file_bytes(path), original);
        QCOMPARE(entries(folder), QStringList {"app.py"});
        QCOMPARE(mode_of(path), file_mode);
    }

    // The folder takes no new entry, so no temporary file can be made beside the file: it is
    // written in place, its old text kept in the recovery store until the write is known good.
    void a_writable_file_in_a_closed_folder_is_written_in_place_data()
    {
        QTest::addColumn<int>("restriction");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("error");
        QTest::newRow("saved") << int(Restriction::Unprivileged) << true << "";
        QTest::newRow("a write that fails half-way puts the old text back")
            << int(Restriction::UnprivilegedWithSizeLimit) << false << "File too large";
    }
    void a_writable_file_in_a_closed_folder_is_written_in_place()
    {
        QFETCH(int, restriction);
        QFETCH(bool, saved);
        QFETCH(QString, error);
        // A home whose store the unprivileged child may use.
        TempHome home;
        // The child may run as "nobody" and has to reach both the project and the store below this
        // home, so the home is opened to all users.
        QCOMPARE(chmod(QFile::encodeName(home.path()).constData(), 0777), 0);
        // Creates the store here, in the test process, so that it exists to be opened on the next
        // line. The child then finds it ready and writable.
        QVERIFY(_recovery_dir());
        QCOMPARE(chmod(QFile::encodeName(home.file(STORE)).constData(), 0777), 0);
        const QString folder = home.file("project");
        const QString path = folder + "/app.py";
        // Only 111 bytes, well under the child's limit of 4096. The new content of 65549
        // characters breaks the limit, but putting the old text back, and keeping a copy of it,
        // still fits.
        const QByteArray original = "# keep me\n" + QByteArray(100, 'x') + "\n";
        write_bytes(path, original);
        QCOMPARE(chmod(QFile::encodeName(path).constData(), 0666), 0);
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0555), 0);
        struct stat before;
        QCOMPARE(stat(QFile::encodeName(path).constData(), &before), 0);

        const QString content = "print('new')\n" + QString(65536, u'y');
        const ChildWrite write = write_in_child(path, content, Restriction(restriction), 4096);
        chmod(QFile::encodeName(folder).constData(), 0755);
        QVERIFY2(write.ready, "the child could not restrict itself");
        QCOMPARE(write.ok, saved);
        // An empty expected error is contained in any string, so for the saved row this line
        // checks nothing and the comparison of `ok` above carries the result.
        QVERIFY2(write.error.contains(error), qPrintable(write.error));
        QCOMPARE(file_bytes(path), saved ? with_platform_eol(content.toUtf8()) : original);
        struct stat after;
        QCOMPARE(stat(QFile::encodeName(path).constData(), &after), 0);
        // The same inode number before and after shows that the file was written in place. A
        // temporary file renamed over it would have brought a new inode.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(mode_of(path), 0666);
        QCOMPARE(entries(folder), QStringList {"app.py"});
        // The copy of the old text has served its purpose either way.
        QCOMPARE(list_recoveries()->size(), 0);
    }

    // A save that puts a new file in the old one's place would leave it owned by the user who
    // saves, here root. The test therefore expects the former owner, group and mode on the file
    // afterwards.
    void a_file_of_another_owner_keeps_its_owner_and_group()
    {
        if (geteuid() != 0)
            QSKIP("only root may give a file to another owner");
        const passwd *nobody = getpwnam("nobody");
        QVERIFY(nobody);
        QTemporaryDir dir;
        const QString path = dir.filePath("shared.py");
        write_bytes(path, "old\n");
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(chown(native.constData(), nobody->pw_uid, nobody->pw_gid), 0);
        QCOMPARE(chmod(native.constData(), 0664), 0);
        QVERIFY(write_file(path, "new\n"));
        struct stat info;
        QCOMPARE(stat(native.constData(), &info), 0);
        QCOMPARE(info.st_uid, nobody->pw_uid);
        QCOMPARE(info.st_gid, nobody->pw_gid);
        QCOMPARE(mode_of(path), 0664);
        QCOMPARE(file_bytes(path), with_platform_eol("new\n"));
    }

    // The modes differ from what a new file usually gets: 0600 must not be widened for others, and
    // 0755 must not lose its execute bits when the content is replaced.
    void saving_keeps_the_permissions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group readable") << 0640;
        QTest::newRow("executable script") << 0755;
    }
    void saving_keeps_the_permissions()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("run.py");
        write_bytes(path, "old\n");
        QCOMPARE(chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        QVERIFY(write_file(path, "new\n"));
        QCOMPARE(file_bytes(path), with_platform_eol("new\n"));
        QCOMPARE(mode_of(path), mode);
    }

    void a_new_file_follows_the_umask()
    {
        QTemporaryDir dir;
        // The umask belongs to the whole process, so it is put back before any check can return
        // early. A new file asks for 0666, and taking away 027 leaves 0640.
        const mode_t previous = umask(027);
        const bool written = write_file(dir.filePath("new.py"), "x");
        umask(previous);
        QVERIFY(written);
        QCOMPARE(mode_of(dir.filePath("new.py")), 0640);
    }

    // A leading "@" stands for the temporary folder, whose path is not known when the table is
    // filled. Other targets are relative to the folder holding the link. The last row points at a
    // file that does not exist yet, which the save has to create.
    void saving_writes_through_a_link_data()
    {
        QTest::addColumn<QString>("link_target");
        QTest::addColumn<QString>("real_file");
        QTest::newRow("absolute link") << "@/elsewhere/real.py"
                                       << "elsewhere/real.py";
        QTest::newRow("relative link") << "../elsewhere/real.py"
                                       << "elsewhere/real.py";
        QTest::newRow("link to a link") << "hop.py"
                                        << "elsewhere/real.py";
        QTest::newRow("dangling link") << "../elsewhere/new.py"
                                       << "elsewhere/new.py";
    }
    void saving_writes_through_a_link()
    {
        QFETCH(QString, link_target);
        QFETCH(QString, real_file);
        QTemporaryDir dir;
        write_bytes(dir.filePath("elsewhere/real.py"), "old\n");
        QDir().mkpath(dir.filePath("project"));
        // Made for each row, though only "link to a link" passes through it: app.py leads to
        // hop.py, and that leads to the real file.
        QVERIFY(QFile::link("../elsewhere/real.py", dir.filePath("project/hop.py")));
        const QString target
            = link_target.startsWith('@') ? dir.path() + link_target.mid(1) : link_target;
        const QString link = dir.filePath("project/app.py");
        QVERIFY(QFile::link(target, link));

        QString error;
        QVERIFY2(write_file(link, "new\n", &error), qPrintable(error));
        QVERIFY(QFileInfo(link).isSymbolicLink());
        // symLinkTarget() resolves a single step, so for the link to a link this expects hop.py
        // and not the real file. The link must still point where it did before the save.
        QCOMPARE(QFile::symLinkTarget(link),
                 QFileInfo(dir.filePath("project"), target).absoluteFilePath());
        QCOMPARE(file_bytes(dir.filePath(real_file)), with_platform_eol("new\n"));
        // A failed read becomes an empty string here, so it shows up as a failed comparison and
        // not as access to an empty optional.
        QCOMPARE(read_file(link).value_or(QString()), QString("new\n"));
    }

    // The two links point at each other, so following them never ends at a file. The save has to
    // give up with a reason, and must not replace the link with a regular file to get its text
    // written.
    void a_link_loop_fails()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::link("b.py", dir.filePath("a.py")));
        QVERIFY(QFile::link("a.py", dir.filePath("b.py")));
        QString error;
        QVERIFY(!write_file(dir.filePath("a.py"), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(dir.filePath("a.py")).isSymbolicLink());
    }

    void the_store_is_created_on_first_use()
    {
        TempHome home;
        // Neither "nested" nor "user" exists, so the store's parent folders have to be created
        // along with it.
        qputenv("HOME", QFile::encodeName(home.file("nested/user")));
        QString error;
        const std::optional<QString> folder = _recovery_dir(&error);
        QVERIFY2(folder, qPrintable(error));
        QCOMPARE(*folder, QDir::toNativeSeparators(home.file("nested/user/.duvo_recovery")));
        QVERIFY(QFileInfo(*folder).isDir());
        const std::optional<QList<RecoveryMeta>> records = list_recoveries();
        // An empty list and no list mean different things: the store was read and holds nothing,
        // or it could not be used. The next test covers the second case.
        QVERIFY(records && records->isEmpty());
    }

    void a_store_that_cannot_be_created_fails_everywhere()
    {
        TempHome home;
        // A plain file takes the store's name, so the folder cannot be made. Each operation must
        // then report failure and not behave as if the store were empty, and the file itself must
        // survive.
        write_bytes(home.file(STORE), "in the way");
        QString error;
        QVERIFY(!_recovery_dir(&error));
        QCOMPARE(error, QString("Not a directory"));
        error.clear();
        QVERIFY(!write_recovery(QString("/p/a.py"), "text", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!list_recoveries());
        // Forty characters from the hex range have the form of a real key, so the call is not
        // refused merely because of how the key looks.
        QVERIFY(!read_recovery(QString(40, u'a')));
        QVERIFY(!remove_recovery(QString(40, u'a')));
        QVERIFY(!remove_recovery_for_path("/p/a.py"));
        QCOMPARE(file_bytes(home.file(STORE)), QByteArray("in the way"));
    }

    // A source is the path, "::", the seconds, a dot and the nanoseconds padded to nine digits:
    // one nanosecond past the second gives ".000000001". Absent and empty paths both count as
    // "<unsaved>".
    void key_sources_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<qint64>("ns");
        QTest::addColumn<QString>("source");
        QTest::newRow("file") << "/home/ann/app.py" << false << Q_INT64_C(1700000000123456789)
                              << "/home/ann/app.py::1700000000.123456789";
        QTest::newRow("absent path") << QString() << true << Q_INT64_C(1700000000000000001)
                                     << "<unsaved>::1700000000.000000001";
        QTest::newRow("empty path")
            << "" << false << Q_INT64_C(1700000000000000000) << "<unsaved>::1700000000.000000000";
    }
    void key_sources()
    {
        QFETCH(QString, path);
        QFETCH(bool, absent);
        QFETCH(qint64, ns);
        QFETCH(QString, source);
        QCOMPARE(recovery_key_source(optional_path(absent, path), ns), source);
    }

    // Keys are lower-case hex digests of the UTF-8 bytes. The "é" row tells encodings apart, as it
    // is two bytes in UTF-8 and one in Latin-1, which would give another digest.
    void keys_are_the_sha1_of_the_source_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("key");
        QTest::newRow("ASCII") << "abc"
                               << "a9993e364706816aba3e25717850c26c9cd0d89d";
        QTest::newRow("UTF-8 bytes of non-ASCII")
            << QString::fromUtf8("é") << "bf15be717ac1b080b4f1c456692825891ff5073d";
        QTest::newRow("a key source") << "/home/ann/app.py::1700000000.123456789"
                                      << "f00a9717d7375954be14f04d2364145d56948022";
    }
    void keys_are_the_sha1_of_the_source()
    {
        QFETCH(QString, source);
        QFETCH(QString, key);
        QCOMPARE(recovery_key(source), key);
    }

    void a_record_is_written_byte_for_byte_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<double>("timestamp");
        QTest::addColumn<QString>("content_file");
        QTest::addColumn<QByteArray>("text");
        const QString key = "0123456789abcdef0123456789abcdef01234567";
        QTest::newRow("file") << key << "/home/ann/app.py" << false << 1700000000.123456
                              << "/home/ann/.duvo_recovery/k.py"
                              << QByteArray(
                                     R"({"key": "0123456789abcdef0123456789abcdef01234567", )"
                                     R"("original_path": "/home/ann/app.py", )"
                                     R"("timestamp": 1700000000.123456, )"
                                     R"("content_file": "/home/ann/.duvo_recovery/k.py"})");
        // A whole number of seconds keeps its ".0", and an absent path is written as a bare null,
        // not as a string.
        QTest::newRow("unsaved, whole second")
            << "k" << QString() << true << 1700000000.0 << "/h/k.py"
            << QByteArray(R"({"key": "k", "original_path": null, "timestamp": 1700000000.0, )"
                          R"("content_file": "/h/k.py"})");
        QTest::newRow("windows paths")
            << "k"
            << R"(C:\Users\ann\app.py)" << false << 1.5 << R"(C:\Users\ann\.duvo_recovery\k.py)"
            << QByteArray(
                   R"({"key": "k", "original_path": "C:\\Users\\ann\\app.py", )"
                   R"("timestamp": 1.5, "content_file": "C:\\Users\\ann\\.duvo_recovery\\k.py"})");
        QTest::newRow("non-ASCII path")
            << "k" << QString::fromUtf8("/tmp/prøjekt/日本/😀.py") << false << 2.25 << "/h/k.py"
            << QByteArray(
                   R"({"key": "k", "original_path": "/tmp/pr\u00f8jekt/\u65e5\u672c/\ud83d\ude00.py", )"
                   R"("timestamp": 2.25, "content_file": "/h/k.py"})");
    }
    void a_record_is_written_byte_for_byte()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(bool, absent);
        QFETCH(double, timestamp);
        QFETCH(QString, content_file);
        QFETCH(QByteArray, text);
        QCOMPARE(RecoveryMeta::json_text(key, optional_path(absent, path), timestamp, content_file),
                 text);
    }

    // `owner` is what the key is derived from, `path_json` what the record stores. The last two
    // rows show why both are needed: unsaved and empty paths share an owner, yet one is stored as
    // null and the other as "".
    void a_snapshot_is_a_pair_of_files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QByteArray>("path_json");
        QTest::newRow("file") << "/home/ann/app.py" << false << "/home/ann/app.py"
                              << QByteArray(R"("/home/ann/app.py")");
        QTest::newRow("non-ASCII path") << QString::fromUtf8("/tmp/prøjekt/😀.py") << false
                                        << QString::fromUtf8("/tmp/prøjekt/😀.py")
                                        << QByteArray(R"("/tmp/pr\u00f8jekt/\ud83d\ude00.py")");
        QTest::newRow("windows path")
            << R"(C:\work\a.py)" << false << R"(C:\work\a.py)" << QByteArray(R"("C:\\work\\a.py")");
        QTest::newRow("unsaved") << QString() << true << "<unsaved>" << QByteArray("null");
        QTest::newRow("empty path") << "" << false << "<unsaved>" << QByteArray(R"("")");
    }
    void a_snapshot_is_a_pair_of_files()
    {
        QFETCH(QString, path);
        QFETCH(bool, absent);
        QFETCH(QString, owner);
        QFETCH(QByteArray, path_json);
        TempHome home;
        const std::optional<QString> original = optional_path(absent, path);
        // Holds a tab, a no-break space, U+2028 and blanks at a line end, so a snapshot that
        // tidied the text in any way would not compare equal.
        const QString text = QString::fromUtf8("def f():\n\treturn '\u00a0\u2028'  \n");

        const qint64 before = now_ns();
        QString error;
        const std::optional<QString> key = write_recovery(original, text, &error);
        const qint64 after = now_ns();
        QVERIFY2(key, qPrintable(error));
        QVERIFY(QRegularExpression("^[0-9a-f]{40}$").match(*key).hasMatch());

        // The key is the digest of the owner and one clock reading taken during the call.
        qint64 reading = before;
        // Tries each nanosecond between the two readings and hashes it, so the work grows with the
        // time the call took: a call of one millisecond leaves up to a million candidates.
        while (reading <= after && recovery_key(recovery_key_source(original, reading)) != *key)
            ++reading;
        QVERIFY2(reading <= after, "no clock reading of the call gives the key");
        QVERIFY(recovery_key_source(original, reading).startsWith(owner + "::"));

        const QString content_file = store_path(*key + ".py");
        QCOMPARE(file_bytes(content_file), with_platform_eol(text.toUtf8()));
        const QByteArray meta = file_bytes(store_path(*key + ".json"));
        // The time stamp is the one part of the record that cannot be known beforehand. The text
        // before and after it is built by hand, and what remains between the two is taken as the
        // stamp.
        const QByteArray head = "{\"key\": \"" + key->toLatin1()
            + "\", \"original_path\": " + path_json + ", \"timestamp\": ";
        const QByteArray tail = R"(, "content_file": )" + json_string_text(content_file) + "}";
        QVERIFY2(meta.startsWith(head) && meta.endsWith(tail), meta.constData());
        const QByteArray stamp = meta.mid(head.size(), meta.size() - head.size() - tail.size());
        QVERIFY2(QRegularExpression(R"(^\d+\.\d+$)").match(QString(stamp)).hasMatch(),
                 stamp.constData());
        const double seconds = stamp.toDouble();
        // Parsing the stamp and printing it again must give the same characters, so no digits are
        // lost between the record and the number read from it.
        QCOMPARE(json_number_text(seconds), stamp);
        // Near 1.7e9 neighbouring doubles lie about 2.4e-7 apart, so a stamp taken during the call
        // can land slightly outside the bracket. One microsecond on either side allows for that.
        QVERIFY(seconds >= double(before) / 1e9 - 1e-6 && seconds <= double(after) / 1e9 + 1e-6);

        const std::optional<QList<RecoveryMeta>> records = list_recoveries();
        QVERIFY(records && records->size() == 1);
        QCOMPARE(records->first().key(), *key);
        // Compares optionals, so an empty path that came back as no path, or the reverse, would
        // fail here.
        QCOMPARE(records->first().original_path(), original);
        QCOMPARE(records->first().content_file(), content_file);
        QCOMPARE(records->first().timestamp(), seconds);
        const std::optional<RecoveredText> back = read_recovery(*key);
        QVERIFY(back);
        QCOMPARE(back->original_path, original);
        QCOMPARE(back->content, text);
    }

    // Writing a second snapshot does not remove the first: two snapshots of two files each make
    // four entries. They are listed newest first, and each key still gives its own text.
    void two_snapshots_of_one_path_are_both_kept()
    {
        TempHome home;
        const std::optional<QString> older = write_recovery(QString("/p/a.py"), "first");
        const std::optional<QString> newer = write_recovery(QString("/p/a.py"), "second");
        QVERIFY(older && newer);
        QVERIFY(*older != *newer);
        QCOMPARE(entries(home.file(STORE)).size(), 4);
        const std::optional<QList<RecoveryMeta>> records = list_recoveries();
        QVERIFY(records && records->size() == 2);
        QCOMPARE(records->at(0).key(), *newer);
        QCOMPARE(records->at(1).key(), *older);
        QCOMPARE(read_recovery(*older)->content, QString("first"));
        QCOMPARE(read_recovery(*newer)->content, QString("second"));
    }

    // A null string still has to produce a content file, of size zero. The unsaved document then
    // comes back with no path and an empty text.
    void an_absent_text_is_an_empty_file()
    {
        TempHome home;
        const std::optional<QString> key = write_recovery(std::nullopt, QString());
        QVERIFY(key);
        QVERIFY(QFileInfo::exists(store_path(*key + ".py")));
        QCOMPARE(QFileInfo(store_path(*key + ".py")).size(), 0);
        const std::optional<RecoveredText> back = read_recovery(*key);
        QVERIFY(back && !back->original_path && back->content.isEmpty());
    }

    // Entries that may turn up in the store but cannot serve as records. "record.JSON" is
    // well-formed and is passed over for its upper-case ending alone; "folder.json/inner" makes a
    // folder whose name looks like a record.
    void ill_formed_records_are_skipped_and_kept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("invalid JSON") << "broken.json" << QByteArray(R"({"key": "x", )");
        QTest::newRow("JSON array")
            << "array.json" << QByteArray(R"([{"key": "x", "timestamp": 9e9}])");
        QTest::newRow("JSON number") << "number.json" << QByteArray("42");
        QTest::newRow("not UTF-8") << "latin.json" << QByteArray("{\"key\": \"caf\xe9\"}");
        QTest::newRow("empty file") << "empty.json" << QByteArray();
        QTest::newRow("other ending") << "record.JSON" << QByteArray(R"({"key": "x"})");
        QTest::newRow("a folder") << "folder.json/inner" << QByteArray("{}");
    }
    void ill_formed_records_are_skipped_and_kept()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        TempHome home;
        const std::optional<QString> key = write_recovery(QString("/p/a.py"), "text");
        QVERIFY(key);
        write_bytes(home.file(STORE + u'/' + name), bytes);
        const std::optional<QList<RecoveryMeta>> records = list_recoveries();
        QVERIFY(records);
        QCOMPARE(records->size(), 1);
        QCOMPARE(records->first().key(), *key);
        QCOMPARE(file_bytes(home.file(STORE + u'/' + name)), bytes);
        // Removal by path has to look through the records too, so it must get past the odd entry,
        // remove the good snapshot and leave the odd one's bytes alone.
        QVERIFY(remove_recovery_for_path("/p/a.py"));
        QCOMPARE(file_bytes(home.file(STORE + u'/' + name)), bytes);
    }

    void side_files_that_are_not_files_are_skipped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::newRow("named pipe") << "fifo" << qint64(0);
        QTest::newRow("link to a device") << "device link" << qint64(0);
        QTest::newRow("over the limit") << "sparse" << MAX_SIDE_FILE_BYTES + 1;
    }
    void side_files_that_are_not_files_are_skipped()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        TempHome home;
        const std::optional<QString> key = write_recovery(QString("/p/a.py"), "text");
        QVERIFY(key);
        const QString odd = home.file(STORE + "/odd.json");
        make_odd_file(odd, kind, size);
        const std::optional<QList<RecoveryMeta>> records = list_recoveries();
        QVERIFY(records);
        QCOMPARE(records->size(), 1);
        QCOMPARE(records->first().key(), *key);
        // The record exists but cannot be used, and the result is a value without path or text. No
        // value at all is what tests expect when the store itself cannot be used.
        const std::optional<RecoveredText> read = read_recovery("odd");
        QVERIFY(read);
        QVERIFY(!read->original_path);
        QVERIFY(read->content.isEmpty());
        QVERIFY(!read_side_file_object(odd));
        QVERIFY(QFileInfo::exists(odd));

        // A record whose text is such a file gives an empty text.
        make_odd_file(home.file("odd.py"), kind, size ? MAX_SOURCE_FILE_BYTES + 1 : 0);
        // The record itself is well-formed and points at a content file outside the store, so only
        // the kind or size of that file can make the text come back empty.
        write_bytes(
            home.file(STORE + "/pointing.json"),
            RecoveryMeta::json_text("pointing", QString("/p/b.py"), 1.0, home.file("odd.py")));
        const std::optional<RecoveredText> pointing = read_recovery("pointing");
        QVERIFY(pointing);
        QVERIFY(pointing->content.isEmpty());
    }

    void a_new_snapshot_replaces_the_documents_previous_one()
    {
        TempHome home;
        const std::optional<QString> first = write_recovery(QString("/p/a.py"), "one");
        const std::optional<QString> other = write_recovery(QString("/p/b.py"), "other");
        QVERIFY(first && other);
        // The third argument is the key of the snapshot to be replaced. Afterwards both files of
        // that one must be gone, while the snapshot of the other document stays.
        const SnapshotWrite second = write_snapshot(QString("/p/a.py"), "two", *first);
        QVERIFY(second.key);
        QVERIFY(!second.low_disk_space);
        const QList<RecoveryMeta> records = *list_recoveries();
        QStringList keys;
        for (const RecoveryMeta &record : records)
            keys << record.key();
        QCOMPARE(keys, QStringList({*second.key, *other}));
        QCOMPARE(read_recovery(*second.key)->content, QString("two"));
        QVERIFY(!QFileInfo::exists(store_path(*first + ".py")));
        QVERIFY(!QFileInfo::exists(store_path(*first + ".json")));
    }

    void a_snapshot_is_skipped_when_the_disk_is_nearly_full()
    {
        if (geteuid() != 0)
            QSKIP("a small file system of its own needs root to mount");
        TempHome home;
        const QByteArray store = QFile::encodeName(home.file(STORE));
        QVERIFY(QDir().mkpath(home.file(STORE)));
        if (mount("tmpfs", store.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("no tmpfs could be mounted here");
        // Unmounts on each way out of the test, including a failed check. It is declared after
        // `home` and so destroyed before it, which frees the store folder before the temporary
        // home goes away.
        struct Unmount
        {
            QByteArray at;
            ~Unmount() { umount(at.constData()); }
        } unmount {store};
        // 1 MB in all: half of it fits twice, most of it does not.
        const SnapshotWrite small = write_snapshot(QString("/p/a.py"), QString(300'000, u'a'));
        QVERIFY(small.key);
        // About 748,000 of the 1,048,576 bytes are left after the first snapshot. The 400,000
        // would fit once but not twice, and the write is expected to be refused with the low-space
        // flag rather than to use up the rest.
        const SnapshotWrite large = write_snapshot(QString("/p/a.py"), QString(400'000, u'b'));
        QVERIFY(!large.key);
        QVERIFY(large.low_disk_space);
        QCOMPARE(large.error, QString(LOW_DISK_SPACE_ERROR));
        QCOMPARE(list_recoveries()->size(), 1);
    }

    // A text without a file names its document in its record, after the usual members; a file's
    // snapshot names none.
    void snapshot_records_name_the_document()
    {
        TempHome home;
        const SnapshotWrite untitled = write_snapshot(std::nullopt, "x", QString(), "doc-1");
        const SnapshotWrite file = write_snapshot(QString("/p/a.py"), "y");
        QVERIFY(untitled.key && file.key);
        QMap<QString, QString> documents;
        const QList<RecoveryMeta> records = list_recoveries().value();
        for (const RecoveryMeta &record : records)
            documents[record.key()] = record.document();
        QCOMPARE(documents.value(*untitled.key), QString("doc-1"));
        QCOMPARE(documents.value(*file.key), QString());
        // The raw bytes are checked because the position matters: the document's name is the last
        // member, so the members before it keep the order they have in other records.
        const QByteArray text = file_bytes(*_recovery_dir() + "/" + *untitled.key + ".json");
        QVERIFY2(text.endsWith(", \"document\": \"doc-1\"}"), text.constData());
    }

    void snapshots_are_grouped_by_their_file()
    {
        // Grouping works on records alone, so they are built in memory here without a store. The
        // path is a JSON value so that null and a number can be given as well as a string.
        const auto record = [](const QString &key, const QJsonValue &path) {
            return RecoveryMeta {QJsonObject {{"key", key}, {"original_path", path}}};
        };
        const QList<RecoveryMeta> records = {
            record("1", "/p/a.py"), record("2", QJsonValue()), record("3", "/p/b.py"),
            record("4", "/p/a.py"), record("5", ""),           record("6", QJsonValue(7)),
            record("7", "/p/A.py"),
        };
        QStringList groups;
        for (const SnapshotGroup &group : group_recoveries(records)) {
            QStringList keys;
            for (const RecoveryMeta &member : group.records)
                keys << member.key();
            groups << group.path.value_or("-") + ": " + keys.join(' ');
        }
        // Groups appear in the order of their first member, and members keep their order within a
        // group. Null, an empty string and the number 7 all count as no path, shown as "-". Paths
        // that differ only in case stay apart.
        QCOMPARE(groups, QStringList({"/p/a.py: 1 4", "-: 2 5 6", "/p/b.py: 3", "/p/A.py: 7"}));
    }

    void snapshots_are_removed_by_their_keys()
    {
        TempHome home;
        const std::optional<QString> a = write_recovery(QString("/p/a.py"), "a");
        const std::optional<QString> b = write_recovery(QString("/p/b.py"), "b");
        const std::optional<QString> c = write_recovery(std::nullopt, "c");
        QVERIFY(a && b && c);
        const QList<RecoveryMeta> records = *list_recoveries();
        QList<RecoveryMeta> gone;
        for (const RecoveryMeta &record : records) {
            if (record.key() != *b)
                gone << record;
        }
        // A key that leads out of the store is mixed in to show that it does not stop the removal
        // of the others in the list.
        gone << RecoveryMeta {QJsonObject {{"key", "../outside"}}};
        remove_recoveries(gone);
        QCOMPARE(list_recoveries()->size(), 1);
        QCOMPARE(list_recoveries()->first().key(), *b);
        QCOMPARE(entries(*_recovery_dir()), QStringList({*b + ".json", *b + ".py"}));

        // The same, away from the calling thread.
        remove_recoveries_in_background(*list_recoveries());
        // The removal runs on a thread of the global pool. Without this wait the listing below
        // could be taken before the files are gone.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(entries(*_recovery_dir()), QStringList());
    }

    void a_file_saved_after_its_snapshot_is_newer()
    {
        TempHome home;
        const QString path = home.file("app.py");
        write_bytes(path, "saved\n");
        const std::optional<QString> key = write_recovery(path, "edited");
        QVERIFY(key);
        const RecoveryMeta record = list_recoveries()->first();
        // The record holds seconds with a fraction, while Qt takes whole milliseconds. The
        // rounding does no harm, as the file times set below differ from the snapshot by whole
        // seconds.
        const QDateTime taken = QDateTime::fromMSecsSinceEpoch(qint64(record.timestamp() * 1000));
        QFile file(path);
        // setFileTime() works only on an open file, so the file stays open while both times are
        // tried.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(taken.addSecs(-60), QFileDevice::FileModificationTime));
        QVERIFY(!file_saved_after(path, record));
        QVERIFY(file.setFileTime(taken.addSecs(5), QFileDevice::FileModificationTime));
        QVERIFY(file_saved_after(path, record));
        // A file that no longer exists has no saved text to prefer, so it does not count as newer
        // than the snapshot.
        QVERIFY(!file_saved_after(home.file("missing.py"), record));
        // The record already read gives its text without reading the record again.
        const RecoveredText text = read_recovery(record);
        QCOMPARE(text.original_path, std::optional<QString>(path));
        QCOMPARE(text.content, QString("edited"));
    }

    // Time stamps that are missing, null or not a number count as 0 and sort last. Equal stamps
    // follow the order of the file names: a comes before e at 5, and b, d, f follow at 0. The
    // fresh snapshot carries the current time and leads.
    void listing_is_newest_first_and_stable()
    {
        TempHome home;
        const QString store = *_recovery_dir();
        write_bytes(store + "/a.json", R"({"key": "a", "timestamp": 5})");
        write_bytes(store + "/b.json", R"({"key": "b"})");
        write_bytes(store + "/c.json", R"({"key": "c", "timestamp": 10.5})");
        write_bytes(store + "/d.json", R"({"key": "d", "timestamp": "late"})");
        write_bytes(store + "/e.json", R"({"extra": [1, 2], "timestamp": 5, "key": "e"})");
        write_bytes(store + "/f.json", R"({"key": "f", "timestamp": null})");
        const std::optional<QString> fresh = write_recovery(QString("/p/a.py"), "text");
        QVERIFY(fresh);

        const std::optional<QList<RecoveryMeta>> records = list_recoveries();
        QVERIFY(records);
        QStringList keys;
        for (const RecoveryMeta &record : *records)
            keys += record.key();
        // The outer parentheses are needed because the macro would otherwise split the braced list
        // at its commas.
        QCOMPARE(keys, (QStringList {*fresh, "c", "a", "e", "b", "d", "f"}));
        // Index 3 is the record "e". A member the program does not know must still be there after
        // reading, whatever its place in the record.
        QCOMPARE(records->at(3).object.value("extra").toArray().size(), 2);
        QCOMPARE(records->at(4).timestamp(), 0.0);
    }

    void reading_a_snapshot_data()
    {
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("path_absent");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        // CONTENT stands for the content file the row writes, away from the store.
        QTest::newRow("no record") << QByteArray() << QByteArray() << true << ""
                                   << "";
        QTest::newRow("content from wherever the record points")
            << QByteArray(R"({"original_path": "/p/a.py", "content_file": "CONTENT"})")
            << QByteArray("a\r\nb\rc") << false << "/p/a.py"
            << "a\nb\nc";
        // A lost content file costs only the text; the path from the record is still returned.
        // Compare the row whose content is not UTF-8, where the path is dropped as well.
        QTest::newRow("content file gone")
            << QByteArray(R"({"original_path": "/p/a.py", "content_file": "CONTENT"})")
            << QByteArray() << false << "/p/a.py"
            << "";
        QTest::newRow("no content file member") << QByteArray(R"({"original_path": "/p/a.py"})")
                                                << QByteArray("x") << false << "/p/a.py"
                                                << "";
        QTest::newRow("empty content file")
            << QByteArray(R"({"original_path": "/p/a.py", "content_file": ""})") << QByteArray("x")
            << false << "/p/a.py"
            << "";
        QTest::newRow("content file is a folder")
            << QByteArray(R"({"original_path": "/p/a.py", "content_file": "CONTENT/.."})")
            << QByteArray("x") << false << "/p/a.py"
            << "";
        QTest::newRow("null path")
            << QByteArray(R"({"original_path": null, "content_file": "CONTENT"})")
            << QByteArray("t") << true << ""
            << "t";
        QTest::newRow("missing path")
            << QByteArray(R"({"content_file": "CONTENT"})") << QByteArray("t") << true << ""
            << "t";
        QTest::newRow("escaped non-ASCII path")
            << QByteArray(
                   R"({"original_path": "/p/\u00e9\ud83d\ude00.py", "content_file": "CONTENT"})")
            << QByteArray("t") << false << QString::fromUtf8("/p/é😀.py") << "t";
        // Content that exists but cannot be decoded makes the whole result empty, path included,
        // though the record itself is well-formed.
        QTest::newRow("content not UTF-8")
            << QByteArray(R"({"original_path": "/p/a.py", "content_file": "CONTENT"})")
            << QByteArray("\xff") << true << ""
            << "";
        QTest::newRow("invalid JSON")
            << QByteArray(R"({"original_path": "/p/a.py", )") << QByteArray("t") << true << ""
            << "";
        QTest::newRow("JSON array")
            << QByteArray(R"([{"original_path": "/p/a.py"}])") << QByteArray("t") << true << ""
            << "";
    }
    void reading_a_snapshot()
    {
        QFETCH(QByteArray, meta);
        QFETCH(QByteArray, content);
        QFETCH(bool, path_absent);
        QFETCH(QString, path);
        QFETCH(QString, text);
        TempHome home;
        const QString key = QString(40, u'c');
        const QString content_file = home.file("elsewhere/snapshot.py");
        // An empty column means that the file is not created at all, which is how the rows "no
        // record" and "content file gone" are made.
        if (!content.isEmpty())
            write_bytes(content_file, content);
        if (!meta.isEmpty())
            write_bytes(*_recovery_dir() + "/" + key + ".json",
                        meta.replace("CONTENT", content_file.toUtf8()));
        // A decoy under the name a content file would normally have. The text must come from where
        // the record points, and a record that points nowhere gives an empty text, not this one.
        write_bytes(*_recovery_dir() + "/" + key + ".py", "never read");

        const std::optional<RecoveredText> back = read_recovery(key);
        QVERIFY(back);
        QCOMPARE(back->original_path, optional_path(path_absent, path));
        QCOMPARE(back->content, text);
    }

    void removing_a_snapshot()
    {
        TempHome home;
        const std::optional<QString> kept = write_recovery(QString("/p/b.py"), "kept");
        const std::optional<QString> gone = write_recovery(QString("/p/a.py"), "gone");
        QVERIFY(kept && gone);
        QVERIFY(remove_recovery(*gone));
        QCOMPARE(entries(home.file(STORE)), (QStringList {*kept + ".json", *kept + ".py"}));

        // Removing a key that has no files counts as success, so callers need not find out first
        // whether the snapshot still exists.
        QVERIFY(remove_recovery(QString(40, u'0')));
        // Leaves half a pair behind: the record without its text. Removal must still succeed and
        // clear what is there, while the store's folder itself stays.
        QVERIFY(QFile::remove(store_path(*kept + ".py")));
        QVERIFY(remove_recovery(*kept));
        QVERIFY(entries(home.file(STORE)).isEmpty());
        QVERIFY(QFileInfo(home.file(STORE)).isDir());
    }

    // Keys become file names, so "../victim" would name the pair of files just above the store.
    // Given directly or through the record evil.json, such a key must not touch them, and both
    // removals still report success.
    void a_key_never_reaches_out_of_the_store()
    {
        TempHome home;
        write_bytes(home.file("victim.json"), "{}");
        write_bytes(home.file("victim.py"), "mine");
        const QString store = *_recovery_dir();
        write_bytes(store + "/evil.json",
                    R"({"key": "../victim", "original_path": "/p/a.py", "timestamp": 1.0})");
        QVERIFY(remove_recovery("../victim"));
        QVERIFY(remove_recovery_for_path("/p/a.py"));
        QCOMPARE(file_bytes(home.file("victim.py")), QByteArray("mine"));
        QCOMPARE(file_bytes(home.file("victim.json")), QByteArray("{}"));
        QCOMPARE(read_recovery("../victim")->content, QString());
    }

    void removal_by_path_compares_plain_strings()
    {
        TempHome home;
        const std::optional<QString> first = write_recovery(QString("/p/a.py"), "1");
        const std::optional<QString> second = write_recovery(QString("/p/a.py"), "2");
        // Spellings that would match after cleaning the path, ignoring case, trimming blanks or
        // adding the leading slash. Each must count as a different file, since a record is matched
        // by its exact string.
        const QStringList others = {"/p/./a.py", "/P/A.py", "/p//a.py", "/p/a.py ", "p/a.py"};
        QStringList other_keys;
        for (const QString &path : others)
            other_keys += write_recovery(path, "other").value_or(QString());
        other_keys += write_recovery(std::nullopt, "unsaved").value_or(QString());
        const QString store = *_recovery_dir();
        // This record and the next match the path but have no string as their key, so they do not
        // say which pair of files to remove. They are expected to stay.
        write_bytes(store + "/nokey.json", R"({"original_path": "/p/a.py", "timestamp": 3.0})");
        write_bytes(store + "/numberkey.json", R"({"key": 7, "original_path": "/p/a.py"})");

        QVERIFY(remove_recovery_for_path("/p/a.py"));
        for (const QString &key : {*first, *second}) {
            QVERIFY(!QFileInfo::exists(store_path(key + ".json")));
            QVERIFY(!QFileInfo::exists(store_path(key + ".py")));
        }
        for (const QString &key : std::as_const(other_keys)) {
            QVERIFY(QFileInfo::exists(store_path(key + ".json")));
            QVERIFY(QFileInfo::exists(store_path(key + ".py")));
        }
        QVERIFY(QFileInfo::exists(store + "/nokey.json"));
        QVERIFY(QFileInfo::exists(store + "/numberkey.json"));
        // What remains is the five other spellings, the unsaved snapshot and the two records
        // without a usable key, eight in all.
        QCOMPARE(list_recoveries()->size(), others.size() + 3);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc file is included
// below because a class with Q_OBJECT is defined in this source file, and its generated code needs
// to see that definition.
QTEST_GUILESS_MAIN(TestFileManager)
#include "test_file_manager.moc"
