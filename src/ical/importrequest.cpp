// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/importrequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace velmora {

namespace {

// The entry must hold a task, as it is dereferenced unchecked; importRequestLines passes over
// those without one. Optional settings are written only when set, and fromJson reads a missing one
// as its default.
QJsonObject toJson(const ImportEntry& e) {
    const CalendarTask& t = *e.task;
    QJsonArray exceptions;
    // JSON numbers are doubles, which hold whole seconds exactly up to 2^53.
    for (const DateTime x : t.exceptions) exceptions.append(static_cast<double>(x.seconds()));
    QJsonObject o{{"uid", e.uid},         {"type", t.type},
                  {"date", t.date},       {"time", t.time},
                  {"every", t.every},     {"weekday", t.weekday},
                  {"message", t.message}, {"program", t.program},
                  {"rule", t.rule},       {"exceptions", exceptions}};
    if (t.aheadMinutes) o.insert("ahead", *t.aheadMinutes);
    if (t.sound) o.insert("sound", true);
    if (t.wake) o.insert("wake", true);
    if (t.important) o.insert("important", true);
    if (t.untilDone != 0) o.insert("untilDone", t.untilDone);
    return o;
}

// Takes whole numbers within the 16-bit range only: 2.5 differs from its integer part 2, and 40000
// is above 32767, so both give nothing. A missing key is no number and gives nothing too.
std::optional<std::int16_t> int16Of(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (d != static_cast<double>(static_cast<int>(d)) ||
        d < std::numeric_limits<std::int16_t>::min() ||
        d > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(d);
}

std::optional<ImportEntry> fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    // These keys must be present, but their texts may be empty: a task without a rule sends an
    // empty string.
    for (const char* key : {"uid", "date", "time", "message", "program", "rule"})
        if (!o.value(QLatin1String(key)).isString()) return std::nullopt;
    const auto type = int16Of(o.value("type"));
    const auto every = int16Of(o.value("every"));
    const auto weekday = int16Of(o.value("weekday"));
    if (!type || !every || !weekday || !o.value("exceptions").isArray()) return std::nullopt;
    ImportEntry e;
    e.uid = o.value("uid").toString();
    CalendarTask t;
    t.type = *type;
    t.every = *every;
    t.weekday = *weekday;
    t.date = o.value("date").toString();
    t.time = o.value("time").toString();
    t.message = o.value("message").toString();
    t.program = o.value("program").toString();
    t.rule = o.value("rule").toString();
    for (const QJsonValue x : o.value("exceptions").toArray()) {
        if (!x.isDouble()) return std::nullopt;
        t.exceptions.push_back(DateTime::fromSeconds(static_cast<std::int64_t>(x.toDouble())));
    }
    // Presence is tested first, because no warning and a warning of 0 minutes are different values
    // of aheadMinutes.
    if (o.contains("ahead")) {
        const auto ahead = o.value("ahead").isDouble()
                               ? std::optional<int>(o.value("ahead").toInt())
                               : std::nullopt;
        if (!ahead) return std::nullopt;
        t.aheadMinutes = *ahead;
    }
    // An absent flag reads as false and an absent untilDone as 0, matching what toJson leaves out.
    t.sound = o.value("sound").toBool();
    t.wake = o.value("wake").toBool();
    t.important = o.value("important").toBool();
    t.untilDone = static_cast<std::int16_t>(o.value("untilDone").toInt());
    e.task = t;
    return e;
}

QByteArray compact(const QJsonArray& a) {
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

}  // namespace

// Packs the entries that have a task into request lines, in order. Each batch also keeps its
// entries' indexes in the full list, so that answers can be matched to them although entries
// without a task are passed over.
std::vector<ImportBatch> importRequestLines(const std::vector<ImportEntry>& entries,
                                            qsizetype maxBytes) {
    std::vector<ImportBatch> batches;
    QJsonArray current;
    ImportBatch batch;
    qsizetype size = 0;
    const auto flush = [&] {
        // Without this an empty list, or one with nothing to import, would yield a line with an
        // empty array.
        if (batch.entries.empty()) return;
        batch.line = "import " + compact(current);
        batches.push_back(std::move(batch));
        batch = {};
        current = {};
        size = 0;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].task) continue;
        const QJsonObject o = toJson(entries[i]);
        // Measured inside its own brackets, so two bytes more than the object; that covers the
        // comma between objects.
        const qsizetype one = compact(QJsonArray{o}).size();
        // The 8 leaves room for "import " and the outer brackets. Two objects of 100 bytes count
        // as 204 + 8 = 212, while the line takes 210. An entry too large by itself still goes out,
        // alone in its batch.
        if (size + one + 8 > maxBytes) flush();
        current.append(o);
        batch.entries.push_back(i);
        size += one;
    }
    flush();
    return batches;
}

// All or nothing: one malformed element refuses the whole request, so no part of it is acted on.
// An empty array is valid and gives an empty list, which differs from nullopt.
std::optional<std::vector<ImportEntry>> parseImportRequest(QByteArrayView json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    std::vector<ImportEntry> entries;
    for (const QJsonValue v : doc.array()) {
        std::optional<ImportEntry> e = fromJson(v);
        if (!e) return std::nullopt;
        entries.push_back(std::move(*e));
    }
    return entries;
}

// Writes one object per outcome in the given order, with either an id or the reason for skipping.
// Position is the only link back to the request, so none may be left out.
QByteArray importAnswer(const std::vector<ImportOutcome>& outcomes) {
    QJsonArray a;
    for (const ImportOutcome& o : outcomes) {
        QJsonObject one;
        if (o.id)
            one.insert("id", *o.id);
        else
            one.insert("skipped", o.notImported);
        if (!o.warnings.isEmpty()) one.insert("warnings", QJsonArray::fromStringList(o.warnings));
        a.append(one);
    }
    return "ok " + compact(a);
}

std::optional<std::vector<ImportOutcome>> parseImportAnswer(QByteArrayView line,
                                                            std::size_t count) {
    if (!line.startsWith("ok ")) return std::nullopt;
    // Text that is not JSON gives a null document, which the array check below turns away.
    const QJsonDocument doc = QJsonDocument::fromJson(line.sliced(3).toByteArray());
    // Outcomes are matched by position, so an answer with more or fewer than count would pair
    // results with the wrong entries.
    if (!doc.isArray() || static_cast<std::size_t>(doc.array().size()) != count)
        return std::nullopt;
    std::vector<ImportOutcome> outcomes;
    for (const QJsonValue v : doc.array()) {
        const QJsonObject o = v.toObject();
        ImportOutcome out;
        // A usable id wins over a reason. An element with neither, or one that is no object,
        // refuses the whole answer.
        if (const auto id = int16Of(o.value("id")))
            out.id = *id;
        else if (o.value("skipped").isString())
            out.notImported = o.value("skipped").toString();
        else
            return std::nullopt;
        // Missing warnings read as an empty array, so the list stays empty.
        for (const QJsonValue w : o.value("warnings").toArray()) out.warnings << w.toString();
        outcomes.push_back(std::move(out));
    }
    return outcomes;
}

}  // namespace velmora
