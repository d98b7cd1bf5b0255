#pragma once

#include <QList>
#include <QString>
#include <QStringView>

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

// Whose output a chunk is: a shell line's also counts lines that begin with "fatal:" or
// "error:" as errors, the way git and many other tools report a failure.
enum class OutputSource { Program, Shell };

// A stretch of whole lines of a chunk (each with its line break; the last may be unfinished)
// that share one verdict.
struct OutputRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool error = false;

    bool operator==(const OutputRun &) const = default;
};

// The chunk cut into runs of lines judged one by one by the error pattern, so ordinary output
// printed just before a traceback keeps the normal colour. Neighbouring lines with the same
// verdict form one run; the runs cover the chunk in order. An empty chunk gives no run.
QList<OutputRun> judge_output_lines(QStringView chunk, OutputSource source);
