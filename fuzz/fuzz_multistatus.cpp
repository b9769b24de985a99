// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of the servers' PROPFIND and REPORT replies over any bytes: it
// never fails; a refused reply keeps no response; every response it keeps
// has a status that is a code or none.
#include "fuzzclock.h"
#include "sync/multistatus.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Multistatus m = readMultistatus(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!m.error.isEmpty() && (!m.responses.empty() || !m.syncToken.isEmpty()))
        fuzz::broken("a refused reply with responses");
    if (m.responses.size() > static_cast<std::size_t>(MaxResponses))
        fuzz::broken("more responses than the bound");
    for (const DavResponse& r : m.responses)
        if (r.status != 0 && (r.status < 100 || r.status > 999)) fuzz::broken("a status no code");
    return 0;
}
