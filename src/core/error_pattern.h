#pragma once

#include <QString>

class QRegularExpression;

// A chunk of child output is shown in the error colour when this pattern is found anywhere in it
// (letter case ignored): a traceback header, a `File "..."` source line, a common exception name
// as a whole word, or "Error:" / "Exception:". The program's Output view and the terminal share it.
const QRegularExpression &error_pattern();

bool looks_like_error(const QString &chunk);

inline constexpr char ERROR_OUTPUT_COLOR[] = "#ff0000";
inline constexpr char NORMAL_OUTPUT_COLOR[] = "#00ff00";

// The colour a whole chunk of child output is shown in.
QString output_color(const QString &chunk);
