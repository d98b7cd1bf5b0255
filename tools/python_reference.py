#!/usr/bin/env python3
"""What CPython 3.13's `tokenize` and `ast.parse` say about Python source, in the forms the tests
of the Python language layer compare. Run it with CPython 3.13 (PYENV_VERSION=3.13.0 python3).

Line dumps, one block per file headed "### FILE" (test_python_differential, test_python_corpus):
    python_reference.py tokens FILE...      token streams of `tokenize`
    python_reference.py trees FILE...       `ast.parse` verdicts and tree summaries
    python_reference.py mutations N FILE... verdicts on N seeded mutations of each file

JSON records, one object a line (test_python_layer, python_corpus):
    python_reference.py emit [--mutations N] FILE...
                                            each file's verdict and token digest, then one record
                                            per seeded mutation with its edit and verdict
    python_reference.py json-tokens FILE    the whole token stream of one file

    python_reference.py record              rewrites tests/data/python/ from the running
                                            interpreter's library: the files of SLICE under
                                            sources/, and expectations.jsonl with the snippets,
                                            the files and their mutations in both forms

FILE... may be given as @LIST, a file naming one source file per line.

Positions are in UTF-16 code units (the editor's units): columns 0-based, SyntaxError offsets
1-based. A leading U+FEFF is dropped before CPython sees the text, as the interpreter drops it when
it reads a file, and still counts on line 1, because the editor's first line holds it. Files that
are not UTF-8 are skipped.

Mutations: for each file, N cases, each deleting, doubling or swapping (with the next one) a token
chosen among the NAME, OP, NUMBER, STRING and f-string tokens, with a splitmix64 generator seeded
from the file's base name. The C++ tests generate the same cases for the line dumps; the JSON
records carry each case as one edit [position, removed length, inserted text].

A JSON record keeps a token stream as a SHA-1 of its lines "KIND\\tstring\\tline\\tcol\\tend_line\\t
end_col\\n" (UTF-8) plus its length; small texts keep the whole stream as well.
"""
import ast
import hashlib
import io
import json
import os
import sys
import sysconfig
import tokenize
import warnings

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'python')
BOM = '\ufeff'
FULL_TOKENS_LIMIT = 400
# Mutations recorded per file of the slice, in both forms.
SLICE_MUTATIONS = 20

MUTATED_KINDS = {tokenize.NAME, tokenize.OP, tokenize.NUMBER, tokenize.STRING,
                 tokenize.FSTRING_START, tokenize.FSTRING_MIDDLE, tokenize.FSTRING_END}
MASK64 = (1 << 64) - 1


def read_source(path):
    """The text as the editor holds it: strict UTF-8, line breaks as LF, a BOM kept."""
    with open(path, 'rb') as f:
        data = f.read()
    try:
        text = data.decode('utf-8')
    except UnicodeDecodeError:
        return None
    return text.replace('\r\n', '\n').replace('\r', '\n')


def escape(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch == '\\':
            out.append('\\\\')
        elif ch == '\n':
            out.append('\\n')
        elif ch == '\t':
            out.append('\\t')
        elif code < 0x20 or code == 0x7f:
            out.append('\\u%04x' % code)
        else:
            out.append(ch)
    return ''.join(out)


class Columns:
    """Converts (line, code point column) or (line, UTF-8 byte column) to UTF-16 columns."""

    def __init__(self, text, bom):
        self.lines = text.split('\n')
        self.bom = bom

    def _shift(self, line):
        return 1 if self.bom and line == 1 else 0

    def from_chars(self, line, col):
        if 1 <= line <= len(self.lines):
            s = self.lines[line - 1]
            units = len(s[:col].encode('utf-16-le')) // 2 + max(0, col - len(s))
        else:
            units = col
        return units + self._shift(line)

    def from_bytes(self, line, col):
        if 1 <= line <= len(self.lines):
            b = self.lines[line - 1].encode('utf-8')
            prefix = b[:col].decode('utf-8', errors='replace')
            units = len(prefix.encode('utf-16-le')) // 2 + max(0, col - len(b))
        else:
            units = col
        return units + self._shift(line)


def token_dump(text):
    """The `tokenize` stream, one line per token, then an ERROR line if it stops early."""
    bom = text.startswith(BOM)
    body = text[1:] if bom else text
    cols = Columns(body, bom)
    out = []
    try:
        for t in tokenize.generate_tokens(io.StringIO(body).readline):
            (l1, c1), (l2, c2) = t.start, t.end
            out.append('%s %d:%d-%d:%d %s' % (tokenize.tok_name[t.type], l1, cols.from_chars(l1, c1),
                                             l2, cols.from_chars(l2, c2), escape(t.string)))
    except tokenize.TokenError as e:
        line, col = e.args[1]
        out.append('ERROR Located %d:%d %s' % (line, cols.from_chars(line, col), e.args[0]))
    except SyntaxError as e:
        out.append('ERROR Indentation %d:%d %s' % (e.lineno, e.offset or 0, e.msg))
    return out


def node_line(node, cols):
    """One node of the breadth-first walk: kind, names, position."""
    kind = type(node).__name__
    parts = [kind]
    if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
        parts.append(node.name)
    elif isinstance(node, ast.Name):
        parts += [node.id, type(node.ctx).__name__]
    elif isinstance(node, ast.Attribute):
        parts += [node.attr, type(node.ctx).__name__]
    elif isinstance(node, ast.arg):
        parts.append(node.arg)
    elif isinstance(node, ast.alias):
        parts += [node.name, node.asname or '-']
    elif isinstance(node, ast.keyword):
        parts.append(node.arg or '-')
    elif isinstance(node, ast.ImportFrom):
        parts += [node.module or '-', str(node.level)]
    elif isinstance(node, (ast.Global, ast.Nonlocal)):
        parts += node.names
    if hasattr(node, 'lineno') and not isinstance(node, ast.Constant):
        parts.append('%d:%d-%d:%d' % (node.lineno, cols.from_bytes(node.lineno, node.col_offset),
                                      node.end_lineno,
                                      cols.from_bytes(node.end_lineno, node.end_col_offset)))
    return ' '.join(parts)


CONTEXT_LEAVES = (ast.expr_context, ast.boolop, ast.operator, ast.unaryop, ast.cmpop)


def error_line(error, text, shift_first_line):
    """A syntax error with its offsets in UTF-16 units of the error's line."""
    lines = text.split('\n')

    def units(col):
        if col is None or error.lineno is None or not 1 <= error.lineno <= len(lines) or col <= 0:
            return col
        s = lines[error.lineno - 1]
        value = len(s[:col - 1].encode('utf-16-le')) // 2 + 1 + max(0, col - 1 - len(s))
        return value + (1 if shift_first_line and error.lineno == 1 else 0)

    return 'ERROR %s|%s|%s|%s|%s' % (error.msg, error.lineno, units(error.offset),
                                     error.end_lineno, units(error.end_offset))


def parse_verdict(text):
    """'OK' and the tree, or an ERROR line. The BOM is dropped as the interpreter drops it."""
    bom = text.startswith(BOM)
    body = text[1:] if bom else text
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        try:
            return 'OK', ast.parse(body)
        except SyntaxError as e:
            return error_line(e, body, bom), None
        except (MemoryError, RecursionError) as e:
            return 'ERROR %s|None|None|None|None' % type(e).__name__, None


def tree_dump(text):
    """Verdict; for a tree, the defined names, the loaded-name spans and every node."""
    verdict, tree = parse_verdict(text)
    if tree is None:
        return [verdict]
    bom = text.startswith(BOM)
    cols = Columns(text[1:] if bom else text, bom)
    defined = set()
    loads = []
    nodes = []
    for node in ast.walk(tree):
        if isinstance(node, CONTEXT_LEAVES):
            continue
        nodes.append(node_line(node, cols))
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            defined.add(node.name)
        elif isinstance(node, ast.arg):
            defined.add(node.arg)
        elif isinstance(node, ast.Name):
            if isinstance(node.ctx, ast.Store):
                defined.add(node.id)
            elif isinstance(node.ctx, ast.Load):
                loads.append('%d:%d-%d' % (node.lineno, cols.from_bytes(node.lineno, node.col_offset),
                                           cols.from_bytes(node.end_lineno, node.end_col_offset)))
        elif isinstance(node, (ast.Import, ast.ImportFrom)):
            for a in node.names:
                defined.add(a.asname if a.asname else a.name.split('.')[0])
    return ['OK', 'DEFINED ' + ' '.join(sorted(defined, key=lambda s: [ord(c) for c in s])),
            'LOADED ' + ' '.join(loads), 'NODES %d' % len(nodes)] + nodes


class SplitMix64:
    def __init__(self, seed):
        self.state = seed & MASK64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)


def file_seed(path):
    """FNV-1a of the file's base name, so a file gets the same cases wherever it lives."""
    value = 0xCBF29CE484222325
    for byte in os.path.basename(path).encode('utf-8'):
        value = ((value ^ byte) * 0x100000001B3) & MASK64
    return value


def mutations(path, text, count):
    """The seeded mutated copies of a file: (description, mutated text)."""
    if text.startswith(BOM):
        text = text[1:]
    try:
        tokens = list(tokenize.generate_tokens(io.StringIO(text).readline))
    except (tokenize.TokenError, SyntaxError):
        return []
    units = text.encode('utf-16-le')
    lines = text.split('\n')
    starts = [0]
    for line in lines:
        starts.append(starts[-1] + len(line.encode('utf-16-le')) // 2 + 1)

    def offset(line, col):
        return starts[line - 1] + len(lines[line - 1][:col].encode('utf-16-le')) // 2

    eligible = [i for i, t in enumerate(tokens) if t.type in MUTATED_KINDS and t.string]
    if len(eligible) < 2:
        return []
    rng = SplitMix64(file_seed(path))
    cases = []
    for _ in range(count):
        kind = rng.next() % 3
        index = rng.next() % len(eligible)
        if kind == 2 and index + 1 >= len(eligible):
            index = len(eligible) - 2
        a = tokens[eligible[index]]
        a0, a1 = offset(*a.start), offset(*a.end)

        def piece(x, y):
            return units[2 * x:2 * y]

        if kind == 0:
            mutated, name = piece(0, a0) + piece(a1, len(units) // 2), 'delete'
        elif kind == 1:
            mutated = piece(0, a1) + piece(a0, a1) + piece(a1, len(units) // 2)
            name = 'double'
        else:
            b = tokens[eligible[index + 1]]
            b0, b1 = offset(*b.start), offset(*b.end)
            mutated = (piece(0, a0) + piece(b0, b1) + piece(a1, b0) + piece(a0, a1)
                       + piece(b1, len(units) // 2))
            name = 'swap'
        cases.append(('%s %d' % (name, eligible[index]),
                      mutated.decode('utf-16-le', errors='surrogatepass')))
    return cases


def mutation_lines(path, text, count):
    out = []
    for description, mutated in mutations(path, text, count):
        verdict, _ = parse_verdict(mutated)
        out.append('%s %s' % (description, verdict))
    return out


def each_file(paths):
    for path in paths:
        text = read_source(path)
        if text is not None:
            yield path, text


def digest(lines):
    return hashlib.sha1(('\n'.join(lines) + '\n').encode('utf-8')).hexdigest()


def utf16_column(line, column):
    """The UTF-16 length of the first `column` code points of `line`."""
    prefix = line[:column]
    return column + sum(1 for ch in prefix if ord(ch) > 0xFFFF)


class Text:
    """A text as the editor holds it, and the same text as CPython is given it."""

    def __init__(self, text):
        self.bom = text.startswith(BOM)
        self.source = text[1:] if self.bom else text
        self.lines = self.source.split("\n")

    def column(self, line, column):
        if line < 1 or line > len(self.lines):
            return column
        shift = 1 if self.bom and line == 1 else 0
        return utf16_column(self.lines[line - 1], column) + shift

    def offset(self, line, offset):
        if line is None or offset is None or offset <= 0:
            return offset
        return self.column(line, offset - 1) + 1


def tokens_of(text):
    result = []
    for tok in tokenize.generate_tokens(io.StringIO(text.source).readline):
        (sl, sc), (el, ec) = tok.start, tok.end
        result.append([tokenize.tok_name[tok.type], tok.string, sl, text.column(sl, sc), el,
                       text.column(el, ec)])
    return result


def token_hash(tokens):
    digest = hashlib.sha1()
    for kind, string, sl, sc, el, ec in tokens:
        digest.update(f"{kind}\t{string}\t{sl}\t{sc}\t{el}\t{ec}\n".encode("utf-8",
                                                                          "surrogatepass"))
    return digest.hexdigest()


def verdict(text):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            ast.parse(text.source)
        return None
    except SyntaxError as error:
        return {
            "type": type(error).__name__, "msg": error.msg, "lineno": error.lineno,
            "offset": text.offset(error.lineno, error.offset), "end_lineno": error.end_lineno,
            "end_offset": text.offset(error.end_lineno, error.end_offset),
        }
    except (ValueError, RecursionError, MemoryError) as error:
        return {"type": type(error).__name__, "msg": str(error), "lineno": None, "offset": None,
                "end_lineno": None, "end_offset": None}


def expectation(text_string, full_tokens=False):
    text = Text(text_string)
    record = {"error": verdict(text)}
    if record["error"] is None:
        try:
            tokens = tokens_of(text)
        except (SyntaxError, tokenize.TokenError) as error:
            record["tokenize_error"] = str(error)
            return record
        record["token_hash"] = token_hash(tokens)
        record["token_count"] = len(tokens)
        if full_tokens or len(tokens) <= FULL_TOKENS_LIMIT:
            record["tokens"] = tokens
    return record


def utf16_length(string):
    return len(string.encode("utf-16-le", "surrogatepass")) // 2


def as_edit(original, mutated):
    """The one replacement, in UTF-16 units, that turns `original` into `mutated`."""
    a = original.encode("utf-16-le", "surrogatepass")
    b = mutated.encode("utf-16-le", "surrogatepass")
    prefix = 0
    limit = min(len(a), len(b)) // 2
    while prefix < limit and a[2 * prefix:2 * prefix + 2] == b[2 * prefix:2 * prefix + 2]:
        prefix += 1
    suffix = 0
    while (suffix < limit - prefix
           and a[len(a) - 2 * suffix - 2:len(a) - 2 * suffix]
           == b[len(b) - 2 * suffix - 2:len(b) - 2 * suffix]):
        suffix += 1
    inserted = b[2 * prefix:len(b) - 2 * suffix].decode("utf-16-le", "surrogatepass")
    return [prefix, len(a) // 2 - prefix - suffix, inserted]


def read_raw(path):
    """The file's text exactly as the JSON records' readers take it, line breaks untouched."""
    with open(path, "rb") as stream:
        return stream.read().decode("utf-8")


def file_records(name, path, mutation_count, with_dumps=False):
    """The file's record, then one per mutation. With `with_dumps`, each also carries the line
    dumps' verdicts, so that one recorded file serves both kinds of test."""
    try:
        raw = read_raw(path)
    except UnicodeDecodeError:
        return [{"file": path, "skip": "not UTF-8"}]
    text = read_source(path)
    record = dict({"name": name, "file": path}, **expectation(raw))
    if with_dumps:
        tokens = token_dump(text)
        tree = tree_dump(text)
        dump = {"tokens": "%d %s" % (len(tokens), digest(tokens)), "verdict": tree[0]}
        if tree[0] == "OK":
            nodes = tree[4:]
            dump.update(defined=tree[1], loaded=tree[2],
                        nodes="%d %s" % (len(nodes), digest(nodes)))
        record["dump"] = dump
    records = [record]
    bom = BOM if text.startswith(BOM) else ""
    for description, plain in mutations(path, text, mutation_count):
        entry = {"name": "%s %s" % (name, description), "file": path}
        mutated = bom + plain
        # The edit addresses the file as it is read, so it also spans any line breaks other than
        # LF that the mutated text, made of the LF text, no longer has.
        entry["edit"] = as_edit(raw, mutated)
        entry["error"] = verdict(Text(mutated))
        if with_dumps:
            entry["dump"] = "%s %s" % (description, parse_verdict(plain)[0])
        records.append(entry)
    return records


def record():
    """Copies the slice out of the running interpreter's library and records what it says."""
    library = sysconfig.get_paths()["stdlib"]
    sources = os.path.join(DATA, "sources")
    os.makedirs(sources, exist_ok=True)
    for old in os.listdir(sources):
        os.remove(os.path.join(sources, old))
    lines = []
    for name, text_string in SNIPPETS.items():
        lines.append(dict({"name": name, "text": text_string}, **expectation(text_string, True)))
    for relative in SLICE:
        flat = relative.replace("/", "__")
        with open(os.path.join(library, relative), "rb") as source:
            data = source.read()
        copy = os.path.join(sources, flat)
        with open(copy, "wb") as out:
            out.write(data)
        for entry in file_records(relative, copy, SLICE_MUTATIONS, with_dumps=True):
            entry["file"] = "sources/" + flat
            lines.append(entry)
    with open(os.path.join(DATA, "expectations.jsonl"), "w", encoding="utf-8",
              newline="\n") as out:
        for entry in lines:
            out.write(json.dumps(entry, ensure_ascii=False) + "\n")


SLICE = [
    "__future__.py", "__hello__.py", "antigravity.py", "bisect.py", "colorsys.py", "contextvars.py",
    "fnmatch.py", "keyword.py", "string.py", "textwrap.py", "this.py",
    "asyncio/mixins.py", "asyncio/taskgroups.py", "asyncio/threads.py", "zoneinfo/__init__.py",
    "sqlite3/__main__.py", "dbm/sqlite3.py", "_pyrepl/utils.py",
    "site-packages/pip/_vendor/rich/cells.py",
    "test/test_capi/test_hash.py", "test/test_type_annotations.py",
    "test/typinganndata/ann_module695.py", "test/typinganndata/ann_module2.py",
    "test/test_inspect/inspect_stringized_annotations_pep695.py", "test/test_type_aliases.py",
    "test/test_asyncio/test_context.py", "test/test_inspect/inspect_fodder.py",
    "test/test_asyncio/test_staggered.py", "test/test_unicode_identifiers.py",
    "test/test_utf8source.py", "test/test_doctest/test_doctest2.py", "test/test_global.py",
    "test/test_json/test_indent.py", "test/libregrtest/runtests.py", "test/test_fstring.py",
    "test/test_grammar.py", "test/test_named_expressions.py", "test/test_patma.py",
    "test/test_pep646_syntax.py", "test/test_type_params.py",
    "test/tokenizedata/bad_coding2.py", "test/tokenizedata/badsyntax_3131.py",
]

# Hand-written texts, valid and invalid, each aimed at one rule.
SNIPPETS = {
    "empty": "",
    "no_final_newline": "x = 1",
    "bom": BOM + "x = 'é'\nprint(x)\n",
    "bom_error": BOM + "x = (\n",
    "astral_string": "s = '\U0001F600' + x\n",
    "astral_error": "s = '\U0001F600' + \n",
    "tabs_indent": "if x:\n\ty = 1\n\tif y:\n\t\tz = 2\n",
    "inconsistent_tabs": "if x:\n\ty = 1\n        z = 2\n",
    "bad_dedent": "if x:\n        y = 1\n    z = 2\n",
    "unexpected_indent": "x = 1\n    y = 2\n",
    "expected_indent": "if x:\ny = 2\n",
    "continuation": "x = 1 + \\\n    2\n",
    "continuation_eof": "x = 1 + \\",
    "unterminated_string": "x = 'abc\n",
    "unterminated_triple": 'x = """abc\n\ny = 1\n',
    "eof_in_brackets": "x = [1,\n 2,\n",
    "unmatched_close": "x = 1)\n",
    "mismatched_close": "x = (1]\n",
    "invalid_target_call": "f() = 1\n",
    "invalid_target_literal": "1 = x\n",
    "invalid_augassign": "(a, b) += 1\n",
    "invalid_del": "del f()\n",
    "leading_zeros": "x = 0123\n",
    "bad_octal": "x = 0o8\n",
    "bad_underscore": "x = 1__0\n",
    "bad_named_escape": "x = '\\N{NOT A CHARACTER NAME}'\n",
    "bad_unicode_escape": "x = '\\u12'\n",
    "bytes_non_ascii": "x = b'é'\n",
    "unparenthesised_genexp": "f(x for x in y, 1)\n",
    "positional_after_keyword": "f(a=1, b)\n",
    "unpack_after_keyword_unpack": "f(**k, *a)\n",
    "duplicate_argument": "def f(a, a): pass\n",
    "default_order": "def f(a=1, b): pass\n",
    "fstring_ok": "x = f'{a!r:>{w}} {b=} {{c}} {f\"{d}\"}'\n",
    "fstring_nested_quotes": "x = f'{\"a\" + f'{b}'}'\n",
    "fstring_empty_expr": "x = f'{}'\n",
    "fstring_single_brace": "x = f'}'\n",
    "fstring_bad_conversion": "x = f'{a!z}'\n",
    "fstring_unterminated": "x = f'{a\n",
    "fstring_backslash_ok": "x = f'{\"\\n\".join(a)}'\n",
    "match_ok": "match p:\n    case [1, *rest] if rest:\n        pass\n    case {'k': v, **kw}:\n        pass\n    case Point(x=0) | None:\n        pass\n    case _:\n        pass\n",
    "match_soft_keyword_names": "match = 1\ncase = match\nmatch(x)\n",
    "match_bad_pattern": "match p:\n    case f():\n        pass\n",
    "match_irrefutable_first": "match p:\n    case x:\n        pass\n    case 1:\n        pass\n",
    "type_params": "type A[T: int, *Ts, **P] = list[T]\ndef f[T = int](x: T) -> T: ...\nclass C[T](Base): pass\n",
    "async_ok": "async def f():\n    async with a as b, c:\n        async for x in y:\n            await x\n    return [i async for i in g()]\n",
    "await_outside": "await x\n",
    "decorators": "@a.b(c)\n@d[0]\n@(lambda f: f)\ndef g(): pass\n",
    "walrus_ok": "if (n := len(a)) > 10: pass\n",
    "walrus_bad": "(a.b := 1)\n",
    "starred_ok": "a, *b = c\nprint(*a, **b)\n",
    "starred_bad": "*a = b\n",
    "lambda_defaults": "f = lambda a, /, b=1, *c, d, **e: 0\n",
    "return_outside_ok": "return 1\n",
    "missing_colon": "if x\n    pass\n",
    "missing_paren_print": "print 'hello'\n",
    "else_without_if": "else:\n    pass\n",
    "try_without_except": "try:\n    pass\nx = 1\n",
    "except_star_mix": "try:\n    pass\nexcept* A:\n    pass\nexcept B:\n    pass\n",
    "import_from_bad": "from x import\n",
    "invalid_character": "x = 1 $ 2\n",
    "non_ascii_identifier": "π = 3.14\nnaïve_Ünïcode = π\n",
    "invalid_identifier_char": "x€ = 1\n",
    "comment_only": "# a comment\n\n   # another\n",
    "semicolons": "a = 1; b = 2;\n",
    "global_decl": "def f():\n    global x\n    nonlocal_ = 1\n",
    "nested_201_brackets": "x = " + "(" * 201 + ")" * 201 + "\n",
    "nested_200_brackets": "x = " + "(" * 200 + ")" * 200 + "\n",
    "nested_101_indents": "".join(" " * i + "if x:\n" for i in range(101)) + " " * 101 + "pass\n",
    "nested_100_indents": "".join(" " * i + "if x:\n" for i in range(100)) + " " * 100 + "pass\n",
    "nested_99_indents": "".join(" " * i + "if x:\n" for i in range(99)) + " " * 99 + "pass\n",
    "form_feed": "x = 1\n\x0c\ny = 2\n",
    "crlf": "x = (1,\r\n     2)\r\ny = 3\r\n",
    "string_prefixes": "a = rb'\\d' + Rb'x' + BR'y'\nb = u'z'\nc = rf'{a}\\d'\n",
    "numbers": "a = 0x_ff + 0b1_0 + 0o7 + 1_000.5e-3 + 3j + .5 + 5.\n",
    "number_then_name": "x = 1if y else 2\n",
    "ellipsis_dots": "from ... import a\nx = ...\n",
    "yield_outside_ok": "x = yield\n",
    "assign_to_keyword": "None = 1\n",
    "assign_to_debug": "__debug__ = 1\n",
    "keyword_argument_repeated": "f(a=1, a=2)\n",
    "string_concat_mixed": "x = 'a' b'b'\n",
}



def expand(args):
    paths = []
    for arg in args:
        if arg.startswith('@'):
            with open(arg[1:], encoding='utf-8') as f:
                paths += [line.rstrip('\n') for line in f if line.strip()]
        else:
            paths.append(arg)
    return paths



def main():
    if sys.version_info[:2] != (3, 13):
        sys.exit('run this with CPython 3.13')
    sys.setrecursionlimit(10000)
    command, args = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 1 else ('', [])
    out = sys.stdout
    if command == 'record':
        record()
        return
    if command == 'emit':
        count = 0
        if args[:1] == ['--mutations']:
            count, args = int(args[1]), args[2:]
        for path in expand(args):
            for entry in file_records(path, path, count):
                out.write(json.dumps(entry, ensure_ascii=False) + '\n')
        return
    if command == 'json-tokens':
        out.write(json.dumps(expectation(read_raw(args[0]), True), ensure_ascii=False) + '\n')
        return
    count = 0
    if command == 'mutations':
        count, args = int(args[0]), args[1:]
    for path, text in each_file(expand(args)):
        if command == 'tokens':
            lines = token_dump(text)
        elif command == 'trees':
            lines = tree_dump(text)
        elif command == 'mutations':
            lines = mutation_lines(path, text, count)
        else:
            sys.exit(__doc__)
        out.write('### %s\n' % path)
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
