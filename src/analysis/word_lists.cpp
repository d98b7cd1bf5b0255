/*
 * Defines the fixed tables of Python names and finds a module's members by a scan from the top,
 * since the table is a plain list and not a map.
 */
#include "analysis/word_lists.h"

const QStringList PYTHON_KEYWORDS = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield",
};

const QStringList PYTHON_BUILTINS = {
    "print",  "len",    "range", "str",   "int",  "float",      "bool",      "list", "dict",
    "set",    "tuple",  "open",  "input", "type", "isinstance", "enumerate", "zip",  "map",
    "filter", "sorted", "sum",   "min",   "max",  "abs",        "super",     "self",
};

const QList<ModuleMembers> MODULE_ATTRS = {
    {"os", {"listdir", "path", "getcwd", "chdir", "mkdir", "makedirs", "remove", "rename"}},
    {"sys", {"argv", "exit", "path", "stdin", "stdout", "stderr"}},
    {"math", {"sqrt", "sin", "cos", "tan", "pi", "e"}},
    {"json", {"load", "loads", "dump", "dumps"}},
    {"pathlib", {"Path", "PurePath"}},
};

// The pointer leads into MODULE_ATTRS itself, so the caller neither owns nor frees it, and it
// stays good until static data is destroyed at exit. "json" gives its four names; "JSON" gives
// nullptr.
const QStringList *module_members(const QString &module)
{
    for (const ModuleMembers &entry : MODULE_ATTRS) {
        if (entry.first == module)
            return &entry.second;
    }
    return nullptr;
}
