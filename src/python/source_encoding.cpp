#include "python/source_encoding.h"

#include "python/interpreter_names.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace python {

namespace {

constexpr char16_t BYTE_ORDER_MARK = 0xFEFF;
const QString UTF8 = QStringLiteral("utf-8");
// The interpreter's text files may also say "locale", the encoding of the user's locale.
const QString LOCALE = QStringLiteral("locale");
// The interpreter looks at most this many lines for a declaration.
constexpr int DECLARATION_LINES = 2;
// It compares only this many characters of a name with utf-8 and latin-1.
constexpr qsizetype NORMAL_NAME_PREFIX = 12;

bool is_ascii_alnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\f';
}

bool is_line_end(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

// The declared name of one line, or a null view when the line declares none: a comment (only
// blanks before its '#') holding "coding" right before ':' or '=', then blanks, then letters,
// digits, '-', '_' or '.'.
QStringView declared_name(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && is_blank(line[i].unicode()))
        ++i;
    if (i >= line.size() || line[i] != u'#')
        return QStringView();
    static const QString CODING = QStringLiteral("coding");
    for (qsizetype at = line.indexOf(CODING, i); at >= 0; at = line.indexOf(CODING, at + 1)) {
        qsizetype t = at + CODING.size();
        if (t >= line.size() || (line[t] != u':' && line[t] != u'='))
            continue;
        do
            ++t;
        while (t < line.size() && (line[t] == u' ' || line[t] == u'\t'));
        const qsizetype begin = t;
        while (t < line.size()
               && (is_ascii_alnum(line[t].unicode()) || line[t] == u'-' || line[t] == u'_'
                   || line[t] == u'.'))
            ++t;
        if (t > begin)
            return line.mid(begin, t - begin);
    }
    return QStringView();
}

// Whether the line holds nothing but blanks and a comment, so a declaration may still follow.
bool only_comment(QStringView line)
{
    for (QChar c : line) {
        if (c == u'#' || is_line_end(c.unicode()))
            return true;
        if (!is_blank(c.unicode()))
            return false;
    }
    return true;
}

// The name as the interpreter holds it for its messages: "utf-8" and "iso-8859-1" for the
// spellings of those two, any other name as written.
QString normal_name(QStringView name)
{
    QString lowered;
    for (QChar c : name.left(NORMAL_NAME_PREFIX))
        lowered.append(c == u'_' ? u'-' : c.toLower());
    const auto starts
        = [&lowered](const char *prefix) { return lowered.startsWith(QLatin1String(prefix)); };
    if (lowered == UTF8 || starts("utf-8-"))
        return UTF8;
    if (lowered == u"latin-1" || lowered == u"iso-8859-1" || lowered == u"iso-latin-1"
        || starts("latin-1-") || starts("iso-8859-1-") || starts("iso-latin-1-"))
        return QStringLiteral("iso-8859-1");
    return name.toString();
}

// The codec lookup's own spelling: lower case, every run of other characters than ASCII
// letters, digits and '.' one '_', none at either end.
std::string lookup_spelling(QStringView name)
{
    std::string out;
    bool punct = false;
    for (QChar qc : name) {
        const char16_t c = qc.unicode();
        if (is_ascii_alnum(c) || c == u'.') {
            if (punct && !out.empty())
                out.push_back('_');
            out.push_back(char(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
            punct = false;
        } else {
            punct = true;
        }
    }
    return out;
}

// The interpreter on Windows has two codecs more, those of the system's code pages (the tables
// come from an interpreter elsewhere, where they do not import).
bool is_windows_codec(const std::string &module)
{
#ifdef Q_OS_WIN
    return module == "mbcs" || module == "oem";
#else
    Q_UNUSED(module);
    return false;
#endif
}

bool listed(const char *const *names, size_t count, const std::string &name)
{
    return std::binary_search(names, names + count, name.c_str(),
                              [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
}

const char *alias_module(const std::string &alias)
{
    const CodecAlias *end = CODEC_ALIASES + CODEC_ALIAS_COUNT;
    const CodecAlias *found = std::lower_bound(
        CODEC_ALIASES, end, alias.c_str(),
        [](const CodecAlias &a, const char *b) { return std::strcmp(a.alias, b) < 0; });
    return found != end && alias == found->alias ? found->module : nullptr;
}

} // namespace

bool is_text_codec(QStringView name)
{
    if (name == LOCALE)
        return true;
    const std::string spelling = lookup_spelling(name);
    std::string dotless = spelling;
    std::replace(dotless.begin(), dotless.end(), '.', '_');
    const char *aliased = alias_module(spelling);
    if (!aliased)
        aliased = alias_module(dotless);
    // The alias's module first, then a module of the name itself; the first that imports
    // decides.
    std::string modules[2];
    int count = 0;
    if (aliased)
        modules[count++] = aliased;
    modules[count++] = spelling;
    for (int i = 0; i < count; ++i) {
        const std::string &module = modules[i];
        if (module.empty() || module.find('.') != std::string::npos)
            continue;
        if (listed(TEXT_CODEC_MODULES, TEXT_CODEC_MODULE_COUNT, module) || is_windows_codec(module))
            return true;
        if (listed(OTHER_CODEC_MODULES, OTHER_CODEC_MODULE_COUNT, module))
            return false;
    }
    return false;
}

std::optional<CodingProblem> coding_problem(QStringView text)
{
    const bool bom = !text.isEmpty() && text[0] == BYTE_ORDER_MARK;
    qsizetype start = bom ? 1 : 0;
    for (int line = 1; line <= DECLARATION_LINES && start <= text.size(); ++line) {
        qsizetype end = start;
        while (end < text.size() && !is_line_end(text[end].unicode()))
            ++end;
        const QStringView content = text.mid(start, end - start);
        const QStringView name = declared_name(content);
        if (!name.isNull()) {
            const QString normal = normal_name(name);
            QString message;
            if (bom && normal != UTF8)
                message = QStringLiteral("encoding problem: %1 with BOM").arg(normal);
            else if (!bom && normal != UTF8 && !is_text_codec(normal))
                message = QStringLiteral("encoding problem: %1").arg(normal);
            if (message.isEmpty())
                return std::nullopt;
            const int shift = line == 1 && bom ? 1 : 0;
            const int column = int(name.data() - content.data()) + shift;
            return CodingProblem {line, column, column + int(name.size()), message};
        }
        if (!only_comment(content))
            return std::nullopt;
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size()
            && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace python
