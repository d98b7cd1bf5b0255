#pragma once

#include <QStringView>

#include <vector>

namespace python {
struct Node;
}

// The scopes of a piece of a module made of whole top-level statements, resolved as the
// interpreter resolves names: module, class (whose names its methods do not see), function,
// lambda, comprehension (the first iterable belongs to the enclosing scope), type parameters,
// `global` and `nonlocal`, `del`, the names of `except ... as` and of match patterns.
//
// Everything below the module is settled inside the piece. What needs the whole module (which
// module names exist, whether an import is used anywhere, names defined later than a function
// that uses them) is left as facts: the module-level bindings and loads in the order they run,
// and the loads of function bodies and string annotations, which run when the module is
// complete. The join (warnings.h) puts the facts of all pieces together.

namespace analysis {

class NameTable;

// What a warning says.
enum class WarningKind : unsigned char {
    UndefinedName,
    UnusedImport,
    UnusedVariable,
    Redefined, // an import or a function bound again before any use
    FStringWithoutPlaceholders,
    IsLiteral, // `is` or `is not` with a literal
};

// Where in the piece: the line counted from the piece's first line (1-based), 0-based columns,
// the end one past the last unit (clipped to the end of the line for longer constructs).
struct Place
{
    int line = 0;
    int start = 0;
    int end = 0;
};

// What a name was bound by.
enum class BindingKind : unsigned char {
    Plain, // a parameter, a loop or unpacking target: never reported
    Assignment, // reported when a function never reads it
    Annotation, // `x: int` with no value: binds nothing a load can see
    Import,
    SubmoduleImport, // `import a.b` binds `a`
    StarImport, // `from m import *`, under a name of its own ("m.*")
    FutureImport,
    Function,
    Class,
    Export, // `__all__` holding a list of strings
    Global, // declared `global` in a function: exists in the module
};

// One thing the module-level code does to a name, in the order it runs.
struct ModuleEvent
{
    enum class Kind : unsigned char { Bind, Load, Delete };
    Kind kind = Kind::Bind;
    BindingKind binding = BindingKind::Plain; // Bind
    // Load: inside a `try` whose handlers catch NameError. Delete: on a conditional branch,
    // which may not run. Bind: a function marked @overload.
    bool flag = false;
    bool postponed = false; // Load: in a postponed annotation, where bare annotations count
    int name = -1;
    Place place;
    // Bind: the innermost branch of an if, try or match holding the binding, or -1.
    int fork = -1;
    // Bind of an import: the name the warning quotes and the imported dotted name. Bind of
    // __all__: its entry in `exports`.
    int shown = -1;
    int full = -1;
    int exports = -1;
    bool extends = false; // Bind of __all__ by `+=`
    // Bind of an import under another name (`import a as b`): a use of it uses a submodule
    // import of `a` too, which made `b.sub` work.
    bool aliased = false;
    // Load: the innermost scope of the piece around the load, -1 for the module.
    int scope = -1;
};

// A load that runs once the module is complete and that no scope of the piece binds.
struct LateLoad
{
    int name;
    Place place;
    int scope; // the innermost scope of the piece around the load
    bool shielded; // inside a `try` catching NameError
    bool postponed;
};

// A warning settled inside the piece.
struct LocalWarning
{
    WarningKind kind;
    Place place;
    int name; // -1 when the message quotes none
    int scope = -1; // UndefinedName: the innermost scope around it, for a "Did you mean"
};

// A branch of an if, try or match statement: different branches never both run.
struct Fork
{
    int parent; // the fork around it, -1 for none
    int statement; // numbers the statement within the piece
    int branch;
};

struct ExportEntry
{
    int name;
    Place place;
};

struct ScopeFacts
{
    std::vector<ModuleEvent> events;
    std::vector<LateLoad> late_loads;
    std::vector<LocalWarning> warnings;
    std::vector<Fork> forks;
    // Per scope of the piece, the scope whose names a load there sees too (-1 for the module),
    // and the names bound there, for the names a "Did you mean" may offer: those of scope s are
    // scope_names[scope_name_starts[s]] up to scope_names[scope_name_starts[s + 1]].
    std::vector<int> scope_parents;
    std::vector<int> scope_names;
    std::vector<int> scope_name_starts;
    std::vector<std::vector<ExportEntry>> exports;
    // Names some function or class declares `global` (or `nonlocal`, which a nested function
    // may bind for its enclosing one): they exist once the functions have run.
    std::vector<int> globals;
    // The postponement the piece was read with, and whether it holds the import that turns it on.
    bool postponed_annotations = false;
    bool postponed_in_module = false;
    bool enables_postponed_annotations = false;
};

// Whether annotations are postponed (`from __future__ import annotations`): from the start of
// the piece on (an earlier piece imported it), and once the module is complete (any piece did).
struct Postponement
{
    bool at_start = false;
    bool in_module = false;
    bool operator==(const Postponement &) const = default;
};

// Reads the scopes of the statements below `module` (a Module node), whose text is `source`.
// Names get their numbers from `names`.
ScopeFacts read_scopes(const python::Node &module, QStringView source, NameTable &names,
                       Postponement postponement);

// Renumbers every name of `facts`: name n becomes number[n].
void renumber_names(ScopeFacts &facts, const std::vector<int> &number);

// Whether bindings in `a` and `b` (forks of the same piece, or -1) lie on branches of which at
// most one runs.
bool on_different_branches(const std::vector<Fork> &forks, int a, int b);

} // namespace analysis
