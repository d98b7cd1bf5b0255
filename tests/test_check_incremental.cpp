#include "analysis/check.h"
#include "core/file_manager.h"
#include "python/address_sanitizer.h"
#include "python/parser.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

// The incremental live check against the whole-text check: one Checker follows a long run of
// edits, as the editor's does, and after every edit its answer must equal that of a fresh Checker
// reading the whole text. Any difference is a fault of the incremental reading.

using analysis::Checker;
using analysis::CheckMode;
using analysis::CheckResult;

namespace {

const char *const SOURCES_FOLDER = "tests/data/python/sources";

// Under AddressSanitizer each check costs several times as much; the runs there look for memory
// faults and are shortened to stay within the test's time-out, the plain build runs them whole.
#ifdef DUVO_ADDRESS_SANITIZER
constexpr int STEP_DIVISOR = 2;
#else
constexpr int STEP_DIVISOR = 1;
#endif

// What the user types, one keystroke per check: statements that open and close blocks, strings
// and brackets left open, continuations, old Python 2 forms and words the tokenizer must take
// apart (a full-width keyword is a name, not "else").
const QStringList TYPED_LINES = {
    "print(x)",
    "def f(a, b):",
    "    return a",
    "x = '''doc",
    "'''",
    "foo(",
    ")",
    "@dec",
    "else:",
    "elif y:",
    "except ValueError:",
    "finally:",
    "match p:",
    "    case 1: pass",
    "print x",
    "exec y",
    "g = lambda: f'{x}'",
    "lst = [",
    "]",
    "s = \"abc",
    "# note \\",
    "x = 1 + \\",
    "class C:",
    "  pass",
    "\tpass",
    "ｅｌｓｅ = 1",
    "é = 2",
    "try:",
    "if x:",
    "y = lenn(items)",
    "total = count + 1",
    "pritn(x)",
    "retrun x",
    "async def g():",
    "final = 10",
    "final",
    "whlie (x < 3):",
    "from os.path import *",
    "from __future__ import annotations",
    "x: lenn = 1",
    "global lenn",
    "# -*- coding: uft-8 -*-",
    "import os",
    "from __future__ import annotations",
    "from m import *",
    "__all__ = ['x', 'missing']",
    "    global total",
    "def h(a: 'Later') -> None:",
    "del x",
};

// Characters that are line breaks, white space or nothing at all to some readers and not to
// others.
const QStringList ODD_CHARACTERS = {
    "\r",
    "\r\n",
    "\f",
    QString(QChar(0)),
    QString(QChar(0x2028)),
    QString(QChar(0xD800)),
    QString(QChar(0xDC00)),
    "\v",
    QString(QChar(0xFEFF)),
};

// Small programs whose statements sit at column 0 in every way the cutting into runs could get
// wrong: decorators, the continuation clauses of if and try, docstrings and strings whose lines
// look like statements, brackets and backslashes carrying a statement over lines, comment-only
// and blank lines between statements.
const QStringList HAND_PROGRAMS = {
    R"py("""Module docstring.
@not a decorator
else: not code
    """
import os
from sys import (
    argv,
    path,
)

@decorator
@other.decorator(1,
                 2)
def first(a, b=1, *args, **kw):
    """Docstring
at column 0
@inside
else inside
    """
    total = a + \
        b
    return total

# a comment between statements

if argv:
    x = 1
# between the clauses
elif path:
    x = 2

else:
    x = 3

try:
    y = first(x)
except ValueError as error:
    y = error
except (TypeError, KeyError):
    pass
else:
    y = 0
finally:
    done = True

class Point:
    # comment
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def norm(self):
        return (self.x ** 2 +
                self.y ** 2) ** 0.5

values = [
    1, 2,
3,
]
text = '''line
else:
@x
'''
while x:
    x -= 1
else:
    pass
for i in range(3):
    print(i)
match x:
    case 1:
        pass
    case _:
        pass
)py",
    R"py(import sys
improt os

def main(argv):
    total = 0
    for item in argv:
        if item.startswith('-'):
            contnue
        total += len(item)
    retrun total

class Config(object):
    def __init__(self):
        self.values = {}
    def get(self, key, default=None):
        return self.values.get(key, defualt)

x = Flase
pritn(main(sys.argv))
note = 1; elf = 2
result = lenn([1, 2, 3])
with open(__file__) as handle, \
     open(__file__) as other:
    data = handle.read()
)py",
    "x = 1",
    "\tif True:\n\t\tpass\n\telse:\n\t\tpass\n",
    R"py(async def fetch(session):
	async with session.get(url) as response:
		return await response.text()

def outer():
    count = 0
    def inner():
        nonlocal count
        count += 1; return count
    return inner

global_value = [x for x in range(10) if x % 2]
squares = {x: x * x for x in range(5)}
message = f"{global_value!r:>{10}} and {squares}"
@property
def broken(
    a,
    b
"""
)py",
};

// A program long enough for several chunks, where what one chunk holds decides what is reported
// in another: an assignment that makes a word a name, an import of every name of a module, an
// import of annotations from __future__, an exception name bound far from its use.
QString cross_chunk_program(bool star_import)
{
    QString text = QStringLiteral("from __future__ import annotations\nfinal = 10\n");
    for (int i = 0; i < 100; ++i) {
        text += QStringLiteral(
                    "def filler_%1(a, b):\n    \"\"\"Filler %1.\"\"\"\n    total = a + b\n"
                    "    for i in range(%1):\n        total += i * b\n"
                    "    return total\n\n")
                    .arg(i);
        if (i == 30)
            text += QStringLiteral("def annotated(a: lenn) -> pritn:\n    final\n    return a\n\n"
                                   "x: lenn = 1\n\n");
        if (i == 60)
            text += QStringLiteral("%1try:\n    pass\nexcept ValueError as rnage:\n    pass\n\n")
                        .arg(star_import ? "from os.path import *\n\n" : "");
        if (i == 90)
            text += QStringLiteral("print(rnage, joinn(lenn))\nfinal\n\n");
    }
    return text;
}

// Long definitions whose bodies are cut into units at their statements: a class of many methods
// (a nested class, a class-level name used further down, a decorated method, a docstring and a
// bracket whose lines sit at the body's indentation, a string holding a line that looks like a
// method, a match statement) and a long function with a tab-indented body, so that edits land
// inside one unit, across the cuts and on the lines that decide where the cuts may fall.
QString long_definitions_program()
{
    QString text = QStringLiteral("import os\n\nclass Long(Base):\n    \"\"\"Docstring\n"
                                  "    at the body's indentation\n    \"\"\"\n    limit = 3\n\n");
    for (int i = 0; i < 40; ++i) {
        text += QStringLiteral("    def method_%1(self, a, b=limit):\n        total = a + b\n"
                               "        for i in range(%1):\n            total += i * b\n"
                               "        return total\n\n")
                    .arg(i);
        if (i == 10)
            text += QStringLiteral("    @property\n    def value(self):\n        return pritn\n\n"
                                   "    class Inner:\n        x = 1\n\n");
        if (i == 20)
            text += QStringLiteral(
                "    items = [\n    1,\n    2,\n    ]\n    def case(self, p):\n"
                "        match p:\n            case 1:\n                pass\n\n");
        if (i == 30)
            text += QStringLiteral("    text = '''\n    def not_a_method(self):\n    '''\n\n");
    }
    text += QStringLiteral("\ndef long_function(a):\n");
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("\tvalue_%1 = a + %1\n\tif value_%1 > 3:\n\t\ta = lenn(a)\n").arg(i);
    text += QStringLiteral("\treturn a\n\nprint(Long().method_1(1), long_function(2))\n");
    return text;
}

// A class long enough to be read in units, between functions that make several chunks: above it
// a statement that a misspelt keyword begins, below it an assignment to that word and a
// statement beginning with a word close to a keyword, which a bracket left open in the class
// takes into its expression. The line the keys go to, a fresh one at the start of a method's
// body in the middle of the class, is the line TYPING_MARK stands on.
const QString TYPING_MARK = QStringLiteral("# typed here");

QString class_between_functions_program()
{
    QString text = QStringLiteral("import os\n\ndef first(a):\n    retrun\n\n");
    const auto functions = [&text](int count, const QString &name) {
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("def %1_%2(values, limit=%2):\n    total = [v * %2 for v in "
                                   "values if v > limit]\n    return {'total': total, 'n': "
                                   "len(values)}\n\n")
                        .arg(name)
                        .arg(i);
    };
    functions(20, QStringLiteral("before"));
    text += QStringLiteral("class Big(Base):\n    limit = 3\n\n");
    for (int i = 0; i < 40; ++i) {
        text += QStringLiteral("    def method_%1(self, a, b=limit):\n").arg(i);
        if (i == 20)
            text += QStringLiteral("        ") + TYPING_MARK + QStringLiteral("\n");
        text += QStringLiteral("        total = self.combine(a, [b, %1])\n"
                               "        return {'value': total, 'key': (a, b)}\n\n")
                    .arg(i);
    }
    functions(30, QStringLiteral("after"));
    text += QStringLiteral("def last(x):\n    retrun = 2\n    note\n    return x\n\n"
                           "print(first(1), Big().method_1(2), lenn)\n");
    return text;
}

QString read_source(const QString &path)
{
    if (std::optional<QString> text = read_file(path))
        return *text;
    // A file that is not UTF-8 still serves: the check must agree on whatever text it is given.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

struct Source
{
    QString name;
    QString text;
};

const std::vector<Source> &sources()
{
    static const std::vector<Source> all = [] {
        std::vector<Source> list;
        const QDir folder(QDir(qEnvironmentVariable("DUVO_SOURCE_DIR")).filePath(SOURCES_FOLDER));
        for (const QString &name : folder.entryList({"*.py"}, QDir::Files, QDir::Name))
            list.push_back({name, read_source(folder.filePath(name))});
        for (int i = 0; i < HAND_PROGRAMS.size(); ++i)
            list.push_back({QStringLiteral("hand_%1").arg(i + 1), HAND_PROGRAMS[i]});
        list.push_back({QStringLiteral("cross_chunk"), cross_chunk_program(false)});
        list.push_back({QStringLiteral("cross_chunk_star"), cross_chunk_program(true)});
        list.push_back({QStringLiteral("long_definitions"), long_definitions_program()});
        return list;
    }();
    return all;
}

QString span_text(const IssueSpan &span)
{
    return QStringLiteral("%1:%2-%3")
        .arg(span.line)
        .arg(span.start)
        .arg(span.end ? QString::number(*span.end) : QStringLiteral("none"));
}

QStringList span_texts(const QList<IssueSpan> &spans)
{
    QStringList out;
    for (const IssueSpan &span : spans)
        out.append(span_text(span));
    return out;
}

// Line breaks, control characters and lone surrogates shown as escapes, so a report prints as
// typed and an edit's description stays on its line.
QString visible(QStringView text)
{
    QString out;
    for (QChar c : text) {
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate()
                 || c.unicode() == 0x2028 || c.unicode() == 0xFEFF)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

// Where two lists part: their sizes and a few items from the first that differs, as the whole
// list of suggestions or messages would bury the difference.
QString list_difference(const QString &field, const QStringList &incremental,
                        const QStringList &whole)
{
    if (incremental == whole)
        return {};
    qsizetype first = 0;
    while (first < incremental.size() && first < whole.size() && incremental[first] == whole[first])
        ++first;
    const qsizetype from = std::max<qsizetype>(0, first - 1);
    const auto window = [&](const QStringList &list) {
        return visible(list.mid(from, 4).join(QStringLiteral(" | ")));
    };
    return QStringLiteral("%1 differ from item %2 (sizes %3 and %4)\n  incremental: %5\n"
                          "  whole:       %6\n")
        .arg(field)
        .arg(first)
        .arg(incremental.size())
        .arg(whole.size())
        .arg(window(incremental), window(whole));
}

// Every field of the two results that differs, empty when they are the same.
QString differences(const CheckResult &incremental, const CheckResult &whole)
{
    QString out;
    out += list_difference(QStringLiteral("syntax_errors"), span_texts(incremental.syntax_errors),
                           span_texts(whole.syntax_errors));
    out += list_difference(QStringLiteral("keyword_errors"), span_texts(incremental.keyword_errors),
                           span_texts(whole.keyword_errors));
    out += list_difference(QStringLiteral("name_errors"), span_texts(incremental.name_errors),
                           span_texts(whole.name_errors));
    if (incremental.parsed != whole.parsed) {
        out += QStringLiteral("parsed differs: incremental %1, whole %2\n")
                   .arg(incremental.parsed)
                   .arg(whole.parsed);
    }
    out += list_difference(QStringLiteral("messages"), incremental.messages, whole.messages);
    out += list_difference(QStringLiteral("warnings"), span_texts(incremental.warnings),
                           span_texts(whole.warnings));
    out += list_difference(QStringLiteral("warning_messages"), incremental.warning_messages,
                           whole.warning_messages);
    if (incremental.suggestions.has_value() != whole.suggestions.has_value()) {
        out += QStringLiteral("suggestions: incremental %1, whole %2\n")
                   .arg(incremental.suggestions ? "present" : "absent",
                        whole.suggestions ? "present" : "absent");
    } else if (incremental.suggestions) {
        out += list_difference(QStringLiteral("suggestions"), *incremental.suggestions,
                               *whole.suggestions);
    }
    return out;
}

// Two letters or more, so that two of them can change places.
const QRegularExpression NAME(QStringLiteral("[A-Za-z_][A-Za-z_0-9]+"));

struct Edit
{
    QString what;
    int position = 0; // where the text changed, for the excerpt
};

// A run of edits on one text, each checked by the persistent incremental Checker and compared
// with a fresh whole-text Checker. Stops at the first difference.
class EditSession
{
public:
    EditSession(const QString &text, quint32 seed, int budget)
        : _text(text), _original(text), _budget(budget), _last_parsed(text)
    {
        // The text's size joins the seed, so that the rows of one seed do not all begin with the
        // same run of edit kinds.
        std::seed_seq seeds {seed, quint32(text.size())};
        _random.seed(seeds);
        _history.push_back(_text);
    }

    // Empty when every step agreed, otherwise the report of the first step that did not.
    QString run()
    {
        while (_steps < _budget && _failure.isEmpty())
            edit_once();
        return _failure;
    }

    int steps() const { return _steps; }

private:
    using EditKind = void (EditSession::*)();

    int pick(int low, int high) // both included
    {
        return std::uniform_int_distribution<int>(low, std::max(low, high))(_random);
    }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template<typename T> const T &pick_of(const QList<T> &list)
    {
        return list[pick(0, int(list.size()) - 1)];
    }

    std::vector<int> line_starts() const
    {
        std::vector<int> starts {0};
        for (int i = 0; i < _text.size(); ++i) {
            if (_text[i] == u'\n')
                starts.push_back(i + 1);
        }
        return starts;
    }
    int line_end(int start) const
    {
        const qsizetype end = _text.indexOf(u'\n', start);
        return end < 0 ? int(_text.size()) : int(end);
    }
    int line_of(int position) const
    {
        return int(QStringView(_text).left(position).count(u'\n')) + 1;
    }
    int random_line_start()
    {
        const std::vector<int> starts = line_starts();
        return starts[size_t(pick(0, int(starts.size()) - 1))];
    }
    QString indentation_at(int line_start) const
    {
        int end = line_start;
        while (end < _text.size() && (_text[end] == u' ' || _text[end] == u'\t'))
            ++end;
        return _text.mid(line_start, end - line_start);
    }

    // A line at column 0 and a line inside an indented block, for the suggestions ranked by the
    // definition around the cursor; found from a random place on, so they change from step to step.
    std::vector<int> other_lines()
    {
        const std::vector<int> starts = line_starts();
        const int count = int(starts.size());
        const int from = pick(0, count - 1);
        int outside = 0;
        int inside = 0;
        for (int k = 0; k < count && (!outside || !inside); ++k) {
            const int index = (from + k) % count;
            const int start = starts[size_t(index)];
            if (start >= _text.size())
                continue;
            const QChar first = _text[start];
            if (first == u' ' || first == u'\t') {
                if (!inside && indentation_at(start).size() < line_end(start) - start)
                    inside = index + 1;
            } else if (!outside && first != u'\n' && first != u'#') {
                outside = index + 1;
            }
        }
        std::vector<int> lines;
        for (int line : {inside, outside, pick(1, count)}) {
            if (line > 0)
                lines.push_back(line);
        }
        return lines;
    }

    QString excerpt(int position) const
    {
        const int line = line_of(position);
        const std::vector<int> starts = line_starts();
        const int first = std::max(1, line - 3);
        const int last = std::min(int(starts.size()), line + 3);
        QString out;
        for (int number = first; number <= last; ++number) {
            const int start = starts[size_t(number - 1)];
            out += QStringLiteral("%1%2| %3\n")
                       .arg(number == line ? QStringLiteral(">") : QStringLiteral(" "))
                       .arg(number, 5)
                       .arg(visible(QStringView(_text).mid(start, line_end(start) - start)));
        }
        return out;
    }

    QString line_text(int line) const
    {
        const std::vector<int> starts = line_starts();
        if (line < 1 || line > int(starts.size()))
            return QStringLiteral("(beyond the text)");
        const int start = starts[size_t(line - 1)];
        return QStringLiteral("%1| %2").arg(line, 6).arg(
            visible(QStringView(_text).mid(start, line_end(start) - start)));
    }

    void compare(const Edit &edit, const char *call, int line, const CheckResult &incremental,
                 const CheckResult &whole)
    {
        const QString found = differences(incremental, whole);
        if (found.isEmpty())
            return;
        _failure = QStringLiteral("step %1: %2 (at offset %3)\n%4(%5) differs:\n%6"
                                  "text around the edit (%7 characters, %8 lines):\n%9"
                                  "the line checked:\n%10")
                       .arg(_steps)
                       .arg(visible(edit.what))
                       .arg(edit.position)
                       .arg(QString::fromLatin1(call))
                       .arg(line)
                       .arg(found)
                       .arg(_text.size())
                       .arg(_text.count(u'\n') + 1)
                       .arg(excerpt(edit.position), line_text(line));
    }

    // One check of the text as it now stands, the cursor on `cursor_line`, then the cursor on a
    // few other lines.
    void verify(const Edit &edit, int cursor_line)
    {
        ++_steps;
        if (_history.empty() || _history.back() != _text)
            _history.push_back(_text);
        if (_history.size() > HISTORY_LIMIT)
            _history.erase(_history.begin());

        Checker whole(CheckMode::Whole);
        const CheckResult &reference = whole.check(_text, cursor_line);
        if (reference.parsed) {
            _last_parsed = _text;
            _unparsed_steps = 0;
        } else {
            ++_unparsed_steps;
        }
        compare(edit, "check", cursor_line, _checker.check(_text, cursor_line), reference);
        for (int line : other_lines()) {
            if (!_failure.isEmpty())
                return;
            compare(edit, "check_again", line, _checker.check_again(line), whole.check_again(line));
        }
    }

    void replace(int position, int removed, const QString &inserted, const QString &what)
    {
        _text.replace(position, removed, inserted);
        verify({what, position}, line_of(position + int(inserted.size())));
    }

    // Keystroke by keystroke, each one a check.
    void type(int position, const QString &typed, const QString &what)
    {
        for (int i = 0; i < typed.size() && _failure.isEmpty(); ++i) {
            _text.insert(position + i, typed[i]);
            verify({QStringLiteral("%1, keystroke %2 of %3").arg(what).arg(i + 1).arg(typed.size()),
                    position + i},
                   line_of(position + i + 1));
        }
    }

    void type_new_line()
    {
        const QString typed = pick_of(TYPED_LINES);
        const int start = random_line_start();
        const int end = line_end(start);
        // Enter at the end of the line, keeping its indentation half of the time, as an editor
        // that indents for the user does.
        const QString opening = u'\n' + (chance(50) ? indentation_at(start) : QString());
        replace(end, 0, opening, QStringLiteral("Enter at the end of line %1").arg(line_of(end)));
        if (_failure.isEmpty()) {
            type(end + int(opening.size()), typed,
                 QStringLiteral("typing \"%1\" on a new line").arg(typed));
        }
    }

    void type_inside_line()
    {
        const QString typed = pick_of(TYPED_LINES);
        const int start = random_line_start();
        const int position = pick(start, line_end(start));
        type(position, typed,
             QStringLiteral("typing \"%1\" into line %2").arg(typed).arg(line_of(position)));
    }

    void delete_range()
    {
        if (_text.isEmpty())
            return type_new_line();
        const int kind = pick(0, 3);
        if (kind == 0) {
            const int position = pick(0, int(_text.size()) - 1);
            return replace(position, 1, {}, QStringLiteral("deleting one character"));
        }
        if (kind == 1) {
            int start = pick(0, int(_text.size()) - 1);
            int end = start;
            while (start > 0 && _text[start - 1].isLetterOrNumber())
                --start;
            while (end < _text.size() && _text[end].isLetterOrNumber())
                ++end;
            return replace(start, std::max(1, end - start), {}, QStringLiteral("deleting a word"));
        }
        if (kind == 2) {
            const std::vector<int> starts = line_starts();
            const int first = pick(0, int(starts.size()) - 1);
            const int last = std::min(int(starts.size()) - 1, first + pick(0, 4));
            const int end
                = last + 1 < int(starts.size()) ? starts[size_t(last + 1)] : int(_text.size());
            return replace(starts[size_t(first)], end - starts[size_t(first)], {},
                           QStringLiteral("deleting lines %1 to %2").arg(first + 1).arg(last + 1));
        }
        delete_top_level_block();
    }

    // A statement at column 0 with everything indented below it, up to the next line at column 0.
    void delete_top_level_block()
    {
        const std::vector<int> starts = line_starts();
        const int count = int(starts.size());
        const int from = pick(0, count - 1);
        for (int k = 0; k < count; ++k) {
            const int index = (from + k) % count;
            const int start = starts[size_t(index)];
            if (start >= _text.size() || !_text[start].isLetter())
                continue;
            int next = index + 1;
            while (next < count && starts[size_t(next)] < _text.size()
                   && QStringLiteral(" \t\n").contains(_text[starts[size_t(next)]]))
                ++next;
            const int end = next < count ? starts[size_t(next)] : int(_text.size());
            return replace(start, end - start, {},
                           QStringLiteral("deleting the block at line %1 (%2 lines)")
                               .arg(index + 1)
                               .arg(next - index));
        }
        replace(0, int(_text.size()), {}, QStringLiteral("deleting everything (no block found)"));
    }

    // Backspace over a few characters, then type them again: the text comes back as it was.
    void delete_and_retype()
    {
        if (_text.isEmpty())
            return type_new_line();
        const int end = pick(1, int(_text.size()));
        const int count = pick(1, std::min(8, end));
        const QString removed = _text.mid(end - count, count);
        for (int i = 1; i <= count && _failure.isEmpty(); ++i)
            replace(end - i, 1, {}, QStringLiteral("backspace %1 of %2").arg(i).arg(count));
        if (_failure.isEmpty())
            type(end - count, removed, QStringLiteral("typing \"%1\" again").arg(removed));
    }

    void undo()
    {
        const int back = pick(1, std::min(int(_history.size()), 30));
        const QString earlier = _history[_history.size() - size_t(back)];
        // The excerpt shows where the restored text begins to differ from the one it replaces.
        int first_change = 0;
        while (first_change < earlier.size() && first_change < _text.size()
               && earlier[first_change] == _text[first_change])
            ++first_change;
        _text = earlier;
        verify({QStringLiteral("undo back to the text of %1 checks ago").arg(back), first_change},
               line_of(first_change));
    }

    void change_indentation()
    {
        const int start = random_line_start();
        const QString indentation = indentation_at(start);
        if (!indentation.isEmpty() && chance(50)) {
            const int removed = chance(50) ? int(indentation.size()) : 1;
            return replace(start, removed, {},
                           QStringLiteral("removing %1 of the indentation of line %2")
                               .arg(removed)
                               .arg(line_of(start)));
        }
        const QString added = pick_of(QStringList {"    ", " ", "\t", "  "});
        replace(start, 0, added,
                QStringLiteral("indenting line %1 by \"%2\"").arg(line_of(start)).arg(added));
    }

    void join_lines()
    {
        const int start = random_line_start();
        const int end = line_end(start);
        if (end >= _text.size())
            return replace(end, 0, QStringLiteral("\n"), QStringLiteral("Enter at the very end"));
        replace(end, 1, {}, QStringLiteral("joining line %1 with the next").arg(line_of(end)));
    }

    void split_line()
    {
        const int start = random_line_start();
        const int position = pick(start, line_end(start));
        const QString inserted = u'\n' + (chance(50) ? indentation_at(start) : QString());
        replace(position, 0, inserted,
                QStringLiteral("splitting line %1 at column %2")
                    .arg(line_of(position))
                    .arg(position - start));
    }

    // The lines [first, last] as offsets: start and one past the final newline (or the end).
    std::pair<int, int> random_block()
    {
        const std::vector<int> starts = line_starts();
        const int first = pick(0, int(starts.size()) - 1);
        const int last = std::min(int(starts.size()) - 1, first + pick(0, 12));
        const int end
            = last + 1 < int(starts.size()) ? starts[size_t(last + 1)] : int(_text.size());
        return {starts[size_t(first)], end};
    }

    void duplicate_block()
    {
        const auto [start, end] = random_block();
        QString block = _text.mid(start, end - start);
        if (!block.endsWith(u'\n'))
            block.prepend(u'\n');
        replace(end, 0, block,
                QStringLiteral("duplicating %1 lines after line %2")
                    .arg(block.count(u'\n'))
                    .arg(line_of(end)));
    }

    // Cut, then paste at another line: two checks, as the editor does them.
    void move_block()
    {
        const auto [start, end] = random_block();
        const QString block = _text.mid(start, end - start);
        replace(start, end - start, {},
                QStringLiteral("cutting %1 lines at line %2")
                    .arg(block.count(u'\n'))
                    .arg(line_of(start)));
        if (!_failure.isEmpty())
            return;
        const int target = random_line_start();
        replace(target, 0, block,
                QStringLiteral("pasting the cut lines at line %1").arg(line_of(target)));
    }

    QString chunk_of_another_source()
    {
        const Source &other = sources()[size_t(pick(0, int(sources().size()) - 1))];
        const QStringList lines = other.text.split(u'\n');
        const int count = pick(5, chance(20) ? 600 : 150);
        const int first = pick(0, std::max(0, int(lines.size()) - count));
        return lines.mid(first, count).join(u'\n') + u'\n';
    }

    void paste_chunk()
    {
        const QString chunk = chunk_of_another_source();
        const int target = random_line_start();
        replace(target, 0, chunk,
                QStringLiteral("pasting %1 lines of another file at line %2")
                    .arg(chunk.count(u'\n'))
                    .arg(line_of(target)));
    }

    void replace_whole_text()
    {
        const QString replacement = chance(50) ? _original : chunk_of_another_source();
        replace(0, int(_text.size()), replacement, QStringLiteral("replacing the whole text"));
    }

    void empty_text() { replace(0, int(_text.size()), {}, QStringLiteral("emptying the text")); }

    // The very start, before and after a byte-order mark, where the first run begins.
    void edit_at_start()
    {
        const bool marked = _text.startsWith(QChar(0xFEFF));
        const int kind = pick(0, 3);
        if (kind == 0 && !marked)
            return replace(0, 0, QString(QChar(0xFEFF)),
                           QStringLiteral("adding a byte-order mark"));
        if (kind == 0)
            return replace(0, 1, {}, QStringLiteral("removing the byte-order mark"));
        if (kind == 1 && _text.size() > (marked ? 1 : 0))
            return replace(marked ? 1 : 0, 1, {},
                           QStringLiteral("deleting the first character after the mark"));
        // Typed after the mark, or before it, where it stops being a mark.
        const int position = marked && kind != 2 ? 1 : 0;
        const QString typed = pick_of(TYPED_LINES) + u'\n';
        type(position, typed,
             QStringLiteral("typing \"%1\" at the very start%2")
                 .arg(typed,
                      marked && position == 0 ? QStringLiteral(", before the mark") : QString()));
    }

    // The very end, with and without a final newline, where the last run ends.
    void edit_at_end()
    {
        const int kind = pick(0, 2);
        if (kind == 0 && _text.endsWith(u'\n'))
            return replace(int(_text.size()) - 1, 1, {},
                           QStringLiteral("removing the final newline"));
        if (kind == 0)
            return replace(int(_text.size()), 0, QStringLiteral("\n"),
                           QStringLiteral("adding a final newline"));
        const bool open_line = _text.isEmpty() || _text.endsWith(u'\n');
        const QString typed = (open_line ? QString() : QStringLiteral("\n")) + pick_of(TYPED_LINES)
            + (kind == 2 ? QStringLiteral("\n") : QString());
        type(int(_text.size()), typed, QStringLiteral("typing \"%1\" at the very end").arg(typed));
    }

    void insert_odd_character()
    {
        const QString odd = pick_of(ODD_CHARACTERS);
        const int position = pick(0, int(_text.size()));
        replace(position, 0, odd,
                QStringLiteral("inserting %1 at line %2").arg(visible(odd)).arg(line_of(position)));
    }

    // The same text again with the cursor elsewhere: the editor calls check, not check_again.
    void move_cursor()
    {
        verify({QStringLiteral("cursor moved, text unchanged"), 0},
               pick(1, int(_text.count(u'\n')) + 1));
    }

    // A user mends what they broke; without that the text would stay unparsed almost always, and
    // the name spans and suggestions, worked out only for parsed text, would go untested.
    void restore_last_parsed()
    {
        replace(0, int(_text.size()), _last_parsed,
                QStringLiteral("undo back to the last text that parsed, %1 checks ago")
                    .arg(_unparsed_steps));
    }

    // Two neighbouring letters of a name swapped: parsed text mostly stays parsed, and the names
    // it defines and uses change.
    void misspell_name()
    {
        const qsizetype found
            = _text.isEmpty() ? -1 : _text.indexOf(NAME, pick(0, int(_text.size()) - 1));
        if (found < 0)
            return type_inside_line();
        const int position
            = int(found) + pick(0, int(NAME.match(_text, found).capturedLength()) - 2);
        const QString swapped = QString(_text[position + 1]) + _text[position];
        replace(position, 2, swapped,
                QStringLiteral("swapping two letters of a name on line %1").arg(line_of(position)));
    }

    void edit_once()
    {
        if (_unparsed_steps > _patience) {
            _patience = pick(1, 15);
            return restore_last_parsed();
        }
        // A text grown far beyond its source makes every later step slow, and one whittled down
        // to a few lines has few runs to cut: start over from the source, the shrunk one after a
        // while, so that edits of a nearly empty text get their turn.
        if (_text.size() > 2 * _original.size() + 20000)
            return replace(0, int(_text.size()), _original,
                           QStringLiteral("restoring the source after it grew"));
        if (_text.size() < _original.size() / 4 && chance(10))
            return replace(0, int(_text.size()), _original,
                           QStringLiteral("restoring the source after it shrank"));
        if (_unparsed_steps > _patience) {
            _patience = pick(1, 15);
            return restore_last_parsed();
        }
        // A text grown far beyond its source makes every later step slow: start over from it.
        if (_text.size() > 2 * _original.size() + 20000)
            return replace(0, int(_text.size()), _original,
                           QStringLiteral("restoring the source after it grew"));
        struct Weighted
        {
            int weight;
            EditKind kind;
        };
        static const Weighted kinds[] = {
            {6, &EditSession::type_new_line},
            {4, &EditSession::type_inside_line},
            {8, &EditSession::delete_range},
            {2, &EditSession::delete_and_retype},
            {6, &EditSession::undo},
            {6, &EditSession::change_indentation},
            {5, &EditSession::join_lines},
            {5, &EditSession::split_line},
            {3, &EditSession::duplicate_block},
            {3, &EditSession::move_block},
            {2, &EditSession::paste_chunk},
            {1, &EditSession::replace_whole_text},
            {1, &EditSession::empty_text},
            {3, &EditSession::edit_at_start},
            {3, &EditSession::edit_at_end},
            {4, &EditSession::insert_odd_character},
            {3, &EditSession::move_cursor},
            {6, &EditSession::misspell_name},
        };
        int total = 0;
        for (const Weighted &entry : kinds)
            total += entry.weight;
        int roll = pick(1, total);
        for (const Weighted &entry : kinds) {
            roll -= entry.weight;
            if (roll <= 0)
                return (this->*entry.kind)();
        }
    }

    static constexpr size_t HISTORY_LIMIT = 60;

    std::mt19937 _random;
    QString _text;
    const QString _original;
    const int _budget;
    int _steps = 0;
    std::vector<QString> _history;
    Checker _checker {CheckMode::Incremental};
    QString _failure;
    QString _last_parsed;
    int _unparsed_steps = 0;
    int _patience = 8;
};

CheckResult whole_check(const QString &text, int cursor_line)
{
    Checker checker(CheckMode::Whole);
    return checker.check(text, cursor_line);
}

} // namespace

class TestCheckIncremental : public QObject
{
    Q_OBJECT
private slots:
    void edits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");

        for (const Source &source : sources()) {
            const int lines = int(source.text.count(u'\n')) + 1;
            // Every step checks the whole text twice, each check about linear in its length (and
            // more where it does not parse): large files get fewer steps and one seed.
            const int steps = (lines > 1500 ? 150 : lines > 600 ? 800 : 1500) / STEP_DIVISOR;
            const QList<quint32> seeds
                = lines > 1500 ? QList<quint32> {11} : QList<quint32> {11, 29};
            for (quint32 seed : seeds) {
                QTest::addRow("%s seed %u", qPrintable(source.name), seed)
                    << source.text << seed << steps;
            }
        }
    }

    void edits()
    {
        QFETCH(QString, text);
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        QVERIFY2(!text.isEmpty(), "source not read");
        EditSession session(text, seed, steps);
        const QString failure = session.run();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(session.steps() >= steps);
    }

    // One long line: a sum nested too deep for the interpreter, whose mistake the first parse
    // already places, and a flat list that parses. Keys typed into it, valid and not, and the
    // sum brought to the depth limit and past it.
    void long_one_line_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("parses");

        const auto repeated = [](const QString &first, const QString &next, int terms) {
            QString text = first;
            for (int i = 1; i < terms; ++i)
                text += next;
            return text;
        };
        const QString too_deep = "x = " + repeated("1", "+1", 12000) + "\n";
        QTest::newRow("sum too deep") << too_deep << "2*+(" << false;
        QTest::newRow("sum at the depth limit")
            << "x = " + repeated("1", "+1", 9990) + "\nprint(x)\n"
            << "+1+1+1+1+1+1+1+1" << true;
        QTest::newRow("flat list") << "x = [" + repeated("1", ",1", 30000) + "]\nprint(lenn(x))\n"
                                   << "2*,]" << true;
    }

    void long_one_line_texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(bool, parses);
        // The check of a text of one unit takes the place of its mistake from the parse that
        // found it, in both modes: it must be the place the parser gives when asked for it.
        const auto placed_as_asked = [](const QString &state, const CheckResult &result) {
            if (result.parsed)
                return true;
            const python::ParseResult located
                = python::parse(state, python::ErrorDetail::Located, python::SourceReading::File);
            return located.error && located.error->line && located.error->offset
                && !result.syntax_errors.isEmpty()
                && result.syntax_errors.last()
                == IssueSpan {*located.error->line, *located.error->offset,
                              located.error->end_offset};
        };
        Checker checker;
        QCOMPARE(checker.check(text, 1).parsed, parses);
        QVERIFY(differences(checker.last_result(), whole_check(text, 1)).isEmpty());
        QVERIFY(placed_as_asked(text, checker.last_result()));
        // Into the middle of the line, after a term.
        const qsizetype at = text.indexOf(u'\n') / 2 | 1;
        QString state = text;
        for (qsizetype i = 0; i < typed.size(); ++i) {
            state.insert(at + i, typed[i]);
            const CheckResult &result = checker.check(state, 1);
            const QString found = differences(result, whole_check(state, 1));
            QVERIFY2(found.isEmpty(),
                     qPrintable(QStringLiteral("after %1 keys:\n%2").arg(i + 1).arg(found)));
            QVERIFY2(placed_as_asked(state, result), qPrintable(QString::number(i + 1)));
        }
    }

    // Long texts checked from scratch, which read their pieces on several threads: one class
    // long enough for its tokens and its tree to be read on two threads at once, between
    // shorter statements, as it is and with a mistake put into it or after it.
    void long_texts_from_scratch_data()
    {
        QTest::addColumn<QString>("text");

        QString long_class = "import os\nimport sys\n\nclass Long:\n";
        for (int i = 0; i < 160; ++i)
            long_class += QStringLiteral("    def method_%1(self, value):\n"
                                         "        total = value * %1 + len(self.items)\n"
                                         "        if total > %1:\n"
                                         "            return [item for item in self.items]\n"
                                         "        return prnt(total) if total else None\n\n")
                              .arg(i);
        QString rest;
        for (int i = 0; i < 1000; ++i)
            rest
                += QStringLiteral("def function_%1(a, b=%1):\n    unused = a\n    return a + b\n\n")
                       .arg(i);
        const QString text = long_class + rest + "print(sys.argv)\n";
        const auto inserted = [&text](const QString &after, const QString &what) {
            return QString(text).insert(text.indexOf(after) + after.size(), what);
        };
        QTest::newRow("parses") << text;
        QTest::newRow("syntax error in the long class")
            << inserted("def method_80(self, value):\n", "        x = = 1\n");
        QTest::newRow("open bracket in the long class")
            << inserted("def method_80(self, value):\n", "        x = (\n");
        QTest::newRow("open string in the long class")
            << inserted("def method_120(self, value):\n", "        x = \"\"\"\n");
        QTest::newRow("syntax error after the long class")
            << inserted("def function_200(a, b=200):\n", "    return return\n");
        QTest::newRow("misspelt keyword in the long class")
            << inserted("def method_40(self, value):\n", "        retrun value\n");
    }

    void long_texts_from_scratch()
    {
        QFETCH(QString, text);
        // Well past the length read on threads, the class past the length read on two.
        QVERIFY(text.size() > 2 * 32768 && text.indexOf(u"def function_0") > 4 * 4096);
        for (int line : {1, 500, 2000}) {
            Checker fresh;
            const QString found = differences(fresh.check(text, line), whole_check(text, line));
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
    }

    // Texts with a place where a piece of them tokenizes alone without an error but reads on
    // into the lines after it in the whole text; a check that cuts there puts the tokenizer's
    // error elsewhere. `field` stands once in the text: the f-string left open.
    void pieces_that_read_on_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");

        // Bodies longer than the shortest unit, so that a unit ends after the f-string's line.
        QString body;
        QString top;
        for (int i = 0; i < 24; ++i) {
            body += QStringLiteral("        total = self.value * %1 + 1\n").arg(i);
            top += QStringLiteral("total = value * %1 + 1\n").arg(i);
        }
        const QString method = "    def m(self):\n" + body;
        QTest::newRow("in a method, then a line")
            << "class C:\n" + method + "        code = f\"a{b.c):\n    (\n"
            << "f\"a{";
        QTest::newRow("in a method, then a method")
            << "class C:\n" + method + "        code = f'{x):\n" + method << "f'{";
        QTest::newRow("nested, at the top level, then statements")
            << "def f():\n" + body + "s = f\"{f'{a:\n" + top + top << "f'{";
    }

    void pieces_that_read_on()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(text.count(field), 1);
        Checker fresh;
        QString found = differences(fresh.check(text, 1), whole_check(text, 1));
        QVERIFY2(found.isEmpty(), qPrintable(found));
        // Reached by an edit too: the field's brace typed last.
        Checker typed;
        typed.check(QString(text).remove(text.indexOf(field) + field.size() - 1, 1), 1);
        found = differences(typed.check(text, 1), whole_check(text, 1));
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

    // Keys typed at the start of a fresh line in the middle of a big class, then taken back one
    // by one: brackets and strings left open take the rest of the text into one statement, and
    // the key that closes them gives it back. After every key the check must equal the whole
    // one.
    void typing_into_a_big_class_data()
    {
        QTest::addColumn<QString>("typed");

        // bench_typing's keys.
        QTest::newRow("a statement with calls, a comprehension and a lambda")
            << "result = combine(first_value, second_value) + table[index] * other.size - "
               "compute(alpha, beta, [item for item in items if item.ready], key=lambda "
               "entry: entry.name) or fallback(value, limit=10) + more";
        QTest::newRow("brackets nested three deep") << "x = f(a, [b, {c: (d, e)}, g], h)";
        QTest::newRow("a bracket closed on a line at column 0") << "x = (1,\n2)\n        y = x";
        QTest::newRow("a closing bracket too many") << "x = f(a))";
        QTest::newRow("a string and a triple-quoted one") << "s = 'a(b' + \"\"\"c[d\"\"\" + s";
        QTest::newRow("an f-string with a field") << "s = f'{a(b)}' + f\"{c[d]!r:>{w}}\"";
    }

    void typing_into_a_big_class()
    {
        QFETCH(QString, typed);
        const QString text = class_between_functions_program();
        const qsizetype at = text.indexOf(TYPING_MARK);
        QVERIFY(at > 0);
        const int line = int(text.left(at).count(u'\n')) + 1;
        QString state = QString(text).remove(at, TYPING_MARK.size());
        Checker checker;
        checker.check(state, line);
        const auto verify = [&](const QString &after) {
            const QString found = differences(checker.check(state, line), whole_check(state, line));
            return found.isEmpty() ? QString() : after + ":\n" + found;
        };
        for (qsizetype i = 0; i < typed.size(); ++i) {
            state.insert(at + i, typed[i]);
            const QString found = verify(QStringLiteral("after %1 keys").arg(i + 1));
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        for (qsizetype i = typed.size(); i > 0; --i) {
            state.remove(at + i - 1, 1);
            const QString found = verify(QStringLiteral("taken back to %1 keys").arg(i - 1));
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
    }

    // Keys that leave a bracket open in the big class, before text that reads differently
    // inside it: the unit that then runs on to the end is put together from the units after the
    // edit, which must give what reading it all gives, or not be put together at all. The
    // program has `replaced` replaced by `by`; the keys go to TYPING_MARK's line, or to the
    // start of the text `at` names.
    void open_bracket_before_known_text_data()
    {
        QTest::addColumn<QString>("replaced");
        QTest::addColumn<QString>("by");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("typed");

        const QString last = QStringLiteral("    retrun = 2");
        const QString deep = QString(60, u'(') + "1" + QString(60, u')');
        // A name close to a keyword before a ".": a statement start only when an "import"
        // follows before the statement ends, which the open bracket puts off to the end.
        QTest::newRow("an import after, a dotted call")
            << last << "    import sys" << TYPING_MARK << "fro.x(a, ";
        QTest::newRow("no import after, a dotted call")
            << last << last << TYPING_MARK << "fro.x(a, ";
        QTest::newRow("a closing bracket too many after")
            << last << "    retrun = f(2))" << TYPING_MARK << "x = g(a, ";
        // Which the tokenizer lets through, but not the parser's.
        QTest::newRow("a closing bracket of another kind after")
            << last << "    retrun = (2]" << TYPING_MARK << "x = g(a, ";
        QTest::newRow("a syntax error after")
            << last << "    return return" << TYPING_MARK << "x = [a, ";
        QTest::newRow("brackets nesting deep after")
            << last << "    retrun = " + deep << TYPING_MARK << "x = " + QString(45, u'(');
        QTest::newRow("past the tokenizer's nesting limit")
            << last << "    retrun = " + deep + " + " + deep << TYPING_MARK << QString(150, u'[');
        // Statements of the class without a name after the bracket: the first name after them
        // begins the statement, and is a misspelt keyword.
        const QString method = QStringLiteral("    def method_21");
        const QString nameless = QString("    (1, 2)\n").repeated(100);
        QTest::newRow("a bracket opened before any name, names long after")
            << method << nameless + "    note\n" + method << nameless.mid(4, 6)
            << "[1, (2, 'a'), {";
        QTest::newRow("a bracket typed into a call that the text after closes")
            << last << last << "b, 20])"
            << "(";
        QTest::newRow("an expression that reads on into the next lines")
            << method << nameless + method << nameless.mid(4, 6) << "x = [";
    }

    void open_bracket_before_known_text()
    {
        QFETCH(QString, replaced);
        QFETCH(QString, by);
        QFETCH(QString, at);
        QFETCH(QString, typed);
        QString text = class_between_functions_program();
        QCOMPARE(text.count(replaced), 1);
        text.replace(replaced, by);
        const qsizetype mark = text.indexOf(TYPING_MARK);
        QVERIFY(mark > 0);
        text.remove(mark, TYPING_MARK.size());
        const qsizetype place = at == TYPING_MARK ? mark : text.indexOf(at);
        QVERIFY(place > 0);
        const int line = int(text.left(place).count(u'\n')) + 1;
        // With and without a line break at the end: the tokenizer's error stands on the last line.
        // Typed and taken back; and first checked with every key typed, then taken back and
        // typed again: then nothing read before stands after the bracket.
        for (const QString &ending : {QString(), QStringLiteral("x")}) {
            for (const bool typed_first : {false, true}) {
                QString state = text + ending;
                if (typed_first)
                    state.insert(place, typed);
                Checker checker;
                checker.check(state, line);
                const auto verify = [&](const QString &after) {
                    const QString found
                        = differences(checker.check(state, line), whole_check(state, line));
                    return found.isEmpty() ? QString() : after + ":\n" + found;
                };
                const auto take_back = [&] {
                    for (qsizetype i = typed.size(); i > 0; --i) {
                        state.remove(place + i - 1, 1);
                        const QString found = verify(QStringLiteral("taken back to %1").arg(i - 1));
                        QVERIFY2(found.isEmpty(), qPrintable(found));
                    }
                };
                if (typed_first)
                    take_back();
                for (qsizetype i = 0; i < typed.size(); ++i) {
                    state.insert(place + i, typed[i]);
                    const QString found = verify(QStringLiteral("after %1 keys").arg(i + 1));
                    QVERIFY2(found.isEmpty(), qPrintable(found));
                }
                if (!typed_first)
                    take_back();
            }
        }
    }

    // The comparison itself must see a difference in each field, or the runs above prove nothing.
    void comparison_sees_differences_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("first_line");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("second_line");
        QTest::addColumn<QStringList>("fields");

        const QString program = "def f(a):\n    return a\n\nx = 1\nprint(x)\n";
        QTest::newRow("name span") << program << 5 << QString(program).replace("print", "pritn")
                                   << 5 << QStringList {"name_errors", "messages"};
        QTest::newRow("keyword span")
            << program << 5 << QString(program).replace("return a", "retrun a") << 5
            << QStringList {"keyword_errors", "messages"};
        QTest::newRow("syntax span, parsed, suggestions absent")
            << program << 5 << QString(program).replace("(x)", "(x") << 5
            << QStringList {"syntax_errors", "parsed", "messages",
                            "suggestions: incremental present, whole absent"};
        QTest::newRow("suggestions of another definition")
            << program << 5 << QString(program).replace("x = 1", "y = 1") << 5
            << QStringList {"suggestions differ"};
        QTest::newRow("suggestions of another cursor line")
            << program << 5 << program << 2 << QStringList {"suggestions differ"};
        QTest::newRow("warning span and message")
            << program << 5 << QString(program).replace("print(x)", "print(y)") << 5
            << QStringList {"warnings differ", "warning_messages differ"};
    }

    void comparison_sees_differences()
    {
        QFETCH(QString, first);
        QFETCH(int, first_line);
        QFETCH(QString, second);
        QFETCH(int, second_line);
        QFETCH(QStringList, fields);
        QVERIFY(
            differences(whole_check(first, first_line), whole_check(first, first_line)).isEmpty());
        const QString found
            = differences(whole_check(first, first_line), whole_check(second, second_line));
        for (const QString &field : fields)
            QVERIFY2(found.contains(field), qPrintable(field + " not in:\n" + found));
    }
};

QTEST_GUILESS_MAIN(TestCheckIncremental)
#include "test_check_incremental.moc"
