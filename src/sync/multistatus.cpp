// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/multistatus.h"

#include <QStringBuilder>
#include <QXmlStreamReader>

namespace velmora {

namespace {

// Walks the XML once with a single forward-only QXmlStreamReader, handed by reference from
// readMultistatus down through readResponse, readPropstat and readProp. Each reader starts on its
// element's start tag and returns at its end tag; a reader that stopped early or went past it
// would make the caller's loop lose its place among the siblings. That is why every branch either
// reads an element's text or skips it. The nested readers report no errors: a broken document
// simply ends their loops, and readMultistatus finds the error at the end and drops what was
// gathered.
const QLatin1String Dav("DAV:");
const QLatin1String CalDav("urn:ietf:params:xml:ns:caldav");
const QLatin1String CalendarServer("http://calendarserver.org/ns/");

bool is(const QXmlStreamReader& r, QLatin1String ns, QLatin1String name) {
    return r.namespaceUri() == ns && r.name() == name;
}

// SkipChildElements matters: by default a child element inside the text raises a parser error, and
// here that would refuse the whole reply.
QString text(QXmlStreamReader& r) {
    return r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
}

// The text of the first <href> inside the current element.
QString innerHref(QXmlStreamReader& r) {
    QString href;
    while (r.readNextStartElement()) {
        // An empty href does not count, so a later one can still fill it. Further ones are
        // skipped, not left early, so that the reader ends on the parent's end tag.
        if (href.isEmpty() && is(r, Dav, QLatin1String("href")))
            href = text(r);
        else
            r.skipCurrentElement();
    }
    return href;
}

void readResourceType(QXmlStreamReader& r, DavResponse& p) {
    while (r.readNextStartElement()) {
        // Two separate tests, since a calendar usually carries both elements side by side; the
        // skip below serves known and unknown types alike.
        if (is(r, Dav, QLatin1String("collection"))) p.isCollection = true;
        if (is(r, CalDav, QLatin1String("calendar"))) p.isCalendar = true;
        r.skipCurrentElement();
    }
}

void readComponents(QXmlStreamReader& r, DavResponse& p) {
    // Starts at false because the property is present: a set naming only VTODO gives takesEvents
    // false, while a response without the property never gets here and keeps the default true.
    bool events = false;
    while (r.readNextStartElement()) {
        if (is(r, CalDav, QLatin1String("comp")) &&
            r.attributes()
                    .value(QLatin1String("name"))
                    .compare(QLatin1String("VEVENT"), Qt::CaseInsensitive) == 0)
            events = true;
        r.skipCurrentElement();
    }
    p.takesEvents = events;
}

// The short values go through text() and lose surrounding white space; calendar-data is kept
// exactly as sent.
void readProp(QXmlStreamReader& r, DavResponse& p) {
    while (r.readNextStartElement()) {
        if (is(r, Dav, QLatin1String("getetag")))
            p.etag = text(r);
        else if (is(r, CalendarServer, QLatin1String("getctag")))
            p.ctag = text(r);
        else if (is(r, Dav, QLatin1String("sync-token")))
            p.syncToken = text(r);
        else if (is(r, Dav, QLatin1String("displayname")))
            p.displayName = text(r);
        else if (is(r, Dav, QLatin1String("resourcetype")))
            readResourceType(r, p);
        else if (is(r, Dav, QLatin1String("current-user-principal")))
            p.principal = innerHref(r);
        else if (is(r, CalDav, QLatin1String("calendar-home-set")))
            p.home = innerHref(r);
        else if (is(r, CalDav, QLatin1String("supported-calendar-component-set")))
            readComponents(r, p);
        else if (is(r, CalDav, QLatin1String("calendar-data")))
            p.calendarData = r.readElementText(QXmlStreamReader::SkipChildElements).toUtf8();
        else
            r.skipCurrentElement();
    }
}

// Only what a propstat gives with a success status counts: a property the
// server names with 404 was asked for and is not there.
void readPropstat(QXmlStreamReader& r, DavResponse& response) {
    // The properties are gathered apart because the status may come after the prop element, and
    // only then is it known whether they count.
    DavResponse p;
    // A propstat without a status element counts as successful. One whose status line can't be
    // read becomes 0 and is dropped below.
    int status = 200;
    while (r.readNextStartElement()) {
        if (is(r, Dav, QLatin1String("prop")))
            readProp(r, p);
        else if (is(r, Dav, QLatin1String("status")))
            status = statusOfLine(text(r));
        else
            r.skipCurrentElement();
    }
    // Leaving before the merge also guards takesEvents: a component set listed empty under 404 has
    // set it to false in p, and that must not reach the response.
    if (status < 200 || status > 299) return;
    // A response may hold several propstats, so an empty value never wipes out one an earlier
    // propstat gave.
    if (!p.etag.isEmpty()) response.etag = p.etag;
    if (!p.ctag.isEmpty()) response.ctag = p.ctag;
    if (!p.syncToken.isEmpty()) response.syncToken = p.syncToken;
    if (!p.displayName.isEmpty()) response.displayName = p.displayName;
    if (!p.principal.isEmpty()) response.principal = p.principal;
    if (!p.home.isEmpty()) response.home = p.home;
    if (!p.calendarData.isEmpty()) response.calendarData = p.calendarData;
    response.isCalendar = response.isCalendar || p.isCalendar;
    response.isCollection = response.isCollection || p.isCollection;
    // Joined with "and", unlike the two flags above, because its default is true: a propstat that
    // doesn't mention the component set changes nothing, and one that rules out events decides.
    response.takesEvents = response.takesEvents && p.takesEvents;
}

DavResponse readResponse(QXmlStreamReader& r) {
    DavResponse response;
    while (r.readNextStartElement()) {
        if (is(r, Dav, QLatin1String("href")) && response.href.isEmpty())
            response.href = text(r);
        else if (is(r, Dav, QLatin1String("status")))
            response.status = statusOfLine(text(r));
        else if (is(r, Dav, QLatin1String("propstat")))
            readPropstat(r, response);
        else
            r.skipCurrentElement();
    }
    return response;
}

}  // namespace

int statusOfLine(QStringView line) {
    const QStringView rest = line.trimmed();
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    if (space < 0) return 0;
    bool ok = false;
    // For "HTTP/1.1 404 Not Found" the first space is at 8, and the three characters from 9 give
    // 404. A number outside 100 to 999 counts as no status.
    const int code = rest.mid(space + 1, 3).toInt(&ok);
    return ok && code >= 100 && code <= 999 ? code : 0;
}

Multistatus readMultistatus(QByteArrayView xml) {
    Multistatus out;
    if (xml.size() > MaxReplyBytes) {
        out.error = QStringLiteral("ответ сервера больше %1 МБ").arg(MaxReplyBytes / 1024 / 1024);
        return out;
    }
    // fromRawData makes no copy, so the caller's bytes must stay alive while r is in use; r does
    // not outlive this call.
    QXmlStreamReader r(QByteArray::fromRawData(xml.data(), xml.size()));
    // Up to the root; a document type could declare entities, which no
    // calendar server sends: it is refused rather than expanded.
    while (!r.atEnd() && r.readNext() != QXmlStreamReader::StartElement) {
        if (r.tokenType() == QXmlStreamReader::DTD) {
            out.error = QStringLiteral("ответ сервера объявляет свой тип документа");
            return out;
        }
    }
    // The loop also stops at a parse error or the end of the input, so empty input ends up here
    // too.
    if (r.hasError() || r.tokenType() != QXmlStreamReader::StartElement) {
        out.error = QStringLiteral("ответ сервера — не XML");
        if (r.hasError()) out.error += QStringLiteral(" (") % r.errorString() % QLatin1Char(')');
        return out;
    }
    if (!is(r, Dav, QLatin1String("multistatus"))) {
        out.error = QStringLiteral("ответ сервера — не multistatus WebDAV");
        return out;
    }
    while (r.readNextStartElement()) {
        if (is(r, Dav, QLatin1String("response"))) {
            // Checked before adding: exactly MaxResponses entries pass, and one more empties the
            // result so that no partial list can be taken for a full one.
            if (out.responses.size() >= static_cast<std::size_t>(MaxResponses)) {
                out = {};
                out.error = QStringLiteral("в ответе сервера больше %1 записей").arg(MaxResponses);
                return out;
            }
            out.responses.push_back(readResponse(r));
        } else if (is(r, Dav, QLatin1String("sync-token"))) {
            // A sync-token directly under the root belongs to the report; one inside a prop goes
            // to its own response through readProp.
            out.syncToken = text(r);
        } else {
            r.skipCurrentElement();
        }
    }
    // Whatever follows the root must still be well formed.
    while (!r.atEnd()) r.readNext();
    // Errors met inside the nested readers surface here as well, so responses already gathered are
    // thrown away along with the report's token.
    if (r.hasError()) {
        const QString why = r.errorString();
        out = {};
        out.error = QStringLiteral("ответ сервера — испорченный XML (строка %1: %2)")
                        .arg(r.lineNumber())
                        .arg(why);
    }
    return out;
}

}  // namespace velmora
