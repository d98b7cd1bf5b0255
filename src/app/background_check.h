#pragma once

#include "analysis/check.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// One request for the background thread: the text to check (absent: the text of the request
// before, ranked for another cursor line) and what it is checked as.
struct CheckJob
{
    quint64 version = 0;
    std::optional<QString> text;
    int cursor_line = 1;
    bool in_package = false;
};

struct CheckOutcome
{
    quint64 version = 0;
    int cursor_line = 1;
    analysis::CheckResult result;
};

// A thread of its own with a Checker of its own, for the checks that would hold the window up.
// The Checker is made, used and destroyed on that thread only; the window's thread hands it a
// copy of the text and takes a copy of the result back.
//
// One job at a time: the owner starts the next one once it took the outcome of the last. An
// owner that goes away never waits for a running check: the thread finishes it alone, drops the
// outcome and ends.
class BackgroundCheck : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundCheck(QObject *parent = nullptr);
    ~BackgroundCheck() override;

    // A job was started and its outcome not taken yet.
    bool is_busy() const { return _busy; }
    void start(CheckJob job);
    // The outcome of the started job once it is there, waiting for it at most `timeout_ms`
    // (0: only when it is there already). Taking it ends the job.
    std::optional<CheckOutcome> take_outcome(int timeout_ms = 0);

    // Background threads still alive in the process, also those whose owner went away. The
    // program ends without running the static destructors while one of them still checks.
    static int live_threads();
    // Whether the application's end waits for the checks still running (the default, so no
    // check outlives the static data it reads). A program that ends with _Exit when threads are
    // left turns the wait off, so quitting never waits for a check.
    static void set_exit_waits(bool waits);

signals:
    // The outcome of the started job is there; take_outcome gives it.
    void outcome_ready();

private:
    struct Shared;
    static void _run(std::shared_ptr<Shared> shared);
    void _deliver();

    std::shared_ptr<Shared> _shared;
    bool _busy = false;
};
