// SPDX-License-Identifier: GPL-3.0-or-later
// The date and time parser over any text: the two entry points agree, an
// accepted value is a real calendar moment, blanks around change nothing
// (they also take the forms the program writes off the short path), the
// date the program writes for it reads back as the same date, and a date, a
// blank and a time read as that date at that time.
#include "fuzzclock.h"
#include "platform/datetime.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString texts[] = {
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
        fuzz::utf16Text(data, size)};
    for (const QString& text : texts) {
        const bool accepted = acceptsDateText(text);
        const auto value = parseDateText(text);
        if (accepted != value.has_value()) fuzz::broken("acceptsDateText and parseDateText differ");
        if (!value) continue;
        const DateTime v = *value;
        for (const QString& padded : {QStringLiteral(" ") + text, text + QStringLiteral("\t")}) {
            if (parseDateText(padded) != value) fuzz::broken("blanks around change the value");
        }
        if (v.hour() < 0 || v.hour() > 23 || v.minute() < 0 || v.minute() > 59 || v.second() < 0 ||
            v.second() > 59)
            fuzz::broken("time of day out of range");
        if (v.days() != 0 && v.year() >= 1000 && v.year() <= 9999) {
            const auto again = parseDateText(shortDateText(v.datePart()));
            if (!again || *again != v.datePart())
                fuzz::broken("short date text does not read back");
        }
    }
    // A date, one blank and a time, as the repeat rule puts them together.
    const QString& whole = texts[0];
    const qsizetype bar = whole.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        const QString date = whole.left(bar);
        const QString time = whole.mid(bar + 1);
        const auto d = parseDateText(date);
        const auto t = parseDateText(time);
        if (d && t && d->timePart() == DateTime() && d->days() != 0 && t->days() == 0 &&
            !date.contains(QLatin1Char(':')) && !date.endsWith(QLatin1Char(' ')) &&
            !date.endsWith(QLatin1Char('\t')) && !time.startsWith(QLatin1Char(' ')) &&
            !time.startsWith(QLatin1Char('\t'))) {
            const auto both = parseDateText(date + QLatin1Char(' ') + time);
            if (!both || *both != DateTime::fromSeconds(d->seconds() + t->seconds()))
                fuzz::broken("a date, a blank and a time do not read as both");
        }
    }
    return 0;
}
