// SPDX-License-Identifier: GPL-3.0-or-later
#include "hokku/mhokku.h"

#include "hokku/hokkutables.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/linebreaks.h"
#include "platform/numbers.h"
#include "platform/randomsource.h"

#include <cmath>
#include <cstdint>
#include <exception>

namespace velmora {

namespace {

// The seconds since midnight with their fraction, as the timer gives them.
float secondsSinceMidnight(const Clock& clock) {
    const std::int64_t ms = floorMod(clock.nowMsecs(), SecondsPerDay * 1000);
    return static_cast<float>(static_cast<double>(ms) / 1000.0);
}

// r × 84 to the nearest integer, halves to the even neighbour (the default
// rounding mode), so both ends of 0..84 are half as likely as the others.
// -1 for a value that leaves the table's bounds (a source outside [0, 1)).
int drawIndex(RandomSource& random) {
    const double x = roundHalfEven(random.next() * 84.0);
    if (!(x >= 0.0 && x <= static_cast<double>(HokkuTableSize - 1))) return -1;
    return static_cast<int>(x);
}

// One step of the composition; a step that fails is skipped and the text
// stays as it was.
template <typename Step>
void tryStep(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

// A line break and the line, built apart so that the text only ever grows by whole lines.
QString lineAfterBreak(QStringView line) {
    QString s = ProgramLineBreak;
    s += line;
    return s;
}

}  // namespace

QString MakeHokku(RandomSource& random, const Clock& clock) {
    QString text;
    tryStep([&] { random.reseed(secondsSinceMidnight(clock)); });
    tryStep([&] {
        const int i = drawIndex(random);
        if (i >= 0) text = HokkuLines[static_cast<std::size_t>(i)].toString();
    });
    tryStep([&] {
        const int i = drawIndex(random);
        if (i >= 0) text += lineAfterBreak(HokkuLines[static_cast<std::size_t>(i)]);
    });
    tryStep([&] {
        const int i = drawIndex(random);
        if (i >= 0) text += lineAfterBreak(HokkuEndings[static_cast<std::size_t>(i)]);
    });
    return text;
}

}  // namespace velmora
