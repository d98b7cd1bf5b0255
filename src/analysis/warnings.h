#pragma once

#include "analysis/issue_span.h"

#include <QList>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

// Warnings: code the interpreter runs but that is probably wrong. A name no scope defines where
// it is loaded, an import or a function's variable never used, an import or function bound again
// before any use, an f-string without placeholders, `is` with a literal. They are a kind of their
// own beside the issues: they never count in the issue total and never stop a run.

namespace analysis {

class NameTable;
struct ScopeFacts;

// The scope facts of one piece of the text and the 0-based line the piece begins on.
struct PlacedFacts
{
    const ScopeFacts *facts;
    int first_line;
};

struct Warnings
{
    QList<IssueSpan> spans; // 0-based columns, end one past, as name spans
    QStringList messages; // one per span, in the same order
};

// Puts the facts of all pieces of a module together. It remembers what it learnt about names
// (which are built-ins, which a module name is close to) from one join to the next.
class WarningJoin
{
public:
    WarningJoin();
    ~WarningJoin();
    WarningJoin(const WarningJoin &) = delete;
    WarningJoin &operator=(const WarningJoin &) = delete;

    // Forgets what it learnt: the names are numbered afresh.
    void clear();

    // The warnings of the module made of `pieces` (in text order), sorted by place, without
    // those at a place an issue marks already. `in_package`: the text is a package's
    // __init__.py, which has `__path__` and may list submodules in `__all__`.
    Warnings join(const std::vector<PlacedFacts> &pieces, const NameTable &names, bool in_package,
                  const QList<IssueSpan> &keyword_errors, const QList<IssueSpan> &name_errors);

private:
    struct State;
    std::unique_ptr<State> _state;
};

// Whether a module can load `name` without defining it: the interpreter's `builtins` (CPython
// 3.13, with WindowsError of its Windows build) and the attributes every module has.
bool is_interpreter_builtin(QStringView name);
// A dunder name of the interpreter's built-ins that a module has of its own (__name__, __file__).
bool is_module_attribute(QStringView name);

} // namespace analysis
