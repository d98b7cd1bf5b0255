/*
 * Turns tokens and syntax errors, ours and the recorded ones, into the same text forms so that
 * they can be compared and shown side by side. A test first gets its source from `record_text`,
 * runs the tokenizer or parser on it, and passes the result on with the record. Token streams are
 * compared by digest or one by one, errors field by field. The functions share no state, and a
 * recorded JSON null stands for a text that CPython accepts.
 */
#pragma once

// Comparing the Python language layer with what CPython 3.13 recorded about the same text
// (tools/python_reference.py writes one JSON object per text).

#include "python/parser.h"
#include "python/tokenizer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace python_compare {

// There is no default case, so a compiler can warn when a new kind is missing here. `Syntax`
// leaves the switch for the shared return.
inline QString error_class_name(python::SyntaxError::Kind kind)
{
    switch (kind) {
    case python::SyntaxError::Kind::Indentation:
        return "IndentationError";
    case python::SyntaxError::Kind::Tab:
        return "TabError";
    case python::SyntaxError::Kind::Syntax:
        break;
    }
    return "SyntaxError";
}

// The single place where a token becomes text, used for both sides. The kind NAME with text `x`
// from 1:0 to 1:1 gives these six fields, tab-separated and ended by a line break. A change here
// changes every digest, which then no longer matches the recorded ones.
inline QString token_line(const QString &kind, QStringView text, int line, int column, int end_line,
                          int end_column)
{
    return kind + '\t' + text.toString() + '\t' + QString::number(line) + '\t'
        + QString::number(column) + '\t' + QString::number(end_line) + '\t'
        + QString::number(end_column) + '\n';
}

inline QString token_line(const python::Token &token)
{
    return token_line(QString::fromLatin1(python::token_kind_name(token.kind)), token.text,
                      token.line, token.column, token.end_line, token.end_column);
}

// A recorded token is an array in the order kind, text, line, column, end line, end column.
inline QString token_line(const QJsonArray &token)
{
    return token_line(token[0].toString(), token[1].toString(), token[2].toInt(), token[3].toInt(),
                      token[4].toInt(), token[5].toInt());
}

// The same digest the recording script keeps of a token stream.
inline QString token_hash(const std::vector<python::Token> &tokens)
{
    // Feeding the lines one after another gives the digest of all of them joined, without building
    // that string.
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const python::Token &token : tokens)
        digest.addData(token_line(token).toUtf8());
    return QString::fromLatin1(digest.result().toHex());
}

// The first place our stream departs from the recorded one, or "" when they are equal.
inline QString first_token_difference(const std::vector<python::Token> &ours,
                                      const QJsonArray &expected)
{
    // Only the shared length is walked. If ours has 5 tokens, CPython 7 and the first 5 agree, the
    // loop finds nothing and the count check below reports it.
    const qsizetype common = std::min<qsizetype>(qsizetype(ours.size()), expected.size());
    for (qsizetype i = 0; i < common; ++i) {
        const QString mine = token_line(ours[size_t(i)]);
        const QString theirs = token_line(expected[i].toArray());
        if (mine != theirs)
            return QString("token %1: ours %2 CPython %3")
                .arg(i)
                .arg(mine.trimmed(), theirs.trimmed());
    }
    if (qsizetype(ours.size()) != expected.size())
        return QString("ours has %1 tokens, CPython %2").arg(ours.size()).arg(expected.size());
    return QString();
}

// The text a record describes: its own text, a file's, or a file's with one edit applied.
inline QString record_text(const QJsonObject &record, const QString &base_dir, bool *found)
{
    *found = true;
    // A record's own text wins, and no file is opened for it.
    if (record.contains("text"))
        return record["text"].toString();
    QString path = record["file"].toString();
    // An absolute path is used as it stands, so callers with such paths can pass an empty
    // `base_dir`.
    if (!path.startsWith('/'))
        path = base_dir + '/' + path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *found = false;
        return QString();
    }
    // The byte-order mark stays in the text, as in the editor's first line.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(file.readAll());
    if (record.contains("edit")) {
        const QJsonArray edit = record["edit"].toArray();
        // An edit is position, length and replacement: `[1, 1, "XY"]` turns `abc` into `aXYc`, and
        // length 0 inserts. Positions count UTF-16 units, with a kept byte-order mark as one of
        // them.
        text.replace(edit[0].toInt(), edit[1].toInt(), edit[2].toString());
    }
    return text;
}

inline QString describe(const std::optional<python::SyntaxError> &error)
{
    if (!error)
        return "ok";
    // Passing all strings in one `arg` call fills the places in a single pass, so a `%1` inside
    // the message is left alone.
    return QString("%1: %2 (%3:%4-%5:%6)")
        .arg(error_class_name(error->kind), error->message,
             error->line ? QString::number(*error->line) : "None",
             error->offset ? QString::number(*error->offset) : "None",
             error->end_line ? QString::number(*error->end_line) : "None",
             error->end_offset ? QString::number(*error->end_offset) : "None");
}

inline QString describe(const QJsonValue &error)
{
    if (error.isNull())
        return "ok";
    const QJsonObject e = error.toObject();
    const auto number = [&](const char *key) {
        return e[key].isNull() ? QString("None") : QString::number(e[key].toInt());
    };
    return QString("%1: %2 (%3:%4-%5:%6)")
        .arg(e["type"].toString(), e["msg"].toString(), number("lineno"), number("offset"),
             number("end_lineno"), number("end_offset"));
}

struct VerdictComparison
{
    bool same_verdict = false; // both accept, or both reject
    bool line_compared = false; // both reject and CPython names a line
    bool same_line = false;
    bool same_class_and_message = false;
    bool same_offsets = false;
};

inline VerdictComparison compare_verdict(const std::optional<python::SyntaxError> &ours,
                                         const QJsonValue &expected)
{
    VerdictComparison result;
    result.same_verdict = ours.has_value() == !expected.isNull();
    // When both accept, only `same_verdict` is true; the other fields stay false and don't mean a
    // disagreement.
    if (!result.same_verdict || !ours)
        return result;
    const QJsonObject e = expected.toObject();
    const auto same = [](const std::optional<int> &mine, const QJsonValue &theirs) {
        // A recorded null matches only an absent value of ours, and an absent value never equals a
        // number.
        return theirs.isNull() ? !mine.has_value() : mine == theirs.toInt();
    };
    result.line_compared = !e["lineno"].isNull();
    // Also true when neither side has a line, so read it together with `line_compared`.
    result.same_line = same(ours->line, e["lineno"]);
    result.same_class_and_message = error_class_name(ours->kind) == e["type"].toString()
        && ours->message == e["msg"].toString();
    result.same_offsets = result.same_line && same(ours->offset, e["offset"])
        && same(ours->end_line, e["end_lineno"]) && same(ours->end_offset, e["end_offset"]);
    return result;
}

} // namespace python_compare
