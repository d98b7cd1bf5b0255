#include "analysis/scopes.h"

#include "analysis/name_table.h"
#include "analysis/word_lists.h"
#include "python/address_sanitizer.h"
#include "python/parser.h"
#include "python/syntax_tree.h"

#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>

namespace analysis {

using python::Node;
using python::NodeKind;
using python::NodeList;
namespace fields = python::fields;

namespace {

// Deeper than this the tree is read without its scopes (see Reader::visit_flat): a chain of
// thousands of `a.b.c...` or `1 + 1 + ...` must not exhaust the stack. AddressSanitizer's frames
// are several times larger, so its builds go flat sooner.
#ifdef DUVO_ADDRESS_SANITIZER
constexpr int MAX_DEPTH = 200;
#else
constexpr int MAX_DEPTH = 1000;
#endif
// A string annotation may hold a string annotation, and so on; past this the strings are text.
constexpr int MAX_STRING_NESTING = 8;

// Names the class body has before its first statement runs.
bool is_class_magic(QStringView name)
{
    return name == u"__module__" || name == u"__qualname__" || name == u"__firstlineno__";
}

// Names the interpreter's tools read from a function's frame: never unused.
bool is_always_used_local(QStringView name)
{
    return name == u"_" || name == u"__tracebackhide__" || name == u"__traceback_info__"
        || name == u"__traceback_supplement__";
}

bool is_import(BindingKind kind)
{
    return kind == BindingKind::Import || kind == BindingKind::SubmoduleImport
        || kind == BindingKind::StarImport;
}

// The name a Name or Attribute ends in ("Literal" for both `Literal` and `typing.Literal`).
QStringView last_name(const Node *node)
{
    if (node && (node->kind == NodeKind::Name || node->kind == NodeKind::Attribute))
        return node->name;
    return QStringView();
}

bool is_str_constant(const Node *node)
{
    return node && node->kind == NodeKind::Constant && node->constant == python::ConstantKind::Str;
}

bool is_singleton_constant(const Node &node)
{
    using python::ConstantKind;
    return node.constant == ConstantKind::None || node.constant == ConstantKind::True
        || node.constant == ConstantKind::False || node.constant == ConstantKind::Ellipsis;
}

// A literal whose identity is an accident of the implementation: a number, a string, a tuple
// of such, a signed number (the compiler folds it into one constant).
bool is_identity_literal(const Node *node)
{
    if (!node)
        return false;
    switch (node->kind) {
    case NodeKind::Constant:
        return !is_singleton_constant(*node);
    case NodeKind::Tuple:
        for (const Node *element : node->field(fields::List::Elts)) {
            if (!element
                || !(element->kind == NodeKind::Constant || element->kind == NodeKind::Tuple)
                || !is_identity_literal(element))
                return false;
        }
        return true;
    case NodeKind::UnaryOp: {
        const Node *operand = node->child(fields::UnaryOp::Operand);
        return operand && operand->kind == NodeKind::Constant
            && (operand->constant == python::ConstantKind::Int
                || operand->constant == python::ConstantKind::Float
                || operand->constant == python::ConstantKind::Complex)
            && node->op != python::Operator::Not;
    }
    default:
        return false;
    }
}

bool has_elements(const Node *node)
{
    return node
        && (node->kind == NodeKind::Tuple || node->kind == NodeKind::List
            || node->kind == NodeKind::Set);
}

bool is_name_error(const Node *node)
{
    return node && node->kind == NodeKind::Name && node->name == u"NameError";
}

// Whether a try statement's handlers catch NameError by name.
bool catches_name_error(const Node &statement)
{
    for (const Node *handler : statement.field(fields::Try::Handlers)) {
        const Node *type = handler->child(fields::ExceptHandler::Type);
        if (is_name_error(type))
            return true;
        if (type && type->kind == NodeKind::Tuple) {
            for (const Node *element : type->field(fields::List::Elts)) {
                if (is_name_error(element))
                    return true;
            }
        }
    }
    return false;
}

// A string literal's value, or nothing when it holds an escape this reader does not decode.
// `literal` is the source text of one or more adjacent pieces.
struct DecodedString
{
    QString value;
    bool verbatim = false; // one piece on one line whose value is its text, starting at `offset`
    int offset = 0;
};

bool decode_escape(QStringView body, qsizetype &i, QString &out)
{
    // body[i] is the backslash.
    if (i + 1 >= body.size())
        return false;
    const QChar c = body[i + 1];
    i += 2;
    switch (c.unicode()) {
    case u'\n':
        return true;
    case u'\\':
    case u'\'':
    case u'"':
        out += c;
        return true;
    case u'n':
        out += u'\n';
        return true;
    case u't':
        out += u'\t';
        return true;
    case u'r':
        out += u'\r';
        return true;
    case u'a':
        out += QChar(7);
        return true;
    case u'b':
        out += QChar(8);
        return true;
    case u'f':
        out += QChar(12);
        return true;
    case u'v':
        out += QChar(11);
        return true;
    default:
        break;
    }
    qsizetype digits = 0;
    int base = 16;
    if (c >= u'0' && c <= u'7') {
        base = 8;
        --i;
        digits = 3;
    } else if (c == u'x') {
        digits = 2;
    } else if (c == u'u') {
        digits = 4;
    } else if (c == u'U') {
        digits = 8;
    } else {
        // An unknown escape stays as it is; \N{...} is not decoded.
        if (c == u'N')
            return false;
        out += u'\\';
        out += c;
        return true;
    }
    uint32_t value = 0;
    qsizetype read = 0;
    while (read < digits && i < body.size()) {
        const char16_t d = body[i].unicode();
        int digit = -1;
        if (d >= u'0' && d <= u'9')
            digit = d - u'0';
        else if (d >= u'a' && d <= u'f')
            digit = d - u'a' + 10;
        else if (d >= u'A' && d <= u'F')
            digit = d - u'A' + 10;
        if (digit < 0 || digit >= base)
            break;
        value = value * uint32_t(base) + uint32_t(digit);
        ++i;
        ++read;
    }
    if (read == 0 || value > 0x10FFFF)
        return false;
    out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&value), 1);
    return true;
}

std::optional<DecodedString> decode_string(QStringView literal)
{
    DecodedString decoded;
    qsizetype i = 0;
    int pieces = 0;
    bool escaped = false;
    while (i < literal.size()) {
        const QChar c = literal[i];
        if (c.isSpace() || c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'#') {
            while (i < literal.size() && literal[i] != u'\n')
                ++i;
            continue;
        }
        bool raw = false;
        while (i < literal.size() && literal[i] != u'\'' && literal[i] != u'"') {
            const QChar p = literal[i].toLower();
            if (p == u'r')
                raw = true;
            else if (p != u'u')
                return std::nullopt; // bytes or an f-string piece
            ++i;
        }
        if (i >= literal.size())
            return std::nullopt;
        const QChar quote = literal[i];
        const bool triple
            = i + 2 < literal.size() && literal[i + 1] == quote && literal[i + 2] == quote;
        const qsizetype quote_size = triple ? 3 : 1;
        const qsizetype body_start = i + quote_size;
        qsizetype j = body_start;
        for (;;) {
            if (j >= literal.size())
                return std::nullopt;
            if (literal[j] == u'\\') {
                j += 2;
                continue;
            }
            if (literal[j] == quote
                && (!triple
                    || (j + 2 < literal.size() && literal[j + 1] == quote
                        && literal[j + 2] == quote)))
                break;
            ++j;
        }
        const QStringView body = literal.mid(body_start, j - body_start);
        if (pieces == 0)
            decoded.offset = int(body_start);
        ++pieces;
        if (raw) {
            decoded.value += body;
        } else {
            for (qsizetype k = 0; k < body.size();) {
                if (body[k] == u'\\') {
                    escaped = true;
                    if (!decode_escape(body, k, decoded.value))
                        return std::nullopt;
                } else {
                    decoded.value += body[k];
                    ++k;
                }
            }
        }
        i = j + quote_size;
    }
    decoded.verbatim = pieces == 1 && !escaped && !decoded.value.contains(u'\n')
        && !decoded.value.contains(u'\r');
    return decoded;
}

bool is_ascii_letter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool is_keyword(QStringView word)
{
    return PYTHON_KEYWORDS.contains(word);
}

// When `text` is an ASCII name or dotted name that is no keyword, the length of its first name;
// else 0.
qsizetype leading_name(QStringView text)
{
    qsizetype first = 0;
    qsizetype i = 0;
    for (;;) {
        const qsizetype start = i;
        if (i >= text.size() || !is_ascii_letter(text[i]))
            return 0;
        while (i < text.size() && (is_ascii_letter(text[i]) || text[i].isDigit()))
            ++i;
        if (text[start].unicode() >= 0x80 || is_keyword(text.mid(start, i - start)))
            return 0;
        if (first == 0)
            first = i;
        if (i == text.size())
            return first;
        if (text[i] != u'.')
            return 0;
        ++i;
    }
}

// A small map from (scope, name) to the binding the name has there now.
class BindingMap
{
public:
    BindingMap() : _slots(256) { }

    int find(int scope, int name) const
    {
        const uint64_t key = key_of(scope, name);
        const size_t mask = _slots.size() - 1;
        for (size_t slot = hash(key) & mask;; slot = (slot + 1) & mask) {
            if (_slots[slot].key == EMPTY)
                return -1;
            if (_slots[slot].key == key)
                return _slots[slot].value;
        }
    }

    void set(int scope, int name, int value)
    {
        const uint64_t key = key_of(scope, name);
        const size_t mask = _slots.size() - 1;
        size_t slot = hash(key) & mask;
        while (_slots[slot].key != EMPTY && _slots[slot].key != key)
            slot = (slot + 1) & mask;
        if (_slots[slot].key == EMPTY) {
            _slots[slot].key = key;
            if (++_used * 2 > _slots.size()) {
                _slots[slot].value = value;
                grow();
                return;
            }
        }
        _slots[slot].value = value;
    }

private:
    static constexpr uint64_t EMPTY = ~uint64_t(0);
    struct Slot
    {
        uint64_t key = EMPTY;
        int value = -1;
    };

    static uint64_t key_of(int scope, int name)
    {
        return (uint64_t(uint32_t(scope)) << 32) | uint32_t(name);
    }
    static size_t hash(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 20); }

    void grow()
    {
        std::vector<Slot> old(_slots.size() * 2);
        old.swap(_slots);
        const size_t mask = _slots.size() - 1;
        for (const Slot &entry : old) {
            if (entry.key == EMPTY)
                continue;
            size_t slot = hash(entry.key) & mask;
            while (_slots[slot].key != EMPTY)
                slot = (slot + 1) & mask;
            _slots[slot] = entry;
        }
    }

    std::vector<Slot> _slots;
    size_t _used = 0;
};

enum class ScopeKind : unsigned char { Class, Function, Generator, TypeParams, Handler };

enum class AnnotationState : unsigned char { None, Bare, String };

// How a store binds the names of a target.
enum class TargetKind : unsigned char {
    Assignment, // `x = ...`, `with ... as x`, a walrus, a pattern capture
    Plain, // loop targets, unpacking
    Annotation, // `x: int` without a value
    Walrus,
};

class Reader
{
public:
    Reader(QStringView source, NameTable &names, bool postponed_at_start, bool postponed_in_module)
        : _source(source)
        , _names(names)
        , _postponed_now(postponed_at_start)
        , _postponed_in_module(postponed_in_module)
    {
        _facts.postponed_annotations = postponed_at_start;
        _line_starts.push_back(0);
        if (!source.contains(u'\r')) {
            for (qsizetype at = source.indexOf(u'\n'); at >= 0; at = source.indexOf(u'\n', at + 1))
                _line_starts.push_back(at + 1);
            return;
        }
        for (qsizetype i = 0; i < source.size(); ++i) {
            const QChar c = source[i];
            if (c == u'\n' || (c == u'\r' && (i + 1 >= source.size() || source[i + 1] != u'\n')))
                _line_starts.push_back(i + 1);
        }
    }

    ScopeFacts run(const Node &module)
    {
        const Context top;
        for (const Node *statement : module.field(fields::Module::Body))
            visit(statement, top);
        _postponed_now = _postponed_in_module;
        // Function bodies and annotations run once the module is complete; each may add more.
        for (size_t i = 0; i < _deferred.size(); ++i) {
            const Deferred item = _deferred[i];
            run_deferred(item);
        }
        report_unused_locals();
        group_scope_names();
        return std::move(_facts);
    }

private:
    struct Binding
    {
        int name;
        BindingKind kind;
        bool used = false;
        bool overload = false;
        Place place;
        int fork = -1;
        int shown = -1;
        int full = -1; // an import's dotted name
        bool aliased = false;
        int scope = -1;
    };

    struct Scope
    {
        ScopeKind kind = ScopeKind::Function;
        int parent = -1;
        int handler_name = -1;
        bool uses_locals = false;
        bool closed = false;
        std::vector<int> globals;
        std::vector<int> nonlocals;
    };

    // Where the nodes of a parsed string annotation are shown: on the string.
    struct Placement
    {
        bool verbatim;
        int line;
        int column; // of the string's value
        Place whole;
    };

    struct Context
    {
        int scope = -1; // the innermost scope, -1 for the module
        int fork = -1;
        bool late = false; // runs once the module is complete
        bool shielded = false;
        bool conditional = false; // on a branch that may not run
        bool in_fstring = false;
        int string_nesting = 0;
        AnnotationState annotation = AnnotationState::None;
        const Placement *placement = nullptr;
    };

    struct Deferred
    {
        enum class Kind : unsigned char { Function, Lambda, Expression, StringAnnotation };
        Kind kind;
        const Node *node;
        Context context;
    };

    // --- places ---

    int line_length(int line) const
    {
        if (line < 1 || size_t(line) > _line_starts.size())
            return 0;
        const qsizetype start = _line_starts[size_t(line) - 1];
        qsizetype end
            = size_t(line) < _line_starts.size() ? _line_starts[size_t(line)] : _source.size();
        while (end > start && (_source[end - 1] == u'\n' || _source[end - 1] == u'\r'))
            --end;
        return int(end - start);
    }

    qsizetype offset_of(int line, int column) const
    {
        if (line < 1 || size_t(line) > _line_starts.size())
            return -1;
        return std::min<qsizetype>(_line_starts[size_t(line) - 1] + column, _source.size());
    }

    // The line and column of an offset into the piece.
    std::pair<int, int> position_of(qsizetype offset) const
    {
        const auto after = std::upper_bound(_line_starts.begin(), _line_starts.end(), offset);
        const size_t line = size_t(after - _line_starts.begin());
        return {int(line), int(offset - _line_starts[line - 1])};
    }

    Place span(int line, int column, int end_line, int end_column, const Context &c) const
    {
        if (c.placement) {
            const Placement &p = *c.placement;
            if (!p.verbatim || line != 1 || end_line != 1)
                return p.whole;
            return {p.line, p.column + column, p.column + end_column};
        }
        if (end_line != line)
            end_column = std::max(column, line_length(line));
        return {line, column, end_column};
    }

    Place place_of(const Node &node, const Context &c) const
    {
        return span(node.line, node.column, node.end_line, node.end_column, c);
    }

    // The place of `name` where it stands first in the text from (line, column) on, within
    // `limit` units; `fallback` when it is not found (a name the interpreter normalised).
    Place find_name(QStringView name, int line, int column, qsizetype limit, Place fallback,
                    const Context &c) const
    {
        if (c.placement || name.isEmpty())
            return fallback;
        const qsizetype from = offset_of(line, column);
        if (from < 0)
            return fallback;
        const qsizetype end = std::min(_source.size(), from + limit);
        for (qsizetype at = _source.indexOf(name, from); at >= 0 && at + name.size() <= end;
             at = _source.indexOf(name, at + 1)) {
            const auto is_word = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_'; };
            if ((at > 0 && is_word(_source[at - 1]))
                || (at + name.size() < _source.size() && is_word(_source[at + name.size()])))
                continue;
            const auto [found_line, found_column] = position_of(at);
            return {found_line, found_column, found_column + int(name.size())};
        }
        return fallback;
    }

    // The name of a def or class statement, after its keywords.
    Place definition_name(const Node &node, const Context &c) const
    {
        const Place keyword = span(node.line, node.column, node.line, node.column, c);
        return find_name(node.name, node.line, node.column, 4096, keyword, c);
    }

    // --- names and bindings ---

    int intern(QStringView name) { return _names.intern(name); }

    Scope &scope(int index) { return _scopes[size_t(index)]; }

    int new_scope(ScopeKind kind, int parent)
    {
        Scope fresh;
        fresh.kind = kind;
        fresh.parent = parent;
        _scopes.push_back(std::move(fresh));
        // The scope whose names a load here sees next: a function skips the class around it.
        int visible = parent;
        if (kind == ScopeKind::Function || kind == ScopeKind::Generator) {
            while (visible >= 0 && _scopes[size_t(visible)].kind == ScopeKind::Class)
                visible = _scopes[size_t(visible)].parent;
        }
        _facts.scope_parents.push_back(visible);
        return int(_scopes.size()) - 1;
    }

    static bool contains(const std::vector<int> &list, int id)
    {
        return std::find(list.begin(), list.end(), id) != list.end();
    }

    // The scope a store of `name` from `from` binds in: handler scopes hold their own name only.
    int store_scope(int from, int name, bool walrus) const
    {
        int s = from;
        while (s >= 0) {
            const Scope &sc = _scopes[size_t(s)];
            if (sc.kind == ScopeKind::Handler ? sc.handler_name == name && !sc.closed
                                              : !(walrus && sc.kind == ScopeKind::Generator))
                break;
            s = sc.parent;
        }
        return s;
    }

    // The function or class scope a declaration or `locals()` belongs to.
    int real_scope(int from) const
    {
        while (from >= 0 && _scopes[size_t(from)].kind == ScopeKind::Handler)
            from = _scopes[size_t(from)].parent;
        return from;
    }

    // Whether code at `c` runs in the module itself (an exception handler has no scope of its
    // own for anything but its name).
    bool at_module_level(const Context &c) const { return real_scope(c.scope) < 0; }

    void bind(int name, BindingKind kind, Place place, const Context &c, bool walrus = false,
              int shown = -1, int full = -1, bool overload = false)
    {
        const bool aliased = kind == BindingKind::Import && full >= 0 && is_aliased(full, name);
        const int target = store_scope(c.scope, name, walrus);
        if (target < 0) {
            ModuleEvent event;
            event.kind = ModuleEvent::Kind::Bind;
            event.binding = kind;
            event.flag = overload;
            event.name = name;
            event.place = place;
            event.fork = c.fork;
            event.shown = shown;
            event.full = full;
            event.aliased = aliased;
            _facts.events.push_back(event);
            return;
        }
        Scope &s = scope(target);
        if (contains(s.globals, name))
            return; // the module's, which has it once the function runs
        if (contains(s.nonlocals, name))
            return; // the enclosing function's, which it marked used
        const int existing = _bindings_of.find(target, name);
        Binding binding {name, kind, false, overload, place, c.fork, shown, full, aliased, target};
        if (existing >= 0) {
            const Binding &old = _bindings[size_t(existing)];
            if (redefines(binding, full, existing) && !old.used && !old.overload
                && !on_different_branches(_facts.forks, old.fork, c.fork))
                _facts.warnings.push_back({WarningKind::Redefined, place, name, target});
            binding.used = old.used;
            if (kind == BindingKind::Annotation)
                return;
        }
        _bindings.push_back(binding);
        const int index = int(_bindings.size()) - 1;
        _bindings_of.set(target, name, index);
        _scope_names.push_back({target, name});
    }

    // Whether an import binds its module under another name than the module's last part.
    bool is_aliased(int full, int name) const
    {
        const QStringView dotted = _names.name(full);
        return dotted.mid(dotted.lastIndexOf(u'.') + 1) != _names.name(name);
    }

    // Whether binding `fresh` replaces the import or function `old_index` (the same name in the
    // same scope).
    bool redefines(const Binding &fresh, int fresh_full, int old_index) const
    {
        const Binding &old = _bindings[size_t(old_index)];
        if (fresh.kind == BindingKind::Annotation)
            return false;
        const bool old_import = is_import(old.kind);
        if (!old_import && old.kind != BindingKind::Function)
            return false;
        if (fresh.name == _underscore && !old_import)
            return false;
        // `import a.b` next to `import a.c` binds `a` twice, each import adding to it.
        if (fresh.kind == BindingKind::SubmoduleImport || old.kind == BindingKind::SubmoduleImport)
            return is_import(fresh.kind) && fresh_full == old.full;
        return true;
    }

    // A load of `name` at `place`: the innermost scope that binds it, else the module.
    void load(int name, Place place, const Context &c)
    {
        const bool postponed = c.annotation == AnnotationState::String || _postponed_now;
        bool class_visible = true;
        int s = c.scope;
        while (s >= 0) {
            Scope &sc = scope(s);
            const int parent = sc.parent;
            switch (sc.kind) {
            case ScopeKind::Handler:
                if (sc.closed || sc.handler_name != name)
                    break;
                if (use(s, name, postponed))
                    return;
                break;
            case ScopeKind::Class:
                if (name == _dunder_class)
                    return;
                if (contains(sc.globals, name)) {
                    s = -1;
                    continue;
                }
                if (class_visible && use(s, name, postponed))
                    return;
                class_visible = false;
                break;
            case ScopeKind::TypeParams:
                if (use(s, name, postponed))
                    return;
                break;
            case ScopeKind::Function:
                if (contains(sc.globals, name)) {
                    s = -1;
                    continue;
                }
                if (!contains(sc.nonlocals, name) && use(s, name, postponed))
                    return;
                class_visible = false;
                break;
            case ScopeKind::Generator:
                if (use(s, name, postponed))
                    return;
                class_visible = false;
                break;
            }
            s = parent;
        }
        const int innermost = real_scope(c.scope);
        if (innermost >= 0 && scope(innermost).kind == ScopeKind::Class
            && is_class_magic(_names.name(name)))
            return;
        if (c.late) {
            _facts.late_loads.push_back(
                {name, place, c.scope, c.shielded, c.annotation == AnnotationState::String});
            return;
        }
        ModuleEvent event;
        event.kind = ModuleEvent::Kind::Load;
        event.flag = c.shielded;
        event.postponed = postponed;
        event.name = name;
        event.place = place;
        event.scope = c.scope;
        _facts.events.push_back(event);
    }

    // Marks the binding of `name` in scope `s` used; false when it has none a load can see.
    bool use(int s, int name, bool postponed)
    {
        const int index = _bindings_of.find(s, name);
        if (index < 0)
            return false;
        Binding &binding = _bindings[size_t(index)];
        if (binding.kind == BindingKind::Annotation && !postponed)
            return false;
        binding.used = true;
        if (binding.aliased) {
            const int submodules = _bindings_of.find(s, binding.full);
            if (submodules >= 0)
                _bindings[size_t(submodules)].used = true;
        }
        return true;
    }

    void remove(int name, Place place, const Context &c)
    {
        if (c.conditional)
            return; // the branch may not run
        const int target = store_scope(c.scope, name, false);
        if (target < 0) {
            ModuleEvent event;
            event.kind = ModuleEvent::Kind::Delete;
            event.name = name;
            event.place = place;
            event.scope = c.scope;
            _facts.events.push_back(event);
            return;
        }
        Scope &s = scope(target);
        if (contains(s.globals, name) || contains(s.nonlocals, name))
            return;
        if (_bindings_of.find(target, name) >= 0) {
            _bindings_of.set(target, name, -1);
            return;
        }
        _facts.warnings.push_back({WarningKind::UndefinedName, place, name, c.scope});
    }

    // --- the walk ---

    void visit_list(NodeList list, const Context &c)
    {
        for (const Node *node : list)
            visit(node, c);
    }

    // Counts the nesting of the walk while it is inside a node.
    class Nesting
    {
    public:
        explicit Nesting(int &depth) : _depth(depth) { ++_depth; }
        ~Nesting() { --_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        int &_depth;
    };

    int push_fork(const Context &c, int statement, int branch)
    {
        _facts.forks.push_back({c.fork, statement, branch});
        return int(_facts.forks.size()) - 1;
    }

    Context on_branch(const Context &c, int statement, int branch, bool conditional)
    {
        Context b = c;
        b.fork = push_fork(c, statement, branch);
        b.conditional = c.conditional || conditional;
        return b;
    }

    void visit(const Node *node, const Context &c)
    {
        if (!node)
            return;
        if (_depth > MAX_DEPTH) {
            visit_flat(node, c);
            return;
        }
        const Nesting nesting(_depth);
        switch (node->kind) {
        case NodeKind::FunctionDef:
        case NodeKind::AsyncFunctionDef:
            visit_function(*node, c);
            return;
        case NodeKind::ClassDef:
            visit_class(*node, c);
            return;
        case NodeKind::Return:
            visit(node->child(fields::Return::Value), c);
            return;
        case NodeKind::Delete:
            for (const Node *target : node->field(fields::Delete::Targets))
                visit_deleted(target, c);
            return;
        case NodeKind::Assign: {
            visit(node->child(fields::Assign::Value), c);
            bool literal_unpacking = has_elements(node->child(fields::Assign::Value));
            for (const Node *target : node->field(fields::Assign::Targets))
                literal_unpacking = literal_unpacking && has_elements(target);
            for (const Node *target : node->field(fields::Assign::Targets))
                visit_target(target, c, TargetKind::Assignment, literal_unpacking, node);
            return;
        }
        case NodeKind::TypeAlias: {
            const Node *name = node->child(fields::TypeAlias::Name);
            Context inner = c;
            const NodeList params = node->field(fields::TypeAlias::TypeParams);
            if (!params.empty())
                inner.scope = visit_type_params(params, c);
            if (name && name->kind == NodeKind::Name)
                bind(intern(name->name), BindingKind::Assignment, place_of(*name, c), c);
            inner.annotation = AnnotationState::Bare;
            defer(Deferred::Kind::Expression, node->child(fields::TypeAlias::Value), inner);
            return;
        }
        case NodeKind::AugAssign: {
            const Node *target = node->child(fields::AugAssign::Target);
            if (target && target->kind == NodeKind::Name)
                load(intern(target->name), place_of(*target, c), c);
            visit(node->child(fields::AugAssign::Value), c);
            visit_target(target, c, TargetKind::Assignment, false, node);
            return;
        }
        case NodeKind::AnnAssign: {
            const Node *target = node->child(fields::AnnAssign::Target);
            const Node *annotation = node->child(fields::AnnAssign::Annotation);
            const Node *value = node->child(fields::AnnAssign::Value);
            visit_annotation(annotation, c);
            if (value) {
                // `X: TypeAlias = "Forward"` holds a type.
                if (last_name(annotation) == u"TypeAlias")
                    visit_annotation(value, c);
                else
                    visit(value, c);
            }
            visit_target(target, c, value ? TargetKind::Assignment : TargetKind::Annotation, false,
                         node);
            return;
        }
        case NodeKind::For:
        case NodeKind::AsyncFor:
            visit(node->child(fields::For::Iter), c);
            visit_target(node->child(fields::For::Target), c, TargetKind::Plain, false, node);
            visit_list(node->field(fields::For::Body), c);
            visit_list(node->field(fields::For::Orelse), c);
            return;
        case NodeKind::While: {
            visit(node->child(fields::While::Test), c);
            Context body = c;
            body.conditional = true;
            visit_list(node->field(fields::While::Body), body);
            visit_list(node->field(fields::While::Orelse), body);
            return;
        }
        case NodeKind::If: {
            const int statement = _next_statement++;
            // The test runs whether or not the body does, like the else branch.
            visit(node->child(fields::If::Test), on_branch(c, statement, 1, false));
            visit_list(node->field(fields::If::Body), on_branch(c, statement, 0, true));
            visit_list(node->field(fields::If::Orelse), on_branch(c, statement, 1, true));
            return;
        }
        case NodeKind::With:
        case NodeKind::AsyncWith:
            for (const Node *item : node->field(fields::With::Items)) {
                visit(item->child(fields::WithItem::ContextExpr), c);
                visit_target(item->child(fields::WithItem::OptionalVars), c, TargetKind::Assignment,
                             false, item);
            }
            visit_list(node->field(fields::With::Body), c);
            return;
        case NodeKind::Match: {
            visit(node->child(fields::Match::Subject), c);
            const int statement = _next_statement++;
            int branch = 0;
            for (const Node *match_case : node->field(fields::Match::Cases)) {
                const Context arm = on_branch(c, statement, branch++, true);
                visit_pattern(match_case->child(fields::MatchCase::Pattern), arm);
                visit(match_case->child(fields::MatchCase::Guard), arm);
                visit_list(match_case->field(fields::MatchCase::Body), arm);
            }
            return;
        }
        case NodeKind::Try:
        case NodeKind::TryStar:
            visit_try(*node, c);
            return;
        case NodeKind::Import:
            for (const Node *alias : node->field(fields::Import::Names))
                visit_import_alias(*alias, c);
            return;
        case NodeKind::ImportFrom:
            visit_import_from(*node, c);
            return;
        case NodeKind::Global:
        case NodeKind::Nonlocal:
            visit_declaration(*node, c);
            return;
        case NodeKind::Lambda:
            visit_defaults(node->child(fields::Lambda::Args), c);
            defer(Deferred::Kind::Lambda, node, c);
            return;
        case NodeKind::NamedExpr: {
            visit(node->child(fields::NamedExpr::Value), c);
            const Node *target = node->child(fields::NamedExpr::Target);
            if (target && target->kind == NodeKind::Name)
                bind(intern(target->name), BindingKind::Assignment, place_of(*target, c), c, true);
            return;
        }
        case NodeKind::BinOp:
            visit_binary_chain(*node, c);
            return;
        case NodeKind::ListComp:
        case NodeKind::SetComp:
        case NodeKind::GeneratorExp:
        case NodeKind::DictComp:
            visit_comprehension(*node, c);
            return;
        case NodeKind::Compare:
            check_identity_comparison(*node, c);
            visit_children(*node, c);
            return;
        case NodeKind::Call: {
            const Node *function = node->child(fields::Call::Func);
            if (function && function->kind == NodeKind::Name && function->name == u"locals") {
                const int s = real_scope(c.scope);
                if (s >= 0 && scope(s).kind == ScopeKind::Function)
                    scope(s).uses_locals = true;
            }
            visit_children(*node, c);
            return;
        }
        case NodeKind::JoinedStr: {
            if (!c.in_fstring) {
                bool placeholder = false;
                for (const Node *value : node->field(fields::JoinedStr::Values))
                    placeholder = placeholder || (value && value->kind == NodeKind::FormattedValue);
                if (!placeholder)
                    _facts.warnings.push_back(
                        {WarningKind::FStringWithoutPlaceholders, place_of(*node, c), -1, -1});
            }
            Context inside = c;
            inside.in_fstring = true;
            visit_children(*node, inside);
            return;
        }
        case NodeKind::Constant:
            if (c.annotation != AnnotationState::None && is_str_constant(node)) {
                Context annotation = c;
                annotation.annotation = AnnotationState::String;
                if (c.late)
                    read_string_annotation(*node, annotation);
                else
                    defer(Deferred::Kind::StringAnnotation, node, annotation);
            }
            return;
        case NodeKind::Subscript:
            visit_subscript(*node, c);
            return;
        case NodeKind::Name:
            visit_name(*node, c);
            return;
        case NodeKind::IfExp: {
            visit(node->child(fields::IfExp::Test), c);
            Context branch = c;
            branch.conditional = true;
            visit(node->child(fields::IfExp::Body), branch);
            visit(node->child(fields::IfExp::Orelse), branch);
            return;
        }
        default:
            visit_children(*node, c);
            return;
        }
    }

    void visit_children(const Node &node, const Context &c)
    {
        for (const NodeList &list : node.fields)
            visit_list(list, c);
    }

    // A chain `a + b + c ...` nests to the left: read it along its spine, without recursion.
    void visit_binary_chain(const Node &node, const Context &c)
    {
        QVarLengthArray<const Node *, 16> spine;
        const Node *left = &node;
        while (left && left->kind == NodeKind::BinOp) {
            spine.push_back(left);
            left = left->child(fields::BinOp::Left);
        }
        visit(left, c);
        for (auto it = spine.rbegin(); it != spine.rend(); ++it)
            visit((*it)->child(fields::BinOp::Right), c);
    }

    // Past MAX_DEPTH: names are loaded and stored where they stand, with no scope of their own.
    void visit_flat(const Node *root, const Context &c)
    {
        for (const Node *node : python::breadth_first(root)) {
            if (node->kind != NodeKind::Name)
                continue;
            const int name = intern(node->name);
            if (node->ctx == python::Context::Load)
                load(name, place_of(*node, c), c);
            else if (node->ctx == python::Context::Store)
                bind(name, BindingKind::Plain, place_of(*node, c), c);
        }
    }

    void visit_name(const Node &node, const Context &c)
    {
        const int name = intern(node.name);
        switch (node.ctx) {
        case python::Context::Load:
            load(name, place_of(node, c), c);
            return;
        case python::Context::Store:
            bind(name, BindingKind::Plain, place_of(node, c), c);
            return;
        case python::Context::Del:
            remove(name, place_of(node, c), c);
            return;
        }
    }

    // Binds the names of an assignment target. `statement` is the node that holds it.
    void visit_target(const Node *target, const Context &c, TargetKind kind, bool literal_unpacking,
                      const Node *statement, bool nested = false)
    {
        if (!target)
            return;
        switch (target->kind) {
        case NodeKind::Name: {
            const int name = intern(target->name);
            BindingKind binding = BindingKind::Assignment;
            if (kind == TargetKind::Annotation)
                binding = BindingKind::Annotation;
            else if (kind == TargetKind::Plain || (nested && !literal_unpacking))
                binding = BindingKind::Plain;
            else if (!nested && at_module_level(c) && target->name == u"__all__"
                     && (statement->kind == NodeKind::Assign
                         || statement->kind == NodeKind::AugAssign
                         || statement->kind == NodeKind::AnnAssign)) {
                bind_exports(*statement, name, place_of(*target, c), c);
                return;
            }
            bind(name, binding, place_of(*target, c), c);
            return;
        }
        case NodeKind::Tuple:
        case NodeKind::List:
            for (const Node *element : target->field(fields::List::Elts))
                visit_target(element, c, kind, literal_unpacking, statement, true);
            return;
        case NodeKind::Starred:
            visit_target(target->child(fields::Starred::Value), c, kind, literal_unpacking,
                         statement, true);
            return;
        default:
            visit(target, c);
            return;
        }
    }

    void visit_deleted(const Node *target, const Context &c)
    {
        if (!target)
            return;
        if (target->kind == NodeKind::Tuple || target->kind == NodeKind::List) {
            for (const Node *element : target->field(fields::List::Elts))
                visit_deleted(element, c);
            return;
        }
        visit(target, c);
    }

    // `__all__ = [...]`: the names the module offers to `from m import *`.
    void bind_exports(const Node &statement, int name, Place place, const Context &c)
    {
        const Node *value = statement.kind == NodeKind::Assign
            ? statement.child(fields::Assign::Value)
            : statement.kind == NodeKind::AugAssign ? statement.child(fields::AugAssign::Value)
                                                    : statement.child(fields::AnnAssign::Value);
        std::vector<ExportEntry> entries;
        const auto add = [&](const Node *list) {
            for (const Node *element : list->field(fields::List::Elts)) {
                if (!is_str_constant(element))
                    continue;
                const std::optional<DecodedString> text = decode_string(element->literal);
                if (text)
                    entries.push_back({intern(text->value), place_of(*element, c)});
            }
        };
        if (value && (value->kind == NodeKind::List || value->kind == NodeKind::Tuple)) {
            add(value);
        } else if (value && value->kind == NodeKind::BinOp) {
            // ['a'] + ['b'] + ...
            const Node *current = value;
            while (current->kind == NodeKind::BinOp) {
                const Node *right = current->child(fields::BinOp::Right);
                const Node *left = current->child(fields::BinOp::Left);
                if (!right || (right->kind != NodeKind::List && right->kind != NodeKind::Tuple))
                    break;
                add(right);
                if (left && (left->kind == NodeKind::List || left->kind == NodeKind::Tuple)) {
                    add(left);
                    break;
                }
                if (!left)
                    break;
                current = left;
            }
        }
        _facts.exports.push_back(std::move(entries));
        ModuleEvent event;
        event.kind = ModuleEvent::Kind::Bind;
        event.binding = BindingKind::Export;
        event.name = name;
        event.place = place;
        event.fork = c.fork;
        event.exports = int(_facts.exports.size()) - 1;
        event.extends = statement.kind == NodeKind::AugAssign;
        _facts.events.push_back(event);
    }

    void visit_annotation(const Node *annotation, const Context &c)
    {
        if (!annotation)
            return;
        Context inner = c;
        inner.annotation = AnnotationState::Bare;
        if (is_str_constant(annotation)) {
            inner.annotation = AnnotationState::String;
            defer(Deferred::Kind::StringAnnotation, annotation, inner);
        } else if (_postponed_now && !c.late) {
            defer(Deferred::Kind::Expression, annotation, inner);
        } else {
            visit(annotation, inner);
        }
    }

    void visit_subscript(const Node &node, const Context &c)
    {
        const Node *value = node.child(fields::Subscript::Value);
        const Node *slice = node.child(fields::Subscript::Slice);
        if (c.annotation == AnnotationState::None) {
            visit_children(node, c);
            return;
        }
        const QStringView name = last_name(value);
        if (name == u"Literal") {
            // Literal["text"] holds values, not types.
            Context values = c;
            values.annotation = AnnotationState::None;
            visit_children(node, values);
            return;
        }
        if (name == u"Annotated" && slice && slice->kind == NodeKind::Tuple
            && slice->field(fields::List::Elts).size() >= 2) {
            // Annotated[T, metadata...]: only the first is a type.
            visit(value, c);
            const NodeList elements = slice->field(fields::List::Elts);
            visit(elements[0], c);
            Context metadata = c;
            metadata.annotation = AnnotationState::None;
            for (size_t i = 1; i < elements.size(); ++i)
                visit(elements[i], metadata);
            return;
        }
        visit_children(node, c);
    }

    void check_identity_comparison(const Node &node, const Context &c)
    {
        const Node *left = node.child(fields::Compare::Left);
        const NodeList comparators = node.field(fields::Compare::Comparators);
        for (size_t i = 0; i < comparators.size() && i < node.comparison_ops.size(); ++i) {
            const Node *right = comparators[i];
            const python::Operator op = node.comparison_ops[i];
            if ((op == python::Operator::Is || op == python::Operator::IsNot)
                && (is_identity_literal(left) || is_identity_literal(right)) && left && right)
                _facts.warnings.push_back(
                    {WarningKind::IsLiteral,
                     span(left->line, left->column, right->end_line, right->end_column, c), -1,
                     -1});
            left = right;
        }
    }

    // Defaults run where the definition stands; the body and the annotations are elsewhere.
    void visit_defaults(const Node *arguments, const Context &c)
    {
        if (!arguments)
            return;
        visit_list(arguments->field(fields::Arguments::Defaults), c);
        visit_list(arguments->field(fields::Arguments::KwDefaults), c);
    }

    void visit_parameter_annotations(const Node *arguments, const Context &c)
    {
        if (!arguments)
            return;
        for (int field :
             {fields::Arguments::Posonlyargs, fields::Arguments::Args, fields::Arguments::Vararg,
              fields::Arguments::Kwonlyargs, fields::Arguments::Kwarg}) {
            for (const Node *arg : arguments->field(field)) {
                if (arg)
                    visit_annotation(arg->child(fields::Arg::Annotation), c);
            }
        }
    }

    void bind_parameters(const Node *arguments, const Context &c)
    {
        if (!arguments)
            return;
        for (int field :
             {fields::Arguments::Posonlyargs, fields::Arguments::Args, fields::Arguments::Vararg,
              fields::Arguments::Kwonlyargs, fields::Arguments::Kwarg}) {
            for (const Node *arg : arguments->field(field)) {
                if (!arg)
                    continue;
                const Place at = span(arg->line, arg->column, arg->line,
                                      arg->column + int(arg->name.size()), c);
                bind(intern(arg->name), BindingKind::Plain, at, c);
            }
        }
    }

    // The type parameters of a definition get a scope of their own; their bounds and defaults
    // are read when first asked for, so later.
    int visit_type_params(NodeList params, const Context &c)
    {
        const int s = new_scope(ScopeKind::TypeParams, c.scope);
        Context inner = c;
        inner.scope = s;
        for (const Node *param : params) {
            if (!param)
                continue;
            const Place at = span(param->line, param->column, param->line,
                                  param->column + int(param->name.size()) + 2, c);
            bind(intern(param->name), BindingKind::Plain, at, inner);
        }
        inner.annotation = AnnotationState::Bare;
        for (const Node *param : params) {
            if (!param)
                continue;
            for (const NodeList &list : param->fields) {
                for (const Node *bound : list)
                    defer(Deferred::Kind::Expression, bound, inner);
            }
        }
        return s;
    }

    static bool is_overload(const Node &definition)
    {
        for (const Node *decorator : definition.field(fields::FunctionDef::DecoratorList)) {
            if (last_name(decorator) == u"overload")
                return true;
        }
        return false;
    }

    void visit_function(const Node &node, const Context &c)
    {
        visit_list(node.field(fields::FunctionDef::DecoratorList), c);
        const Node *arguments = node.child(fields::FunctionDef::Args);
        visit_defaults(arguments, c);
        Context inner = c;
        const NodeList params = node.field(fields::FunctionDef::TypeParams);
        if (!params.empty())
            inner.scope = visit_type_params(params, c);
        visit_parameter_annotations(arguments, inner);
        visit_annotation(node.child(fields::FunctionDef::Returns), inner);
        bind(intern(node.name), BindingKind::Function, definition_name(node, c), c, false, -1, -1,
             is_overload(node));
        defer(Deferred::Kind::Function, &node, inner);
    }

    void visit_class(const Node &node, const Context &c)
    {
        visit_list(node.field(fields::ClassDef::DecoratorList), c);
        Context inner = c;
        const NodeList params = node.field(fields::ClassDef::TypeParams);
        if (!params.empty())
            inner.scope = visit_type_params(params, c);
        visit_list(node.field(fields::ClassDef::Bases), inner);
        visit_list(node.field(fields::ClassDef::Keywords), inner);
        Context body = inner;
        body.scope = new_scope(ScopeKind::Class, inner.scope);
        visit_list(node.field(fields::ClassDef::Body), body);
        bind(intern(node.name), BindingKind::Class, definition_name(node, c), c);
    }

    void visit_comprehension(const Node &node, const Context &c)
    {
        const bool dict = node.kind == NodeKind::DictComp;
        const NodeList generators = node.field(dict ? int(fields::DictComp::Generators)
                                                    : int(fields::ListComp::Generators));
        // The first iterable is read before the comprehension's own scope exists.
        if (!generators.empty() && generators[0])
            visit(generators[0]->child(fields::Comprehension::Iter), c);
        Context inner = c;
        inner.scope = new_scope(ScopeKind::Generator, c.scope);
        for (size_t i = 0; i < generators.size(); ++i) {
            const Node *generator = generators[i];
            if (!generator)
                continue;
            if (i > 0)
                visit(generator->child(fields::Comprehension::Iter), inner);
            visit_target(generator->child(fields::Comprehension::Target), inner, TargetKind::Plain,
                         false, generator);
            visit_list(generator->field(fields::Comprehension::Ifs), inner);
        }
        if (dict) {
            visit(node.child(fields::DictComp::Key), inner);
            visit(node.child(fields::DictComp::Value), inner);
        } else {
            visit(node.child(fields::ListComp::Elt), inner);
        }
    }

    void visit_try(const Node &node, const Context &c)
    {
        const int statement = _next_statement++;
        Context body = on_branch(c, statement, 0, false);
        body.shielded = catches_name_error(node);
        visit_list(node.field(fields::Try::Body), body);
        int branch = 1;
        for (const Node *handler : node.field(fields::Try::Handlers)) {
            const Context arm = on_branch(c, statement, branch++, false);
            const Node *type = handler->child(fields::ExceptHandler::Type);
            visit(type, arm);
            if (handler->name.isEmpty()) {
                visit_list(handler->field(fields::ExceptHandler::Body), arm);
                continue;
            }
            // The name exists only inside the handler: the interpreter deletes it at the end.
            const int name = intern(handler->name);
            Context inside = arm;
            inside.scope = new_scope(ScopeKind::Handler, arm.scope);
            scope(inside.scope).handler_name = name;
            const Place keyword
                = span(handler->line, handler->column, handler->line, handler->column + 6, c);
            const Place at = type
                ? find_name(handler->name, type->end_line, type->end_column, 256, keyword, c)
                : keyword;
            bind(name, BindingKind::Assignment, at, inside);
            visit_list(handler->field(fields::ExceptHandler::Body), inside);
            const int bound = _bindings_of.find(inside.scope, name);
            if (bound >= 0 && !_bindings[size_t(bound)].used)
                _facts.warnings.push_back(
                    {WarningKind::UnusedVariable, _bindings[size_t(bound)].place, name, -1});
            scope(inside.scope).closed = true;
        }
        visit_list(node.field(fields::Try::Orelse), on_branch(c, statement, 0, false));
        visit_list(node.field(fields::Try::Finalbody), on_branch(c, statement, -1, false));
    }

    void visit_import_alias(const Node &alias, const Context &c)
    {
        const Place at = place_of(alias, c);
        const int full = intern(alias.name);
        if (alias.asname.isEmpty() && alias.name.contains(u'.')) {
            const QStringView first = alias.name.left(alias.name.indexOf(u'.'));
            bind(intern(first), BindingKind::SubmoduleImport, at, c, false, full, full);
            return;
        }
        const int name = alias.asname.isEmpty() ? full : intern(alias.asname);
        bind(name, BindingKind::Import, at, c, false, name, full);
    }

    void visit_import_from(const Node &node, const Context &c)
    {
        QString module(node.level, u'.');
        module += node.name;
        const bool future = node.level == 0 && node.name == u"__future__";
        for (const Node *alias : node.field(fields::ImportFrom::Names)) {
            const Place at = place_of(*alias, c);
            if (future) {
                if (alias->name == u"annotations" && at_module_level(c)) {
                    _postponed_now = true;
                    _facts.enables_postponed_annotations = true;
                }
                bind(intern(alias->asname.isEmpty() ? alias->name : alias->asname),
                     BindingKind::FutureImport, at, c);
                continue;
            }
            if (alias->name == u"*") {
                // Only a module may import everything; elsewhere it is no binding.
                if (at_module_level(c)) {
                    const int name = intern(QString(module).append(QStringLiteral(".*")));
                    bind(name, BindingKind::StarImport, at, c, false, name, name);
                }
                continue;
            }
            const int name = intern(alias->asname.isEmpty() ? alias->name : alias->asname);
            QString full = module;
            if (!module.endsWith(u'.'))
                full += u'.';
            full += alias->name;
            bind(name, BindingKind::Import, at, c, false, name, intern(full));
        }
    }

    void visit_declaration(const Node &node, const Context &c)
    {
        const int s = real_scope(c.scope);
        if (s < 0)
            return; // at module level it changes nothing
        const bool global = node.kind == NodeKind::Global;
        for (QStringView identifier : node.identifiers) {
            const int name = intern(identifier);
            if (global) {
                scope(s).globals.push_back(name);
                _facts.globals.push_back(name);
                continue;
            }
            scope(s).nonlocals.push_back(name);
            _facts.globals.push_back(name);
            // The enclosing function's binding is now read and written from here.
            for (int outer = scope(s).parent; outer >= 0; outer = scope(outer).parent) {
                if (scope(outer).kind != ScopeKind::Function)
                    continue;
                const int index = _bindings_of.find(outer, name);
                if (index >= 0) {
                    _bindings[size_t(index)].used = true;
                    break;
                }
            }
        }
    }

    void visit_pattern(const Node *pattern, const Context &c)
    {
        if (!pattern)
            return;
        if (_depth > MAX_DEPTH) {
            visit_flat(pattern, c);
            return;
        }
        const Nesting nesting(_depth);
        const Context &inner = c;
        switch (pattern->kind) {
        case NodeKind::MatchValue:
            visit(pattern->child(fields::MatchValue::Value), inner);
            return;
        case NodeKind::MatchSingleton:
            return;
        case NodeKind::MatchSequence:
        case NodeKind::MatchOr:
            for (const Node *sub : pattern->field(fields::MatchSequence::Patterns))
                visit_pattern(sub, inner);
            return;
        case NodeKind::MatchMapping:
            visit_list(pattern->field(fields::MatchMapping::Keys), inner);
            for (const Node *sub : pattern->field(fields::MatchMapping::Patterns))
                visit_pattern(sub, inner);
            bind_capture(*pattern, inner);
            return;
        case NodeKind::MatchClass:
            visit(pattern->child(fields::MatchClass::Cls), inner);
            for (const Node *sub : pattern->field(fields::MatchClass::Patterns))
                visit_pattern(sub, inner);
            for (const Node *sub : pattern->field(fields::MatchClass::KwdPatterns))
                visit_pattern(sub, inner);
            return;
        case NodeKind::MatchStar:
            bind_capture(*pattern, inner);
            return;
        case NodeKind::MatchAs:
            visit_pattern(pattern->child(fields::MatchAs::Pattern), inner);
            bind_capture(*pattern, inner);
            return;
        default:
            visit(pattern, inner);
            return;
        }
    }

    // The name a capture pattern binds stands at the end of the pattern (`x`, `*rest`,
    // `... as x`, `**rest}`).
    void bind_capture(const Node &pattern, const Context &c)
    {
        if (pattern.name.isEmpty())
            return;
        const Place whole = place_of(pattern, c);
        Place at = whole;
        if (pattern.kind == NodeKind::MatchMapping || pattern.line != pattern.end_line
            || pattern.end_column - int(pattern.name.size()) < pattern.column) {
            at = find_name(pattern.name, pattern.line, pattern.column,
                           offset_of(pattern.end_line, pattern.end_column)
                               - offset_of(pattern.line, pattern.column),
                           whole, c);
            if (pattern.kind == NodeKind::MatchMapping) {
                // The rest name comes last: look for its last occurrence.
                const qsizetype from = offset_of(pattern.line, pattern.column);
                const qsizetype to = offset_of(pattern.end_line, pattern.end_column);
                if (!c.placement && from >= 0 && to > from) {
                    const qsizetype found = _source.mid(from, to - from).lastIndexOf(pattern.name);
                    if (found >= 0) {
                        const auto [line, column] = position_of(from + found);
                        at = {line, column, column + int(pattern.name.size())};
                    }
                }
            }
        } else if (!c.placement) {
            at = {pattern.end_line, pattern.end_column - int(pattern.name.size()),
                  pattern.end_column};
        }
        bind(intern(pattern.name), BindingKind::Assignment, at, c);
    }

    // --- what runs later ---

    void defer(Deferred::Kind kind, const Node *node, const Context &c)
    {
        if (!node)
            return;
        Context later = c;
        later.late = true;
        later.shielded = false;
        later.in_fstring = false;
        _deferred.push_back({kind, node, later});
    }

    void run_deferred(const Deferred &item)
    {
        const Node &node = *item.node;
        Context c = item.context;
        switch (item.kind) {
        case Deferred::Kind::Function: {
            c.scope = new_scope(ScopeKind::Function, c.scope);
            c.annotation = AnnotationState::None;
            bind_parameters(node.child(fields::FunctionDef::Args), c);
            visit_list(node.field(fields::FunctionDef::Body), c);
            return;
        }
        case Deferred::Kind::Lambda:
            c.scope = new_scope(ScopeKind::Function, c.scope);
            c.annotation = AnnotationState::None;
            bind_parameters(node.child(fields::Lambda::Args), c);
            visit(node.child(fields::Lambda::Body), c);
            return;
        case Deferred::Kind::Expression:
            visit(&node, c);
            return;
        case Deferred::Kind::StringAnnotation:
            read_string_annotation(node, c);
            return;
        }
    }

    // A string in an annotation names a type that may not exist yet: its text is read as an
    // expression whose names are loads.
    void read_string_annotation(const Node &constant, const Context &c)
    {
        if (c.string_nesting >= MAX_STRING_NESTING)
            return;
        const std::optional<DecodedString> text = decode_string(constant.literal);
        if (!text)
            return;
        // Most are a name or a dotted name: the first name is the load, no parse needed.
        if (const qsizetype length = leading_name(text->value)) {
            Context inner = c;
            inner.annotation = AnnotationState::String;
            const Place whole = place_of(constant, c);
            const Place at = text->verbatim && !c.placement
                ? Place {constant.line, constant.column + text->offset,
                         constant.column + text->offset + int(length)}
                : whole;
            load(intern(QStringView(text->value).left(length)), at, inner);
            return;
        }
        _string_trees.push_back(python::parse(text->value, python::ErrorDetail::VerdictOnly));
        const python::ParseResult &parsed = _string_trees.back();
        if (!parsed.ok())
            return;
        const NodeList body = parsed.tree.root()->field(fields::Module::Body);
        if (body.size() != 1 || body[0]->kind != NodeKind::Expr)
            return;
        _placements.push_back({text->verbatim && !c.placement, constant.line,
                               constant.column + text->offset, place_of(constant, c)});
        Context inner = c;
        inner.placement = &_placements.back();
        inner.annotation = AnnotationState::String;
        inner.string_nesting = c.string_nesting + 1;
        visit(body[0]->child(fields::Expr::Value), inner);
    }

    void group_scope_names()
    {
        std::vector<int> &starts = _facts.scope_name_starts;
        starts.assign(_scopes.size() + 1, 0);
        for (const auto &[scope, name] : _scope_names)
            ++starts[size_t(scope) + 1];
        for (size_t i = 1; i < starts.size(); ++i)
            starts[i] += starts[i - 1];
        std::vector<int> next(starts.begin(), starts.end() - 1);
        _facts.scope_names.resize(_scope_names.size());
        for (const auto &[scope, name] : _scope_names)
            _facts.scope_names[size_t(next[size_t(scope)]++)] = name;
    }

    // The imports and variables of functions (lambdas too) that nothing read.
    void report_unused_locals()
    {
        for (size_t index = 0; index < _bindings.size(); ++index) {
            const Binding &binding = _bindings[index];
            if (binding.used || scope(binding.scope).kind != ScopeKind::Function
                || _bindings_of.find(binding.scope, binding.name) != int(index))
                continue;
            const Scope &sc = scope(binding.scope);
            if (is_import(binding.kind)) {
                _facts.warnings.push_back(
                    {WarningKind::UnusedImport, binding.place, binding.shown, -1});
            } else if (binding.kind == BindingKind::Assignment && !sc.uses_locals
                       && !contains(sc.globals, binding.name)
                       && !is_always_used_local(_names.name(binding.name))) {
                _facts.warnings.push_back(
                    {WarningKind::UnusedVariable, binding.place, binding.name, -1});
            }
        }
    }

    QStringView _source;
    NameTable &_names;
    bool _postponed_now;
    bool _postponed_in_module;
    std::vector<qsizetype> _line_starts;
    ScopeFacts _facts;
    std::vector<Scope> _scopes;
    std::vector<Binding> _bindings;
    std::vector<std::pair<int, int>> _scope_names; // (scope, name) of every binding
    BindingMap _bindings_of;
    std::vector<Deferred> _deferred;
    std::deque<python::ParseResult> _string_trees; // the trees of string annotations, kept
    std::deque<Placement> _placements;
    int _next_statement = 0;
    int _depth = 0; // nodes entered and not left
    const int _underscore = _names.intern(u"_");
    const int _dunder_class = _names.intern(u"__class__");
};

} // namespace

ScopeFacts read_scopes(const Node &module, QStringView source, NameTable &names,
                       Postponement postponement)
{
    Reader reader(source, names, postponement.at_start, postponement.in_module);
    ScopeFacts facts = reader.run(module);
    facts.postponed_annotations = postponement.at_start;
    facts.postponed_in_module = postponement.in_module;
    // The facts stay with their chunk for as long as it is unchanged; the room the vector grew
    // into would stay too (up to as much again: tens of megabytes for a million-line module).
    facts.events.shrink_to_fit();
    return facts;
}

void renumber_names(ScopeFacts &facts, const std::vector<int> &number)
{
    const auto map = [&number](int &id) {
        if (id >= 0)
            id = number[size_t(id)];
    };
    for (ModuleEvent &event : facts.events) {
        map(event.name);
        map(event.shown);
        map(event.full);
    }
    for (LateLoad &load : facts.late_loads)
        map(load.name);
    for (LocalWarning &warning : facts.warnings)
        map(warning.name);
    for (int &id : facts.scope_names)
        map(id);
    for (std::vector<ExportEntry> &entries : facts.exports) {
        for (ExportEntry &entry : entries)
            map(entry.name);
    }
    for (int &id : facts.globals)
        map(id);
}

bool on_different_branches(const std::vector<Fork> &forks, int a, int b)
{
    if (a < 0 || b < 0 || a == b)
        return false;
    std::vector<int> chain_a, chain_b;
    for (int f = a; f >= 0; f = forks[size_t(f)].parent)
        chain_a.push_back(f);
    for (int f = b; f >= 0; f = forks[size_t(f)].parent)
        chain_b.push_back(f);
    auto it_a = chain_a.rbegin();
    auto it_b = chain_b.rbegin();
    for (; it_a != chain_a.rend() && it_b != chain_b.rend(); ++it_a, ++it_b) {
        const Fork &x = forks[size_t(*it_a)];
        const Fork &y = forks[size_t(*it_b)];
        if (x.statement != y.statement)
            return false;
        if (x.branch != y.branch)
            return true;
    }
    return false;
}

} // namespace analysis
