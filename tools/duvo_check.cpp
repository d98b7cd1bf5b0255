// duvo-check: prints the editor's live check of each file given, one JSON line per file, as the
// editor computes it right after opening the file (cursor on line 1):
//
//   {"file": ..., "syntax": [[line, start, end-or-null], ...], "keyword": [[line, start, end]],
//    "name": [...], "messages": [...], "suggestions": [...],
//    "warnings": [[line, start, end, message], ...]}
//
// A file named __init__.py is checked as a package's. A file that cannot be read gives
// {"file": ..., "error": ...}, as does one that is no regular file (a pipe, a device) or is larger
// than the editor opens; the files after it are still read. The JSON is written the way Python's
// json.dumps writes it (", " and ": ", non-ASCII as \u escapes), so up to "warnings" the output
// compares byte for byte with tools/reference_check.py.
//
// --time N runs the whole check N times over all files (each run checks every file once from
// scratch) and ends with "median_ms: X", the median time of one run. --cursor-line N ranks the
// suggestions as for the cursor on line N instead of line 1.

#include "analysis/check.h"
#include "analysis/editor_text.h"
#include "core/file_manager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int CURSOR_LINE_AFTER_OPENING = 1;
const char USAGE[] = "usage: duvo-check [--time N] [--cursor-line N] FILE...\n";
const char PACKAGE_FILE[] = "__init__.py";

bool is_package(const QString &path)
{
    return QFileInfo(path).fileName() == QLatin1String(PACKAGE_FILE);
}

// The file as the editor holds it once opened: read as the window reads it, with the lines the
// editor's document makes of it.
std::optional<QString> read_source(const QString &path, QString *error)
{
    const std::optional<QString> text = read_file(path, error);
    return text ? std::optional<QString>(analysis::editor_text(*text)) : std::nullopt;
}

void append_json_string(QByteArray &out, QStringView text)
{
    static const char HEX[] = "0123456789abcdef";
    out.append('"');
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'"':
            out.append("\\\"");
            break;
        case u'\\':
            out.append("\\\\");
            break;
        case u'\n':
            out.append("\\n");
            break;
        case u'\r':
            out.append("\\r");
            break;
        case u'\t':
            out.append("\\t");
            break;
        case u'\b':
            out.append("\\b");
            break;
        case u'\f':
            out.append("\\f");
            break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out.append(char(c));
            } else {
                // UTF-16 units are exactly the escapes JSON wants, surrogate pairs included.
                out.append("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out.append(HEX[(c >> shift) & 0xF]);
            }
        }
    }
    out.append('"');
}

void append_spans(QByteArray &out, const QList<IssueSpan> &spans)
{
    out.append('[');
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const IssueSpan &span = spans[i];
        if (i > 0)
            out.append(", ");
        out.append('[').append(QByteArray::number(span.line)).append(", ");
        out.append(QByteArray::number(span.start)).append(", ");
        out.append(span.end ? QByteArray::number(*span.end) : QByteArray("null")).append(']');
    }
    out.append(']');
}

void append_strings(QByteArray &out, const QStringList &strings)
{
    out.append('[');
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (i > 0)
            out.append(", ");
        append_json_string(out, strings[i]);
    }
    out.append(']');
}

QByteArray report(const QString &path, const analysis::CheckResult &result)
{
    QByteArray out = "{\"file\": ";
    append_json_string(out, path);
    out.append(", \"syntax\": ");
    append_spans(out, result.syntax_errors);
    out.append(", \"keyword\": ");
    append_spans(out, result.keyword_errors);
    out.append(", \"name\": ");
    append_spans(out, result.name_errors);
    out.append(", \"messages\": ");
    append_strings(out, result.messages);
    // A freshly opened editor shows no suggestions until a check parses.
    out.append(", \"suggestions\": ");
    append_strings(out, result.suggestions.value_or(QStringList()));
    out.append(", \"warnings\": [");
    for (qsizetype i = 0; i < result.warnings.size(); ++i) {
        const IssueSpan &span = result.warnings[i];
        if (i > 0)
            out.append(", ");
        out.append('[').append(QByteArray::number(span.line)).append(", ");
        out.append(QByteArray::number(span.start)).append(", ");
        out.append(QByteArray::number(span.end.value_or(span.start))).append(", ");
        append_json_string(out, result.warning_messages.value(i));
        out.append(']');
    }
    out.append("]}\n");
    return out;
}

QByteArray error_report(const QString &path, const QString &error)
{
    QByteArray out = "{\"file\": ";
    append_json_string(out, path);
    out.append(", \"error\": ");
    append_json_string(out, error);
    out.append("}\n");
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 0;
    int cursor_line = CURSOR_LINE_AFTER_OPENING;
    while (args.size() >= 2
           && (args.first() == QLatin1String("--time")
               || args.first() == QLatin1String("--cursor-line"))) {
        bool ok = false;
        const int value = args.at(1).toInt(&ok);
        if (!ok || value < 1) {
            std::fputs(USAGE, stderr);
            return 2;
        }
        (args.first() == QLatin1String("--time") ? runs : cursor_line) = value;
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fputs(USAGE, stderr);
        return 2;
    }

    std::vector<std::pair<QString, bool>> texts; // with whether each is a package's
    for (const QString &path : std::as_const(args)) {
        QString error;
        const std::optional<QString> text = read_source(path, &error);
        const QByteArray line = text
            ? report(path, analysis::check_text(*text, cursor_line, is_package(path)))
            : error_report(path, error);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        if (text)
            texts.push_back({*text, is_package(path)});
    }

    if (runs > 0) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            for (const auto &[text, package] : texts)
                analysis::check_text(text, cursor_line, package);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        const size_t mid = times.size() / 2;
        const double median = times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2.0;
        std::printf("median_ms: %.3f\n", median);
    }
    return 0;
}
