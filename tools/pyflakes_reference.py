#!/usr/bin/env python3
"""The editor's warnings measured against pyflakes, the passive checker of the Python world.

Run it under CPython 3.13 with Debian's python3-pyflakes on the path:

    PYENV_VERSION=3.13.0 PYTHONPATH=/usr/lib/python3/dist-packages python3 \\
        tools/pyflakes_reference.py compare --duvo-check build/tools/duvo-check FILE...
    ... tools/pyflakes_reference.py record --duvo-check build/tools/duvo-check OUTPUT FILE...

Three kinds are compared, by line and name: undefined names (pyflakes' "undefined name", also in
`__all__`), unused imports and unused variables. pyflakes' findings are put in the editor's
terms first: an unused import is placed on the line of its alias and named as the warning names
it ("np" for `import numpy as np`, "os.path" for `import os.path`, "m.*" for a star import), an
undefined name in `__all__` on the line of its string.

`compare` prints precision and recall per kind and every difference with its cause, and exits
with 1 when a difference has no known cause. `record` writes, per file, the findings the
comparison accepts from the editor (pyflakes' own, less those it has for a known cause, plus the
editor's own that have a known cause) and apart from them those an issue of the editor marks
instead ("covered"), one JSON line per file, for the comparison in `make test`.
"""

import ast
import builtins
import collections
import io
import json
import multiprocessing
import os
import re
import subprocess
import sys
import tokenize
import warnings

from pyflakes import checker, messages

UNDEFINED = "undefined name"
UNUSED_IMPORT = "unused import"
UNUSED_VARIABLE = "unused variable"
KINDS = (UNDEFINED, UNUSED_IMPORT, UNUSED_VARIABLE)
ISSUE_CAUSE = "an issue of the keyword or name pass marks the name already"

WARNING_PATTERNS = (
    (re.compile(r"^Line \d+: '(.*)' is not defined\.( Did you mean '.*'\?)?$"), UNDEFINED),
    (re.compile(r"^Line \d+: '(.*)' is imported but never used\.$"), UNUSED_IMPORT),
    (re.compile(r"^Line \d+: '(.*)' is assigned but never used\.$"), UNUSED_VARIABLE),
)
EDITOR_BLOCK_BREAKS = ("\u2029", "\ufdd0", "\ufdd1")
DUVO_CHECK_GROUPS = 8


def read_source(path):
    with open(path, "rb") as f:
        return f.read()


def alias_text(node, alias):
    """What pyflakes calls the binding of an alias in its message."""
    if isinstance(node, ast.Import):
        if "." in alias.name and not alias.asname:
            return alias.name
        name = alias.asname or alias.name
        return alias.name if alias.name.split(".")[-1] == name else f"{alias.name} as {name}"
    module = "." * node.level + (node.module or "")
    if alias.name == "*":
        return f"from {module} import *" if module.endswith(".") else module + ".*"
    full = module + alias.name if module.endswith(".") else module + "." + alias.name
    name = alias.asname or alias.name
    return full if alias.name == name else f"{full} as {name}"


def shown_name(node, alias):
    """How the editor's warning names an unused import."""
    if isinstance(node, ast.Import):
        if "." in alias.name and not alias.asname:
            return alias.name
        return alias.asname or alias.name
    if alias.name == "*":
        return "." * node.level + (node.module or "") + ".*"
    return alias.asname or alias.name


BUILTIN_NAMES = frozenset(dir(builtins))
TYPE_COMMENT = re.compile(r"^#\s*type:\s*(?!ignore\b)")
WORD = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")


def names_in_string(value):
    """The names an expression written in a string loads, empty when it is no expression."""
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            tree = ast.parse(value, mode="eval")
    except (SyntaxError, ValueError):
        return set()
    return {n.id for n in ast.walk(tree) if isinstance(n, ast.Name)}


class Tree:
    """What the conversions and the causes need to know about a file's syntax tree."""

    def __init__(self, tree, source):
        self.tree = tree
        self.imports = collections.defaultdict(list)  # statement line -> import statements
        self.exports = collections.defaultdict(list)  # name -> lines of its strings in __all__
        self.type_params = []  # (name, first line, last line) of each definition's parameters
        self.type_comments = collections.defaultdict(set)  # line -> the words of its type comment
        self.type_alias_lines = set()  # lines of the values of type alias statements
        # line -> the names in strings that are no annotation but stand in a subscript or a call
        # (`Union[X, "Y"]`, `cast("T", x)`), which pyflakes reads as types
        self.typing_strings = collections.defaultdict(set)
        self.bound_names = set()  # names loaded by the bounds and defaults of type parameters
        self.functions = []  # (first line, last line, names declared global or nonlocal)
        self.deleted_builtins = {}  # built-in name -> lines of a module-level `del` of it
        self.outside_returns = set()  # lines of `return` statements outside any function
        self.annotated_reads = set()  # (line, name): `name: T = ...name...`
        self.star_usages = []  # (line, name) pyflakes took for names of a star import
        try:
            for token in tokenize.tokenize(io.BytesIO(source).readline):
                if token.type == tokenize.COMMENT and TYPE_COMMENT.match(token.string):
                    self.type_comments[token.start[0]] |= set(WORD.findall(token.string[1:]))
        except (tokenize.TokenError, SyntaxError):
            pass
        annotations = set()
        for node in ast.walk(tree):
            for field in ("annotation", "returns"):
                sub = getattr(node, field, None)
                if isinstance(sub, ast.AST):
                    annotations.update(id(n) for n in ast.walk(sub))
            if isinstance(node, ast.TypeAlias):
                self.type_alias_lines.update(range(node.value.lineno, node.value.end_lineno + 1))
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
                declared = set()
                for sub in ast.walk(node):
                    if isinstance(sub, (ast.Global, ast.Nonlocal)):
                        declared.update(sub.names)
                self.functions.append((node.lineno, node.end_lineno, declared))
        def outside_functions(node):
            for child in ast.iter_child_nodes(node):
                if isinstance(child, (ast.FunctionDef, ast.AsyncFunctionDef, ast.Lambda)):
                    continue
                if isinstance(child, ast.Return):
                    self.outside_returns.update(range(child.lineno, child.end_lineno + 1))
                if isinstance(child, ast.Delete) and node is tree or isinstance(node, ast.If):
                    for target in getattr(child, "targets", ()):
                        if (isinstance(target, ast.Name) and target.id in BUILTIN_NAMES
                                and not target.id.startswith("__")):
                            self.deleted_builtins.setdefault(target.id, []).append(
                                child.lineno)
                outside_functions(child)

        outside_functions(tree)
        for node in ast.walk(tree):
            if (isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name)
                    and node.value is not None):
                for sub in ast.walk(node.value):
                    if isinstance(sub, ast.Name) and sub.id == node.target.id:
                        self.annotated_reads.add((sub.lineno, sub.id))
            if isinstance(node, (ast.TypeVar, ast.ParamSpec, ast.TypeVarTuple)):
                for field in ("bound", "default_value"):
                    sub = getattr(node, field, None)
                    if sub is not None:
                        self.bound_names.update(
                            n.id for n in ast.walk(sub) if isinstance(n, ast.Name))
            if isinstance(node, (ast.Subscript, ast.Call)):
                for sub in ast.walk(node):
                    if (isinstance(sub, ast.Constant) and isinstance(sub.value, str)
                            and id(sub) not in annotations):
                        for line in range(sub.lineno, sub.end_lineno + 1):
                            self.typing_strings[line] |= names_in_string(sub.value)
        for node in ast.walk(tree):
            if isinstance(node, (ast.Import, ast.ImportFrom)):
                self.imports[node.lineno].append(node)
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef,
                                 ast.TypeAlias)) and node.type_params:
                for param in node.type_params:
                    self.type_params.append((param.name, node.lineno, node.end_lineno))
        for node in tree.body:
            targets = []
            if isinstance(node, ast.Assign):
                targets = node.targets
            elif isinstance(node, (ast.AugAssign, ast.AnnAssign)):
                targets = [node.target]
            if any(isinstance(t, ast.Name) and t.id == "__all__" for t in targets) and node.value:
                for sub in ast.walk(node.value):
                    if isinstance(sub, ast.Constant) and isinstance(sub.value, str):
                        self.exports[sub.value].append(sub.lineno)

    def unused_import(self, line, text):
        for node in self.imports.get(line, ()):
            for alias in node.names:
                if alias_text(node, alias) == text:
                    return alias.lineno, shown_name(node, alias)
        return line, text

    def is_type_param(self, name, line):
        return any(n == name and first <= line <= last for n, first, last in self.type_params)

    def in_type_comment(self, name, line=None):
        if line is not None:
            return name in self.type_comments.get(line, ())
        return any(name in words for words in self.type_comments.values())

    def declared_in_function(self, name, line):
        """Whether the innermost function around `line` declares `name` global or nonlocal."""
        around = [f for f in self.functions if f[0] <= line <= f[1]]
        return bool(around) and name in max(around, key=lambda f: f[0])[2]


def pyflakes_findings(source, path):
    """pyflakes' findings of the three kinds in the editor's terms, or None when pyflakes cannot
    read the file."""
    try:
        tree = ast.parse(source, filename=path)
        w = checker.Checker(tree, file_tokens=checker.make_tokens(source), filename=path)
    except Exception:
        return None, None
    info = Tree(tree, source)
    found = []
    for m in w.messages:
        if isinstance(m, messages.UndefinedName):
            found.append((m.lineno, UNDEFINED, m.message_args[0]))
        elif isinstance(m, messages.UndefinedExport):
            name = m.message_args[0]
            lines = info.exports.get(name) or [m.lineno]
            found.append((lines[-1], UNDEFINED, name))
        elif isinstance(m, messages.UnusedImport):
            line, name = info.unused_import(m.lineno, m.message_args[0])
            found.append((line, UNUSED_IMPORT, name))
        elif isinstance(m, messages.UnusedVariable):
            found.append((m.lineno, UNUSED_VARIABLE, m.message_args[0]))
        elif isinstance(m, messages.ImportStarUsage):
            info.star_usages.append((m.lineno, m.message_args[0]))
    return found, info


def pyflakes_cause(finding, info, issues):
    """Why pyflakes reports what the editor does not, or None. `issues` holds the (line, word)
    of every keyword and name issue of the editor's check."""
    line, kind, name = finding
    if (line, name) in issues:
        return ISSUE_CAUSE
    if kind == UNDEFINED and info.is_type_param(name, line):
        return "pyflakes does not know type parameters (PEP 695)"
    if kind == UNDEFINED and info.in_type_comment(name, line):
        return "pyflakes reads `# type:` comments, which the interpreter ignores"
    if kind == UNDEFINED and line in info.type_alias_lines:
        return "a type alias's value is read when first used, after the module has run"
    if kind == UNDEFINED and name in info.typing_strings.get(line, ()):
        return "pyflakes reads a string outside annotations as a type (in a typing subscript or cast)"
    if kind in (UNDEFINED, UNUSED_VARIABLE) and info.declared_in_function(name, line):
        return "pyflakes forgets a global declaration after `del`"
    if kind == UNUSED_VARIABLE and name in info.bound_names:
        return "pyflakes reads a type parameter's bound at once, not when first used"
    if kind == UNDEFINED and any(l < line for l in info.deleted_builtins.get(name, ())):
        return "pyflakes takes `del` of a built-in for the end of the built-in"
    return None


def editor_cause(finding, info):
    """Why the editor rightly reports what pyflakes does not, or None."""
    line, kind, name = finding
    if kind == UNUSED_IMPORT and info.in_type_comment(name.split(".")[0]):
        return "the import is used only in a `# type:` comment, which the interpreter ignores"
    if kind == UNUSED_IMPORT and any(name in names for names in info.typing_strings.values()):
        return ("the import is used only in a string outside annotations, which pyflakes reads "
                "as a type (in a typing subscript or cast)")
    if kind == UNUSED_VARIABLE and any(n == name for n, _, _ in info.type_params):
        return "pyflakes takes a type parameter's use for the variable it shadows"
    if kind == UNDEFINED and line in info.deleted_builtins.get(name, ()):
        return "deleting a built-in the module never bound fails; pyflakes lets it pass"
    if kind == UNDEFINED and line in info.outside_returns:
        return "pyflakes skips the value of a `return` outside a function"
    if kind == UNDEFINED and (line, name) in info.annotated_reads:
        return "pyflakes binds an annotated assignment's target before it reads the value"
    if kind == UNUSED_IMPORT and name.endswith(".*") and any(
            info.is_type_param(n, l) for l, n in info.star_usages):
        return "pyflakes takes a type parameter for a name of the star import"
    return None


def editor_lines(path):
    """The file's lines as the editor holds them."""
    text = read_source(path).decode("utf-8", "replace").replace("\r\n", "\n").replace("\r", "\n")
    for brk in EDITOR_BLOCK_BREAKS:
        text = text.replace(brk, "\n")
    return text.split("\n")


def editor_findings(line):
    """The warnings of one duvo-check line as findings, and the (line, word) of its issues."""
    report = json.loads(line)
    found = []
    for warning in report.get("warnings", ()):
        for pattern, kind in WARNING_PATTERNS:
            match = pattern.match(warning[3])
            if match:
                found.append((warning[0], kind, match.group(1)))
    issues = set()
    spans = report.get("keyword", []) + report.get("name", [])
    if spans:
        lines = editor_lines(report["file"])
        for number, start, end in spans:
            if 0 < number <= len(lines):
                issues.add((number, lines[number - 1][start:end].strip()))
    return report["file"], found, issues


def run_duvo_check(program, files):
    groups = [files[i::DUVO_CHECK_GROUPS] for i in range(DUVO_CHECK_GROUPS)]
    processes = [subprocess.Popen([program] + group, stdout=subprocess.PIPE)
                 for group in groups if group]
    results = {}
    for process in processes:
        out, _ = process.communicate()
        if process.returncode != 0:
            raise SystemExit(f"{program} failed")
        for line in out.decode("utf-8").splitlines():
            path, found, issues = editor_findings(line)
            results[path] = (found, issues)
    return results


def reference(path):
    try:
        source = read_source(path)
    except OSError:
        return path, None, None
    found, info = pyflakes_findings(source, path)
    if found is None:
        return path, None, None
    # The editor's lines: a block break the editor makes of a character is a line break there.
    return path, found, info


def compare_file(pyflakes_found, info, editor_found, issues):
    theirs = collections.Counter(pyflakes_found)
    ours = collections.Counter(editor_found)
    common = theirs & ours
    differences = []
    for finding in (theirs - common).elements():
        differences.append(("pyflakes only", finding, pyflakes_cause(finding, info, issues)))
    for finding in (ours - common).elements():
        differences.append(("editor only", finding, editor_cause(finding, info)))
    return common, theirs, ours, differences


def reference_files(files):
    with multiprocessing.Pool() as pool:
        return [r for r in pool.imap(reference, files, chunksize=4) if r[1] is not None]


def split_options(args):
    program = args[args.index("--duvo-check") + 1]
    rest = [a for i, a in enumerate(args)
            if a != "--duvo-check" and (i == 0 or args[i - 1] != "--duvo-check")]
    return program, rest


def comparisons(program, files):
    """Per file pyflakes reads: its path, pyflakes' findings, the editor's and the differences."""
    readable = reference_files(files)
    editor = run_duvo_check(program, [path for path, _, _ in readable])
    for path, found, info in readable:
        editor_found, issues = editor.get(path, ([], set()))
        yield (path,) + compare_file(found, info, editor_found, issues)


def compare(args):
    program, files = split_options(args)
    totals = {kind: collections.Counter() for kind in KINDS}
    causes = collections.Counter()
    unexplained = []
    readable = 0
    for path, common, theirs, ours, differences in comparisons(program, files):
        readable += 1
        for counter, label in ((common, "both"), (theirs, "pyflakes"), (ours, "editor")):
            for (_, kind, _), n in counter.items():
                totals[kind][label] += n
        for side, finding, cause in differences:
            totals[finding[1]][side + " explained" if cause else side] += 1
            if cause:
                causes[(side, cause)] += 1
            else:
                unexplained.append((path, side, finding))
    print(f"{len(files)} files, {readable} that pyflakes reads")
    for kind in KINDS:
        t = totals[kind]
        both, theirs, ours = t["both"], t["pyflakes"], t["editor"]
        explained_theirs = t["pyflakes only explained"]
        explained_ours = t["editor only explained"]
        precision = both / ours if ours else 1.0
        recall = both / theirs if theirs else 1.0
        fair_precision = (both + explained_ours) / ours if ours else 1.0
        fair_recall = both / (theirs - explained_theirs) if theirs - explained_theirs else 1.0
        print(f"{kind}: pyflakes {theirs}, editor {ours}, both {both}; precision {precision:.4f},"
              f" recall {recall:.4f}; with the explained differences {fair_precision:.4f},"
              f" {fair_recall:.4f}")
    for (side, cause), n in sorted(causes.items()):
        print(f"explained, {side}: {n} x {cause}")
    for path, side, (line, kind, name) in unexplained:
        print(f"UNEXPLAINED {side}: {path}:{line}: {kind} '{name}'")
    return 1 if unexplained else 0


def record(args):
    program, rest = split_options(args)
    output, files = rest[0], rest[1:]
    with open(output, "w", encoding="utf-8") as out:
        for path, common, theirs, ours, differences in comparisons(program, files):
            expected = collections.Counter(common)
            covered = []
            for side, finding, cause in differences:
                if cause == ISSUE_CAUSE:
                    covered.append(finding)
                elif (side == "editor only") == bool(cause):
                    expected[finding] += 1
            out.write(json.dumps({"file": path, "findings": sorted(expected.elements()),
                                  "covered": sorted(covered)}) + "\n")
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "compare" and "--duvo-check" in argv:
        return compare(argv[1:])
    if len(argv) >= 5 and argv[0] == "record" and "--duvo-check" in argv:
        return record(argv[1:])
    print(__doc__.strip().splitlines()[0], file=sys.stderr)
    print("usage: pyflakes_reference.py compare --duvo-check PROGRAM FILE... | "
          "record --duvo-check PROGRAM OUTPUT FILE...", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
