#!/usr/bin/env python3
"""The editor's live check written a second time, on CPython's own tokenize, ast and difflib.

It prints the same JSON lines as `duvo-check` (one per file: the three span lists, the messages of
the problem list and the completion suggestions, as the editor computes them right after opening
the file with the cursor on line 1), so the two can be compared byte for byte.

    reference_check.py [--time N] [--cursor-line N] [--parsable-only] FILE...

--time N        run the whole check N times over all files and end with "median_ms: X"
--cursor-line N rank the suggestions for the cursor on line N instead of line 1
--parsable-only skip (print nothing for) files that ast.parse rejects or that cannot be read

Columns are reported in UTF-16 code units, the editor's own units; tokenize counts code points
and ast counts UTF-8 bytes, so both are converted. A leading byte-order mark is skipped the way the
interpreter skips it when it reads a file, while columns on line 1 still count it.
"""

import ast
import difflib
import io
import json
import statistics
import sys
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


def tokenize_text(source):
    return list(tokenize.generate_tokens(io.StringIO(source).readline))


def alias_names(node):
    for alias in node.names:
        yield alias.asname if alias.asname else alias.name.split(".")[0]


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


def check(text, cursor_line=1):
    bom = text.startswith(BOM)
    source = text[1:] if bom else text
    lines = text.split("\n")
    cols = Columns(source.split("\n"), bom)
    syntax, keyword, name = [], [], []
    syntax_seen, keyword_seen, name_seen = set(), set(), set()

    try:
        tokenize_text(source)
    except tokenize.TokenError as e:
        line, col = e.args[1]
        start = cols.from_code_points(line, col)
        span = (line, start + 1, start + 2)
        if span not in syntax_seen:
            syntax_seen.add(span)
            syntax.append(list(span))
    except SyntaxError:
        pass

    try:
        tokens = tokenize_text(source)
    except (tokenize.TokenError, SyntaxError):
        tokens = []

    def token_span(tok):
        (line, scol), (_, ecol) = tok.start, tok.end
        return (line, cols.from_code_points(line, scol), cols.from_code_points(line, ecol))

    at_statement_start = True
    for tok in tokens:
        if tok.type == tokenize.NEWLINE:
            at_statement_start = True
            continue
        if tok.type in (tokenize.INDENT, tokenize.DEDENT):
            continue
        if not at_statement_start or tok.type != tokenize.NAME:
            continue
        at_statement_start = False
        if tok.string in BUILTIN_SET or tok.string in KEYWORD_SET:
            continue
        if closest(tok.string, PYTHON_KEYWORDS):
            span = token_span(tok)
            if span not in keyword_seen:
                keyword_seen.add(span)
                keyword.append(list(span))

    result = {"syntax": syntax, "keyword": keyword, "name": name, "suggestions": []}
    try:
        tree = ast.parse(source)
    except SyntaxError as e:
        if e.lineno is not None and e.offset is not None:
            start = cols.from_code_points(e.lineno, e.offset - 1) + 1
            end = e.end_offset
            if end is not None and end > 0:
                end = cols.from_code_points(e.end_lineno or e.lineno, end - 1) + 1
            syntax.append([e.lineno, start, end])
        result["messages"] = messages(result, lines)
        result["parsed"] = False
        return result

    defined = names_defined_in(tree)
    result["suggestions"] = suggestions(tree, tokens, defined, cursor_line)

    brackets = []
    previous = None
    for i, tok in enumerate(tokens):
        before, previous = previous, tok
        if tok.type == tokenize.OP and tok.string in OPENING_BRACKETS:
            brackets.append(tok.string)
            continue
        if tok.type == tokenize.OP and tok.string in CLOSING_BRACKETS:
            if brackets:
                brackets.pop()
            continue
        if tok.type != tokenize.NAME:
            continue
        if before is not None and before.type == tokenize.OP and before.string == ".":
            continue
        word = tok.string
        if word in KEYWORD_SET or word in BUILTIN_SET or word in defined:
            continue
        if not closest(word, PYTHON_BUILTINS):
            continue
        if brackets and brackets[-1] == "(" and names_a_keyword(tokens, i):
            continue
        span = token_span(tok)
        if span not in name_seen:
            name_seen.add(span)
            name.append(list(span))

    for node in ast.walk(tree):
        if not isinstance(node, ast.Name) or not isinstance(node.ctx, ast.Load):
            continue
        word = node.id
        if word in KEYWORD_SET or word in BUILTIN_SET or word in defined:
            continue
        if not closest(word, PYTHON_BUILTINS):
            continue
        span = (node.lineno, cols.from_bytes(node.lineno, node.col_offset),
                cols.from_bytes(node.lineno, node.end_col_offset))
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


def messages(result, lines):
    def block(line):
        return lines[line - 1] if 1 <= line <= len(lines) else None

    out = []
    for line, _, _ in result["syntax"]:
        text = block(line)
        if text is None or not text.strip():
            out.append(f"Line {line}: Syntax error.")
        else:
            out.append(f"Line {line}: Syntax error near '{text.strip()}'.")
    for line, start, end in result["keyword"]:
        text = block(line)
        word = utf16_slice(text, start, end).strip() if text is not None else ""
        if not word:
            out.append(f"Line {line}: Possible keyword typo.")
            continue
        kw = closest(word, PYTHON_KEYWORDS)
        if kw:
            out.append(f"Line {line}: '{word}' is not valid Python. Did you mean '{kw}'?")
        else:
            out.append(f"Line {line}: '{word}' is not valid Python.")
    for line, start, end in result["name"]:
        text = block(line)
        word = utf16_slice(text, start, end).strip() if text is not None else ""
        if not word:
            out.append(f"Line {line}: Name error.")
        else:
            out.append(f"Line {line}: '{word}' is not recognized. Check the spelling or name.")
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
        print(f"median_ms: {statistics.median(times):.3f}")


if __name__ == "__main__":
    main(sys.argv[1:])
