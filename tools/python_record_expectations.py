"""Records what CPython 3.13's `tokenize` and `ast.parse` say about Python texts, for the
differential tests of the Python language layer.

    PYENV_VERSION=3.13.0 python3 tools/python_record_expectations.py record
        rewrites tests/data/python/: the slice files, the snippets and expectations.jsonl.
    PYENV_VERSION=3.13.0 python3 tools/python_record_expectations.py emit [--mutations N] FILE...
        prints one JSON line per file (and per seeded mutation of it) on stdout.
    PYENV_VERSION=3.13.0 python3 tools/python_record_expectations.py tokens FILE
        prints the whole token stream of one file, one JSON line.

Positions are in UTF-16 code units, the editor's units: columns are 0-based, SyntaxError offsets
1-based. A leading U+FEFF is stripped before CPython sees the text, and line-1 positions count it
again, because the editor's first line holds it.

A token stream is kept as a SHA-1 of its lines "KIND\\tstring\\tline\\tcol\\tend_line\\tend_col\\n"
(UTF-8) plus its length; small texts keep the whole stream as well.
"""

import ast
import hashlib
import io
import json
import os
import random
import sys
import tokenize
import warnings
import zlib

LIBRARY = "/root/.pyenv/versions/3.13.0/lib/python3.13"
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "python")
BOM = "\ufeff"
FULL_TOKENS_LIMIT = 400
SLICE_MUTATIONS = 6

SLICE = [
    "__hello__.py", "antigravity.py", "keyword.py", "colorsys.py", "bisect.py", "this.py",
    "contextvars.py", "asyncio/mixins.py", "asyncio/threads.py", "zoneinfo/__init__.py",
    "sqlite3/__main__.py", "dbm/sqlite3.py", "_pyrepl/utils.py",
    "test/test_capi/test_hash.py", "test/test_type_annotations.py",
    "test/typinganndata/ann_module695.py", "test/typinganndata/ann_module2.py",
    "test/test_inspect/inspect_stringized_annotations_pep695.py", "test/test_type_aliases.py",
    "test/test_asyncio/test_context.py", "test/test_inspect/inspect_fodder.py",
    "test/test_asyncio/test_staggered.py", "test/test_unicode_identifiers.py",
    "test/test_utf8source.py", "test/test_doctest/test_doctest2.py",
    "site-packages/pip/_vendor/rich/cells.py", "test/test_global.py",
    "test/test_json/test_indent.py", "test/libregrtest/runtests.py", "fnmatch.py",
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


def mutations(name, text_string, count):
    """Seeded edits of the text: a token deleted, doubled, or swapped with the next one. Each is
    one replacement [position, removed length, inserted text] in UTF-16 units."""
    text = Text(text_string)
    try:
        tokens = list(tokenize.generate_tokens(io.StringIO(text.source).readline))
    except (SyntaxError, tokenize.TokenError):
        return []
    starts = [0]
    for line in text.lines:
        starts.append(starts[-1] + len(line) + 1)
    shift = 1 if text.bom else 0
    plain = [t for t in tokens if t.string and t.start[0] == t.end[0]
             and t.type not in (tokenize.NEWLINE, tokenize.NL, tokenize.INDENT, tokenize.DEDENT)]
    if len(plain) < 2:
        return []

    def offset(position):
        return starts[position[0] - 1] + position[1]

    def to16(char_offset):
        return utf16_length(text.source[:char_offset]) + shift

    rng = random.Random(zlib.crc32(name.encode("utf-8")))
    edits = []
    for _ in range(count):
        kind = rng.choice(("delete", "double", "swap"))
        index = rng.randrange(len(plain) - 1)
        tok = plain[index]
        start, end = offset(tok.start), offset(tok.end)
        if kind == "delete":
            edits.append((kind, [to16(start), to16(end) - to16(start), ""]))
        elif kind == "double":
            edits.append((kind, [to16(end), 0, " " + tok.string]))
        else:
            after = plain[index + 1]
            second_start, second_end = offset(after.start), offset(after.end)
            middle = text.source[end:second_start]
            edits.append((kind, [to16(start), to16(second_end) - to16(start),
                                 after.string + middle + tok.string]))
    return edits


def apply_edit(text_string, edit):
    data = text_string.encode("utf-16-le", "surrogatepass")
    position, removed, inserted = edit
    data = data[:2 * position] + inserted.encode("utf-16-le") + data[2 * (position + removed):]
    return data.decode("utf-16-le", "surrogatepass")


def read_text(path):
    with open(path, "rb") as stream:
        return stream.read().decode("utf-8")


def file_records(name, path, mutation_count, full_tokens=False):
    try:
        text_string = read_text(path)
    except UnicodeDecodeError:
        return [{"file": path, "skip": "not UTF-8"}]
    records = [dict({"name": name, "file": path}, **expectation(text_string, full_tokens))]
    for number, (kind, edit) in enumerate(mutations(name, text_string, mutation_count)):
        mutated = apply_edit(text_string, edit)
        record = {"name": f"{name} {kind} #{number}", "file": path, "edit": edit}
        error = verdict(Text(mutated))
        record["error"] = error
        records.append(record)
    return records


def record():
    files_dir = os.path.join(DATA, "files")
    os.makedirs(files_dir, exist_ok=True)
    for old in os.listdir(files_dir):
        os.remove(os.path.join(files_dir, old))
    lines = []
    for name, text_string in SNIPPETS.items():
        lines.append(dict({"name": name, "text": text_string}, **expectation(text_string, True)))
    for relative in SLICE:
        flat = relative.replace("/", "__")
        with open(os.path.join(LIBRARY, relative), "rb") as source:
            data = source.read()
        with open(os.path.join(files_dir, flat), "wb") as copy:
            copy.write(data)
        for entry in file_records(relative, os.path.join(files_dir, flat), SLICE_MUTATIONS):
            entry["file"] = "files/" + flat
            lines.append(entry)
    with open(os.path.join(DATA, "expectations.jsonl"), "w", encoding="utf-8") as out:
        for entry in lines:
            out.write(json.dumps(entry, ensure_ascii=False) + "\n")


def main(arguments):
    sys.setrecursionlimit(10000)
    if arguments[:1] == ["record"]:
        record()
    elif arguments[:1] == ["emit"]:
        files = arguments[1:]
        count = 0
        if files[:1] == ["--mutations"]:
            count, files = int(files[1]), files[2:]
        for path in files:
            for entry in file_records(path, path, count):
                print(json.dumps(entry, ensure_ascii=False), flush=False)
    elif arguments[:1] == ["tokens"]:
        print(json.dumps(expectation(read_text(arguments[1]), True), ensure_ascii=False))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
