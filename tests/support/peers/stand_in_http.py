"""What the tracker stand-ins share: a threaded HTTP server on a free loopback port that
prints "PORT n", answers pages from handler functions, keeps a login cookie, reads forms
(url-encoded and multipart) and ends when its standard input closes."""
import email.parser
import email.policy
import http.server
import json
import sys
import threading
import urllib.parse


class Site:
    """Bugs kept in a JSON file that the test reads; pages answered by get/post handlers."""

    def __init__(self, bugs_file, cookie):
        self.bugs_file = bugs_file
        self.cookie = cookie
        with open(bugs_file) as source:
            self.bugs = json.load(source)
        self.state = {}
        self.lock = threading.Lock()

    def save(self):
        with open(self.bugs_file, "w") as target:
            json.dump(self.bugs, target, indent=1)

    def bug(self, number):
        return next((b for b in self.bugs if str(b["id"]) == str(number)), None)

    def new_bug(self, fields):
        bug = {"id": max([b["id"] for b in self.bugs] + [0]) + 1, "status": "open"}
        bug.update(fields)
        self.bugs.append(bug)
        self.save()
        return bug


def read_form(handler):
    length = int(handler.headers.get("Content-Length", "0"))
    body = handler.rfile.read(length)
    kind = handler.headers.get("Content-Type", "")
    if kind.startswith("multipart/form-data"):
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + kind.encode() + b"\r\n\r\n" + body)
        fields = {}
        for part in message.iter_parts():
            name = part.get_param("name", header="content-disposition")
            payload = part.get_payload(decode=True) or b""
            if part.get_filename():
                fields[name] = {"filename": part.get_filename(), "size": len(payload), "content": payload.hex()}
            else:
                fields[name] = payload.decode()
        return fields
    return {k: v[0] for k, v in urllib.parse.parse_qs(body.decode(), keep_blank_values=True).items()}


def serve(site, get, post):
    """get(handler, page, query) and post(handler, page, query, fields) answer with
    handler.reply(...) or handler.redirect(...); both run under the site's lock."""

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def reply(self, body, status=200, cookie=False):
            data = ("<html><body>" + body + "</body></html>").encode()
            self.send_response(status)
            self.send_header("Content-Type", "text/html")
            if cookie:
                self.send_header("Set-Cookie", site.cookie + "; path=/")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def redirect(self, location, cookie=False):
            self.send_response(302)
            self.send_header("Location", location)
            if cookie:
                self.send_header("Set-Cookie", site.cookie + "; path=/")
            self.send_header("Content-Length", "0")
            self.end_headers()

        def logged_in(self):
            return site.cookie in self.headers.get("Cookie", "")

        def page(self):
            parts = urllib.parse.urlsplit(self.path)
            query = {k: v[0] for k, v in urllib.parse.parse_qs(parts.query, keep_blank_values=True).items()}
            return parts.path.rsplit("/", 1)[-1], query

        def do_GET(self):
            name, query = self.page()
            with site.lock:
                get(self, name, query)

        def do_POST(self):
            name, query = self.page()
            fields = read_form(self)
            with site.lock:
                post(self, name, query, fields)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT {}".format(server.server_address[1]), flush=True)

    def watch_input():
        sys.stdin.read()
        server.shutdown()

    threading.Thread(target=watch_input, daemon=True).start()
    server.serve_forever()
