#!/usr/bin/python3
"""A stand-in for a Bugzilla tracker, for the delivery tests: no Bugzilla can run here, so
this small server answers the forms the reporter's Bugzilla steps read, with the same page
names and marks.

    bugzilla-stand-in.py BUGS_FILE USER PASSWORD

BUGS_FILE is a JSON list of bugs ({"id", "short_desc", "status", ...}), written back after
every change; a bug whose status is "CLOSED" shows the reopen choice. Prints "PORT n" once
it listens; ends when its standard input closes, or on SIGTERM.
"""
import html
import sys

from stand_in_http import Site, serve


def main():
    bugs_file, user, password = sys.argv[1:4]
    site = Site(bugs_file, "Bugzilla_logincookie=77ab")

    def select(name, *values):
        return '<select name="{}">'.format(name) + "".join(
            '<option value="{0}"{1}>{0}</option>'.format(v, " selected" if i == len(values) - 1 else "")
            for i, v in enumerate(values)) + "</select>"

    def get(request, name, query):
        if not request.logged_in():
            return request.reply('<a href="relogin.cgi">Log in again</a>')
        if name == "buglist.cgi":
            rows = "".join('<tr><td><a href="show_bug.cgi?id={0}">{0}</a> {1}</td></tr>'.format(
                b["id"], html.escape(b["short_desc"])) for b in site.bugs
                if query.get("content", "").lower() in b["short_desc"].lower())
            return request.reply('<a href="query.cgi?format=advanced">Edit search</a><table>' + rows + "</table>")
        if name == "enter_bug.cgi" and query.get("product") == "Tabelas":
            return request.reply(
                '<form name="Create" method="post" action="post_bug.cgi">'
                '<input type="hidden" name="product" value="Tabelas">'
                + select("version", "0.9", "1.0") + select("component", "Reporter")
                + select("rep_platform", "PC") + select("op_sys", "Linux") + select("priority", "P3")
                + select("bug_severity", "normal") + select("target_milestone", "---")
                + '<input type="hidden" name="bug_status" value="NEW"><input name="qa_contact" value="">'
                '<input name="cc" value=""><input name="estimated_time" value="0.0">'
                '<input name="deadline" value=""><input name="bug_file_loc" value="http://">'
                '<input name="keywords" value=""><input name="dependson" value=""><input name="blocked" value="">'
                "</form>")
        if name == "show_bug.cgi":
            bug = site.bug(query.get("id"))
            if bug is None:
                return request.reply("no such bug")
            closed = '<input type="radio" name="knob" value="reopen">' if bug["status"] == "CLOSED" else ""
            return request.reply(
                '<form name="changeform" method="post" action="process_bug.cgi">'
                '<input type="hidden" name="form_name" value="process_bug">'
                '<input type="hidden" name="delta_ts" value="2024-06-03 12:00:00">'
                '<input type="hidden" name="longdesclength" value="1">'
                '<input type="hidden" name="id" value="{}"><input name="alias" value="">'.format(bug["id"])
                + '<input name="short_desc" value="' + html.escape(bug["short_desc"]) + '">'
                + select("product", "Tabelas") + select("component", "Reporter") + select("resolution", "FIXED")
                + '<input name="assigned_to" value="maria@lab.test"><textarea name="comment"></textarea>'
                + closed + "</form>")
        request.reply("unknown page", 404)

    def post(request, name, query, fields):
        if name == "enter_bug.cgi":
            if fields.get("Bugzilla_login") == user and fields.get("Bugzilla_password") == password:
                return request.reply("Select a product: Tabelas", cookie=True)
            return request.reply('Invalid login. <a href="relogin.cgi">Log in again</a>')
        if not request.logged_in():
            return request.reply('<a href="relogin.cgi">Log in again</a>')
        if name == "post_bug.cgi":
            bug = site.new_bug(dict(fields, status="NEW"))
            return request.reply('<input type="hidden" name="id" value="{0}">'
                                 '<a href="show_bug.cgi?id={0}">Bug {0}</a> has been added.'.format(bug["id"]))
        if name == "attachment.cgi":
            bug = site.bug(fields.get("bugid"))
            if bug is None or fields.get("action") != "insert":
                return request.reply("no such bug", 404)
            bug["attachment"] = fields.get("data")
            site.save()
            return request.reply("Attachment added to bug {}".format(bug["id"]))
        if name == "process_bug.cgi":
            bug = site.bug(fields.get("id"))
            if bug is None:
                return request.reply("no such bug")
            bug["short_desc"] = fields.get("short_desc", bug["short_desc"])
            bug["updated_with"] = sorted(fields)
            site.save()
            return request.reply('Changes submitted for <a href="show_bug.cgi?id={0}">bug {0}</a>'.format(bug["id"]))
        request.reply("unknown page", 404)

    serve(site, get, post)


if __name__ == "__main__":
    main()
