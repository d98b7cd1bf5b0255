#pragma once

#include <QtGlobal>

#include <functional>

class QProcess;

// A child started as the leader of a session of its own takes everything it starts along into
// that session, so the whole tree can be ended at once: a program's forked workers, a shell
// line's pipeline. Being a session leader also detaches the child from the controlling terminal
// of the process that started Duvo, so a program that asks there (a password prompt) fails at
// once instead of waiting unseen. Elsewhere than on Unix only the child itself is reached.

// To be called before `process->start()`. `child_setup`, when given, runs in the child after it
// made its session, between fork and exec (Unix only): it may only make calls that are safe there.
void start_in_own_session(QProcess *process, const std::function<void()> &child_setup = {});

// Ends, with SIGKILL, every process still in the session `session_id` (the pid of the child
// started above), until none is left, and returns how many it ended (processes that had already
// died and wait to be reaped are not counted). The child itself counts while it is alive.
int end_session(qint64 session_id);
