/*
 * Tests what happens at startup to unsaved texts kept as recovery snapshots. Three table-driven
 * tests go from the parts to the whole: grouping snapshot records by file, deciding whether a file
 * was saved after a snapshot, and running recover_unsaved_work() on a real store in a temporary
 * home. The last one depends on its order: snapshots are written oldest first, files get fixed
 * modification times, answers are queued for the scripted dialogs, and only then does the recovery
 * run. Its results are checked in the questions, the returned texts, the store and the files on
 * disk.
 */
#include "app/startup_recovery.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QTest>
#include <QThread>

namespace {

const QString UNSAVED = "Unsaved file";
const QString DISK_NEWER = "\n\nThe file on disk was saved after this copy.";

// The wording expected in the dialog is spelled out here, so a change to the program's text must
// be repeated in this helper.
QString question_for(const QString &owner)
{
    return "Recovered unsaved work found for: " + owner + "\nRestore it?";
}

// "-" names a text without a file; any other name is a file in the home folder.
std::optional<QString> owner_path(const TempHome &home, const QString &owner)
{
    return owner == "-" ? std::nullopt : std::optional<QString>(home.file(owner));
}

QString owner_name(const TempHome &home, const std::optional<QString> &path)
{
    // The reverse of owner_path(): with a home of /tmp/h, "/tmp/h/gone/a.py" becomes "gone/a.py".
    // remove() edits in place, hence the copy of the string.
    return path ? QString(*path).remove(home.path() + "/") : QString("-");
}

// The owners of every snapshot in the store, newest first.
QStringList stored_owners(const TempHome &home)
{
    // The order is the one list_recoveries() gives; nothing is sorted here. There is one entry per
    // snapshot, so a file with two copies left would appear twice.
    const QList<RecoveryMeta> records = list_recoveries().value();
    QStringList owners;
    for (const RecoveryMeta &record : records)
        owners.append(owner_name(home, record.original_path()));
    return owners;
}

// The path is a QJsonValue rather than a string so that rows can pass null, a number or Undefined
// as well.
RecoveryMeta record(const QString &key, const QJsonValue &path, const QString &document = {})
{
    // A QJsonObject does not store an Undefined value, so passing one gives a record with no
    // "original_path" at all.
    QJsonObject object {{"key", key}, {"original_path", path}};
    if (!document.isEmpty())
        object["document"] = document;
    return RecoveryMeta {object};
}

} // namespace

class TestStartupRecovery : public QObject
{
    Q_OBJECT
private slots:
    void snapshots_group_by_their_file_data()
    {
        QTest::addColumn<QList<RecoveryMeta>>("records"); // newest first
        QTest::addColumn<QStringList>("groups"); // "owner: keys", in order

        QTest::newRow("none") << QList<RecoveryMeta> {} << QStringList {};
        QTest::newRow("one file, newest first")
            << QList<RecoveryMeta> {record("k1", "/a.py"), record("k2", "/a.py")}
            << QStringList {"/a.py: k1 k2"};
        QTest::newRow("interleaved files keep the order of their newest")
            << QList<RecoveryMeta> {record("k1", "/b.py"), record("k2", "/a.py"),
                                    record("k3", "/b.py"), record("k4", "/a.py")}
            << QStringList {"/b.py: k1 k3", "/a.py: k2 k4"};
        // A path that is null, empty, absent or not a string, such as the number 7, counts as no
        // file.
        QTest::newRow("missing, null and empty paths are one unsaved group")
            << QList<RecoveryMeta> {record("k1", QJsonValue()), record("k2", "/a.py"),
                                    record("k3", ""), record("k4", QJsonValue::Undefined),
                                    record("k5", 7)}
            << QStringList {"-: k1 k3 k4 k5", "/a.py: k2"};
        // Here k4 joins k1 through "d1" even though one path is empty and the other null. k2 and
        // k5 name no document and form a group of their own, apart from "d2".
        QTest::newRow("texts without a file part by their document")
            << QList<RecoveryMeta> {record("k1", QJsonValue(), "d1"), record("k2", QJsonValue()),
                                    record("k3", QJsonValue(), "d2"), record("k4", "", "d1"),
                                    record("k5", QJsonValue())}
            << QStringList {"-: k1 k4", "-: k2 k5", "-: k3"};
    }

    void snapshots_group_by_their_file()
    {
        QFETCH(QList<RecoveryMeta>, records);
        QFETCH(QStringList, groups);
        QStringList found;
        for (const RecoveryGroup &group : group_recoveries(records)) {
            QStringList keys;
            for (const RecoveryMeta &meta : group.records)
                keys.append(meta.key());
            // Each group is flattened to one string, so a single comparison covers the group
            // order, the paths and the key order.
            found.append(group.path.value_or("-") + ": " + keys.join(' '));
        }
        QCOMPARE(found, groups);
    }

    void saved_after_the_snapshot_data()
    {
        QTest::addColumn<bool>("file_exists");
        QTest::addColumn<double>("snapshot_age"); // seconds before now; 0: no time recorded
        QTest::addColumn<int>("file_age");
        QTest::addColumn<bool>("newer");

        // A snapshot 60 seconds old and a file written 30 seconds ago: the file is the newer one
        // by 30 seconds.
        QTest::newRow("file written after the snapshot") << true << 60.0 << 30 << true;
        QTest::newRow("file written before the snapshot") << true << 30.0 << 60 << false;
        // With no time to compare against, the file does not count as newer.
        QTest::newRow("snapshot without a time") << true << 0.0 << 30 << false;
        QTest::newRow("no file") << false << 60.0 << 30 << false;
    }

    void saved_after_the_snapshot()
    {
        QFETCH(bool, file_exists);
        QFETCH(double, snapshot_age);
        QFETCH(int, file_age);
        QFETCH(bool, newer);

        TempHome home;
        const QString path = home.file("f.py");
        const QDateTime now = QDateTime::currentDateTime();
        if (file_exists) {
            write_bytes(path, "x\n");
            // setFileTime() works only on an open file.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(now.addSecs(-file_age), QFileDevice::FileModificationTime));
        }
        QJsonObject object {{"key", "k"}, {"original_path", path}};
        // The timestamp is in seconds with a fraction, while Qt counts milliseconds, hence the
        // division by 1000.0. An age of 0 leaves the key out.
        if (snapshot_age > 0)
            object["timestamp"] = now.toMSecsSinceEpoch() / 1000.0 - snapshot_age;
        QCOMPARE(file_saved_after(path, RecoveryMeta {object}), newer);
    }

    void groups_are_dropped_or_asked_data()
    {
        QTest::addColumn<QStringList>("disk"); // "name=text": files in the home folder
        QTest::addColumn<QStringList>("snapshots"); // "owner=text", oldest first
        QTest::addColumn<QStringList>("open_files");
        QTest::addColumn<QStringList>("answers"); // "Yes", "No"
        QTest::addColumn<QStringList>("questions"); // owners asked about; "+" marks a newer file
        QTest::addColumn<QStringList>("restored"); // "owner=text", in the order asked
        QTest::addColumn<QStringList>("kept"); // the owners left in the store, newest first

        QTest::newRow("empty store")
            << QStringList() << QStringList() << QStringList() << QStringList() << QStringList()
            << QStringList() << QStringList();
        // The newest snapshot decides for the whole group: as it equals the file, the older,
        // different copy is dropped too, without a question.
        QTest::newRow("newest snapshot is the file's text")
            << QStringList {"a.py=x = 2\n"} << QStringList {"a.py=x = 1\n", "a.py=x = 2\n"}
            << QStringList() << QStringList() << QStringList() << QStringList() << QStringList();
        QTest::newRow("Yes keeps the newest snapshot alone")
            << QStringList {"a.py=x = 0\n"} << QStringList {"a.py=x = 1\n", "a.py=x = 2\n"}
            << QStringList() << QStringList {"Yes"} << QStringList {"a.py"}
            << QStringList {"a.py=x = 2\n"} << QStringList {"a.py"};
        QTest::newRow("No drops the group")
            << QStringList {"a.py=x = 0\n"} << QStringList {"a.py=x = 1\n", "a.py=x = 2\n"}
            << QStringList() << QStringList {"No"} << QStringList {"a.py"} << QStringList()
            << QStringList();
        // With no file to compare with, the text cannot count as already saved, so the user is
        // asked.
        QTest::newRow("deleted file")
            << QStringList() << QStringList {"gone/a.py=back\n"} << QStringList()
            << QStringList {"Yes"} << QStringList {"gone/a.py"} << QStringList {"gone/a.py=back\n"}
            << QStringList {"gone/a.py"};
        // "two" is the newest snapshot, so the texts without a file are asked about before a.py.
        // Yes restores "two" and drops "one"; No drops the copy of a.py.
        QTest::newRow("unsaved texts are one group, asked newest group first")
            << QStringList {"a.py=a\n"} << QStringList {"-=one\n", "a.py=b\n", "-=two\n"}
            << QStringList() << QStringList {"Yes", "No"} << QStringList {"-", "a.py"}
            << QStringList {"-=two\n"} << QStringList {"-"};
        // The text is already in a file the user has open, so it is dropped silently. The next row
        // has the same data without the open tab, and there the question is asked.
        QTest::newRow("unsaved text in the file of an open tab")
            << QStringList {"a.py=same\n"} << QStringList {"-=same\n"} << QStringList {"a.py"}
            << QStringList() << QStringList() << QStringList() << QStringList();
        QTest::newRow("unsaved text in a file that is not open")
            << QStringList {"a.py=same\n"} << QStringList {"-=same\n"} << QStringList()
            << QStringList {"Yes"} << QStringList {"-"} << QStringList {"-=same\n"}
            << QStringList {"-"};
        // The file restored first opens a tab, so the unsaved text found in it is on disk.
        QTest::newRow("unsaved text in the file of a text restored before it")
            << QStringList {"a.py=same\n"} << QStringList {"-=same\n", "a.py=edited\n"}
            << QStringList() << QStringList {"Yes"} << QStringList {"a.py"}
            << QStringList {"a.py=edited\n"} << QStringList {"a.py"};
        QTest::newRow("file saved after the copy")
            << QStringList {"a.py=saved\n"} << QStringList {"a.py=old\n"} << QStringList()
            << QStringList {"Yes"} << QStringList {"a.py+"} << QStringList {"a.py=old\n"}
            << QStringList {"a.py"};
    }

    void groups_are_dropped_or_asked()
    {
        QFETCH(QStringList, disk);
        QFETCH(QStringList, snapshots);
        QFETCH(QStringList, open_files);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, restored);
        QFETCH(QStringList, kept);

        TempHome home;
        for (const QString &snapshot : snapshots) {
            // Only the first "=" separates, so "a.py=x = 2\n" gives the owner "a.py" and the text
            // "x = 2\n".
            const qsizetype at = snapshot.indexOf('=');
            // A moment apart, so the listing has them in writing order.
            QThread::msleep(2);
            QVERIFY(write_recovery(owner_path(home, snapshot.left(at)), snapshot.mid(at + 1)));
        }
        for (const QString &file : disk) {
            const qsizetype at = file.indexOf('=');
            write_bytes(home.file(file.left(at)), file.mid(at + 1).toUtf8());
            // A minute before the snapshots or, marked "+", after them, whatever the resolution of
            // the clock.
            const bool newer = questions.contains(file.left(at) + "+");
            QFile written(home.file(file.left(at)));
            // The time is set through a second handle, after write_bytes() has finished, so that
            // the write cannot replace it.
            QVERIFY(written.open(QIODevice::ReadWrite));
            QVERIFY(written.setFileTime(QDateTime::currentDateTime().addSecs(newer ? 60 : -60),
                                        QFileDevice::FileModificationTime));
        }
        QStringList open;
        for (const QString &file : open_files)
            open.append(home.file(file));
        ScriptedDialogs *dialogs = ScriptedDialogs::install();
        // The answers are queued in the order of the questions, so the row's first answer belongs
        // to the group asked about first.
        for (const QString &answer : answers)
            dialogs->answer_button(answer == "Yes" ? QMessageBox::Yes : QMessageBox::No);

        const QList<RestoredText> texts = recover_unsaved_work(open, nullptr);

        // The sizes are compared first, which keeps the indexing below in range and catches a
        // question the row does not expect.
        QCOMPARE(dialogs->calls.size(), questions.size());
        for (qsizetype i = 0; i < questions.size(); ++i) {
            const ScriptedDialogs::Call &call = dialogs->calls[i];
            const bool newer = questions[i].endsWith('+');
            const QString owner = questions[i].chopped(newer ? 1 : 0);
            QCOMPARE(call.kind, QString("question"));
            QCOMPARE(call.title, QString("Duvo"));
            QCOMPARE(call.text,
                     question_for(owner == "-" ? UNSAVED : home.file(owner))
                         + (newer ? DISK_NEWER : QString()));
            QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
            // When the file is newer, No is the preselected button, so that confirming without
            // reading does not bring back older text.
            QCOMPARE(call.default_button, newer ? QMessageBox::No : QMessageBox::NoButton);
        }
        QStringList found;
        for (const RestoredText &text : texts) {
            found.append(owner_name(home, text.path) + "=" + text.text);
            // Every restored text differs from its file, so each is modified.
            QVERIFY(text.modified);
            // The restored copy is the one snapshot left of its group.
            QCOMPARE(read_recovery(text.snapshot_key)->content, text.text);
        }
        QCOMPARE(found, restored);
        QCOMPARE(stored_owners(home), kept);
        // Recovery only hands back texts: whatever the answers were, the files on disk must keep
        // their content.
        for (const QString &file : disk) {
            const qsizetype at = file.indexOf('=');
            QCOMPARE(file_bytes(home.file(file.left(at))), file.mid(at + 1).toUtf8());
        }
    }
};

QTEST_MAIN(TestStartupRecovery)
#include "test_startup_recovery.moc"
