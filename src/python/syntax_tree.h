#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The syntax tree the parser builds. It has the shape of the tree CPython 3.13's `ast.parse`
// returns: the same node kinds, the same child fields in the same order (`_fields`), the same
// positions, so a breadth-first walk visits nodes in the order `ast.walk` does. Expression
// contexts and operators are values on their nodes, not child nodes (they are leaves in `ast`,
// so leaving them out changes no visiting order).
//
// Columns count UTF-16 code units of the line (the editor's units), not UTF-8 bytes.

namespace python {

enum class NodeKind : unsigned char {
    Module,
    // statements
    FunctionDef,
    AsyncFunctionDef,
    ClassDef,
    Return,
    Delete,
    Assign,
    TypeAlias,
    AugAssign,
    AnnAssign,
    For,
    AsyncFor,
    While,
    If,
    With,
    AsyncWith,
    Match,
    Raise,
    Try,
    TryStar,
    Assert,
    Import,
    ImportFrom,
    Global,
    Nonlocal,
    Expr,
    Pass,
    Break,
    Continue,
    // expressions
    BoolOp,
    NamedExpr,
    BinOp,
    UnaryOp,
    Lambda,
    IfExp,
    Dict,
    Set,
    ListComp,
    SetComp,
    DictComp,
    GeneratorExp,
    Await,
    Yield,
    YieldFrom,
    Compare,
    Call,
    FormattedValue,
    JoinedStr,
    Constant,
    Attribute,
    Subscript,
    Starred,
    Name,
    List,
    Tuple,
    Slice,
    // the other node types of `ast`
    Comprehension, // ast.comprehension
    ExceptHandler,
    Arguments, // ast.arguments
    Arg, // ast.arg: one parameter
    Keyword, // ast.keyword
    Alias, // ast.alias
    WithItem, // ast.withitem
    MatchCase, // ast.match_case
    MatchValue,
    MatchSingleton,
    MatchSequence,
    MatchMapping,
    MatchClass,
    MatchStar,
    MatchAs,
    MatchOr,
    TypeVar,
    ParamSpec,
    TypeVarTuple,
};

// The `ast` class name of a kind: "FunctionDef", "comprehension", "arg", "match_case", ...
const char *node_kind_name(NodeKind kind);

enum class Context : unsigned char { Load, Store, Del };

// Operators of BoolOp, BinOp, AugAssign, UnaryOp and Compare, named as in `ast`.
enum class Operator : unsigned char {
    And,
    Or,
    Add,
    Sub,
    Mult,
    MatMult,
    Div,
    Mod,
    Pow,
    LShift,
    RShift,
    BitOr,
    BitXor,
    BitAnd,
    FloorDiv,
    Invert,
    Not,
    UAdd,
    USub,
    Eq,
    NotEq,
    Lt,
    LtE,
    Gt,
    GtE,
    Is,
    IsNot,
    In,
    NotIn,
};
const char *operator_name(Operator op);

// What a Constant (or MatchSingleton) holds.
enum class ConstantKind : unsigned char {
    None,
    True,
    False,
    Ellipsis,
    Int,
    Float,
    Complex,
    Str,
    Bytes
};

struct Node;

// One child field: a single optional node (size 0 or 1) or a list. Lists may hold null entries
// exactly where `ast` holds None: Dict.keys (a `**` item) and Arguments.kw_defaults.
using NodeList = std::span<Node *const>;

// Field indices of each kind, in `_fields` order (fields that hold strings or numbers are not
// child fields and have no index). For example field(fields::FunctionDef::Body) is the body.
namespace fields {
// clang-format off
namespace Module { enum { Body, TypeIgnores }; }
namespace FunctionDef { enum { Args, Body, DecoratorList, Returns, TypeParams }; } // also async
namespace ClassDef { enum { Bases, Keywords, Body, DecoratorList, TypeParams }; }
namespace Return { enum { Value }; }
namespace Delete { enum { Targets }; }
namespace Assign { enum { Targets, Value }; }
namespace TypeAlias { enum { Name, TypeParams, Value }; }
namespace AugAssign { enum { Target, Value }; }
namespace AnnAssign { enum { Target, Annotation, Value }; }
namespace For { enum { Target, Iter, Body, Orelse }; } // also AsyncFor
namespace While { enum { Test, Body, Orelse }; }
namespace If { enum { Test, Body, Orelse }; }
namespace With { enum { Items, Body }; } // also AsyncWith
namespace Match { enum { Subject, Cases }; }
namespace Raise { enum { Exc, Cause }; }
namespace Try { enum { Body, Handlers, Orelse, Finalbody }; } // also TryStar
namespace Assert { enum { Test, Msg }; }
namespace Import { enum { Names }; }
namespace ImportFrom { enum { Names }; }
namespace Expr { enum { Value }; }
namespace BoolOp { enum { Values }; }
namespace NamedExpr { enum { Target, Value }; }
namespace BinOp { enum { Left, Right }; }
namespace UnaryOp { enum { Operand }; }
namespace Lambda { enum { Args, Body }; }
namespace IfExp { enum { Test, Body, Orelse }; }
namespace Dict { enum { Keys, Values }; }
namespace Set { enum { Elts }; }
namespace ListComp { enum { Elt, Generators }; } // also SetComp, GeneratorExp
namespace DictComp { enum { Key, Value, Generators }; }
namespace Await { enum { Value }; } // also Yield, YieldFrom
namespace Compare { enum { Left, Comparators }; }
namespace Call { enum { Func, Args, Keywords }; }
namespace FormattedValue { enum { Value, FormatSpec }; }
namespace JoinedStr { enum { Values }; }
namespace Attribute { enum { Value }; }
namespace Subscript { enum { Value, Slice }; }
namespace Starred { enum { Value }; }
namespace List { enum { Elts }; } // also Tuple
namespace Slice { enum { Lower, Upper, Step }; }
namespace Comprehension { enum { Target, Iter, Ifs }; }
namespace ExceptHandler { enum { Type, Body }; }
namespace Arguments { enum { Posonlyargs, Args, Vararg, Kwonlyargs, KwDefaults, Kwarg, Defaults }; }
namespace Arg { enum { Annotation }; }
namespace Keyword { enum { Value }; }
namespace WithItem { enum { ContextExpr, OptionalVars }; }
namespace MatchCase { enum { Pattern, Guard, Body }; }
namespace MatchValue { enum { Value }; }
namespace MatchSequence { enum { Patterns }; } // also MatchOr
namespace MatchMapping { enum { Keys, Patterns }; }
namespace MatchClass { enum { Cls, Patterns, KwdPatterns }; }
namespace MatchAs { enum { Pattern }; }
namespace TypeVar { enum { Bound, DefaultValue }; }
namespace ParamSpec { enum { DefaultValue }; } // also TypeVarTuple
// clang-format on
} // namespace fields

struct Node
{
    NodeKind kind;

    // Positions as `ast` gives them: line 1-based, columns 0-based in UTF-16 units, the end one
    // past the last unit. Kinds without positions in `ast` (Module, Comprehension, Arguments,
    // WithItem, MatchCase) have all four 0.
    int line = 0;
    int column = 0;
    int end_line = 0;
    int end_column = 0;

    // The node's identifier, "" when it has none or it is absent:
    //   FunctionDef, AsyncFunctionDef, ClassDef: the name;  Name: the id;  Arg: the parameter;
    //   Alias: the imported dotted name ("os.path", "*");  Keyword: the argument name ("" for
    //   `**kwargs`);  Attribute: the attribute;  ExceptHandler, MatchAs, MatchStar: the bound
    //   name;  MatchMapping: the rest name;  ImportFrom: the module ("" for `from . import x`);
    //   TypeVar, ParamSpec, TypeVarTuple: the name.
    // Identifiers are NFKC-normalised as the interpreter does.
    QStringView name;
    // Alias: the `as` name, "" when there is none.
    QStringView asname;

    union {
        Context ctx; // Name, Attribute, Subscript, Starred, List, Tuple
        Operator op; // BoolOp, BinOp, AugAssign, UnaryOp
        ConstantKind constant; // Constant, MatchSingleton
        bool is_async; // Comprehension
        bool simple; // AnnAssign
        char conversion; // FormattedValue: 's', 'r', 'a', or 0 for none
    };
    int level = 0; // ImportFrom: the number of leading dots

    std::span<const NodeList> fields;
    // Global, Nonlocal: the names; MatchClass: the keyword attribute names.
    std::span<const QStringView> identifiers;
    // Compare: one operator per comparator.
    std::span<const Operator> comparison_ops;
    // Constant: the source text of the literal (all the pieces of an implicitly joined string,
    // or the piece of an f-string); the value is not decoded.
    QStringView literal;

    NodeList field(int index) const { return fields[index]; }
    // A single-node field, nullptr when absent.
    const Node *child(int index) const
    {
        return fields[index].empty() ? nullptr : fields[index].front();
    }
};

// Every node below and including `root` in the order of `ast.walk` (breadth-first, children in
// field order). Null list entries are skipped.
std::vector<const Node *> breadth_first(const Node *root);

// The parsed tree: owns its nodes and the strings they point into. Move-only.
class SyntaxTree
{
public:
    SyntaxTree();
    ~SyntaxTree();
    SyntaxTree(SyntaxTree &&) noexcept;
    SyntaxTree &operator=(SyntaxTree &&) noexcept;

    // The Module node, or nullptr when the text did not parse.
    const Node *root() const { return _root; }
    // Whether an identifier of the tree is the very text of its token (most are), rather than a
    // name the interpreter normalised.
    bool is_source_slice(QStringView identifier) const;

private:
    friend class TreeBuilder;
    struct Storage;
    std::unique_ptr<Storage> _storage;
    const Node *_root = nullptr;
};

} // namespace python
