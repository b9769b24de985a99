// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/requestformat.h"

#include "platform/numbers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace velmora {

namespace {

// Gives nothing for a JSON value that is not a number, has a fraction or doesn't fit 16 bits, so
// parseAddRequest can refuse the request instead of storing a rounded or wrapped number.
std::optional<std::int16_t> int16Value(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // The range is tested on the double, before the cast, because converting an out-of-range
    // double to an integer is undefined. 7.5 fails against its truncation 7 and 40000 exceeds
    // 32767, while -32768 and 32767 both pass.
    if (d != std::trunc(d) || d < std::numeric_limits<std::int16_t>::min() ||
        d > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(d);
}

}  // namespace

// Settings at their defaults are left out, and parseAddRequest starts from a fresh AddRequest, so
// what is missing reads back as the same default. A new field needs its key in both functions.
QByteArray addRequestLine(const AddRequest& r) {
    QJsonObject o;
    o[QStringLiteral("type")] = r.type;
    // Tests whether a date was given, not its text: a given but empty string is still written.
    if (r.date) o[QStringLiteral("date")] = *r.date;
    if (r.time) o[QStringLiteral("time")] = *r.time;
    if (r.every) o[QStringLiteral("every")] = *r.every;
    if (r.weekday) o[QStringLiteral("weekday")] = *r.weekday;
    o[QStringLiteral("message")] = r.message;
    o[QStringLiteral("run")] = r.run;
    if (r.sound) o[QStringLiteral("sound")] = true;
    if (r.wake) o[QStringLiteral("wake")] = true;
    if (!r.rule.isEmpty()) o[QStringLiteral("rule")] = r.rule;
    if (!r.exceptions.isEmpty()) o[QStringLiteral("except")] = r.exceptions;
    if (r.ahead != 0) o[QStringLiteral("ahead")] = r.ahead;
    if (r.important) o[QStringLiteral("important")] = true;
    if (r.untilDone) o[QStringLiteral("untilDone")] = *r.untilDone;
    // Compact output has no line breaks, and JSON escapes those inside strings. The request must
    // stay on one line because the socket's reader ends it at the first "\n".
    return "add " + QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray removeRequestLine(std::int16_t id) {
    return "remove " + QByteArray::number(id);
}

QByteArray choiceRequestLine(TaskChoice choice, std::int16_t id) {
    return taskChoiceWord(choice).toLatin1() + ' ' + QByteArray::number(id);
}

// Expects the JSON without the "add " prefix. Only the type is required; unknown keys are ignored,
// and one value of the wrong kind refuses the whole request.
std::optional<AddRequest> parseAddRequest(QByteArrayView json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    AddRequest r;
    const auto type = int16Value(o.value(QStringLiteral("type")));
    if (!type) return std::nullopt;
    r.type = *type;
    // The pairs hold pointers into r, so writing through the const binding still fills the
    // request's own fields.
    for (const auto& [key, into] :
         {std::pair{QStringLiteral("date"), &r.date}, std::pair{QStringLiteral("time"), &r.time}}) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) continue;
        if (!v.isString()) return std::nullopt;
        *into = v.toString();
    }
    for (const auto& [key, into] : {std::pair{QStringLiteral("every"), &r.every},
                                    std::pair{QStringLiteral("weekday"), &r.weekday}}) {
        const QJsonValue v = o.value(key);
        // Undefined means the key is absent. An explicit null is not undefined, so it goes on to
        // int16Value and is refused.
        if (v.isUndefined()) continue;
        *into = int16Value(v);
        if (!*into) return std::nullopt;
    }
    for (const auto& [key, into] :
         {std::pair{QStringLiteral("message"), &r.message},
          std::pair{QStringLiteral("run"), &r.run}, std::pair{QStringLiteral("rule"), &r.rule},
          std::pair{QStringLiteral("except"), &r.exceptions}}) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) continue;
        if (!v.isString()) return std::nullopt;
        *into = v.toString();
    }
    if (const QJsonValue v = o.value(QStringLiteral("ahead")); !v.isUndefined()) {
        const auto ahead = int16Value(v);
        if (!ahead) return std::nullopt;
        r.ahead = *ahead;
    }
    for (const auto& [key, into] : {std::pair{QStringLiteral("sound"), &r.sound},
                                    std::pair{QStringLiteral("important"), &r.important}}) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) continue;
        if (!v.isBool()) return std::nullopt;
        *into = v.toBool();
    }
    if (const QJsonValue v = o.value(QStringLiteral("untilDone")); !v.isUndefined()) {
        r.untilDone = int16Value(v);
        // An empty result here can only come from a bad value, as an absent key never enters this
        // block.
        if (!r.untilDone) return std::nullopt;
    }
    const QJsonValue wake = o.value(QStringLiteral("wake"));
    if (!wake.isUndefined()) {
        if (!wake.isBool()) return std::nullopt;
        r.wake = wake.toBool();
    }
    return r;
}

QByteArray firstMinuteRequestLine() {
    return "first-minute";
}

QByteArray firstMinuteAnswer(DateTime minute) {
    return "ok " + QByteArray::number(minute.seconds());
}

std::optional<DateTime> parseFirstMinuteAnswer(QByteArrayView answer) {
    if (!answer.startsWith("ok ")) return std::nullopt;
    const QByteArrayView digits = answer.sliced(3);
    // Checked before the conversion because toLongLong would also accept a sign or surrounding
    // blanks.
    if (!isDecimalDigits(std::string_view(digits.data(), static_cast<std::size_t>(digits.size()))))
        return std::nullopt;
    bool ok = false;
    const qlonglong seconds = digits.toLongLong(&ok);
    // Digits alone can still be too many for 64 bits.
    if (!ok) return std::nullopt;
    const DateTime minute = DateTime::fromSeconds(seconds);
    // Only an exact minute start is accepted: "ok 120" gives a minute, "ok 125" gives nothing.
    if (minute.minuteStart() != minute) return std::nullopt;
    return minute;
}

}  // namespace velmora
