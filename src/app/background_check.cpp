#include "app/background_check.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> live_thread_count {0};
// Signalled as each thread ends, for the wait at the application's end.
std::mutex ended_lock;
std::condition_variable ended;
std::atomic<bool> exit_waits {true};
// A check longer than this at the end is left running.
constexpr int EXIT_WAIT_MS = 120'000;

// Runs as the application object goes, before any of the program's static data: a check still
// running would read the tables that go with it.
void wait_for_checks_at_exit()
{
    if (!exit_waits.load())
        return;
    std::unique_lock<std::mutex> guard(ended_lock);
    ended.wait_for(guard, std::chrono::milliseconds(EXIT_WAIT_MS),
                   [] { return live_thread_count.load() == 0; });
}

} // namespace

struct BackgroundCheck::Shared
{
    std::mutex lock;
    // The thread waits on `wake` for a job or the owner's leave; the owner on `done`.
    std::condition_variable wake;
    std::condition_variable done;
    std::optional<CheckJob> job;
    std::optional<CheckOutcome> outcome;
    // Cleared under the lock when the owner goes away: nothing is delivered to it after that.
    BackgroundCheck *owner = nullptr;
    bool thread_started = false;
};

BackgroundCheck::BackgroundCheck(QObject *parent)
    : QObject(parent), _shared(std::make_shared<Shared>())
{
    _shared->owner = this;
}

BackgroundCheck::~BackgroundCheck()
{
    {
        const std::lock_guard<std::mutex> guard(_shared->lock);
        _shared->owner = nullptr;
        _shared->job.reset();
    }
    _shared->wake.notify_all();
}

int BackgroundCheck::live_threads()
{
    return live_thread_count.load();
}

void BackgroundCheck::start(CheckJob job)
{
    Q_ASSERT(!_busy);
    _busy = true;
    {
        const std::lock_guard<std::mutex> guard(_shared->lock);
        _shared->job = std::move(job);
        if (!_shared->thread_started) {
            _shared->thread_started = true;
            if (live_thread_count++ == 0)
                qAddPostRoutine(wait_for_checks_at_exit);
            // Detached: the owner never joins a thread that may be in a long check.
            std::thread(&BackgroundCheck::_run, _shared).detach();
        }
    }
    _shared->wake.notify_all();
}

std::optional<CheckOutcome> BackgroundCheck::take_outcome(int timeout_ms)
{
    if (!_busy)
        return std::nullopt;
    std::unique_lock<std::mutex> guard(_shared->lock);
    if (timeout_ms > 0) {
        _shared->done.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                               [this] { return _shared->outcome.has_value(); });
    }
    if (!_shared->outcome)
        return std::nullopt;
    std::optional<CheckOutcome> outcome = std::move(_shared->outcome);
    _shared->outcome.reset();
    _busy = false;
    return outcome;
}

void BackgroundCheck::_deliver()
{
    // An outcome taken by a wait before this queued call came has nothing left to deliver.
    bool ready;
    {
        const std::lock_guard<std::mutex> guard(_shared->lock);
        ready = _shared->outcome.has_value();
    }
    if (ready)
        emit outcome_ready();
}

void BackgroundCheck::_run(std::shared_ptr<Shared> shared)
{
    {
        analysis::Checker checker;
        std::unique_lock<std::mutex> guard(shared->lock);
        while (true) {
            shared->wake.wait(guard, [&] { return shared->job || !shared->owner; });
            if (!shared->owner)
                break;
            CheckJob job = std::move(*shared->job);
            shared->job.reset();
            guard.unlock();

            // A copy of its own, and the shared one let go at once: the window's thread then
            // changes its text in place at the next keystroke instead of copying it.
            std::optional<QString> text;
            if (job.text)
                text = QString(job.text->constData(), job.text->size());
            job.text.reset();

            checker.set_in_package(job.in_package);
            CheckOutcome outcome;
            outcome.version = job.version;
            outcome.cursor_line = job.cursor_line;
            outcome.result = text ? checker.check(*text, job.cursor_line)
                                  : checker.check_again(job.cursor_line);
            text.reset();

            guard.lock();
            if (!shared->owner)
                break;
            shared->outcome = std::move(outcome);
            shared->done.notify_all();
            // Under the lock: the owner cannot go away while the call is queued, and a call
            // still queued when it does is dropped with it.
            QMetaObject::invokeMethod(shared->owner, &BackgroundCheck::_deliver,
                                      Qt::QueuedConnection);
        }
    }
    // Last, after the Checker and everything it held are gone.
    shared.reset();
    {
        const std::lock_guard<std::mutex> guard(ended_lock);
        --live_thread_count;
    }
    ended.notify_all();
}

void BackgroundCheck::set_exit_waits(bool waits)
{
    exit_waits = waits;
}
