// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/multistatus.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Feeds XML replies of a WebDAV server to readMultistatus and checks the responses, tokens and
// error it gives back. A collection listing, a sync report and discovery properties must be read;
// a table of malformed or oversized texts must be refused. The number of responses is asserted
// before they are indexed. This first reply has a calendar collection with one propstat of status
// 200 and one of 404, then a single .ics file.
const char Depth1[] = R"(<?xml version="1.0" encoding="utf-8"?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:CS="http://calendarserver.org/ns/">
 <response><href>/u/velmora/</href>
  <propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>
   <CS:getctag>"c1"</CS:getctag><sync-token>http://r/sync/1</sync-token></prop>
   <status>HTTP/1.1 200 OK</status></propstat>
  <propstat><prop><displayname>never</displayname><getetag>"ghost"</getetag></prop>
   <status>HTTP/1.1 404 Not Found</status></propstat></response>
 <response><href>/u/velmora/a%20b.ics</href>
  <propstat><prop><getetag>"e1"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat></response>
</multistatus>)";

TEST(MultistatusTest, ReadsPropertiesOfSuccessfulPropstatsOnly) {
    const Multistatus m = readMultistatus(Depth1);
    ASSERT_TRUE(m.error.isEmpty()) << m.error.toStdString();
    ASSERT_EQ(m.responses.size(), 2u);
    const DavResponse& c = m.responses[0];
    EXPECT_EQ(c.href, QStringLiteral("/u/velmora/"));
    EXPECT_TRUE(c.isCalendar);
    EXPECT_TRUE(c.isCollection);
    // The quotes belong to the value and are kept, as they are for the etag below.
    EXPECT_EQ(c.ctag, QStringLiteral("\"c1\""));
    EXPECT_EQ(c.syncToken, QStringLiteral("http://r/sync/1"));
    // The 404 propstat names properties the collection does not have.
    EXPECT_TRUE(c.displayName.isEmpty());
    EXPECT_TRUE(c.etag.isEmpty());
    // The path stays percent-encoded: %20 is not turned into a space.
    EXPECT_EQ(m.responses[1].href, QStringLiteral("/u/velmora/a%20b.ics"));
    EXPECT_EQ(m.responses[1].etag, QStringLiteral("\"e1\""));
    EXPECT_FALSE(m.responses[1].isCalendar);
}

TEST(MultistatusTest, ReadsASyncReportWithDataRemovalsAndItsToken) {
    // Prefixes of any name, calendar data with escaped line ends.
    const Multistatus m = readMultistatus(R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
<d:response><d:href>/c/x.ics</d:href><d:propstat><d:prop><d:getetag>"2"</d:getetag>
<c:calendar-data>BEGIN:VCALENDAR&#13;
END:VCALENDAR&#13;
</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
<d:response><d:href>/c/gone.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>
<d:sync-token>tok-7</d:sync-token>
</d:multistatus>)");
    ASSERT_TRUE(m.error.isEmpty()) << m.error.toStdString();
    ASSERT_EQ(m.responses.size(), 2u);
    // The escaped carriage return survives XML's line-end handling; with the newline after it,
    // each line ends in CR LF.
    EXPECT_EQ(m.responses[0].calendarData, QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
    // 0 means the response has no status of its own; the 200 inside its propstat does not count.
    // The removed file has its 404 directly under the response.
    EXPECT_EQ(m.responses[0].status, 0);
    EXPECT_EQ(m.responses[1].status, 404);
    // This token stands directly under the root, while the one in the first test is a property of
    // its response.
    EXPECT_EQ(m.syncToken, QStringLiteral("tok-7"));
}

TEST(MultistatusTest, ReadsDiscoveryProperties) {
    const Multistatus m = readMultistatus(
        R"(<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><response><href>/</href>
<propstat><prop><current-user-principal><href>/u/</href></current-user-principal>
<C:calendar-home-set><href>/u/cals/</href></C:calendar-home-set>
<C:supported-calendar-component-set><C:comp name="VTODO"/></C:supported-calendar-component-set>
</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)");
    ASSERT_EQ(m.responses.size(), 1u);
    EXPECT_EQ(m.responses[0].principal, QStringLiteral("/u/"));
    EXPECT_EQ(m.responses[0].home, QStringLiteral("/u/cals/"));
    // The component set lists VTODO alone, so the calendar does not take events.
    EXPECT_FALSE(m.responses[0].takesEvents);
}

TEST(MultistatusTest, RefusesWholeWhatIsNoMultistatus) {
    // The last two rows go just past their limits: MaxReplyBytes spaces plus the root tags, and
    // MaxResponses + 1 responses. The third has the right element name in a namespace other than
    // DAV:.
    const struct {
        const char* name;
        QByteArray xml;
    } rows[] = {
        {"empty", ""},
        {"html", "<html><body>Login</body></html>"},
        {"other namespace", "<multistatus xmlns=\"urn:x\"/>"},
        {"cut in the middle",
         "<multistatus xmlns=\"DAV:\"><response><href>/x</href><propstat><prop>"},
        {"garbage after the root", "<multistatus xmlns=\"DAV:\"></multistatus><x"},
        {"entities declared",
         "<!DOCTYPE m [<!ENTITY a \"aaaa\">]><multistatus xmlns=\"DAV:\"><response>"
         "<href>&a;</href></response></multistatus>"},
        {"larger than the bound",
         "<multistatus xmlns=\"DAV:\">" + QByteArray(MaxReplyBytes, ' ') + "</multistatus>"},
        {"too many responses",
         "<multistatus xmlns=\"DAV:\">" +
             QByteArray("<response><href>/a</href></response>").repeated(MaxResponses + 1) +
             "</multistatus>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Multistatus m = readMultistatus(row.xml);
        EXPECT_FALSE(m.error.isEmpty());
        // An error leaves no partial result: the cut reply had already opened a response, which
        // must not be returned.
        EXPECT_TRUE(m.responses.empty());
    }
}

TEST(MultistatusTest, StatusLines) {
    // The code is the second word, with outer spaces ignored. If that word is absent or not a
    // number, the result is 0.
    EXPECT_EQ(statusOfLine(u"HTTP/1.1 404 Not Found"), 404);
    EXPECT_EQ(statusOfLine(u" HTTP/1.1 200 OK "), 200);
    EXPECT_EQ(statusOfLine(u"HTTP/1.1"), 0);
    EXPECT_EQ(statusOfLine(u"HTTP/1.1 abc"), 0);
}

}  // namespace
}  // namespace velmora
