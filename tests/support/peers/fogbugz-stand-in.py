#!/usr/bin/python3
"""A stand-in for a FogBugz tracker, for the delivery tests: no FogBugz can run here, so this
small server answers the forms of "default.asp" that the reporter's FogBugz steps read.

    fogbugz-stand-in.py BUGS_FILE USER PASSWORD

BUGS_FILE is a JSON list of cases ({"id", "sTitle", "status", ...}), written back after every
change; a case whose status is "closed" answers an edit with its release notes. Prints
"PORT n" once it listens; ends when its standard input closes, or on SIGTERM.
"""
import html
import sys

from stand_in_http import Site, serve


def main():
    bugs_file, user, password = sys.argv[1:4]
    site = Site(bugs_file, "fbSession=19cd")

    def select(name, options, selected):
        return '<select name="{}">'.format(name) + "".join(
            '<option value="{}"{}>{}</option>'.format(value, " selected" if value == selected else "", text)
            for value, text in options) + "</select>"

    def case_form(case):
        number = case["id"] if case else 0
        title = html.escape(case["sTitle"]) if case else ""
        return ('<form method="post" enctype="multipart/form-data" action="default.asp?pre=preSubmitBug">'
                '<input type="hidden" name="command" value="{}">'
                '<input type="hidden" name="dtTimeStamp" value="2024-06-03">'
                '<input type="hidden" name="ixBug" value="{}">'
                '<input type="hidden" name="ixBugEventLatest" value="1">'
                '<input type="hidden" name="ixPersonLastOwner" value="2">'
                '<input type="hidden" name="ixDiscussTopic" value="0">'
                '<input type="hidden" name="ixScreenshot" value="0">'
                '<input type="hidden" name="sOriginalTitle" value="{}">'
                '<input name="sTitle" value="{}"><input name="sEvent" value="">'.format(
                    "edit" if case else "new", number, title, title)
                + select("ixProject", [("4", "Tabelas"), ("5", "Outro")], "5")
                + select("ixArea", [("11", "Tabelas: Crash"), ("12", "Outro: Misc")], "12")
                + select("ixPersonAssignedTo", [("2", "Maria"), ("3", "Rui")], "3")
                + select("ixCategory", [("1", "Bug")], "1") + select("ixFixFor", [("1", "Undecided")], "1")
                + select("ixPriority", [("1", "Must Fix"), ("3", "Normal")], "3")
                + '<input name="sDueDate" value=""><input name="sDueTime" value="">'
                '<input name="hrsCurrEstNew" value=""><input name="hrsElapsedNew" value="0">'
                '<input type="submit" name="OK" value="OK"></form>')

    def get(request, name, query):
        if name != "default.asp" or not request.logged_in():
            return request.reply("Log on")
        if query.get("pre") == "preSearch":
            rows = "".join('<tr><td><a href="default.asp?pgx=EV&amp;ixBug={0}">{0}</a> {1}</td></tr>'.format(
                b["id"], html.escape(b["sTitle"])) for b in site.bugs
                if query.get("searchFor", "").lower() in b["sTitle"].lower())
            return request.reply('<a href="default.asp?pg=pgList&amp;searchFor=x">again</a><table>' + rows
                                 + "</table>")
        if query.get("command") == "new":
            return request.reply(case_form(None))
        if query.get("command") == "edit":
            case = site.bug(query.get("ixBug"))
            return request.reply(case_form(case) if case else "no such case")
        request.reply("unknown page", 404)

    def post(request, name, query, fields):
        if name != "default.asp":
            return request.reply("unknown page", 404)
        if fields.get("pre") == "preLogon":
            if fields.get("sPerson") == user and fields.get("sPassword") == password:
                site.state["extra"] = fields.get("ID", "")
                return request.reply('<a href="default.asp?pre=preLogOff">Log off</a>', cookie=True)
            return request.reply("Incorrect password")
        if not request.logged_in() or query.get("pre") != "preSubmitBug":
            return request.reply("Log on")
        if fields.get("ixBug", "0") == "0":
            case = site.new_bug(dict(fields, status="open", logonExtraId=site.state.get("extra", "")))
        else:
            case = site.bug(fields["ixBug"])
            if case is None:
                return request.reply("no such case")
            if case["status"] == "closed":
                return request.reply('<a href="default.asp?pg=pgEditReleaseNotes">Release notes</a>')
            case["sTitle"] = fields.get("sTitle", case["sTitle"])
            case["updated_with"] = sorted(fields)
            site.save()
        request.reply('<a href="default.asp?command=resolve&amp;ixBug={}">Resolve</a>'.format(case["id"]))

    serve(site, get, post)


if __name__ == "__main__":
    main()
