/*
 * Writes JSON text by hand and leaves parsing to Qt. An object is written in two stages:
 * value_text turns each value into text, handing numbers and strings to their own formatters and
 * calling itself for array elements, and json_object_of_texts then joins the finished texts with
 * their escaped names. Callers that already hold JSON text for a value enter at the second stage.
 * No state is kept between calls.
 */
#include "core/json_text.h"

#include <QJsonArray>

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

const QByteArray JSON_NULL = "null";
// Exponent range written in plain positional form; outside it the exponent form is shorter.
constexpr int PLAIN_MIN_EXPONENT = -4;
constexpr int PLAIN_MAX_EXPONENT = 16;

void append_hex_escape(QByteArray &out, char16_t unit)
{
    static const char HEX_DIGITS[] = "0123456789abcdef";
    out += "\\u";
    out += HEX_DIGITS[(unit >> 12) & 0xf];
    out += HEX_DIGITS[(unit >> 8) & 0xf];
    out += HEX_DIGITS[(unit >> 4) & 0xf];
    out += HEX_DIGITS[unit & 0xf];
}

QByteArray value_text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::Double:
        // QJsonValue reports whole numbers as Double too, so a stored 3 is written as 3.0.
        return json_number_text(value.toDouble());
    case QJsonValue::String:
        return json_string_text(value.toString());
    case QJsonValue::Array: {
        // One line, ", " between elements, as between members.
        QByteArray out = "[";
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ", ";
            out += value_text(array.at(i));
        }
        return out + "]";
    }
    default:
        return JSON_NULL;
    }
}

} // namespace

QByteArray json_string_text(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    // Escaping UTF-16 units one by one writes characters beyond U+FFFF as surrogate pairs.
    for (QChar ch : text) {
        const char16_t unit = ch.unicode();
        switch (unit) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        default:
            // DEL, 0x7f, is ASCII but not printable, so it takes the escape branch like the
            // control characters without a short form.
            if (unit >= 0x20 && unit < 0x7f)
                out += char(unit);
            else
                append_hex_escape(out, unit);
        }
    }
    out += '"';
    return out;
}

QByteArray json_number_text(double value)
{
    // These have to leave early: to_chars would write them as words such as inf, without the
    // exponent that the split below relies on.
    if (!std::isfinite(value))
        return JSON_NULL;

    // The shortest round-trip digits, in the form "-d.ddde+XX"; laid out again below.
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // to_chars writes no terminating null; the copy has one, which atoi needs to stop at.
    const QByteArray scientific(buffer, int(result.ptr - buffer));
    const int e_at = scientific.indexOf('e');
    const bool negative = scientific.startsWith('-');
    // For -1.25e+02 this leaves the digits 125 and the exponent 2; zero arrives as 0e+00 and
    // leaves a single 0.
    QByteArray digits = scientific.mid(negative ? 1 : 0, e_at - (negative ? 1 : 0));
    digits.replace(".", "");
    const int exponent = std::atoi(scientific.constData() + e_at + 1);

    QByteArray out = negative ? "-" : "";
    if (exponent < PLAIN_MIN_EXPONENT || exponent >= PLAIN_MAX_EXPONENT) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += "." + digits.mid(1);
        out += exponent < 0 ? "e-" : "e+";
        // Pads to at least two digits without cutting longer ones: 5 becomes 05, 100 stays 100.
        out += QByteArray::number(std::abs(exponent)).rightJustified(2, '0');
        return out;
    }
    if (exponent < 0) {
        // For 0.00123 the digits are 123 and the exponent is -3, so two zeros go between the point
        // and the digits.
        out += "0." + QByteArray(-exponent - 1, '0') + digits;
        return out;
    }
    const int whole_digits = exponent + 1;
    // No digits are left for a fraction: 1700 has the digits 17 and four whole places, so two
    // zeros fill it up to 1700.0. With more digits than places, as in 123.45, the point goes after
    // the third digit below.
    if (digits.size() <= whole_digits) {
        out += digits + QByteArray(whole_digits - digits.size(), '0') + ".0";
        return out;
    }
    out += digits.left(whole_digits) + "." + digits.mid(whole_digits);
    return out;
}

QByteArray json_object_text(const QList<JsonMember> &members)
{
    QList<JsonTextMember> texts;
    texts.reserve(members.size());
    for (const JsonMember &member : members)
        texts.append({member.first, value_text(member.second)});
    return json_object_of_texts(texts);
}

QByteArray json_value_text(const QJsonValue &value)
{
    return value_text(value);
}

QByteArray json_integers_text(const QList<int> &numbers)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += QByteArray::number(numbers[i]);
    }
    return out + "]";
}

QByteArray json_object_of_texts(const QList<JsonTextMember> &members)
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += json_string_text(members[i].first);
        out += ": ";
        // Goes in as it is, neither checked nor escaped, so it must already be valid JSON. Members
        // that share a name are all written.
        out += members[i].second;
    }
    out += "}";
    return out;
}

std::optional<QJsonObject> parse_json_object(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}
