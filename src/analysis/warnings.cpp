/*
 * Turns the scope facts of a module's pieces into one sorted list of warnings. The join replays
 * the module-level events in text order, tracking which binding each name has at that point and
 * whether it was used. It then answers the late loads from the final bindings, checks `__all__`
 * and looks for unused imports. What remains after filtering gets its message, with a close name
 * where one is found. Name numbers index the tables throughout, including those kept in State
 * between joins, so a number must keep its meaning until clear() is called.
 */
#include "analysis/warnings.h"

#include "analysis/name_table.h"
#include "analysis/scopes.h"
#include "python/closest_match.h"

#include <QString>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace analysis {

namespace {

// CPython 3.13's dir(builtins), WindowsError (a built-in of the Windows build, where Duvo runs
// first) and the module attributes every module has, in code-point order. `__path__` exists
// in packages only.
// clang-format off
constexpr std::array INTERPRETER_BUILTINS = {
    u"ArithmeticError", u"AssertionError", u"AttributeError", u"BaseException",
    u"BaseExceptionGroup", u"BlockingIOError", u"BrokenPipeError", u"BufferError", u"BytesWarning",
    u"ChildProcessError", u"ConnectionAbortedError", u"ConnectionError", u"ConnectionRefusedError",
    u"ConnectionResetError", u"DeprecationWarning", u"EOFError", u"Ellipsis", u"EncodingWarning",
    u"EnvironmentError", u"Exception", u"ExceptionGroup", u"False", u"FileExistsError",
    u"FileNotFoundError", u"FloatingPointError", u"FutureWarning", u"GeneratorExit", u"IOError",
    u"ImportError", u"ImportWarning", u"IndentationError", u"IndexError", u"InterruptedError",
    u"IsADirectoryError", u"KeyError", u"KeyboardInterrupt", u"LookupError", u"MemoryError",
    u"ModuleNotFoundError", u"NameError", u"None", u"NotADirectoryError", u"NotImplemented",
    u"NotImplementedError", u"OSError", u"OverflowError", u"PendingDeprecationWarning",
    u"PermissionError", u"ProcessLookupError", u"PythonFinalizationError", u"RecursionError",
    u"ReferenceError", u"ResourceWarning", u"RuntimeError", u"RuntimeWarning",
    u"StopAsyncIteration", u"StopIteration", u"SyntaxError", u"SyntaxWarning", u"SystemError",
    u"SystemExit", u"TabError", u"TimeoutError", u"True", u"TypeError", u"UnboundLocalError",
    u"UnicodeDecodeError", u"UnicodeEncodeError", u"UnicodeError", u"UnicodeTranslateError",
    u"UnicodeWarning", u"UserWarning", u"ValueError", u"Warning", u"WindowsError",
    u"ZeroDivisionError", u"_IncompleteInputError", u"__annotations__", u"__build_class__",
    u"__builtins__", u"__debug__", u"__doc__", u"__file__", u"__import__", u"__loader__",
    u"__name__", u"__package__", u"__spec__", u"abs", u"aiter", u"all", u"anext", u"any", u"ascii",
    u"bin", u"bool", u"breakpoint", u"bytearray", u"bytes", u"callable", u"chr", u"classmethod",
    u"compile", u"complex", u"copyright", u"credits", u"delattr", u"dict", u"dir", u"divmod",
    u"enumerate", u"eval", u"exec", u"exit", u"filter", u"float", u"format", u"frozenset",
    u"getattr", u"globals", u"hasattr", u"hash", u"help", u"hex", u"id", u"input", u"int",
    u"isinstance", u"issubclass", u"iter", u"len", u"license", u"list", u"locals", u"map", u"max",
    u"memoryview", u"min", u"next", u"object", u"oct", u"open", u"ord", u"pow", u"print",
    u"property", u"quit", u"range", u"repr", u"reversed", u"round", u"set", u"setattr", u"slice",
    u"sorted", u"staticmethod", u"str", u"sum", u"super", u"tuple", u"type", u"vars", u"zip",
};
// clang-format on

const QString UNDEFINED = QStringLiteral("Line %1: '%2' is not defined.");
const QString UNDEFINED_CLOSE = QStringLiteral("Line %1: '%2' is not defined. Did you mean '%3'?");
const QString UNUSED_IMPORT = QStringLiteral("Line %1: '%2' is imported but never used.");
const QString UNUSED_VARIABLE = QStringLiteral("Line %1: '%2' is assigned but never used.");
const QString REDEFINED = QStringLiteral("Line %1: '%2' is redefined before its first use.");
const QString FSTRING = QStringLiteral("Line %1: This f-string has no placeholders.");
const QString IS_LITERAL
    = QStringLiteral("Line %1: 'is' compares identity; use '==' with a literal.");

// FutureImport is not among these kinds, so such a binding is never reported as unused, nor as an
// import that was redefined.
bool is_import(BindingKind kind)
{
    return kind == BindingKind::Import || kind == BindingKind::SubmoduleImport
        || kind == BindingKind::StarImport;
}

// A module-level binding while the join runs through the module.
struct Bound
{
    BindingKind kind;
    // A use of an aliased binding also counts as a use of whatever the name `full` is bound to at
    // that moment.
    bool aliased;
    // Carried over from the binding it replaces, so it tells whether the name was used so far, not
    // just this binding.
    bool used;
    bool overload;
    // Index into `pieces`, or -1 for a binding made from a `global` declaration.
    int piece;
    // A position in the forks of its own piece, so two of them can be compared only when `piece`
    // is the same.
    int fork;
    int name;
    // The name number that the unused-import message prints, which may differ from `name`.
    int shown;
    int full;
    int line, start, end; // in the whole text
    int exports; // Export: the entry of the export lists it holds
};

struct Found
{
    WarningKind kind;
    int line, start, end;
    int name;
    int piece = -1; // UndefinedName: where to look for close names
    // Index into the scope tables of `piece`, where the search for close names starts and then
    // goes outward; -1 skips that search.
    int scope = -1;
};

// The exact place of an issue, used to look up whether a warning sits on the same one.
struct SpanKey
{
    int line, start, end;
    bool operator==(const SpanKey &) const = default;
};
struct SpanKeyHash
{
    size_t operator()(const SpanKey &k) const
    {
        return (size_t(uint32_t(k.line)) << 32) ^ (size_t(uint32_t(k.start)) << 16)
            ^ size_t(uint32_t(k.end));
    }
};

} // namespace

// A binary search, so the table must stay in code-point order: an entry put in the wrong place may
// not be found.
bool is_interpreter_builtin(QStringView name)
{
    const auto at = std::lower_bound(
        INTERPRETER_BUILTINS.begin(), INTERPRETER_BUILTINS.end(), name,
        [](const char16_t *entry, QStringView wanted) { return QStringView(entry) < wanted; });
    // lower_bound gives the first entry not less than the name, which need not be equal: `prinx`
    // lands on `property` and is refused here.
    return at != INTERPRETER_BUILTINS.end() && QStringView(*at) == name;
}

bool is_module_attribute(QStringView name)
{
    // The underscores alone are not enough: `__path__` has them but is not in the table, so it
    // gives false.
    return name.startsWith(u"__") && name.endsWith(u"__") && is_interpreter_builtin(name);
}

struct WarningJoin::State
{
    // Per name number, learnt once: 0 unknown, 1 a built-in, 2 not.
    std::vector<unsigned char> builtin;
    // Per name number, its closest built-in (an index of INTERPRETER_BUILTINS), -1 for none, -2
    // not yet known.
    std::vector<int> close_builtin;
    // The names bound at module level when `close_module` was filled, and per name number its
    // closest among them (a name number), -1 for none, -2 not yet known.
    std::vector<int> module_names;
    // The texts of `module_names`, refilled together with it.
    QStringList module_name_texts;
    std::vector<int> close_module;

    // Reused from join to join.
    std::vector<int> current; // per name number, the binding in `bound` the module has now
    // The names that got a binding in the last join. Resetting only these entries of `current`
    // saves clearing the whole table. A name deleted and bound again is recorded again.
    std::vector<int> touched;

    bool is_builtin(const NameTable &names, int id)
    {
        if (size_t(id) >= builtin.size())
            builtin.resize(size_t(names.size()), 0);
        // The reference is taken after the resize, which could otherwise move the element away
        // from under it.
        unsigned char &known = builtin[size_t(id)];
        if (!known)
            known = is_interpreter_builtin(names.name(id)) ? 1 : 2;
        return known == 1;
    }
};

WarningJoin::WarningJoin() : _state(std::make_unique<State>()) { }
// Defined here because unique_ptr needs the complete State to delete it.
WarningJoin::~WarningJoin() = default;

void WarningJoin::clear()
{
    // This also drops `current` and `touched`, which are indexed by name number just like the
    // caches.
    _state = std::make_unique<State>();
}

namespace {

// Whether binding `fresh` of a name replaces the module's import or function `old` before any
// use of it.
bool redefines_unused(const Bound &old, const Bound &fresh, QStringView name,
                      const std::vector<Fork> *forks)
{
    // A bare annotation gives the name no value, so it replaces nothing.
    if (old.used || old.overload || fresh.kind == BindingKind::Annotation)
        return false;
    // Only imports and functions are reported when bound again; giving a plain variable a new
    // value is ordinary code.
    const bool old_import = is_import(old.kind);
    if (!old_import && old.kind != BindingKind::Function)
        return false;
    // A function called `_` may be bound again without a warning, while an import bound to `_`
    // still gets one.
    if (name == u"_" && !old_import)
        return false;
    // `import a.b` and `import a.c` both bind `a`, yet the second does not undo the first. With a
    // submodule import on either side, only another import with the same `full` counts as a
    // redefinition.
    if ((fresh.kind == BindingKind::SubmoduleImport || old.kind == BindingKind::SubmoduleImport)
        && !(is_import(fresh.kind) && fresh.full == old.full))
        return false;
    // A `try: import x` / `except ImportError: x = None` pair never both run.
    return !(old.piece == fresh.piece && forks
             && on_different_branches(*forks, old.fork, fresh.fork));
}

} // namespace

Warnings WarningJoin::join(const std::vector<PlacedFacts> &pieces, const NameTable &names,
                           bool in_package, const QList<IssueSpan> &keyword_errors,
                           const QList<IssueSpan> &name_errors)
{
    State &s = *_state;
    const size_t name_count = size_t(names.size());
    // Only names added since the last join get the initial -1 here; the loop below resets those
    // the last join bound. This relies on the number of names not shrinking between joins without
    // a clear().
    s.current.resize(name_count, -1);
    for (int id : s.touched)
        s.current[size_t(id)] = -1;
    s.touched.clear();

    // Other tables refer to bindings by index, not by pointer, because this vector grows during
    // the join and may move its elements.
    std::vector<Bound> bound;
    std::vector<std::vector<std::pair<int, Place>>> export_lists; // names with whole-text places
    std::vector<Found> found;
    std::vector<int> stars; // the star imports' bindings
    bool star_seen = false;
    bool postponed_anywhere = false;
    std::vector<char> declared_global(name_count, 0);
    std::vector<int> module_names; // bound at module level, for "Did you mean"

    for (const PlacedFacts &piece : pieces) {
        // One piece that enables postponed annotations does so for the late loads of all pieces,
        // whichever comes first.
        postponed_anywhere = postponed_anywhere || piece.facts->enables_postponed_annotations;
        for (int id : piece.facts->globals)
            declared_global[size_t(id)] = 1;
    }

    // A load the module scope does not answer.
    const auto unresolved
        = [&](int name, const Place &place, int first_line, int piece, int scope, bool shielded) {
              // Built-ins are tested before star imports, so loading `print` does not count as a
              // use of a star import.
              if (s.is_builtin(names, name))
                  return;
              // The name may come from any star import seen so far, so all of them count as used
              // and nothing is reported. During the event pass, that means only those earlier in
              // the text.
              if (star_seen) {
                  for (int index : stars)
                      bound[size_t(index)].used = true;
                  return;
              }
              if (in_package && names.name(name) == u"__path__")
                  return;
              // Tested after the star imports, so a shielded load still counts as a use of them.
              if (shielded)
                  return;
              found.push_back({WarningKind::UndefinedName, place.line + first_line, place.start,
                               place.end, name, piece, scope});
          };
    // Answers a load from the module's current binding and marks it used. False means the module
    // has no value for the name at this point, and the caller goes on to `unresolved`.
    const auto resolve = [&](int name, bool postponed) {
        const int index = s.current[size_t(name)];
        if (index < 0)
            return false;
        Bound &binding = bound[size_t(index)];
        // A name that is only annotated has no value yet, so just a postponed load may find it.
        if (binding.kind == BindingKind::Annotation && !postponed)
            return false;
        binding.used = true;
        // `full` serves as an index here without a check, so an aliased binding must have a valid
        // name number in it.
        if (binding.aliased && s.current[size_t(binding.full)] >= 0)
            bound[size_t(s.current[size_t(binding.full)])].used = true;
        return true;
    };

    // Order matters: `current` holds the bindings as they stand at each event, so a module-level
    // load of `x` before the line that binds it is unresolved, even though `x` exists later.
    for (size_t p = 0; p < pieces.size(); ++p) {
        const ScopeFacts &facts = *pieces[p].facts;
        const int first_line = pieces[p].first_line;
        for (const ModuleEvent &event : facts.events) {
            switch (event.kind) {
            case ModuleEvent::Kind::Bind: {
                // A future import starts out as used, since it takes effect without any load of
                // its name.
                Bound fresh {event.binding,
                             event.aliased,
                             event.binding == BindingKind::FutureImport,
                             event.flag,
                             int(p),
                             event.fork,
                             event.name,
                             event.shown,
                             event.full,
                             event.place.line + first_line,
                             event.place.start,
                             event.place.end,
                             -1};
                const int existing = s.current[size_t(event.name)];
                if (event.binding == BindingKind::Export) {
                    // An extending export starts from a copy of the list before it: `a` extended
                    // by `b` gives `a`, `b`. Without an earlier export list to extend, it starts
                    // empty.
                    std::vector<std::pair<int, Place>> list;
                    if (event.extends && existing >= 0
                        && bound[size_t(existing)].kind == BindingKind::Export)
                        list = export_lists[size_t(bound[size_t(existing)].exports)];
                    for (const ExportEntry &entry : facts.exports[size_t(event.exports)]) {
                        Place place = entry.place;
                        // Converted to whole-text lines now, because the later pass over the list
                        // no longer knows which piece an entry came from.
                        place.line += first_line;
                        list.push_back({entry.name, place});
                    }
                    export_lists.push_back(std::move(list));
                    fresh.exports = int(export_lists.size()) - 1;
                }
                // A star import has no single name to offer as a close match.
                if (event.binding != BindingKind::StarImport)
                    module_names.push_back(event.name);
                if (existing >= 0) {
                    // This reference must not be used after the push_back below, which may move
                    // the elements of `bound`.
                    const Bound &old = bound[size_t(existing)];
                    if (redefines_unused(old, fresh, names.name(event.name),
                                         old.piece == int(p) ? &facts.forks : nullptr))
                        found.push_back({WarningKind::Redefined, fresh.line, fresh.start, fresh.end,
                                         event.name});
                    // A use of the old binding counts for the new one too: import `x`, use it,
                    // import it again, and the second import is not reported as unused.
                    fresh.used = fresh.used || old.used;
                    // The annotation leaves the earlier binding in place, with its value and its
                    // `used` flag.
                    if (event.binding == BindingKind::Annotation)
                        break;
                } else {
                    // Without this record, the binding would still be in `current` when the next
                    // join starts.
                    s.touched.push_back(event.name);
                }
                bound.push_back(fresh);
                s.current[size_t(event.name)] = int(bound.size()) - 1;
                if (event.binding == BindingKind::StarImport) {
                    star_seen = true;
                    stars.push_back(int(bound.size()) - 1);
                }
                break;
            }
            case ModuleEvent::Kind::Load:
                // The event's `flag` depends on its kind: for a load it means shielded, for a
                // binding it means overload.
                if (!resolve(event.name, event.postponed))
                    unresolved(event.name, event.place, first_line, int(p), event.scope,
                               event.flag);
                break;
            // Once a name is deleted, later loads no longer find it. An import deleted for good is
            // not reported as unused either, as that check sees only current bindings.
            case ModuleEvent::Kind::Delete:
                // A built-in the module did not bind cannot be deleted from it; its own
                // attributes (__file__, __doc__, ...) can.
                if (s.current[size_t(event.name)] >= 0)
                    s.current[size_t(event.name)] = -1;
                else if (!is_module_attribute(names.name(event.name)))
                    found.push_back({WarningKind::UndefinedName, event.place.line + first_line,
                                     event.place.start, event.place.end, event.name, int(p),
                                     event.scope});
                break;
            }
        }
    }

    // The functions have run: what they declared global exists.
    for (size_t id = 0; id < name_count; ++id) {
        if (declared_global[id] && s.current[id] < 0) {
            bound.push_back(
                {BindingKind::Global, false, true, false, -1, -1, int(id), -1, -1, 0, 0, 0, -1});
            s.current[id] = int(bound.size()) - 1;
            s.touched.push_back(int(id));
            module_names.push_back(int(id));
        }
    }
    // Late loads wait until all events of all pieces are done, so a load in the first piece may be
    // answered by a binding in the last. They see the final bindings: a name deleted at the end is
    // missing for them.
    for (size_t p = 0; p < pieces.size(); ++p) {
        const ScopeFacts &facts = *pieces[p].facts;
        for (const LateLoad &load : facts.late_loads) {
            if (!resolve(load.name, load.postponed || postponed_anywhere))
                unresolved(load.name, load.place, pieces[p].first_line, int(p), load.scope,
                           load.shielded);
        }
        for (const LocalWarning &warning : facts.warnings)
            found.push_back({warning.kind, warning.place.line + pieces[p].first_line,
                             warning.place.start, warning.place.end, warning.name, int(p),
                             warning.scope});
    }

    // __all__: its names count as used, and each must exist.
    std::vector<char> exported(name_count, 0);
    // Searches just the names bound in this join; -1 when `__all__` is not among them.
    const int all_name = [&] {
        for (int id : s.touched) {
            if (names.name(id) == u"__all__")
                return id;
        }
        return -1;
    }();
    // Only the last binding counts. If `__all__` was deleted or last bound to something other than
    // a readable list, its names are neither checked nor taken as uses.
    if (all_name >= 0 && s.current[size_t(all_name)] >= 0
        && bound[size_t(s.current[size_t(all_name)])].kind == BindingKind::Export) {
        const auto &list = export_lists[size_t(bound[size_t(s.current[size_t(all_name)])].exports)];
        for (const auto &[name, place] : list) {
            if (size_t(name) < exported.size())
                exported[size_t(name)] = 1;
            if (s.current[size_t(name)] >= 0 || s.is_builtin(names, name))
                continue;
            // As with loads, a missing name may come from a star import, so all of those count as
            // used.
            if (star_seen) {
                for (int index : stars)
                    bound[size_t(index)].used = true;
            } else if (!in_package) {
                // No piece or scope is given, so close names for this entry come only from the
                // module and the built-ins.
                found.push_back(
                    {WarningKind::UndefinedName, place.line, place.start, place.end, name});
            }
        }
    }

    // Walks the final bindings, so an import replaced by a later binding is not reported here but,
    // where it applies, as redefined.
    for (int id : s.touched) {
        const int index = s.current[size_t(id)];
        if (index < 0)
            continue;
        const Bound &binding = bound[size_t(index)];
        if (is_import(binding.kind) && !binding.used && !exported[size_t(id)])
            found.push_back({WarningKind::UnusedImport, binding.line, binding.start, binding.end,
                             binding.shown});
    }

    // Names a function declares global are defined wherever they are used.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const Found &f) {
                                   return f.kind == WarningKind::UndefinedName
                                       && declared_global[size_t(f.name)];
                               }),
                found.end());

    // A place an issue marks already gets no warning.
    std::unordered_set<SpanKey, SpanKeyHash> issues;
    for (const QList<IssueSpan> *list : {&keyword_errors, &name_errors}) {
        // An issue without an end is stored as an empty span at its start.
        for (const IssueSpan &span : *list)
            issues.insert({span.line, span.start, span.end.value_or(span.start)});
    }
    if (!issues.empty()) {
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const Found &f) {
                                       // The places must match exactly: an issue at columns 4 to 7
                                       // hides a warning at 4 to 7 of the same line, but not one
                                       // at 4 to 9.
                                       return issues.count({f.line, f.start, f.end}) > 0;
                                   }),
                    found.end());
    }

    // "Did you mean": the names of the scopes around, the module's and the built-ins.
    std::sort(module_names.begin(), module_names.end());
    // unique() removes only neighbours, and the binary search in `closest` needs sorted numbers.
    // The fixed order also makes the comparison with the previous join's names meaningful.
    module_names.erase(std::unique(module_names.begin(), module_names.end()), module_names.end());
    bool any_undefined = false;
    for (const Found &f : found)
        any_undefined = any_undefined || f.kind == WarningKind::UndefinedName;
    // A remembered match holds only for the same set of module names, so a changed set resets
    // every entry. Without undefined names the cache is not consulted, and it stays paired with
    // the names it was filled for.
    if (any_undefined && module_names != s.module_names) {
        s.module_names = module_names;
        s.module_name_texts.clear();
        for (int id : module_names)
            s.module_name_texts.append(names.name(id).toString());
        s.close_module.assign(name_count, -2);
    }
    // Finds the name to suggest in two rounds. The surrounding scopes give all their names, while
    // the module and the built-ins each give at most their one closest, remembered per name. A
    // last match among these candidates picks the result, empty if none is close enough.
    const auto closest = [&](const Found &f) -> QString {
        const QStringView word = names.name(f.name);
        QStringList candidates;
        if (f.piece >= 0) {
            const ScopeFacts &facts = *pieces[size_t(f.piece)].facts;
            for (int sc = f.scope; sc >= 0; sc = facts.scope_parents[size_t(sc)]) {
                // The names of a scope lie between its start and the next one's: with starts 0, 2,
                // 5, scope 1 owns entries 2 to 4. The table therefore needs one entry more than
                // there are scopes.
                for (int i = facts.scope_name_starts[size_t(sc)];
                     i < facts.scope_name_starts[size_t(sc) + 1]; ++i) {
                    if (facts.scope_names[size_t(i)] != f.name)
                        candidates.append(names.name(facts.scope_names[size_t(i)]).toString());
                }
            }
        }
        // Names numbered since the cache was filled get their unknown entry here, as the reset
        // above runs only when the module names change.
        if (s.close_module.size() < name_count)
            s.close_module.resize(name_count, -2);
        int &module_close = s.close_module[size_t(f.name)];
        if (module_close == -2) {
            // An undefined name may still be bound at module level, for instance when it is loaded
            // above its binding. It is then taken out, so that it cannot match itself.
            const bool bound_here
                = std::binary_search(module_names.begin(), module_names.end(), f.name);
            // Declared outside the branch because `match` may point into it.
            QStringList others;
            if (bound_here) {
                others = s.module_name_texts;
                others.removeAll(word.toString());
            }
            const QString *match = closest_match(word, bound_here ? others : s.module_name_texts);
            module_close = -1;
            if (match) {
                // The cache keeps a name number, so the matched text is turned back into one.
                const auto at = std::find_if(module_names.begin(), module_names.end(),
                                             [&](int id) { return names.name(id) == *match; });
                module_close = at == module_names.end() ? -1 : *at;
            }
        }
        if (module_close >= 0)
            candidates.append(names.name(module_close).toString());
        if (s.close_builtin.size() < name_count)
            s.close_builtin.resize(name_count, -2);
        int &builtin_close = s.close_builtin[size_t(f.name)];
        if (builtin_close == -2) {
            // Built once, in the order of INTERPRETER_BUILTINS; the index computed below depends
            // on that order.
            static const QStringList all_builtins = [] {
                QStringList list;
                for (const char16_t *entry : INTERPRETER_BUILTINS)
                    list.append(QString::fromUtf16(entry));
                return list;
            }();
            const QString *match = closest_match(word, all_builtins);
            // The distance from the list's start is the index in the table: a match on
            // `BaseException` gives 3. This cache does not depend on the module, so changed module
            // names leave it valid.
            builtin_close = match ? int(match - all_builtins.constData()) : -1;
        }
        if (builtin_close >= 0)
            candidates.append(QString::fromUtf16(INTERPRETER_BUILTINS[size_t(builtin_close)]));
        // The name can itself be a built-in, as with `del print` when the module never bound it;
        // without this it could be suggested in place of itself.
        candidates.removeAll(word.toString());
        const QString *best = closest_match(word, candidates);
        return best ? *best : QString();
    };

    // Span and message are sorted as pairs, so the two result lists stay parallel.
    std::vector<std::pair<IssueSpan, QString>> placed;
    placed.reserve(found.size());
    for (const Found &f : found) {
        const QString line = QString::number(f.line);
        QString message;
        switch (f.kind) {
        // The braces limit the scope of `close`; without them the later case labels would jump
        // over its initialization, which does not compile.
        case WarningKind::UndefinedName: {
            const QString close = closest(f);
            // Passing all values in one arg() call fills the markers in a single pass, so a name
            // containing something like `%2` is left as it is.
            message = close.isEmpty() ? UNDEFINED.arg(line, names.name(f.name))
                                      : UNDEFINED_CLOSE.arg(line, names.name(f.name), close);
            break;
        }
        case WarningKind::UnusedImport:
            message = UNUSED_IMPORT.arg(line, names.name(f.name));
            break;
        case WarningKind::UnusedVariable:
            message = UNUSED_VARIABLE.arg(line, names.name(f.name));
            break;
        case WarningKind::Redefined:
            message = REDEFINED.arg(line, names.name(f.name));
            break;
        case WarningKind::FStringWithoutPlaceholders:
            message = FSTRING.arg(line);
            break;
        case WarningKind::IsLiteral:
            message = IS_LITERAL.arg(line);
            break;
        }
        placed.push_back({IssueSpan {f.line, f.start, f.end}, std::move(message)});
    }
    std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
        if (a.first.line != b.first.line)
            return a.first.line < b.first.line;
        if (a.first.start != b.first.start)
            return a.first.start < b.first.start;
        // Dereferencing is fine because each span in `placed` was built with an end.
        if (*a.first.end != *b.first.end)
            return *a.first.end < *b.first.end;
        // std::sort does not keep the order of equal elements, so the text decides between
        // warnings at the same place and the result is the same each time.
        return a.second < b.second;
    });
    Warnings warnings;
    warnings.spans.reserve(qsizetype(placed.size()));
    warnings.messages.reserve(qsizetype(placed.size()));
    for (auto &[span, message] : placed) {
        warnings.spans.append(span);
        warnings.messages.append(std::move(message));
    }
    return warnings;
}

} // namespace analysis
