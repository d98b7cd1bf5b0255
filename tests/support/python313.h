#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// CPython 3.13, the reference the Python tests compare with: found under the install prefix the
// build names (the CMake cache variable DUVO_PYTHON313_PREFIX, handed to the tests in the
// environment), or else the one `pyenv prefix 3.13.0` names.
struct Python313
{
    QString program; // the interpreter itself
    QString library; // its standard library folder, the corpus the tests read
    // For the interpreter's child processes: pyenv's shims, if any, pick 3.13.0 too.
    QProcessEnvironment environment;
};

std::optional<Python313> find_python313();
