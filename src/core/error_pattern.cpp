#include "core/error_pattern.h"

#include <QRegularExpression>

namespace {

const char ERROR_PATTERN_SOURCE[]
    = R"((Traceback \(most recent call last\):|File ".*"|\b(?:SyntaxError|NameError|ValueError)"
      R"(|TypeError|IndexError|KeyError|AttributeError|IndentationError|TabError|AssertionError)"
      R"(|RuntimeError|ModuleNotFoundError|ImportError)\b|Error:|Exception:))";

} // namespace

const QRegularExpression &error_pattern()
{
    // Unicode properties make \b treat every letter and digit as a word character, not only
    // ASCII ones, so "ÄValueError" is not the word ValueError.
    static const QRegularExpression pattern(ERROR_PATTERN_SOURCE,
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool looks_like_error(const QString &chunk)
{
    return error_pattern().match(chunk).hasMatch();
}

QString output_color(const QString &chunk)
{
    return QString::fromLatin1(looks_like_error(chunk) ? ERROR_OUTPUT_COLOR : NORMAL_OUTPUT_COLOR);
}
