// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace velmora {

// The largest reply body read (PROPFIND, REPORT, GET): a calendar of
// thousands of events fits many times over; more is refused, not read.
inline constexpr qsizetype MaxReplyBytes = 32 * 1024 * 1024;
// The most responses taken from one multistatus.
inline constexpr int MaxResponses = 100000;

// One <response> of a WebDAV multistatus (RFC 4918, with the properties of
// CalDAV, RFC 4791, and of collection sync, RFC 6578): its href as the
// server wrote it, the status of the response itself (a removed member in a
// sync report: 404) and the properties it gave with status 200.
struct DavResponse {
    QString href;
    int status = 0;  // of <status> directly in <response>; 0 when none
    QString etag;
    QString ctag;
    QString syncToken;
    QString displayName;
    QString principal;  // current-user-principal's href
    QString home;       // calendar-home-set's href
    bool isCalendar = false;
    bool isCollection = false;
    bool takesEvents = true;  // supported-calendar-component-set names VEVENT, or is absent
    QByteArray calendarData;
};

struct Multistatus {
    QString error;  // not empty: the reply was refused whole, in Russian
    std::vector<DavResponse> responses;
    QString syncToken;  // the report's own sync-token
};

// Reads a multistatus through QXmlStreamReader, by namespace and local
// name. A reply that is no XML, whose root is not DAV:multistatus, that is
// larger than MaxReplyBytes, nests deeper than a multistatus can or holds
// more than MaxResponses responses is refused whole, never half read.
Multistatus readMultistatus(QByteArrayView xml);

// The status code of a status line ("HTTP/1.1 404 Not Found"); 0 for none.
int statusOfLine(QStringView line);

}  // namespace velmora
