/*
 * Turns results of the tokenizer and parser into plain lines of text, so that a comparison with
 * the interpreter is a comparison of strings. A source goes from read_source into token_dump,
 * tree_dump or verdict, and digest shrinks a list of lines to a hash where only a short record is
 * kept. The mutation code tokenizes a text and derives altered variants from a generator seeded
 * with the file's name, so the same name and text give the same variants on every run. The
 * functions share no state. Spelling, field order and line order are what the tests rely on, so a
 * change here has to be matched on the reference side and in the recorded expectations.
 */
#pragma once

// The forms in which the Python language tests compare our tokenizer and parser with CPython:
// the same lines tools/python_reference.py prints for the interpreter.

#include "python/parser.h"
#include "python/tokenizer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace python_dumps {

inline constexpr char16_t BYTE_ORDER_MARK = 0xFEFF;

// The text as the editor holds it: strict UTF-8, line breaks as LF, a leading BOM kept.
inline bool read_source(const QString &path, QString *text)
{
    // On failure the function returns false and leaves *text untouched.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Without this flag the decoder would drop a leading BOM, and the columns of the first line
    // would shift by one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(file.readAll());
    if (decoder.hasError())
        return false;
    // CRLF has to go first: replacing single CRs first would turn each CRLF into two line breaks.
    decoded.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    decoded.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    *text = decoded;
    return true;
}

inline QString escape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        ushort u = c.unicode();
        if (u == '\\')
            out += QLatin1String("\\\\");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7f)
            out += QString::asprintf("\\u%04x", u);
        else
            out += c;
    }
    return out;
}

// Lists the tokens the result holds and then, if there is one, the error as the last line.
inline QStringList token_dump(const QString &text)
{
    QStringList out;
    python::TokenizeResult result = python::tokenize(text);
    for (const python::Token &t : result.tokens) {
        // The text is the last argument on purpose: each arg() call replaces the lowest
        // placeholder left, so a "%1" inside a token would be filled in by any call that came
        // after it.
        out << QStringLiteral("%1 %2:%3-%4:%5 %6")
                   .arg(QLatin1String(python::token_kind_name(t.kind)))
                   .arg(t.line)
                   .arg(t.column)
                   .arg(t.end_line)
                   .arg(t.end_column)
                   .arg(escape(t.text));
    }
    if (result.error) {
        out << QStringLiteral("ERROR %1 %2:%3 %4")
                   .arg(result.error->kind == python::TokenizeError::Kind::Located
                            ? QLatin1String("Located")
                            : QLatin1String("Indentation"))
                   .arg(result.error->line)
                   .arg(result.error->column)
                   .arg(result.error->message);
    }
    return out;
}

// An absent number is spelled as Python prints it.
inline QString optional_number(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QStringLiteral("None");
}

// Gives for instance "ERROR expected ':'|1|5|1|6". The five strings go into one arg() call, which
// substitutes them in a single pass, so a percent sign in the message is not taken for a
// placeholder.
inline QString error_line(const python::SyntaxError &error)
{
    return QStringLiteral("ERROR %1|%2|%3|%4|%5")
        .arg(error.message, optional_number(error.line), optional_number(error.offset),
             optional_number(error.end_line), optional_number(error.end_offset));
}

inline const char *context_name(python::Context ctx)
{
    switch (ctx) {
    case python::Context::Load:
        return "Load";
    case python::Context::Store:
        return "Store";
    case python::Context::Del:
        return "Del";
    }
    return "";
}

// Module, comprehension, arguments, withitem and match_case have no position in CPython's ast.
// Constant does have one there, but these dumps leave it out.
inline bool has_position(python::NodeKind kind)
{
    using python::NodeKind;
    return kind != NodeKind::Module && kind != NodeKind::Comprehension
        && kind != NodeKind::Arguments && kind != NodeKind::WithItem && kind != NodeKind::MatchCase
        && kind != NodeKind::Constant;
}

// Writes the kind, the fields that matter for that kind and the span, as in "FunctionDef f
// 2:0-3:8". Lines count from 1, columns from 0.
inline QString node_line(const python::Node &n)
{
    using python::NodeKind;
    QStringList parts {QLatin1String(python::node_kind_name(n.kind))};
    switch (n.kind) {
    case NodeKind::FunctionDef:
    case NodeKind::AsyncFunctionDef:
    case NodeKind::ClassDef:
    case NodeKind::Arg:
        parts << n.name.toString();
        break;
    case NodeKind::Name:
    case NodeKind::Attribute:
        parts << n.name.toString() << QLatin1String(context_name(n.ctx));
        break;
    case NodeKind::Alias:
        parts << n.name.toString()
              << (n.asname.isEmpty() ? QStringLiteral("-") : n.asname.toString());
        break;
    // A keyword argument without a name is a ** unpacking. Here and in the other cases "-" fills
    // the place of an empty name, so the fields after it keep their position.
    case NodeKind::Keyword:
        parts << (n.name.isEmpty() ? QStringLiteral("-") : n.name.toString());
        break;
    case NodeKind::ImportFrom:
        parts << (n.name.isEmpty() ? QStringLiteral("-") : n.name.toString())
              << QString::number(n.level);
        break;
    case NodeKind::Global:
    case NodeKind::Nonlocal:
        for (QStringView name : n.identifiers)
            parts << name.toString();
        break;
    default:
        break;
    }
    if (has_position(n.kind))
        parts << QStringLiteral("%1:%2-%3:%4")
                     .arg(n.line)
                     .arg(n.column)
                     .arg(n.end_line)
                     .arg(n.end_column);
    return parts.join(QLatin1Char(' '));
}

// Python sorts strings by code point, while QString's own order goes by UTF-16 unit. The two
// disagree above the BMP: U+1F600 starts with the unit D83D and would sort before U+FB01.
inline bool code_point_less(const QString &a, const QString &b)
{
    return a.toUcs4() < b.toUcs4();
}

// "OK", the defined names, the loaded-name spans, the node count and every node breadth-first;
// or the syntax error.
inline QStringList tree_dump(const QString &text)
{
    using python::NodeKind;
    python::ParseResult result = python::parse(text);
    // A refused text gives a list of one line, so callers look at first() before they index
    // further.
    if (result.error)
        return {error_line(*result.error)};
    QSet<QString> defined;
    QStringList loads;
    QStringList nodes;
    for (const python::Node *node : python::breadth_first(result.tree.root())) {
        nodes << node_line(*node);
        switch (node->kind) {
        case NodeKind::FunctionDef:
        case NodeKind::AsyncFunctionDef:
        case NodeKind::ClassDef:
        case NodeKind::Arg:
            defined.insert(node->name.toString());
            break;
        case NodeKind::Name:
            // Del names go into neither list. Loads keep duplicates and stand in the order of the
            // walk, which is not the order of the source.
            if (node->ctx == python::Context::Store)
                defined.insert(node->name.toString());
            else if (node->ctx == python::Context::Load)
                loads << QStringLiteral("%1:%2-%3")
                             .arg(node->line)
                             .arg(node->column)
                             .arg(node->end_column);
            break;
        case NodeKind::Alias:
            // "import os.path" binds only "os", so the name is cut at the first dot; "import
            // os.path as p" binds "p".
            defined.insert(node->asname.isEmpty()
                               ? node->name.toString().section(QLatin1Char('.'), 0, 0)
                               : node->asname.toString());
            break;
        default:
            break;
        }
    }
    // The set has removed duplicates but has no stable order, so the names are sorted before they
    // are joined.
    QStringList names(defined.begin(), defined.end());
    std::sort(names.begin(), names.end(), code_point_less);
    // The order is fixed: callers read the names at index 1 and 2 and take the nodes from index 4
    // on.
    return QStringList {QStringLiteral("OK"),
                        QStringLiteral("DEFINED ") + names.join(QLatin1Char(' ')),
                        QStringLiteral("LOADED ") + loads.join(QLatin1Char(' ')),
                        QStringLiteral("NODES %1").arg(nodes.size())}
    + nodes;
}

// Gives the same text as the first line of tree_dump without walking the tree.
inline QString verdict(const QString &text)
{
    python::ParseResult result = python::parse(text);
    return result.error ? error_line(*result.error) : QStringLiteral("OK");
}

// Every line, the last one included, is hashed with a line break after it; leaving out the final
// one would change every digest.
inline QString digest(const QStringList &lines)
{
    QByteArray data = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// The seeded mutations tools/python_reference.py makes of the same file.
struct Mutation
{
    // The kind of change and the index of the token it starts at, such as "swap 12".
    QString description;
    QString text;
};

// The SplitMix64 generator. Its arithmetic relies on unsigned 64-bit wraparound, so the state and
// the intermediate value have to stay quint64.
class SplitMix64
{
public:
    explicit SplitMix64(quint64 seed) : _state(seed) { }
    quint64 next()
    {
        _state += 0x9E3779B97F4A7C15ull;
        quint64 z = _state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    quint64 _state;
};

// FNV-1a over the UTF-8 bytes of the file name. The directory is left out, so a copy kept
// elsewhere gets the same mutations.
inline quint64 file_seed(const QString &path)
{
    quint64 value = 0xCBF29CE484222325ull;
    for (char byte : QFileInfo(path).fileName().toUtf8()) {
        // The cast to uchar keeps bytes from 0x80 up from being sign-extended where char is
        // signed.
        value ^= quint64(uchar(byte));
        value *= 0x100000001B3ull;
    }
    return value;
}

// Makes count variants, each by deleting, doubling or swapping tokens of the unchanged text;
// changes don't add up. The result is empty if the text doesn't tokenize or has fewer than two
// usable tokens.
inline std::vector<Mutation> mutations(const QString &path, QString text, int count)
{
    using python::TokenKind;
    std::vector<Mutation> cases;
    if (text.startsWith(QChar(BYTE_ORDER_MARK)))
        text.remove(0, 1);
    python::TokenizeResult result = python::tokenize(text);
    if (result.error)
        return cases;
    std::vector<int> line_starts {0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            line_starts.push_back(int(i) + 1);
    }
    auto offset = [&](int line, int column) { return line_starts[size_t(line - 1)] + column; };
    std::vector<int> eligible;
    for (size_t i = 0; i < result.tokens.size(); ++i) {
        const python::Token &t = result.tokens[i];
        bool kind = t.kind == TokenKind::Name || t.kind == TokenKind::Op
            || t.kind == TokenKind::Number || t.kind == TokenKind::String
            || t.kind == TokenKind::FStringStart || t.kind == TokenKind::FStringMiddle
            || t.kind == TokenKind::FStringEnd;
        // Line breaks, indentation and the other kinds not listed stay as they are. A token with
        // empty text is passed over since deleting it would change nothing.
        if (kind && !t.text.isEmpty())
            eligible.push_back(int(i));
    }
    // A swap needs two tokens, and the remainder below needs a divisor other than zero.
    if (eligible.size() < 2)
        return cases;
    SplitMix64 rng(file_seed(path));
    for (int m = 0; m < count; ++m) {
        // Each case draws twice, the kind first and the index second. Another order, or one more
        // draw, would change the cases of every file.
        quint64 kind = rng.next() % 3;
        size_t index = size_t(rng.next() % eligible.size());
        // The last token has no right neighbour to swap with, so the pair before it is taken: with
        // 5 eligible tokens, index 4 becomes 3.
        if (kind == 2 && index + 1 >= eligible.size())
            index = eligible.size() - 2;
        const python::Token &a = result.tokens[size_t(eligible[index])];
        int a0 = offset(a.line, a.column);
        int a1 = offset(a.end_line, a.end_column);
        Mutation mutation;
        if (kind == 0) {
            // The number is the index in the full token list, not the one in eligible.
            mutation.description = QStringLiteral("delete %1").arg(eligible[index]);
            mutation.text = text.left(a0) + text.mid(a1);
        } else if (kind == 1) {
            mutation.description = QStringLiteral("double %1").arg(eligible[index]);
            // The copy follows without a space, so doubling the name in "ab = 1" gives "abab = 1".
            mutation.text = text.left(a1) + text.mid(a0, a1 - a0) + text.mid(a1);
        } else {
            const python::Token &b = result.tokens[size_t(eligible[index + 1])];
            int b0 = offset(b.line, b.column);
            int b1 = offset(b.end_line, b.end_column);
            mutation.description = QStringLiteral("swap %1").arg(eligible[index]);
            // Whatever lies between the two tokens stays in the middle: swapping the first two in
            // "a = 1" gives "= a 1".
            mutation.text = text.left(a0) + text.mid(b0, b1 - b0) + text.mid(a1, b0 - a1)
                + text.mid(a0, a1 - a0) + text.mid(b1);
        }
        cases.push_back(mutation);
    }
    return cases;
}

} // namespace python_dumps
