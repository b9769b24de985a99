// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/calendarimport.h"
#include "ical/calendarreader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace velmora {

// The running program's import request: the events a command line read from
// a file, as one compact JSON array after "import " (UID and task of each),
// answered "ok" and a JSON array with what became of each, in order
// ({"id":N} or {"skipped":"why"}). A file's events go in batches whose lines
// stay below maxBytes.
struct ImportBatch {
    QByteArray line;
    std::vector<std::size_t> entries;  // the indexes of the entries it carries
};
std::vector<ImportBatch> importRequestLines(const std::vector<ImportEntry>& entries,
                                            qsizetype maxBytes);
// The entries of a request's JSON; nothing for anything malformed.
std::optional<std::vector<ImportEntry>> parseImportRequest(QByteArrayView json);
QByteArray importAnswer(const std::vector<ImportOutcome>& outcomes);
// The outcomes of an answer line for count entries; nothing for another line.
std::optional<std::vector<ImportOutcome>> parseImportAnswer(QByteArrayView line, std::size_t count);

}  // namespace velmora
