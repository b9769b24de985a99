// The date and time parser over any text: the two entry points agree, an
// accepted value is a real calendar moment, and the date the program writes
// for it reads back as the same date.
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
        if (v.hour() < 0 || v.hour() > 23 || v.minute() < 0 || v.minute() > 59 || v.second() < 0 ||
            v.second() > 59)
            fuzz::broken("time of day out of range");
        if (v.days() != 0 && v.year() >= 1000 && v.year() <= 9999) {
            const auto again = parseDateText(shortDateText(v.datePart()));
            if (!again || *again != v.datePart())
                fuzz::broken("short date text does not read back");
        }
    }
    return 0;
}
