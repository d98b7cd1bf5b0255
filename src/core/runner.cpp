#include "core/runner.h"

PythonRunner::PythonRunner(QObject *parent)
    : QObject(parent)
{
}

PythonRunner::~PythonRunner() = default;

void PythonRunner::run_file(const QString &, const QString &) { }

void PythonRunner::stop() { }

void PythonRunner::write_input(const QString &) { }

bool PythonRunner::is_running() const
{
    return false;
}

void PythonRunner::_handle_output() { }

void PythonRunner::_handle_finished(int, QProcess::ExitStatus) { }
