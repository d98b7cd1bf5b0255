#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The program's own JSON files (recovery metadata, recent project) hold one object on one line,
// members in the order given, pure ASCII, so they read the same in every text encoding and diff
// cleanly.
using JsonMember = std::pair<QString, QJsonValue>;

// The object as `{"a": 1.0, "b": null}` with no line break after it. Strings escape backslash,
// double quote and every character outside printable ASCII as \uXXXX (lower-case hex, surrogate
// pairs beyond U+FFFF); numbers use json_number_text; null and undefined values give null.
// Arrays are written on the same line, ", " between elements; objects as null.
QByteArray json_object_text(const QList<JsonMember> &members);

// The shortest decimal that reads back to the same double, with ".0" on whole numbers
// (1700000000.0, 1700000000.123456); beyond 1e16 or below 1e-4 in exponent form (1e+16, 1e-05).
// Infinities and NaN have no JSON form and give null.
QByteArray json_number_text(double value);

QByteArray json_string_text(const QString &text);

// A value in the form json_object_text gives it.
QByteArray json_value_text(const QJsonValue &value);
// Whole numbers that count something (line numbers), without the fraction a JSON number gets
// here: "[3, 14]".
QByteArray json_integers_text(const QList<int> &numbers);
// A member whose value is already JSON text, from the functions above.
using JsonTextMember = std::pair<QString, QByteArray>;
// The object as json_object_text lays it out, from members whose values are already text.
QByteArray json_object_of_texts(const QList<JsonTextMember> &members);

// The object held by strict UTF-8 JSON text; absent when the bytes are not UTF-8, do not parse,
// or hold anything but an object.
std::optional<QJsonObject> parse_json_object(const QByteArray &bytes);
