#include "analysis/editor_text.h"

namespace analysis {

namespace {
constexpr char16_t BLOCK_BREAKS[] = {u'\r', u'\x2029', u'\xFDD0', u'\xFDD1'};
}

QString editor_text(const QString &plain)
{
    QString text = plain;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (char16_t c : BLOCK_BREAKS)
        text.replace(QChar(c), QLatin1Char('\n'));
    return text;
}

} // namespace analysis
