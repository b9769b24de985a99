# SPDX-License-Identifier: GPL-3.0-or-later
"""A small CalDAV server of our own for what real servers rarely do: it
serves one calendar at /cal/ with one event, and in a mode set by the test
stalls, fails, refuses every write, answers garbage or too much, redirects
in a circle, refuses the password or forgets its sync tokens."""

import http.server
from urllib.parse import unquote
import threading
import time

EVENT = """BEGIN:VCALENDAR\r
VERSION:2.0\r
PRODID:-//Fake//EN\r
BEGIN:VEVENT\r
UID:fake-1@example.org\r
DTSTAMP:20260101T000000Z\r
DTSTART:20301224T100000\r
SUMMARY:%s\r
BEGIN:VALARM\r
ACTION:DISPLAY\r
DESCRIPTION:x\r
TRIGGER:-PT5M\r
END:VALARM\r
END:VEVENT\r
END:VCALENDAR\r
"""


def multistatus(*responses, token=None):
    body = '<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" ' \
           'xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/">'
    body += "".join(responses)
    if token:
        body += "<d:sync-token>%s</d:sync-token>" % token
    return (body + "</d:multistatus>").encode()


def response(href, props):
    return "<d:response><d:href>%s</d:href><d:propstat><d:prop>%s</d:prop>" \
           "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>" % (href, props)


class State:
    def __init__(self):
        self.mode = "ok"
        self.token = "t1"
        self.summary = "Событие сервера"
        self.etag = '"e1"'
        self.extra = False  # a second event, shown only to a full listing
        self.written = {}  # what clients wrote: path -> (etag, data)
        self.requests = []
        self.lock = threading.Lock()

    def events(self):
        out = [("/cal/fake-1.ics", self.etag, EVENT % self.summary)]
        if self.extra:
            out.append(("/cal/fake-2.ics", '"x1"',
                        (EVENT % "Второе событие").replace("fake-1@", "fake-2@")))
        out += [(p, e, d) for p, (e, d) in sorted(self.written.items())]
        return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    state = None

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        try:
            self.send_response(status)
            for k, v in headers:
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up, as it should

    def body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n).decode("utf-8", "replace") if n else ""

    def handle_any(self):
        s = self.state
        body = self.body()
        with s.lock:
            s.requests.append((self.command, self.path))
            mode = s.mode
        if mode == "stall":
            time.sleep(40)
            return self.reply(500)
        if mode == "500":
            return self.reply(500, b"Internal Server Error")
        if mode == "401":
            return self.reply(401, b"", [("WWW-Authenticate", 'Basic realm="cal"')])
        if mode == "redirect":
            return self.reply(301, b"", [("Location", self.path)])
        if mode == "malformed" and self.command in ("PROPFIND", "REPORT"):
            return self.reply(207, b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">'
                              b'<d:response><d:href>/cal/</d:href><d:propstat>')
        if mode == "huge" and self.command in ("PROPFIND", "REPORT"):
            self.send_response(207)
            size = 50 * 1024 * 1024
            head = b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">'
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b"<d:response><d:href>/cal/x.ics</d:href></d:response>" * 1000
            self.wfile.write(head)
            sent = len(head)
            try:
                while sent + len(chunk) <= size:
                    self.wfile.write(chunk)
                    sent += len(chunk)
                self.wfile.write(b" " * (size - sent))
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if self.command == "PROPFIND":
            depth = self.headers.get("Depth", "0")
            collection = response("/cal/", "<d:resourcetype><d:collection/><c:calendar/>"
                                  "</d:resourcetype><d:sync-token>%s</d:sync-token>"
                                  "<cs:getctag>%s</cs:getctag>" % (s.token, s.token))
            if depth == "0":
                return self.reply(207, multistatus(collection))
            items = [response(h, "<d:getetag>%s</d:getetag>" % e) for h, e, _ in s.events()]
            return self.reply(207, multistatus(collection, *items))
        if self.command == "REPORT":
            if "sync-collection" in body:
                if mode == "forgotten":
                    return self.reply(403, b'<?xml version="1.0"?><d:error xmlns:d="DAV:">'
                                      b"<d:valid-sync-token/></d:error>")
                return self.reply(207, multistatus(token=s.token))
            if "calendar-query" in body:
                data = "calendar-data" in body
                items = [response(h, "<d:getetag>%s</d:getetag>%s" % (e, (
                    "<c:calendar-data>%s</c:calendar-data>" % d.replace("&", "&amp;")
                    .replace("<", "&lt;")) if data else "")) for h, e, d in s.events()]
                return self.reply(207, multistatus(*items))
            items = [response(h, "<d:getetag>%s</d:getetag><c:calendar-data>%s"
                              "</c:calendar-data>" % (e, d.replace("&", "&amp;")
                                                      .replace("<", "&lt;")))
                     for h, e, d in s.events() if h in unquote(body)]
            return self.reply(207, multistatus(*items))
        if self.command == "GET":
            for h, e, d in s.events():
                if h == unquote(self.path):
                    return self.reply(200, d.encode(), [("ETag", e)])
            return self.reply(404)
        if self.command in ("PUT", "DELETE"):
            if mode == "412":
                return self.reply(412)
            path = unquote(self.path)
            etag = '"w%d"' % len(s.requests)
            if self.command == "PUT":
                s.written[path] = (etag, body)
                return self.reply(201, b"", [("ETag", etag)])
            s.written.pop(path, None)
            return self.reply(204)
        return self.reply(405)

    do_PROPFIND = do_REPORT = do_GET = do_PUT = do_DELETE = do_MKCALENDAR = handle_any


class FakeServer:
    def __init__(self, test):
        self.state = State()
        handler = type("BoundHandler", (Handler,), {"state": self.state})
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        test.addCleanup(self.stop)
        self.url = "http://127.0.0.1:%d/cal/" % self.httpd.server_address[1]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
