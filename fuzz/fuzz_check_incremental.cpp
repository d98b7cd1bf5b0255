// Drives an incremental Checker through a sequence of edits decoded from the input bytes, the way
// the editor's checker follows typing, and compares every answer with a CheckMode::Whole check of
// the same text. Any difference, crash, hang or out-of-bounds read is a fault.
//
// The input: the first byte picks the cursor line of the checks, then comes the starting text
// (UTF-8) up to the first 0xFF byte, then the edits, each an operation byte followed by its
// operands. Edits insert pieces of Python that open and close blocks, brackets and strings,
// delete ranges, or type raw characters, so short inputs reach deep into the chunked reading.
#include "analysis/check.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

using analysis::Checker;
using analysis::CheckMode;
using analysis::CheckResult;

constexpr uint8_t TEXT_END = 0xFF;
// Long inputs spend the time on long texts rather than on many edits.
constexpr int MAX_EDITS = 64;
constexpr qsizetype MAX_TEXT = 1 << 16;

const char *const PIECES[] = {
    "\n",
    "    ",
    "\t",
    ":",
    "(",
    ")",
    "[",
    "]",
    "{",
    "}",
    "'",
    "\"",
    "'''",
    "\"\"\"",
    "\\\n",
    "#",
    "def f(a):\n",
    "class C:\n",
    "if x:\n",
    "else:\n",
    "elif y:\n",
    "try:\n",
    "except E:\n",
    "finally:\n",
    "@d\n",
    "return x\n",
    "retrun x",
    "pritn(x)",
    "lenn(y)",
    "import os\n",
    "from m import *\n",
    "match p:\n",
    "    case 1: pass\n",
    "lambda: 0",
    "f'{x}'",
    "f'{x",
    "async def g():\n",
    "await z",
    "x = 1\n",
    "pass\n",
    "\r",
    "\r\n",
    "\f",
    "\v",
    "\xe2\x80\xa8",
    "\xef\xbb\xbf",
    "\xc3\xa9",
    "print x\n",
    "exec y\n",
    "global q\n",
    "with a as b:\n",
    "while 1:\n",
};
constexpr size_t PIECE_COUNT = sizeof(PIECES) / sizeof(PIECES[0]);

class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : _data(data), _size(size) { }
    bool done() const { return _at >= _size; }
    uint8_t byte() { return _at < _size ? _data[_at++] : 0; }
    unsigned number()
    {
        const unsigned high = byte();
        return (high << 8) | byte();
    }
    QString text_until(uint8_t end)
    {
        const size_t start = _at;
        while (_at < _size && _data[_at] != end)
            ++_at;
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(_data + start),
                                               qsizetype(_at - start));
        if (_at < _size)
            ++_at;
        return text;
    }

private:
    const uint8_t *_data;
    size_t _size;
    size_t _at = 0;
};

bool same(const CheckResult &a, const CheckResult &b)
{
    return a.syntax_errors == b.syntax_errors && a.keyword_errors == b.keyword_errors
        && a.name_errors == b.name_errors && a.parsed == b.parsed && a.suggestions == b.suggestions
        && a.messages == b.messages;
}

// One edit of `text`, decoded from the reader.
void apply_edit(Reader &reader, QString &text)
{
    const uint8_t operation = reader.byte();
    const qsizetype at = text.isEmpty() ? 0 : qsizetype(reader.number() % (text.size() + 1));
    switch (operation % 4) {
    case 0: // a piece of Python
        text.insert(at, QString::fromUtf8(PIECES[reader.byte() % PIECE_COUNT]));
        break;
    case 1: { // a deletion, as Backspace, Delete or a cut selection would do
        const qsizetype length = std::min<qsizetype>(reader.byte() % 17, text.size() - at);
        text.remove(at, length);
        break;
    }
    case 2: // one typed character, any UTF-16 unit, lone surrogates included
        text.insert(at, QChar(char16_t(reader.number())));
        break;
    case 3: { // a selection replaced by a piece
        const qsizetype length = std::min<qsizetype>(reader.byte() % 9, text.size() - at);
        text.replace(at, length, QString::fromUtf8(PIECES[reader.byte() % PIECE_COUNT]));
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader reader(data, size);
    const int cursor_line = 1 + reader.byte() % 8;
    QString text = reader.text_until(TEXT_END);

    Checker incremental(CheckMode::Incremental);
    incremental.check(text, cursor_line);
    for (int edit = 0; edit < MAX_EDITS && !reader.done() && text.size() < MAX_TEXT; ++edit) {
        apply_edit(reader, text);
        const CheckResult &live = incremental.check(text, cursor_line);
        Checker whole(CheckMode::Whole);
        if (!same(live, whole.check(text, cursor_line)))
            __builtin_trap();
    }
    return 0;
}
