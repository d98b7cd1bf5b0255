#!/usr/bin/env python3
"""What CPython 3.13 says about Python source, in the forms the Python language tests compare.

    python_reference.py tokens FILE...      token streams of `tokenize`
    python_reference.py trees FILE...       `ast.parse` verdicts and tree summaries
    python_reference.py mutations N FILE... verdicts on N seeded mutations of each file
    python_reference.py record N OUTDIR FILE...
                                            writes the expectations the fast test slice reads,
                                            with N mutations per file

FILE... may be given as @LIST, a file naming one source file per line.

Columns are UTF-16 code units (the editor's units), not code points or bytes. A leading U+FEFF
is dropped before parsing, as the interpreter drops it when it reads a file, and still counts on
line 1. Files that are not UTF-8 are skipped.

Mutations: for each file, N cases, each deleting, doubling or swapping (with
the next one) a token chosen among the NAME, OP, NUMBER, STRING and f-string tokens, with a
splitmix64 generator seeded from the file's base name. The C++ tests generate the same cases.
Run with CPython 3.13 (PYENV_VERSION=3.13.0 python3).
"""
import ast
import hashlib
import io
import os
import sys
import tokenize
import warnings

MUTATED_KINDS = {tokenize.NAME, tokenize.OP, tokenize.NUMBER, tokenize.STRING,
                 tokenize.FSTRING_START, tokenize.FSTRING_MIDDLE, tokenize.FSTRING_END}
MASK64 = (1 << 64) - 1
BOM = '\ufeff'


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


def record(count, outdir, paths):
    """Per file NAME.expected: token and tree digests in full for names, verdicts of mutations."""
    os.makedirs(outdir, exist_ok=True)
    for path, text in each_file(paths):
        tokens = token_dump(text)
        tree = tree_dump(text)
        out = ['TOKENS %d %s' % (len(tokens), digest(tokens))]
        if tree[0] == 'OK':
            nodes = int(tree[3].split()[1])
            out += tree[1:3] + ['NODES %d %s' % (nodes, digest(tree[4:]))]
        else:
            out.append(tree[0])
        out += ['MUTATION ' + line for line in mutation_lines(path, text, count)]
        name = os.path.basename(path) + '.expected'
        with open(os.path.join(outdir, name), 'w', encoding='utf-8', newline='\n') as f:
            f.write('\n'.join(out) + '\n')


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
    command, args = sys.argv[1], sys.argv[2:]
    out = sys.stdout
    if command == 'record':
        record(int(args[0]), args[1], expand(args[2:]))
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
            sys.exit('unknown command ' + command)
        out.write('### %s\n' % path)
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
