#pragma once

#include <QStringView>

#include <span>
#include <vector>

namespace python {
struct Node;
}

// Which names a file defines, and which of them belong to the definition around a line. A name
// counts as defined when it is defined anywhere: real scopes are not resolved.

namespace analysis {

// Function, async function and class definitions: the nodes that make an enclosing scope.
bool is_definition(const python::Node &node);

// The name `node` defines, or a null view when it defines none: a definition's name, a
// parameter, a name stored to, and for an import alias the `as` name or else the imported name up
// to its first "." ("import os.path" defines "os"). Exception handlers, match patterns, type
// parameters and global or nonlocal declarations define nothing.
QStringView defined_name(const python::Node &node);

// The names `node` binds that are not defined names: an exception handler's `as` name, a
// capture of a match pattern, a type parameter, the names of a global or nonlocal declaration.
// The name passes take them as known; completion does not offer them. `single` holds a lone
// name for the result to point at.
std::span<const QStringView> other_bound_names(const python::Node &node, QStringView &single);

// The children of `node` that the interpreter does not evaluate when their line runs, so a name
// there never fails; `in_function` tells whether the innermost definition around `node` is a
// function. Added to `never`: the annotation of an annotated assignment in a function body
// (local annotations are not evaluated), a type alias's value and a type parameter's bound and
// default (evaluated only when asked for). Added to `annotations`: every other annotation
// (parameters, return values, annotated assignments of modules and classes), unevaluated only in
// a module that imports annotations from __future__.
void add_unevaluated_parts(const python::Node &node, bool in_function,
                           std::vector<const python::Node *> &never,
                           std::vector<const python::Node *> &annotations);

// Whether the children of `node` stand inside a function, given whether `node` does: a function
// begins one, a class ends it.
bool in_function_body(const python::Node &node, bool in_function);

// Whether `node` is "from __future__ import annotations" (among other names or not).
bool imports_future_annotations(const python::Node &node);

// Every name defined in the tree below and including `root`, in visiting order; a name defined
// several times occurs several times (callers treat the result as a set).
std::vector<QStringView> _collect_defined_names(const python::Node *root);

// Among `definitions` (in visiting order), the innermost one whose lines include `cursor_line`:
// the shortest span of lines, then the earliest first line, then the first visited. nullptr when
// no definition encloses the line.
const python::Node *enclosing_definition(const std::vector<const python::Node *> &definitions,
                                         int cursor_line);

// The names defined inside the innermost definition around `cursor_line` (its own name
// included), empty when no definition encloses the line.
std::vector<QStringView> _get_enclosing_scope_names(const python::Node *root, int cursor_line);

} // namespace analysis
