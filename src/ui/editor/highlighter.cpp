#include "ui/editor/highlighter.h"

#include "analysis/word_lists.h"

#include <QColor>
#include <QFont>
#include <QVarLengthArray>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char *const KEYWORD_COLOUR = "#c586c0";
const char *const BUILTIN_COLOUR = "#4ec9b0";
const char *const FUNCTION_NAME_COLOUR = "#dcdcaa";
const char *const CLASS_NAME_COLOUR = "#4ec9b0";
const char *const NUMBER_COLOUR = "#b5cea8";
const char *const STRING_COLOUR = "#ce9178";
const char *const BRACE_NAME_COLOUR = "#9CDCFE";
const char *const COMMENT_COLOUR = "#6a9955";

const char *const FUNCTION_NAME_PATTERN = R"(\bdef\s+(\w+))";
const char *const CLASS_NAME_PATTERN = R"(\bclass\s+(\w+))";
const char *const NUMBER_PATTERN = R"(\b[0-9]+\.?[0-9]*\b)";
const char *const SINGLE_QUOTED_PATTERN = R"('[^'\\]*(\\.[^'\\]*)*')";
const char *const BRACE_NAME_PATTERN = R"(\{([a-zA-Z_][a-zA-Z0-9_]*)\})";
const char *const COMMENT_PATTERN = R"(#[^\n]*)";

// What the scanner gives each character, numbered in the order of the rules. Where several
// rules cover a character the last setFormat, the one of the latest rule, decides, so the final
// colour is the highest layer that reached the character, whatever order they were found in.
// Keyword and built-in rules never cover the same character.
enum Layer : unsigned char {
    NO_LAYER,
    KEYWORD_LAYER,
    BUILTIN_LAYER,
    FUNCTION_NAME_LAYER,
    CLASS_NAME_LAYER,
    NUMBER_LAYER,
    STRING_LAYER,
    BRACE_NAME_LAYER,
    COMMENT_LAYER,
    LAYERS_END
};

// The regular expressions run without Unicode properties, so \w, \s, \b and [0-9] only know
// ASCII: every other character, letters like "é" included, is a non-word character.
bool is_word(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_digit(char16_t c)
{
    return c >= '0' && c <= '9';
}

bool is_space(char16_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A rule "\bWORD\b" matches exactly the maximal runs of word characters that equal WORD, so one
// lookup per run stands for all 61 keyword and built-in rules.
class WordLayers
{
public:
    WordLayers()
    {
        add(PYTHON_KEYWORDS, KEYWORD_LAYER);
        add(PYTHON_BUILTINS, BUILTIN_LAYER);
    }

    Layer lookup(const char16_t *run, qsizetype length) const
    {
        if (length >= qsizetype(_by_length.size()))
            return NO_LAYER;
        for (const Entry &entry : _by_length[length]) {
            if (entry.word.front() == run[0]
                && std::equal(entry.word.begin(), entry.word.end(), run))
                return entry.layer;
        }
        return NO_LAYER;
    }

private:
    struct Entry
    {
        std::u16string word;
        Layer layer;
    };

    // A word in both lists takes the layer of the list whose rules come later.
    void add(const QStringList &words, Layer layer)
    {
        for (const QString &word : words) {
            if (word.isEmpty())
                continue;
            if (word.size() >= qsizetype(_by_length.size()))
                _by_length.resize(word.size() + 1);
            std::vector<Entry> &bucket = _by_length[word.size()];
            const std::u16string text = word.toStdU16String();
            auto same = std::find_if(bucket.begin(), bucket.end(),
                                     [&](const Entry &entry) { return entry.word == text; });
            if (same != bucket.end())
                same->layer = layer;
            else
                bucket.push_back({text, layer});
        }
    }

    std::vector<std::vector<Entry>> _by_length;
};

const WordLayers &word_layers()
{
    static const WordLayers layers;
    return layers;
}

// Walks one line once. Each rule keeps the position where its next match may begin, as its
// global match would, and every match is found by looking ahead from the character that starts
// it; the main walk still visits every character, because matches of different rules overlap.
// A block's text never holds a line feed, the one character that "." and "[^\n]" refuse.
class LineScanner
{
public:
    LineScanner(QStringView text, unsigned char *layers)
        : _text(text.utf16()), _size(text.size()), _layers(layers)
    { }

    void scan()
    {
        const WordLayers &words = word_layers();
        qsizetype i = 0;
        while (i < _size) {
            const char16_t c = _text[i];
            if (is_word(c)) {
                const qsizetype end = word_end(i);
                if (is_digit(c)) {
                    if (i >= _number_from)
                        mark_number(i);
                } else {
                    if (const Layer layer = words.lookup(_text + i, end - i))
                        raise(i, end, layer);
                    if (i >= _function_from && is_run(i, end, u"def"))
                        mark_definition_name(end, FUNCTION_NAME_LAYER, _function_from);
                    if (i >= _class_from && is_run(i, end, u"class"))
                        mark_definition_name(end, CLASS_NAME_LAYER, _class_from);
                }
                i = end;
                continue;
            }
            if (c == u'\'') {
                if (i >= _single_quoted_from)
                    mark_string(i, _single_quoted_from);
            } else if (c == u'"') {
                if (i >= _double_quoted_from)
                    mark_string(i, _double_quoted_from);
            } else if (c == u'{') {
                mark_brace_name(i);
            } else if (c == u'#') {
                // The comment runs to the end of the line, so it covers everything found later.
                raise(i, _size, COMMENT_LAYER);
                return;
            }
            ++i;
        }
    }

private:
    qsizetype word_end(qsizetype from) const
    {
        while (from < _size && is_word(_text[from]))
            ++from;
        return from;
    }

    bool is_run(qsizetype start, qsizetype end, std::u16string_view word) const
    {
        return std::u16string_view(_text + start, end - start) == word;
    }

    void raise(qsizetype start, qsizetype end, Layer layer)
    {
        for (qsizetype i = start; i < end; ++i)
            _layers[i] = std::max<unsigned char>(_layers[i], layer);
    }

    // "\bdef\s+(\w+)" and "\bclass\s+(\w+)": the introducing word is a whole run (a boundary
    // before it, white space after it), and the name is the whole run after the white space.
    // The next search starts after the name, so "def def f" names the second "def", not "f".
    void mark_definition_name(qsizetype introducer_end, Layer layer, qsizetype &next_from)
    {
        qsizetype name = introducer_end;
        while (name < _size && is_space(_text[name]))
            ++name;
        if (name == introducer_end || name == _size || !is_word(_text[name]))
            return;
        const qsizetype name_end = word_end(name);
        raise(name, name_end, layer);
        next_from = name_end;
    }

    // "\b[0-9]+\.?[0-9]*\b" with the engine's backtracking spelt out, from a digit that follows
    // no word character. After a dot it prefers, in this order: the digits after it up to a
    // boundary ("3.14"), the dot alone when a word character follows it ("1.e5" and "1.5x" give
    // "1."), and the digits before it ("10." gives "10"). Without a dot the digits must end at a
    // non-word character, which rules out "1e5", "0x1F", "1_000" and "3j"; later digits of that
    // run follow a word character and start nothing.
    void mark_number(qsizetype start)
    {
        auto word_at = [this](qsizetype i) { return i < _size && is_word(_text[i]); };
        qsizetype digits_end = start;
        while (digits_end < _size && is_digit(_text[digits_end]))
            ++digits_end;
        qsizetype end;
        if (digits_end < _size && _text[digits_end] == u'.') {
            const qsizetype dot = digits_end;
            qsizetype fraction_end = dot + 1;
            while (fraction_end < _size && is_digit(_text[fraction_end]))
                ++fraction_end;
            if (fraction_end > dot + 1 && !word_at(fraction_end))
                end = fraction_end;
            else if (word_at(dot + 1))
                end = dot + 1;
            else
                end = dot;
        } else if (!word_at(digits_end)) {
            end = digits_end;
        } else {
            return;
        }
        raise(start, end, NUMBER_LAYER);
        _number_from = end;
    }

    // "'[^'\\]*(\\.[^'\\]*)*'" and its double-quoted twin: a backslash takes the next character
    // along and the first other quote closes the string. When no closing quote comes, every
    // quote up to the point of failure was escaped, and a match tried from one of them fails at
    // the same point, so the search goes on after that point.
    void mark_string(qsizetype open, qsizetype &next_from)
    {
        const char16_t quote = _text[open];
        qsizetype i = open + 1;
        while (i < _size) {
            const char16_t c = _text[i];
            if (c == quote) {
                raise(open, i + 1, STRING_LAYER);
                break;
            }
            if (c == u'\\') {
                if (i + 1 == _size)
                    break;
                i += 2;
                continue;
            }
            ++i;
        }
        next_from = i + 1;
    }

    // "\{([a-zA-Z_][a-zA-Z0-9_]*)\}": only the name is coloured, the braces keep their colour.
    void mark_brace_name(qsizetype open)
    {
        const qsizetype name = open + 1;
        if (name == _size || !is_word(_text[name]) || is_digit(_text[name]))
            return;
        const qsizetype name_end = word_end(name);
        if (name_end < _size && _text[name_end] == u'}')
            raise(name, name_end, BRACE_NAME_LAYER);
    }

    const char16_t *_text;
    qsizetype _size;
    unsigned char *_layers;
    qsizetype _function_from = 0;
    qsizetype _class_from = 0;
    qsizetype _number_from = 0;
    qsizetype _single_quoted_from = 0;
    qsizetype _double_quoted_from = 0;
};

} // namespace

PythonHighlighter::PythonHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    _build_rules();
}

PythonHighlighter::PythonHighlighter(QObject *parent) : QSyntaxHighlighter(parent)
{
    _build_rules();
}

void PythonHighlighter::_build_rules()
{
    static_assert(LAYER_COUNT == LAYERS_END);

    const QTextCharFormat keyword_format = make_format(QColor(KEYWORD_COLOUR), true);
    const QTextCharFormat builtin_format = make_format(QColor(BUILTIN_COLOUR));
    const QTextCharFormat function_name_format = make_format(QColor(FUNCTION_NAME_COLOUR));
    const QTextCharFormat class_name_format = make_format(QColor(CLASS_NAME_COLOUR), true);
    const QTextCharFormat number_format = make_format(QColor(NUMBER_COLOUR));
    const QTextCharFormat string_format = make_format(QColor(STRING_COLOUR));
    const QTextCharFormat brace_name_format = make_format(QColor(BRACE_NAME_COLOUR));
    _comment_format = make_format(QColor(COMMENT_COLOUR));

    for (const QString &keyword : PYTHON_KEYWORDS)
        _rules.append(
            {QRegularExpression("\\b" + keyword + "\\b"), keyword_format, false, KEYWORD_LAYER});
    for (const QString &name : PYTHON_BUILTINS)
        _rules.append(
            {QRegularExpression("\\b" + name + "\\b"), builtin_format, false, BUILTIN_LAYER});
    _rules.append({QRegularExpression(FUNCTION_NAME_PATTERN), function_name_format, true,
                   FUNCTION_NAME_LAYER});
    _rules.append(
        {QRegularExpression(CLASS_NAME_PATTERN), class_name_format, true, CLASS_NAME_LAYER});
    _rules.append({QRegularExpression(NUMBER_PATTERN), number_format, false, NUMBER_LAYER});
    const QString single_quoted = SINGLE_QUOTED_PATTERN;
    _rules.append({QRegularExpression(single_quoted), string_format, false, STRING_LAYER});
    _rules.append({QRegularExpression(QString(single_quoted).replace(u'\'', u'"')), string_format,
                   false, STRING_LAYER});
    _rules.append(
        {QRegularExpression(BRACE_NAME_PATTERN), brace_name_format, true, BRACE_NAME_LAYER});
    _comment_pattern = QRegularExpression(COMMENT_PATTERN);

    _layer_formats = {QTextCharFormat(),    keyword_format,    builtin_format,
                      function_name_format, class_name_format, number_format,
                      string_format,        brace_name_format, _comment_format};
}

QTextCharFormat PythonHighlighter::make_format(const QColor &color, bool bold)
{
    QTextCharFormat format;
    format.setForeground(color);
    if (bold)
        format.setFontWeight(QFont::Bold);
    return format;
}

void PythonHighlighter::_fill_layers(const QString &text, unsigned char *layers) const
{
    std::fill(layers, layers + text.size(), NO_LAYER);
    if (QStringView(text).isValidUtf16()) {
        LineScanner(text, layers).scan();
        return;
    }
    // The expressions match nothing at all in a line that is not valid UTF-16 (a lone
    // surrogate); the table itself says best what such a line looks like. A later rule's format
    // replaces an earlier one, so each match overwrites the layers it covers.
    for (const Rule &rule : std::as_const(_rules)) {
        const int group = rule.colours_first_group ? 1 : 0;
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const qsizetype start = match.capturedStart(group);
            if (start >= 0)
                std::fill_n(layers + start, match.capturedLength(group), rule.layer);
        }
    }
    QRegularExpressionMatchIterator comments = _comment_pattern.globalMatch(text);
    while (comments.hasNext()) {
        const QRegularExpressionMatch match = comments.next();
        std::fill_n(layers + match.capturedStart(), match.capturedLength(), COMMENT_LAYER);
    }
}

QByteArray PythonHighlighter::line_layers(const QString &text) const
{
    QByteArray layers(text.size(), Qt::Uninitialized);
    _fill_layers(text, reinterpret_cast<unsigned char *>(layers.data()));
    return layers;
}

QList<QTextLayout::FormatRange> PythonHighlighter::line_formats(const QString &text) const
{
    const qsizetype n = text.size();
    QVarLengthArray<unsigned char, 256> layers(n);
    _fill_layers(text, layers.data());

    QList<QTextLayout::FormatRange> ranges;
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start + 1;
        while (end < n && layers[end] == layers[start])
            ++end;
        if (layers[start] != NO_LAYER)
            ranges.append({int(start), int(end - start), _layer_formats[layers[start]]});
        start = end;
    }
    return ranges;
}

void PythonHighlighter::highlightBlock(const QString &text)
{
    for (const QTextLayout::FormatRange &range : line_formats(text))
        setFormat(range.start, range.length, range.format);
}

void PythonHighlighter::_apply_rules(const QString &text)
{
    for (const Rule &rule : std::as_const(_rules)) {
        const int group = rule.colours_first_group ? 1 : 0;
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(int(match.capturedStart(group)), int(match.capturedLength(group)),
                      rule.format);
        }
    }
    QRegularExpressionMatchIterator comments = _comment_pattern.globalMatch(text);
    while (comments.hasNext()) {
        const QRegularExpressionMatch match = comments.next();
        setFormat(int(match.capturedStart()), int(match.capturedLength()), _comment_format);
    }
}
