#!/usr/bin/python3
"""A stand-in for a Mantis bug tracker, for the delivery tests: no Mantis can run here, so
this small server answers the forms the reporter's Mantis steps read, with the same page
names and the same marks in the pages.

    mantis-stand-in.py BUGS_FILE USER PASSWORD

BUGS_FILE is a JSON list of bugs ({"id", "summary", "status", ...}); the stand-in reads it at
start and writes it back after every change. The pages live under /mantis/. Prints "PORT n"
once it listens; ends when its standard input closes, or on SIGTERM.
"""
import email.parser
import email.policy
import html
import http.server
import json
import sys
import threading
import urllib.parse

PROJECTS = {"1": "Outro", "3": "Tabelas"}
COOKIE = "MANTIS_STRING_COOKIE=4f2a9c"


def main():
    bugs_file, user, password = sys.argv[1:4]
    with open(bugs_file) as source:
        bugs = json.load(source)
    state = {"search": "", "project": ""}
    lock = threading.Lock()

    def save():
        with open(bugs_file, "w") as target:
            json.dump(bugs, target, indent=1)

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def reply(self, body, status=200):
            data = ("<html><body>" + body + "</body></html>").encode()
            self.send_response(status)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def redirect(self, page, cookie=False):
            self.send_response(302)
            self.send_header("Location", "/mantis/" + page)
            if cookie:
                self.send_header("Set-Cookie", COOKIE + "; path=/")
            self.send_header("Content-Length", "0")
            self.end_headers()

        def logged_in(self):
            return COOKIE in self.headers.get("Cookie", "")

        def form(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            kind = self.headers.get("Content-Type", "")
            if kind.startswith("multipart/form-data"):
                message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                    b"Content-Type: " + kind.encode() + b"\r\n\r\n" + body)
                fields = {}
                for part in message.iter_parts():
                    name = part.get_param("name", header="content-disposition")
                    payload = part.get_payload(decode=True) or b""
                    if part.get_filename():
                        fields[name] = {"filename": part.get_filename(), "size": len(payload),
                                        "content": payload.hex()}
                    else:
                        fields[name] = payload.decode()
                return fields
            return {k: v[0] for k, v in urllib.parse.parse_qs(body.decode(), keep_blank_values=True).items()}

        def page(self):
            parts = urllib.parse.urlsplit(self.path)
            return parts.path.rsplit("/", 1)[-1], {k: v[0] for k, v in urllib.parse.parse_qs(parts.query).items()}

        def do_GET(self):
            name, query = self.page()
            if not self.logged_in():
                return self.reply('<form action="login.php">login</form>')
            with lock:
                if name == "login_select_proj_page.php":
                    options = "".join('<option value="{}">{}</option>'.format(k, v) for k, v in PROJECTS.items())
                    return self.reply('<select name="project_id">' + options + "</select>")
                if name == "my_view_page.php":
                    options = "".join('<option value="{}"{}>{}</option>'.format(
                        k, ' selected="selected"' if k == state["project"] else "", v) for k, v in PROJECTS.items())
                    return self.reply('<select name="project_id">' + options + "</select>")
                if name == "view_all_bug_page.php":
                    rows = "".join('<tr><td><a href="bug_update_page.php?bug_id={0}">edit</a> {1}</td></tr>'.format(
                        b["id"], html.escape(b["summary"])) for b in bugs
                        if state["search"].lower() in b["summary"].lower())
                    return self.reply('<input type="submit" name="reset_query_button" value="Reset"/><table>'
                                      + rows + "</table>")
                if name == "bug_report_advanced_page.php":
                    return self.reply(
                        '<form method="post" enctype="multipart/form-data" action="bug_report.php">'
                        '<input type="hidden" name="m_id" value="0"/>'
                        '<input type="hidden" name="project_id" value="{}"/>'
                        '<select name="handler_id"><option value="0"></option><option value="5">maria</option>'
                        '</select><select name="category"><option value="">(select)</option>'
                        '<option value="Crash">Crash</option></select>'
                        '<select name="severity"><option value="10">feature</option>'
                        '<option value="50" selected="selected">minor</option></select>'
                        '<select name="priority"><option value="30" selected="selected">normal</option></select>'
                        '<input name="platform" value="PC"/><input name="os" value="Linux"/>'
                        '<input name="os_build" value="12"/><input name="build" value=""/>'
                        '<input type="checkbox" name="report_stay" value="1"/>'
                        '<input name="file" type="file" /></form>'.format(state["project"]))
                if name == "bug_update_page.php":
                    bug = next((b for b in bugs if str(b["id"]) == query.get("bug_id")), None)
                    if bug is None:
                        return self.reply("no such bug")
                    statuses = "".join('<option value="{0}"{1}>{0}</option>'.format(
                        s, ' selected="selected"' if s == str(bug["status"]) else "") for s in
                        ("10", "50", "80", "90"))
                    return self.reply(
                        '<input type="hidden" name="update_mode" value="1"/>'
                        '<select name="severity"><option value="50" selected="selected">minor</option></select>'
                        '<select name="status">' + statuses + "</select>"
                        '<input name="summary" value="' + html.escape(bug["summary"]) + '"/>'
                        '<textarea name="description">' + html.escape(bug.get("description", "")) + "</textarea>")
            self.reply("unknown page", 404)

        def do_POST(self):
            name, query = self.page()
            fields = self.form()
            with lock:
                if name == "login.php":
                    if fields.get("username") == user and fields.get("password") == password:
                        return self.redirect(fields.get("return", "my_view_page.php"), cookie=True)
                    return self.redirect("login_page.php?error=1")
                if not self.logged_in():
                    return self.redirect("login_page.php")
                if name == "set_project.php":
                    state["project"] = fields.get("project_id", "")
                    return self.redirect("my_view_page.php")
                if name == "view_all_set.php":
                    state["search"] = fields.get("search", "")
                    return self.redirect("view_all_bug_page.php")
                if name == "bug_report.php":
                    bug = {"id": max([b["id"] for b in bugs] + [0]) + 1, "status": 10}
                    bug.update(fields)
                    bugs.append(bug)
                    save()
                    return self.reply('<a href="view.php?id={}">View</a>'.format(bug["id"]))
                if name == "bug_update.php":
                    bug = next((b for b in bugs if str(b["id"]) == fields.get("bug_id")), None)
                    if bug is None:
                        return self.reply("no such bug")
                    bug["summary"] = fields.get("summary", bug["summary"])
                    bug["updated_with"] = sorted(fields)
                    save()
                    return self.reply('<a href="view.php?id={}">View</a>'.format(bug["id"]))
            self.reply("unknown page", 404)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT {}".format(server.server_address[1]), flush=True)

    def watch_input():
        sys.stdin.read()
        server.shutdown()

    threading.Thread(target=watch_input, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
