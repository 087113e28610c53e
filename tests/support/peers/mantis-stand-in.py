#!/usr/bin/python3
"""A stand-in for a Mantis bug tracker, for the delivery tests: no Mantis can run here, so
this small server answers the forms the reporter's Mantis steps read, with the same page
names and the same marks in the pages.

    mantis-stand-in.py BUGS_FILE USER PASSWORD

BUGS_FILE is a JSON list of bugs ({"id", "summary", "status", ...}); the stand-in reads it at
start and writes it back after every change. The pages live under /mantis/. Prints "PORT n"
once it listens; ends when its standard input closes, or on SIGTERM.
"""
import html
import sys

from stand_in_http import Site, serve

PROJECTS = {"1": "Outro", "3": "Tabelas"}


def main():
    bugs_file, user, password = sys.argv[1:4]
    site = Site(bugs_file, "MANTIS_STRING_COOKIE=4f2a9c")
    site.state.update(search="", project="")

    def options(selected):
        return "".join('<option value="{}"{}>{}</option>'.format(k, ' selected="selected"' if k == selected else "", v)
                       for k, v in PROJECTS.items())

    def get(request, name, query):
        if not request.logged_in():
            return request.reply('<form action="login.php">login</form>')
        if name == "login_select_proj_page.php":
            return request.reply('<select name="project_id">' + options(None) + "</select>")
        if name == "my_view_page.php":
            return request.reply('<select name="project_id">' + options(site.state["project"]) + "</select>")
        if name == "view_all_bug_page.php":
            rows = "".join('<tr><td><a href="bug_update_page.php?bug_id={0}">edit</a> {1}</td></tr>'.format(
                b["id"], html.escape(b["summary"])) for b in site.bugs
                if site.state["search"].lower() in b["summary"].lower())
            return request.reply('<input type="submit" name="reset_query_button" value="Reset"/><table>' + rows
                                 + "</table>")
        if name == "bug_report_advanced_page.php":
            return request.reply(
                '<form method="post" enctype="multipart/form-data" action="bug_report.php">'
                '<input type="hidden" name="m_id" value="0"/>'
                '<input type="hidden" name="project_id" value="{}"/>'
                '<select name="handler_id"><option value="0"></option><option value="5">maria</option></select>'
                '<select name="category"><option value="">(select)</option><option value="Crash">Crash</option>'
                '</select><select name="severity"><option value="10">feature</option>'
                '<option value="50" selected="selected">minor</option></select>'
                '<select name="priority"><option value="30" selected="selected">normal</option></select>'
                '<input name="platform" value="PC"/><input name="os" value="Linux"/>'
                '<input name="os_build" value="12"/><input name="build" value=""/>'
                '<input type="checkbox" name="report_stay" value="1"/>'
                '<input name="file" type="file" /></form>'.format(site.state["project"]))
        if name == "bug_update_page.php":
            bug = site.bug(query.get("bug_id"))
            if bug is None:
                return request.reply("no such bug")
            statuses = "".join('<option value="{0}"{1}>{0}</option>'.format(
                s, ' selected="selected"' if s == str(bug["status"]) else "") for s in ("10", "50", "80", "90"))
            return request.reply(
                '<input type="hidden" name="update_mode" value="1"/>'
                '<select name="severity"><option value="50" selected="selected">minor</option></select>'
                '<select name="status">' + statuses + "</select>"
                '<input name="summary" value="' + html.escape(bug["summary"]) + '"/>'
                '<textarea name="description">' + html.escape(bug.get("description", "")) + "</textarea>")
        request.reply("unknown page", 404)

    def post(request, name, query, fields):
        if name == "login.php":
            if fields.get("username") == user and fields.get("password") == password:
                return request.redirect(fields.get("return", "my_view_page.php"), cookie=True)
            return request.redirect("login_page.php?error=1")
        if not request.logged_in():
            return request.redirect("login_page.php")
        if name == "set_project.php":
            site.state["project"] = fields.get("project_id", "")
            return request.redirect("my_view_page.php")
        if name == "view_all_set.php":
            site.state["search"] = fields.get("search", "")
            return request.redirect("view_all_bug_page.php")
        if name == "bug_report.php":
            bug = site.new_bug(dict(fields, status=10))
            return request.reply('<a href="view.php?id={}">View</a>'.format(bug["id"]))
        if name == "bug_update.php":
            bug = site.bug(fields.get("bug_id"))
            if bug is None:
                return request.reply("no such bug")
            bug["summary"] = fields.get("summary", bug["summary"])
            bug["updated_with"] = sorted(fields)
            site.save()
            return request.reply('<a href="view.php?id={}">View</a>'.format(bug["id"]))
        request.reply("unknown page", 404)

    serve(site, get, post)


if __name__ == "__main__":
    main()
