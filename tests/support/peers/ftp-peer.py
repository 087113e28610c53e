#!/usr/bin/python3
"""A real FTP server (pyftpdlib) on a free loopback port, for the delivery tests.

    ftp-peer.py FOLDER USER PASSWORD

Prints "PORT n" once it listens. The user may write into FOLDER (its home). The server
ends when its standard input closes, or on SIGTERM.
"""
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    folder, user, password = sys.argv[1:4]
    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, folder, perm="elradfmw")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.masquerade_address = "127.0.0.1"
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT {}".format(server.address[1]), flush=True)

    def watch_input():
        sys.stdin.read()
        server.close_all()

    threading.Thread(target=watch_input, daemon=True).start()
    try:
        server.serve_forever(handle_exit=False)
    except Exception:
        pass


if __name__ == "__main__":
    main()
