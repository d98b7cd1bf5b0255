#!/usr/bin/env python3
"""The editor's live check written a second time, on CPython's own tokenize, ast and difflib.

It prints the same JSON lines as `duvo-check` (one per file: the three span lists, the messages of
the problem list and the completion suggestions, as the editor computes them right after opening
the file with the cursor on line 1), so the two can be compared byte for byte.

    reference_check.py [--time N] [--cursor-line N] [--parsable-only] FILE...

--time N        run the whole check N times over all files and end with "min_ms: X" and
                "median_ms: X"
--cursor-line N rank the suggestions for the cursor on line N instead of line 1
--parsable-only skip (print nothing for) files that ast.parse rejects or that cannot be read

Columns are reported in UTF-16 code units, the editor's own units; tokenize counts code points
and ast counts UTF-8 bytes, so both are converted. A leading byte-order mark is skipped the way the
interpreter skips it when it reads a file, while columns on line 1 still count it.

The verdict is the interpreter's when it runs the file: a coding declaration it refuses is a
syntax error (judged by CPython's codec lookup), and a text holding a NUL character is compiled
by running it as a file, since ast.parse refuses such a string before reading it. Run it without
-S: the built-ins are those of the `builtins` module a running program sees.
"""

import ast
import builtins
import codecs
import difflib
import io
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import tokenize

PYTHON_KEYWORDS = [
    "False", "None", "True", "and", "as", "assert", "async", "await", "break", "class",
    "continue", "def", "del", "elif", "else", "except", "finally", "for", "from", "global", "if",
    "import", "in", "is", "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try",
    "while", "with", "yield",
]
PYTHON_BUILTINS = [
    "print", "len", "range", "str", "int", "float", "bool", "list", "dict", "set", "tuple",
    "open", "input", "type", "isinstance", "enumerate", "zip", "map", "filter", "sorted", "sum",
    "min", "max", "abs", "super", "self",
]
KEYWORD_SET = frozenset(PYTHON_KEYWORDS)
BUILTIN_SET = frozenset(PYTHON_BUILTINS)
# Never a misspelt keyword or built-in: the keywords and every name the interpreter has built in.
FIXED_WORDS = KEYWORD_SET | BUILTIN_SET | frozenset(dir(builtins))
# After a statement's first word, what only a name can be followed by.
AUGMENTED_ASSIGNMENTS = frozenset(
    ("+=", "-=", "*=", "/=", "//=", "%=", "@=", "&=", "|=", "^=", ">>=", "<<=", "**="))
NAME_FOLLOWERS = frozenset(("=", ".", "(", "[", ",", ")")) | AUGMENTED_ASSIGNMENTS
MAX_SUGGESTIONS = 60
CUTOFF = 0.75
BOM = "\ufeff"
# Characters that end a text block in the editor besides LF (the document turns them into breaks).
EDITOR_BLOCK_BREAKS = ("\u2029", "\ufdd0", "\ufdd1")
DEFINITIONS = (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)
OPENING_BRACKETS = ("(", "[", "{")
CLOSING_BRACKETS = (")", "]", "}")
# Tokens between the parts of one expression inside brackets.
FILLERS = (tokenize.NL, tokenize.COMMENT)


def read_editor_text(path):
    """The file as the editor holds it after opening: strict UTF-8, LF line ends, one line per
    block."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    for brk in EDITOR_BLOCK_BREAKS:
        text = text.replace(brk, "\n")
    return text


def closest(word, candidates):
    found = difflib.get_close_matches(word, candidates, n=1, cutoff=CUTOFF)
    return found[0] if found else None


def utf16_len(s):
    return len(s) + sum(1 for c in s if ord(c) > 0xFFFF)


class Columns:
    """Converts the columns CPython reports into UTF-16 columns of the editor's line."""

    def __init__(self, source_lines, bom):
        # CPython saw the text without the mark; line 1 of the editor is one unit longer.
        self.lines = source_lines
        self.bom = bom

    def _line(self, line):
        if 1 <= line <= len(self.lines):
            return self.lines[line - 1]
        return ""

    def _shift(self, line):
        return 1 if self.bom and line == 1 else 0

    def from_code_points(self, line, col):
        text = self._line(line)
        if col <= len(text):
            return utf16_len(text[:col]) + self._shift(line)
        return utf16_len(text) + (col - len(text)) + self._shift(line)

    def from_bytes(self, line, col):
        raw = self._line(line).encode("utf-8", "surrogatepass")
        if col <= len(raw):
            return utf16_len(raw[:col].decode("utf-8", "replace")) + self._shift(line)
        return utf16_len(self._line(line)) + (col - len(raw)) + self._shift(line)


def tokenize_text(source, yielded=None):
    """The tokens of the whole text; those yielded before an error go to `yielded`."""
    tokens = [] if yielded is None else yielded
    try:
        for tok in tokenize.generate_tokens(io.StringIO(source).readline):
            tokens.append(tok)
        return tokens
    except SystemError as e:
        # CPython 3.13's tokenize can fail this way on a NUL after some tokens; the error it
        # meant to raise is the cause: the line holding the NUL is refused.
        if isinstance(e.__cause__, SyntaxError) and e.__cause__.lineno is not None:
            raise tokenize.TokenError(e.__cause__.msg, (e.__cause__.lineno, 0)) from e
        raise


def alias_names(node):
    for alias in node.names:
        yield alias.asname if alias.asname else alias.name.split(".")[0]


def names_bound_in(root):
    """The defined names and those bound otherwise: exception and match captures, type
    parameters, global and nonlocal names; and whether a `from m import *` stands there."""
    names = names_defined_in(root)
    star = False
    for node in ast.walk(root):
        if isinstance(node, (ast.ExceptHandler, ast.MatchAs, ast.MatchStar, ast.TypeVar,
                             ast.ParamSpec, ast.TypeVarTuple)):
            if node.name:
                names.add(node.name)
        elif isinstance(node, ast.MatchMapping):
            if node.rest:
                names.add(node.rest)
        elif isinstance(node, (ast.Global, ast.Nonlocal)):
            names.update(node.names)
        elif isinstance(node, ast.ImportFrom):
            star = star or any(alias.name == "*" for alias in node.names)
    return names, star


def unevaluated_parts(tree):
    """The parts of the tree the interpreter does not evaluate when their line runs: (never,
    annotations). Never: a local annotated assignment's annotation, a type alias's value, a type
    parameter's bound and default. Annotations: every other annotation, unevaluated only under
    "from __future__ import annotations"."""
    never, annotations = [], []
    stack = [(tree, False)]
    while stack:
        node, in_function = stack.pop()
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            annotations.append(node.returns)
        elif isinstance(node, ast.arg):
            annotations.append(node.annotation)
        elif isinstance(node, ast.AnnAssign):
            (never if in_function else annotations).append(node.annotation)
        elif isinstance(node, ast.TypeAlias):
            never.append(node.value)
        elif isinstance(node, ast.TypeVar):
            never.extend((node.bound, node.default_value))
        elif isinstance(node, (ast.ParamSpec, ast.TypeVarTuple)):
            never.append(node.default_value)
        inner = False if isinstance(node, ast.ClassDef) else (
            in_function or isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)))
        stack.extend((child, inner) for child in ast.iter_child_nodes(node))
    return [n for n in never if n is not None], [n for n in annotations if n is not None]


def imports_future_annotations(tree):
    return any(isinstance(node, ast.ImportFrom) and node.module == "__future__" and node.level == 0
               and any(alias.name == "annotations" for alias in node.names)
               for node in ast.walk(tree))


def names_defined_in(root):
    names = set()
    for node in ast.walk(root):
        if isinstance(node, DEFINITIONS):
            names.add(node.name)
        elif isinstance(node, ast.arg):
            names.add(node.arg)
        elif isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
            names.add(node.id)
        elif isinstance(node, (ast.Import, ast.ImportFrom)):
            names.update(alias_names(node))
    return names


def enclosing_scope_names(tree, cursor_line):
    candidates = []
    for node in ast.walk(tree):
        if isinstance(node, DEFINITIONS) and node.lineno <= cursor_line <= node.end_lineno:
            candidates.append((node.lineno, node.end_lineno, names_defined_in(node)))
    if not candidates:
        return set()
    candidates.sort(key=lambda c: (c[1] - c[0], c[0]))
    return candidates[0][2]


def suggestions(tree, tokens, defined, cursor_line):
    scope = enclosing_scope_names(tree, cursor_line)
    counts = {}
    for tok in tokens:
        if tok.type == tokenize.NAME:
            counts[tok.string] = counts.get(tok.string, 0) + 1
    defined_group = sorted(
        defined, key=lambda n: (0 if n in scope else 1, -counts.get(n, 0), n))
    seen = [b for b in PYTHON_BUILTINS if counts.get(b, 0) > 0]
    seen.sort(key=lambda b: -counts[b])
    unseen = [b for b in PYTHON_BUILTINS if counts.get(b, 0) == 0]
    result, taken = [], set()
    for name in defined_group + seen + unseen + PYTHON_KEYWORDS:
        if name not in taken:
            taken.add(name)
            result.append(name)
    return result[:MAX_SUGGESTIONS]


def is_op(tok, string):
    return tok.type == tokenize.OP and tok.string == string


def names_a_keyword(tokens, i):
    """Whether the NAME at i, inside parentheses, starts an item and is followed by a plain "=":
    a keyword argument, a parameter with a default or a class keyword, never a loaded name."""
    before = i - 1
    while before >= 0 and tokens[before].type in FILLERS:
        before -= 1
    if before < 0 or not (is_op(tokens[before], "(") or is_op(tokens[before], ",")):
        return False
    after = i + 1
    while after < len(tokens) and tokens[after].type in FILLERS:
        after += 1
    return after < len(tokens) and is_op(tokens[after], "=")


# What CPython's tokenizer takes as a coding declaration: the first two lines, blanks, '#',
# "coding" right before ':' or '=', blanks, then ASCII letters, digits, '-', '_' or '.'.
DECLARATION_LINES = 2
NAME_CHARACTERS = frozenset("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.")


def declared_name(line):
    """(start, name) of the declaration on a line, or None."""
    i = 0
    while i < len(line) and line[i] in " \t\f":
        i += 1
    if i >= len(line) or line[i] != "#":
        return None
    at = line.find("coding", i)
    while at >= 0:
        t = at + len("coding")
        if t < len(line) and line[t] in ":=":
            t += 1
            while t < len(line) and line[t] in " \t":
                t += 1
            begin = t
            while t < len(line) and line[t] in NAME_CHARACTERS:
                t += 1
            if t > begin:
                return begin, line[begin:t]
        at = line.find("coding", at + 1)
    return None


def normal_name(name):
    lowered = name[:12].lower().replace("_", "-")
    if lowered == "utf-8" or lowered.startswith("utf-8-"):
        return "utf-8"
    if lowered in ("latin-1", "iso-8859-1", "iso-latin-1") or lowered.startswith(
            ("latin-1-", "iso-8859-1-", "iso-latin-1-")):
        return "iso-8859-1"
    return name


def is_text_codec(name):
    """What opening the file as text with this encoding accepts."""
    if name == "locale":
        return True
    try:
        return codecs.lookup(name)._is_text_encoding
    except LookupError:
        return False


def coding_problem(text):
    """(line, start, end) in editor columns of a declaration the interpreter refuses, or None."""
    bom = text.startswith(BOM)
    lines = re.split("\r\n|\r|\n", text[1:] if bom else text)
    for number, line in enumerate(lines[:DECLARATION_LINES], start=1):
        found = declared_name(line)
        if found:
            start, name = found
            normal = normal_name(name)
            refused = normal != "utf-8" if bom else normal != "utf-8" and not is_text_codec(normal)
            if not refused:
                return None
            shift = 1 if bom and number == 1 else 0
            return number, utf16_len(line[:start]) + shift, utf16_len(line[:start] + name) + shift
        stripped = line.lstrip(" \t\f")
        if stripped and stripped[0] not in "#\r":
            return None
    return None


# Installed in the interpreter that runs a file, it prints the SyntaxError compiling the file
# raised, as JSON.
ERROR_HOOK = """import json, sys
def hook(kind, error, trace):
    print(json.dumps([getattr(error, name, None)
                      for name in ("lineno", "offset", "end_lineno", "end_offset")]))
sys.excepthook = hook
"""


def file_syntax_error(source):
    """The error of the interpreter running `source` as a file: (lineno, offset, end_lineno,
    end_offset). Only for texts that cannot compile (a NUL character fails every file), so nothing
    is ever run."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "sitecustomize.py"), "w", encoding="utf-8") as hook:
            hook.write(ERROR_HOOK)
        path = os.path.join(folder, "program.py")
        with open(path, "wb") as program:
            program.write(source.encode("utf-8", "surrogatepass"))
        env = dict(os.environ, PYTHONPATH=folder)
        ran = subprocess.run([sys.executable, path], env=env, capture_output=True, text=True,
                             check=False)
    return tuple(json.loads(ran.stdout.strip().splitlines()[-1]))


def parse_error(source):
    """None when the interpreter running the text as a file parses it, else its error as
    (lineno, offset, end_lineno, end_offset)."""
    if "\0" in source:
        return file_syntax_error(source)
    try:
        ast.parse(source)
        return None
    except SyntaxError as e:
        return e.lineno, e.offset, e.end_lineno, e.end_offset


def check(text, cursor_line=1):
    bom = text.startswith(BOM)
    source = text[1:] if bom else text
    lines = text.split("\n")
    cols = Columns(source.split("\n"), bom)
    syntax, keyword, name = [], [], []
    name_seen = set()

    coding = coding_problem(text)
    if coding:
        line, start, end = coding
        syntax.append([line, start + 1, end + 1])
    try:
        tokenize_text(source)
    except tokenize.TokenError as e:
        line, col = e.args[1]
        start = cols.from_code_points(line, col)
        if not coding:
            syntax.append([line, start + 1, start + 2])
    except SyntaxError:
        pass

    # The keyword pass reads the tokens up to where the tokenizer stopped; the name pass and
    # the usage counts only a text that tokenizes to its end.
    tokens = []
    try:
        tokenize_text(source, tokens)
        tokens_ok = True
    except (tokenize.TokenError, SyntaxError):
        tokens_ok = False

    error = parse_error(source)
    tree = ast.parse(source) if error is None else None
    bound, star = names_bound_in(tree) if tree else (set(), False)

    def token_span(tok):
        (line, scol), (_, ecol) = tok.start, tok.end
        return (line, cols.from_code_points(line, scol), cols.from_code_points(line, ecol))

    def next_significant(i):
        after = i + 1
        while after < len(tokens) and tokens[after].type in FILLERS:
            after += 1
        return after if after < len(tokens) else None

    def is_name(tok, string):
        return tok.type == tokenize.NAME and tok.string == string

    def follows_only_a_name(first):
        """What follows the statement's first word only follows a name; "." before an import
        and "(" whose closing bracket is followed by ':' or "as" follow a keyword too."""
        at = next_significant(first)
        if at is None or tokens[at].type != tokenize.OP or tokens[at].string not in NAME_FOLLOWERS:
            return False
        op = tokens[at].string
        if op == ".":
            for tok in tokens[at + 1:]:
                if tok.type == tokenize.NEWLINE:
                    break
                if is_name(tok, "import"):
                    return False
            return True
        if op == "(":
            depth = 0
            i = at
            while i < len(tokens) and tokens[i].type != tokenize.NEWLINE:
                if tokens[i].type == tokenize.OP and tokens[i].string in OPENING_BRACKETS:
                    depth += 1
                elif tokens[i].type == tokenize.OP and tokens[i].string in CLOSING_BRACKETS:
                    depth -= 1
                if depth == 0:
                    break
                i += 1
            after = next_significant(i)
            return after is None or not (is_op(tokens[after], ":") or is_name(tokens[after], "as"))
        return True

    # One walk over the tokens: the statement starts the keyword pass judges, the names the name
    # pass may report, and the names assigned to at the statement level.
    statement_starts, name_candidates, assigned = [], [], set()
    at_statement_start = True
    line_start = True
    in_import = False
    brackets = []
    for i, tok in enumerate(tokens):
        at_line_start = line_start
        if tok.type not in FILLERS:
            line_start = tok.type in (tokenize.NEWLINE, tokenize.INDENT, tokenize.DEDENT) or (
                is_op(tok, ";"))
        if tok.type == tokenize.NEWLINE:
            at_statement_start = True
            in_import = False
            continue
        if is_op(tok, ";") and not brackets:
            in_import = False
        if tok.type == tokenize.OP and tok.string in OPENING_BRACKETS:
            brackets.append(tok.string)
            continue
        if tok.type == tokenize.OP and tok.string in CLOSING_BRACKETS:
            if brackets:
                brackets.pop()
            continue
        if tok.type != tokenize.NAME:
            continue
        word = tok.string
        after = next_significant(i)
        nxt = tokens[after] if after is not None else None
        after_dot = i > 0 and is_op(tokens[i - 1], ".")
        if at_line_start and word in ("import", "from"):
            in_import = True
        if not brackets and not after_dot and nxt is not None and nxt.type == tokenize.OP and (
                nxt.string == "=" or nxt.string in AUGMENTED_ASSIGNMENTS):
            assigned.add(word)
        if at_statement_start:
            at_statement_start = False
            if (word not in FIXED_WORDS and not follows_only_a_name(i)
                    and closest(word, PYTHON_KEYWORDS)):
                statement_starts.append(tok)
        if word in FIXED_WORDS or after_dot or in_import or not tokens_ok:
            continue
        if brackets and brackets[-1] == "(" and names_a_keyword(tokens, i):
            continue
        name_candidates.append(tok)

    keyword_seen = set()
    for tok in statement_starts:
        if tok.string in assigned or (tree and tok.string in bound):
            continue
        span = token_span(tok)
        if span not in keyword_seen:
            keyword_seen.add(span)
            keyword.append(list(span))

    result = {"syntax": syntax, "keyword": keyword, "name": name, "suggestions": []}
    if coding or tree is None:
        if not coding and error[0] is not None and error[1] is not None:
            lineno, offset, end_lineno, end = error
            # A NUL's line is refused before any column is read: offset 0.
            start = cols.from_code_points(lineno, offset - 1) + 1 if offset > 0 else offset
            if end is not None and end > 0:
                end = cols.from_code_points(end_lineno or lineno, end - 1) + 1
            syntax.append([lineno, start, end])
        result["messages"] = messages(result, lines)
        result["parsed"] = False
        return result

    defined = names_defined_in(tree)
    result["suggestions"] = suggestions(tree, tokens if tokens_ok else [], defined, cursor_line)
    if star:
        result["messages"] = messages(result, lines)
        result["parsed"] = True
        return result

    never, annotations = unevaluated_parts(tree)
    skipped = never + ([] if not imports_future_annotations(tree) else annotations)

    def node_span(node):
        return ((node.lineno, cols.from_bytes(node.lineno, node.col_offset)),
                (node.end_lineno, cols.from_bytes(node.end_lineno, node.end_col_offset)))

    skipped_spans = [node_span(node) for node in skipped]

    def unevaluated(line, start, end):
        return any(begin <= (line, start) and (line, end) <= finish
                   for begin, finish in skipped_spans)

    for tok in name_candidates:
        if tok.string in bound or not closest(tok.string, PYTHON_BUILTINS):
            continue
        if unevaluated(*token_span(tok)):
            continue
        span = token_span(tok)
        if span not in name_seen:
            name_seen.add(span)
            name.append(list(span))

    for node in ast.walk(tree):
        if not isinstance(node, ast.Name) or not isinstance(node.ctx, ast.Load):
            continue
        word = node.id
        if word in FIXED_WORDS or word in bound:
            continue
        if not closest(word, PYTHON_BUILTINS):
            continue
        span = (node.lineno, cols.from_bytes(node.lineno, node.col_offset),
                cols.from_bytes(node.lineno, node.end_col_offset))
        if unevaluated(*span):
            continue
        if span not in name_seen:
            name_seen.add(span)
            name.append(list(span))

    result["messages"] = messages(result, lines)
    result["parsed"] = True
    return result


def utf16_slice(text, start, end):
    """text[start:end] in UTF-16 units, as the editor cuts a span out of a block."""
    units = text.encode("utf-16-le", "surrogatepass")
    start, end = max(0, start), max(0, end)
    return units[2 * start:2 * end].decode("utf-16-le", "surrogatepass")


MAX_QUOTED = 200


def quoted(text):
    """text as a message quotes it: cut after MAX_QUOTED UTF-16 units, a surrogate pair kept whole."""
    units = text.encode("utf-16-le", "surrogatepass")
    if len(units) <= 2 * MAX_QUOTED:
        return text
    cut = MAX_QUOTED
    if 0xD800 <= int.from_bytes(units[2 * cut - 2:2 * cut], "little") < 0xDC00:
        cut -= 1
    return units[:2 * cut].decode("utf-16-le", "surrogatepass") + "\u2026"


def messages(result, lines):
    def block(line):
        return lines[line - 1] if 1 <= line <= len(lines) else None

    out = []
    for line, _, _ in result["syntax"]:
        text = block(line)
        if text is None or not text.strip():
            out.append(f"Line {line}: Syntax error.")
        else:
            out.append(f"Line {line}: Syntax error near '{quoted(text.strip())}'.")
    for line, start, end in result["keyword"]:
        text = block(line)
        word = utf16_slice(text, start, end).strip() if text is not None else ""
        if not word:
            out.append(f"Line {line}: Possible keyword typo.")
            continue
        kw = closest(word, PYTHON_KEYWORDS)
        if kw:
            out.append(f"Line {line}: '{quoted(word)}' is not valid Python. Did you mean '{kw}'?")
        else:
            out.append(f"Line {line}: '{quoted(word)}' is not valid Python.")
    for line, start, end in result["name"]:
        text = block(line)
        word = utf16_slice(text, start, end).strip() if text is not None else ""
        if not word:
            out.append(f"Line {line}: Name error.")
        else:
            out.append(f"Line {line}: '{quoted(word)}' is not recognized. Check the spelling or name.")
    return out


def report(path, result):
    return json.dumps({
        "file": path,
        "syntax": result["syntax"],
        "keyword": result["keyword"],
        "name": result["name"],
        "messages": result["messages"],
        "suggestions": result["suggestions"],
    })


def parses(text):
    try:
        ast.parse(text[1:] if text.startswith(BOM) else text)
        return True
    except (SyntaxError, ValueError):
        return False


def main(argv):
    runs = 0
    cursor_line = 1
    parsable_only = False
    paths = []
    args = iter(argv)
    for arg in args:
        if arg == "--time":
            runs = int(next(args))
        elif arg == "--cursor-line":
            cursor_line = int(next(args))
        elif arg == "--parsable-only":
            parsable_only = True
        else:
            paths.append(arg)

    texts = []
    for path in paths:
        try:
            text = read_editor_text(path)
        except (OSError, UnicodeDecodeError) as e:
            if not parsable_only:
                print(json.dumps({"file": path, "error": str(e)}))
            continue
        if parsable_only and not parses(text):
            continue
        texts.append((path, text))
        print(report(path, check(text, cursor_line)), flush=True)

    if runs > 0:
        times = []
        for _ in range(runs):
            begin = time.perf_counter()
            for _, text in texts:
                check(text, cursor_line)
            times.append((time.perf_counter() - begin) * 1000.0)
        print(f"min_ms: {min(times):.3f}")
        print(f"median_ms: {statistics.median(times):.3f}")


if __name__ == "__main__":
    main(sys.argv[1:])
