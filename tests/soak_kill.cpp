// Nothing lost: a user types into a file and an untitled text while autosave ticks and the file
// is saved now and then, and the machine dies (kill -9) at a random moment: while typing, in the
// middle of a snapshot write, in the middle of a save, or while the program is still starting. The
// next start must offer exactly the text of the last snapshot (or, when the kill hit the tick that
// was writing a newer one, that newer text), or nothing when no unsaved text was snapshotted; no
// snapshot it lists may be cut off; the saved file holds its old or its new text, never a mix, and
// no start changes it; no other file in the home folder changes. Each chain runs in a home folder
// of its own, every start following the last kill, and now and then the program itself (the duvo
// binary) is started on the store and killed mid-start.
//
// The offers are read from the store with the functions start-up recovery uses; the child's own
// start is held to the same reading through the questions it reports.

#include "app/recent_project.h"
#include "app/startup_recovery.h"
#include "core/file_manager.h"
#include "support/file_bytes.h"
#include "support/temp_home.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>
#include <signal.h>
#include <unistd.h>

namespace {

const QString STORE_FOLDER = QStringLiteral(".duvo_recovery");
// The program's own file outside the store: it may change, but must stay whole.
const QString RECENT_PROJECT_NAME = QStringLiteral(".duvo_recent.json");
// A file is replaced by linking its new text in beside it under a temporary name and renaming
// that over it; a kill between the two leaves the whole new text under the temporary name.
const QRegularExpression REPLACEMENT_COPY(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));

constexpr int KILLS_PER_CHAIN = 30;
// One start in PROGRAM_START_ONE_IN runs the program itself on the store first, killed at a
// random moment of its start (it would wait at its question for ever).
constexpr int PROGRAM_START_ONE_IN = 4;
constexpr int MAX_PROGRAM_LIFE_MS = 700;
// A kill at a random moment comes at most this long after the start; one aimed at the start
// itself at most MAX_START_MS after it.
constexpr int MAX_LIFE_MS = 1500;
constexpr int MAX_START_MS = 400;
// A kill aimed at a snapshot write or a save comes this long at most after its line was read.
constexpr int MAX_AIM_DELAY_US = 8000;
constexpr int MAX_AIMED_TICK = 6;
constexpr int MAX_AIMED_SAVE = 2;
// How long an aimed kill waits for its moment before it kills all the same.
constexpr int AIM_TIMEOUT_MS = 6000;
constexpr int TIMEOUT_MS = 30000;
constexpr int POLL_MS = 1;
// The start that drops a file's snapshots: how many, how often it is killed at it, and how soon
// after the first of them went.
constexpr int DROPPED_SNAPSHOTS = 2000;
constexpr int DROP_ATTEMPTS = 6;
constexpr quint32 DROP_SEED = 1;
constexpr int DROP_POLL_US = 50;
constexpr int MAX_DROP_DELAY_US = 3000;
// The saved file is large enough that writing it, and its snapshots, takes a moment to hit.
constexpr int FILE_FUNCTIONS = 3000;

QByteArray text_hash(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex();
}

QByteArray bytes_hash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

QString home_path()
{
    return QString::fromLocal8Bit(qgetenv("HOME"));
}

// What a start would find: the file's text, and per text the hash it would offer (absent: none).
struct Offers
{
    QByteArray disk;
    std::optional<QByteArray> file;
    std::optional<QByteArray> untitled;

    bool operator==(const Offers &) const = default;
};

QString describe(const std::optional<QByteArray> &hash)
{
    return hash ? QString::fromLatin1(hash->left(10)) : QStringLiteral("none");
}

QString describe(const Offers &offers)
{
    return QStringLiteral("the file holds %1, its offer: %2, the untitled offer: %3")
        .arg(QString::fromLatin1(offers.disk.left(10)), describe(offers.file),
             describe(offers.untitled));
}

// A world the kill may have left: the file's text and the newest snapshot of each text. The
// start drops a snapshot that the file already holds.
struct World
{
    QByteArray disk;
    std::optional<QByteArray> file_snapshot;
    std::optional<QByteArray> untitled_snapshot;

    Offers offers() const
    {
        Offers offers {disk, file_snapshot, untitled_snapshot};
        if (offers.file == disk)
            offers.file.reset();
        if (offers.untitled == disk)
            offers.untitled.reset();
        return offers;
    }
};

enum class Moment { Start, Typing, Snapshot, Save };
const char *const MOMENT_NAMES[] = {"start-up", "typing", "snapshot write", "save"};

// Where in a snapshot write or a save the kills came, as told by what the next start found:
// nothing written yet, part of it (the file's snapshot but not the untitled one; the saved file
// but its snapshots not yet removed), or all of it.
enum class Stage { Before, Midway, After };
const char *const STAGE_NAMES[] = {"before", "midway", "after"};

struct Figures
{
    int kills[4] = {};
    int stages[4][3] = {};
    int ticks = 0;
    int saves = 0;
    int restored = 0;
    int program_starts = 0;
    int snapshots_seen = 0;
};

// Every file of the home folder outside the store, by its path, with the hash of its bytes.
QMap<QString, QByteArray> home_files()
{
    QMap<QString, QByteArray> files;
    const QDir home(home_path());
    QDirIterator entries(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString relative = home.relativeFilePath(entries.next());
        if (!relative.startsWith(STORE_FOLDER + u'/'))
            files.insert(relative, bytes_hash(file_bytes(home.filePath(relative))));
    }
    return files;
}

class Chain
{
public:
    explicit Chain(quint32 seed) : _random(seed), _seed(seed) { }

    void run()
    {
        QVERIFY(_home.isValid());
        qputenv("HOME", _home.path().toLocal8Bit());
        _file = QDir(_home.path()).filePath("project/main.py");
        QString text;
        for (int i = 0; i < FILE_FUNCTIONS; ++i)
            text += QStringLiteral("def function_%1(value):\n    total = value + %1\n    return "
                                   "total * 2\n\n")
                        .arg(i);
        write_bytes(_file, text.toUtf8());
        write_bytes(QDir(_home.path()).filePath("project/data/notes.txt"), "keep me\n");
        write_bytes(QDir(_home.path()).filePath("letter.txt"), "Dear user,\r\n\u00e9\n");
        write_recent_project({QFileInfo(_file).path(), {_file}, _file, {}});
        _known.insert(text_hash(text));
        _worlds = {World {text_hash(text), std::nullopt, std::nullopt}};
        _user_files = home_files();

        QElapsedTimer clock;
        clock.start();
        for (int kill = 0; kill < KILLS_PER_CHAIN; ++kill) {
            const Offers offers = judge_store();
            if (QTest::currentTestFailed())
                return;
            if (_random.bounded(PROGRAM_START_ONE_IN) == 0) {
                start_program_and_kill();
                if (QTest::currentTestFailed())
                    return;
                const Offers after = judge_store();
                QVERIFY2(after == offers,
                         qPrintable("the program's start changed the store: " + describe(offers)
                                    + " became " + describe(after)));
            }
            run_child_and_kill(offers);
            if (QTest::currentTestFailed())
                return;
        }
        judge_store();
        std::printf("soak chain %u: %d kills in %.1f s (", _seed, KILLS_PER_CHAIN,
                    double(clock.elapsed()) / 1000.0);
        for (int moment = 0; moment < 4; ++moment) {
            std::printf("%s%d %s", moment ? ", " : "", _figures.kills[moment],
                        MOMENT_NAMES[moment]);
            const int *stages = _figures.stages[moment];
            if (stages[0] + stages[1] + stages[2] > 0)
                std::printf(" [%d %s, %d %s, %d %s]", stages[0], STAGE_NAMES[0], stages[1],
                            STAGE_NAMES[1], stages[2], STAGE_NAMES[2]);
        }
        std::printf("); %d ticks, %d saves, %d texts restored, %d snapshots checked, %d starts "
                    "of the program killed, %d replacement copies left\n",
                    _figures.ticks, _figures.saves, _figures.restored, _figures.snapshots_seen,
                    _figures.program_starts, int(_replacement_copies.size()));
    }

private:
    // Reads the store as the next start would and holds it to the worlds the last kill may have
    // left. Every snapshot listed must be a whole text the user had at a tick.
    Offers judge_store()
    {
        Offers offers;
        const std::optional<QString> on_disk = read_file(_file);
        if (!on_disk) {
            QTest::qFail("the saved file cannot be read", __FILE__, __LINE__);
            return offers;
        }
        offers.disk = text_hash(*on_disk);
        const std::optional<QList<RecoveryMeta>> records = list_recoveries();
        if (!records) {
            QTest::qFail("the store cannot be listed", __FILE__, __LINE__);
            return offers;
        }
        for (const RecoveryMeta &record : *records) {
            ++_figures.snapshots_seen;
            const QByteArray hash = text_hash(read_recovery(record).content);
            if (!_known.contains(hash)) {
                QTest::qFail(qPrintable(QStringLiteral("snapshot %1 holds a text the user never "
                                                       "had")
                                            .arg(record.key())),
                             __FILE__, __LINE__);
                return offers;
            }
        }
        for (const SnapshotGroup &group : group_recoveries(*records)) {
            const QByteArray hash = text_hash(read_recovery(group.records.first()).content);
            if (group.path == _file) {
                offers.file = hash;
            } else if (!group.path) {
                offers.untitled = hash;
            } else {
                QTest::qFail(qPrintable("a snapshot of another file: " + *group.path), __FILE__,
                             __LINE__);
                return offers;
            }
        }
        // As the start drops them: the file's text, or for the untitled text the open file's.
        if (offers.file == offers.disk)
            offers.file.reset();
        if (offers.untitled == offers.disk)
            offers.untitled.reset();

        QStringList possible;
        qsizetype matched = -1;
        for (qsizetype i = 0; i < _worlds.size(); ++i) {
            if (matched < 0 && _worlds[i].offers() == offers)
                matched = i;
            possible += describe(_worlds[i].offers());
        }
        if (matched >= 0 && _worlds.size() > 1) {
            const Stage stage = matched == 0    ? Stage::Before
                : matched == _worlds.size() - 1 ? Stage::After
                                                : Stage::Midway;
            ++_figures.stages[int(_last_moment)][int(stage)];
        }
        // Judged once: a start of the program in between leaves the same store.
        _worlds = {_worlds.value(matched)};
        if (matched < 0) {
            QTest::qFail(qPrintable(QStringLiteral("the store offers %1; possible were: %2")
                                        .arg(describe(offers), possible.join("; "))),
                         __FILE__, __LINE__);
            return offers;
        }
        judge_other_files();
        return offers;
    }

    // No file but the saved one and the program's own side files changes.
    void judge_other_files()
    {
        const QMap<QString, QByteArray> now = home_files();
        const QString saved = QDir(_home.path()).relativeFilePath(_file);
        for (auto it = _user_files.cbegin(); it != _user_files.cend(); ++it) {
            if (it.key() == saved || it.key() == RECENT_PROJECT_NAME)
                continue;
            QVERIFY2(now.value(it.key()) == it.value(), qPrintable(it.key() + " changed"));
        }
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (it.key() == RECENT_PROJECT_NAME || _user_files.contains(it.key())
                || _replacement_copies.contains(it.key()))
                continue;
            const QString replaced = REPLACEMENT_COPY.match(it.key()).captured(1);
            const QString copy = QDir(_home.path()).filePath(it.key());
            if (replaced == saved) {
                const std::optional<QString> text = read_file(copy);
                QVERIFY2(text && _saved_texts.contains(text_hash(*text)),
                         qPrintable(it.key() + " appeared, and holds no text that was saved"));
            } else {
                QVERIFY2(replaced == RECENT_PROJECT_NAME && read_side_file_object(copy),
                         qPrintable(it.key() + " appeared"));
            }
            _replacement_copies.insert(it.key());
        }
        const std::optional<RememberedProject> recent = read_recent_project();
        QVERIFY2(recent && recent->files.contains(_file),
                 "the remembered project no longer names the file");
    }

    void start_program_and_kill()
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(DUVO_PROGRAM, {});
        QVERIFY(program.waitForStarted(TIMEOUT_MS));
        // It waits at a question, or for the user, until it is killed.
        program.waitForFinished(_random.bounded(MAX_PROGRAM_LIFE_MS + 1));
        QVERIFY2(program.state() == QProcess::Running,
                 qPrintable("the program ended by itself: " + program.readAll()));
        QCOMPARE(::kill(pid_t(program.processId()), SIGKILL), 0);
        QVERIFY(program.waitForFinished(TIMEOUT_MS));
        ++_figures.program_starts;
    }

    enum class Aim { Random, Start, Tick, Save };
    static constexpr int AIMS = 4;

    void run_child_and_kill(const Offers &offers)
    {
        const Aim aim = Aim(_random.bounded(AIMS));
        const int aimed_count = aim == Aim::Tick ? 1 + _random.bounded(MAX_AIMED_TICK)
                                                 : 1 + _random.bounded(MAX_AIMED_SAVE);
        const QByteArray mark = aim == Aim::Tick ? "\ntick " : "\nsave ";
        const int life_ms = aim == Aim::Random ? _random.bounded(MAX_LIFE_MS + 1)
            : aim == Aim::Start                ? _random.bounded(MAX_START_MS + 1)
                                               : AIM_TIMEOUT_MS;
        const int delay_us = _random.bounded(MAX_AIM_DELAY_US + 1);

        QProcess child;
        child.start(SOAK_CHILD, {QString::number(_random.generate()), _file});
        QVERIFY(child.waitForStarted(TIMEOUT_MS));
        QByteArray journal = "\n";
        // The toolkit's chatter, shown only when something went wrong.
        QByteArray errors;
        QElapsedTimer life;
        life.start();
        while (child.state() == QProcess::Running && life.elapsed() < life_ms) {
            child.waitForReadyRead(POLL_MS);
            journal += child.readAllStandardOutput();
            errors += child.readAllStandardError();
            if ((aim == Aim::Tick || aim == Aim::Save) && journal.count(mark) >= aimed_count) {
                ::usleep(useconds_t(delay_us));
                break;
            }
        }
        const bool running = child.state() == QProcess::Running;
        if (running)
            QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(TIMEOUT_MS));
        journal += child.readAllStandardOutput();
        errors += child.readAllStandardError();
        if (running)
            follow_journal(journal, offers);
        if (!running || QTest::currentTestFailed()) {
            std::fprintf(stderr, "the child's output:\n%s\nits errors:\n%s\n", journal.constData(),
                         errors.constData());
        }
        QVERIFY2(running, "the child ended by itself");
    }

    // Replays what the child did up to its death and works out the worlds it may have left.
    void follow_journal(const QByteArray &journal, const Offers &offers)
    {
        QList<QByteArray> lines = journal.split('\n');
        // A line cut off by the kill is not a line.
        lines.removeLast();
        QStringList questions;
        World world {offers.disk, offers.file, offers.untitled};
        bool ready = false;
        std::optional<QList<QByteArray>> tick;
        std::optional<QByteArray> save;
        for (const QByteArray &line : std::as_const(lines)) {
            const QList<QByteArray> words = line.split(' ');
            const QByteArray &word = words.first();
            if (word.isEmpty())
                continue;
            if (word == "question") {
                questions += QUrl::fromPercentEncoding(words.value(1));
            } else if (word == "dialog") {
                QFAIL(qPrintable("an unexpected dialog: " + QUrl::fromPercentEncoding(line)));
            } else if (word == "doc") {
                judge_start(words, questions, offers);
                if (QTest::currentTestFailed())
                    return;
            } else if (word == "ready") {
                ready = true;
            } else if (word == "tick") {
                QCOMPARE(words.size(), 3);
                tick = words.mid(1);
                for (const QByteArray &hash : *tick)
                    _known.insert(hash);
            } else if (word == "ticked") {
                QVERIFY(tick);
                if ((*tick)[0] != "-")
                    world.file_snapshot = (*tick)[0];
                if ((*tick)[1] != "-")
                    world.untitled_snapshot = (*tick)[1];
                tick.reset();
                ++_figures.ticks;
            } else if (word == "save") {
                save = words.value(1);
                _saved_texts.insert(*save);
            } else if (word == "saved") {
                QVERIFY(save);
                world.disk = *save;
                world.file_snapshot.reset();
                save.reset();
                ++_figures.saves;
            } else {
                QFAIL(qPrintable("the child says: " + QString::fromUtf8(line)));
            }
        }

        // The worlds in the order the program makes them, each differing from the one before.
        _worlds = {world};
        const auto then = [this](const World &next) {
            if (!(next.offers() == _worlds.last().offers()))
                _worlds.append(next);
        };
        if (tick) {
            // The file's snapshot, then the untitled one, each whole or not at all.
            if ((*tick)[0] != "-")
                world.file_snapshot = (*tick)[0];
            then(world);
            if ((*tick)[1] != "-")
                world.untitled_snapshot = (*tick)[1];
            then(world);
        } else if (save) {
            // The new text takes the file's place whole; only then do its snapshots go.
            world.disk = *save;
            then(world);
            world.file_snapshot.reset();
            then(world);
        }
        _last_moment = !ready ? Moment::Start
            : tick            ? Moment::Snapshot
            : save            ? Moment::Save
                              : Moment::Typing;
        ++_figures.kills[int(_last_moment)];
    }

    // The child's start asked about exactly the offered texts, and restored them byte for byte.
    void judge_start(const QList<QByteArray> &words, const QStringList &questions,
                     const Offers &offers)
    {
        QCOMPARE(words.size(), 4);
        const int doc = words[1].toInt();
        const std::optional<QByteArray> &offer = doc == 0 ? offers.file : offers.untitled;
        const QByteArray unrestored = doc == 0 ? offers.disk : text_hash(QString());
        QCOMPARE(words[3], offer.value_or(unrestored));
        QCOMPARE(words[2], QByteArray(offer ? "1" : "0"));
        if (doc != 0)
            return;
        QStringList expected;
        if (offers.file)
            expected += recovery_question(_file, false);
        if (offers.untitled)
            expected += recovery_question(std::nullopt, false);
        QCOMPARE(questions.size(), expected.size());
        for (const QString &question : expected) {
            QVERIFY2(std::any_of(questions.begin(), questions.end(),
                                 [&](const QString &asked) { return asked.startsWith(question); }),
                     qPrintable("not asked: " + question));
        }
        _figures.restored += int(expected.size());
    }

    QTemporaryDir _home;
    QRandomGenerator _random;
    quint32 _seed;
    QString _file;
    QSet<QByteArray> _known;
    QList<World> _worlds;
    Moment _last_moment = Moment::Start;
    QMap<QString, QByteArray> _user_files;
    QSet<QByteArray> _saved_texts;
    // Whole copies a kill left beside a file being replaced; tolerated, and counted.
    QSet<QString> _replacement_copies;
    Figures _figures;
};

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT
private slots:
    void kills_lose_nothing_data()
    {
        QTest::addColumn<quint32>("seed");
        for (int chain = 0; chain < SOAK_CHAINS; ++chain)
            QTest::addRow("chain %d", chain) << quint32(chain + 1);
    }

    void kills_lose_nothing()
    {
        QFETCH(quint32, seed);
        const QByteArray home = qgetenv("HOME");
        Chain(seed).run();
        qputenv("HOME", home);
    }

    // The start drops the snapshots of a file that already holds the newest of them; killed while
    // it removes them, it must leave the newest (dropped again next time) or nothing, never an
    // older text in its place to be offered over the saved file.
    void start_killed_while_dropping_offers_nothing_older()
    {
        TempHome home;
        const QString file = home.file("project/main.py");
        const QString saved = QStringLiteral("saved = True\n");
        write_bytes(file, saved.toUtf8());
        write_recent_project({QFileInfo(file).path(), {file}, file, {}});
        const std::optional<QString> store = _recovery_dir();
        QVERIFY(store);
        QRandomGenerator random(DROP_SEED);
        int cut_short = 0;
        for (int attempt = 0; attempt < DROP_ATTEMPTS; ++attempt) {
            QStringList metadata;
            for (int i = 0; i < DROPPED_SNAPSHOTS; ++i) {
                const QString key = recovery_key(recovery_key_source(file, i + 1));
                const QString content = QDir(*store).filePath(key + ".py");
                write_bytes(content,
                            i + 1 < DROPPED_SNAPSHOTS
                                ? QStringLiteral("older = %1\n").arg(i).toUtf8()
                                : saved.toUtf8());
                metadata += QDir(*store).filePath(key + ".json");
                write_bytes(metadata.last(), RecoveryMeta::json_text(key, file, i + 1, content));
            }

            QProcess program;
            program.setProcessChannelMode(QProcess::MergedChannels);
            program.start(DUVO_PROGRAM, {});
            QVERIFY(program.waitForStarted(TIMEOUT_MS));
            QElapsedTimer life;
            life.start();
            while (QFileInfo::exists(metadata.first()) && QFileInfo::exists(metadata.last())
                   && life.elapsed() < TIMEOUT_MS)
                ::usleep(DROP_POLL_US);
            ::usleep(useconds_t(random.bounded(MAX_DROP_DELAY_US + 1)));
            QVERIFY2(program.state() == QProcess::Running,
                     qPrintable("the program ended by itself: " + program.readAll()));
            QCOMPARE(::kill(pid_t(program.processId()), SIGKILL), 0);
            QVERIFY(program.waitForFinished(TIMEOUT_MS));

            const std::optional<QList<RecoveryMeta>> records = list_recoveries();
            QVERIFY(records);
            if (!records->isEmpty()) {
                QCOMPARE(read_recovery(records->first()).content, saved);
                cut_short += records->size() < DROPPED_SNAPSHOTS;
            }
            remove_recoveries(*records);
        }
        std::printf("soak drop: %d of %d starts killed while removing %d snapshots\n", cut_short,
                    DROP_ATTEMPTS, DROPPED_SNAPSHOTS);
    }
};

QTEST_GUILESS_MAIN(TestSoak)
#include "soak_kill.moc"
