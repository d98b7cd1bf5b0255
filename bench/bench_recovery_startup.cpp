// Start-up recovery over a large store: every snapshot belongs to a file of its own, half of them
// equal to the file on disk (dropped without a question), half different (to be offered). The
// store is read once, grouped, each group's newest text compared with its file and the dropped
// groups removed by their keys on a worker thread, as start-up does it; beside it, in the same run,
// the time it takes merely to read every file involved, and the way of removing each group by its
// path, which lists the whole store again for every group, on a smaller store.
//
//   bench_recovery_startup [pairs]

#include "core/file_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>

namespace {

const int DEFAULT_PAIRS = 10'000;
// The removal by path reads the store once per group, so it is measured on fewer pairs.
const int BY_PATH_PAIRS = 500;
const double STARTUP_BUDGET_MS = 1000;

// A store of `pairs` snapshots of distinct files in `folder`; every other one equals its file.
void fill_store(const QString &folder, int pairs)
{
    QDir(*_recovery_dir()).removeRecursively();
    for (int i = 0; i < pairs; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("file%1.py").arg(i));
        const QString text = QStringLiteral("value = %1\nprint(value)\n").arg(i);
        write_file(path, text);
        write_recovery(path, i % 2 ? text + QStringLiteral("# edited\n") : text);
    }
}

bool file_holds(const QString &path, const QString &text)
{
    const std::optional<QString> on_disk = read_file(path);
    return on_disk && *on_disk == text;
}

struct Startup
{
    double ms = 0;
    double listing_ms = 0;
    double comparing_ms = 0;
    double removing_ms = 0;
    int offered = 0;
    int dropped = 0;
};

// What start-up recovery does before its first question, through the store's own operations.
Startup recover_by_keys()
{
    Startup result;
    QElapsedTimer timer;
    timer.start();
    const QList<RecoveryMeta> records = list_recoveries().value_or(QList<RecoveryMeta>());
    result.listing_ms = timer.nsecsElapsed() / 1e6;
    QList<RecoveryMeta> dropped;
    for (const SnapshotGroup &group : group_recoveries(records)) {
        const RecoveredText snapshot = read_recovery(group.records.first());
        if (group.path && file_holds(*group.path, snapshot.content)) {
            dropped += group.records;
            ++result.dropped;
        } else {
            ++result.offered;
        }
    }
    result.comparing_ms = timer.nsecsElapsed() / 1e6 - result.listing_ms;
    remove_recoveries_in_background(dropped);
    result.ms = timer.nsecsElapsed() / 1e6;
    QThreadPool::globalInstance()->waitForDone();
    result.removing_ms = timer.nsecsElapsed() / 1e6 - result.ms;
    return result;
}

// The same with each dropped group removed by its path.
Startup recover_by_paths()
{
    Startup result;
    QElapsedTimer timer;
    timer.start();
    const QList<RecoveryMeta> records = list_recoveries().value_or(QList<RecoveryMeta>());
    for (const SnapshotGroup &group : group_recoveries(records)) {
        const std::optional<RecoveredText> snapshot = read_recovery(group.records.first().key());
        if (group.path && snapshot && file_holds(*group.path, snapshot->content)) {
            remove_recovery_for_path(*group.path);
            ++result.dropped;
        } else {
            ++result.offered;
        }
    }
    result.ms = timer.nsecsElapsed() / 1e6;
    return result;
}

// Every file start-up touches, read once with nothing else done.
double read_everything(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (const QString &base : {*_recovery_dir(), folder}) {
        const QDir dir(base);
        for (const QString &name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll().size();
        }
    }
    return bytes > 0 ? timer.nsecsElapsed() / 1e6 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    const int pairs
        = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : DEFAULT_PAIRS;
    QTemporaryDir files;

    fill_store(files.path(), pairs);
    const double reading = read_everything(files.path());
    const Startup by_keys = recover_by_keys();
    std::printf("%d snapshot pairs of distinct files, half of them equal to their file\n", pairs);
    std::printf("  reading every file once             %8.0f ms\n", reading);
    std::printf("  start-up recovery (read once, keys) %8.0f ms  = %.2f x the reading; %d dropped,"
                " %d to offer; %s the %.0f ms budget\n",
                by_keys.ms, by_keys.ms / reading, by_keys.dropped, by_keys.offered,
                by_keys.ms <= STARTUP_BUDGET_MS ? "within" : "OVER", STARTUP_BUDGET_MS);
    std::printf("    listing %.0f ms, reading and comparing %.0f ms; then removing on a worker "
                "thread %.0f ms\n",
                by_keys.listing_ms, by_keys.comparing_ms, by_keys.removing_ms);

    const int small = std::min(pairs, BY_PATH_PAIRS);
    fill_store(files.path(), small);
    const Startup small_by_keys = recover_by_keys();
    fill_store(files.path(), small);
    const Startup small_by_paths = recover_by_paths();
    std::printf("%d pairs:\n", small);
    std::printf("  read once, removed by keys          %8.0f ms\n", small_by_keys.ms);
    std::printf("  each group removed by its path      %8.0f ms  (lists the store per group)\n",
                small_by_paths.ms);
    return 0;
}
