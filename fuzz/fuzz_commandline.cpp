// The command-line splitter over any text: no word is empty unless quotes
// made it, and a line without quotes splits exactly at its blanks.
#include "fuzzclock.h"
#include "platform/posixprogramstarter.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The words of a line without quotes, written for the check.
QStringList wordsAtBlanks(const QString& text) {
    QStringList out;
    QString word;
    for (const QChar c : text) {
        if (!isBlank(c)) {
            word += c;
        } else if (!word.isEmpty()) {
            out << word;
            word.clear();
        }
    }
    if (!word.isEmpty()) out << word;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString texts[] = {
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
        fuzz::utf16Text(data, size)};
    for (const QString& text : texts) {
        const QStringList words = splitCommandLine(text);
        if (!text.contains(QLatin1Char('"'))) {
            if (words != wordsAtBlanks(text))
                fuzz::broken("a line without quotes is not split at its blanks");
        }
        qsizetype total = 0;
        for (const QString& w : words) total += w.size();
        if (total > text.size()) fuzz::broken("the words hold more than the line");
    }
    return 0;
}
