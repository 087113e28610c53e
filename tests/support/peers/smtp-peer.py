#!/usr/bin/python3
"""A real SMTP server (aiosmtpd) on a free loopback port, for the delivery tests.

    smtp-peer.py FOLDER [--user USER --password PASSWORD] [--refuse-helo]
                 [--starttls CERT KEY | --tls CERT KEY]

Prints "PORT n" once it listens. Each message received is written to FOLDER as
message-N.eml, with message-N.txt holding the envelope (sender, recipients, login); each
QUIT adds a line to quits.txt.
With --refuse-helo the server answers 421 to HELO and EHLO. With --starttls it offers
STARTTLS and takes no mail before it; with --tls it speaks TLS from the first byte. The server ends when its
standard input closes (the test that started it ended) or on SIGTERM.
"""
import argparse
import asyncio
import os
import socket
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult


class Handler:
    def __init__(self, folder, refuse_helo):
        self.folder = folder
        self.refuse_helo = refuse_helo
        self.count = 0

    async def handle_HELO(self, server, session, envelope, hostname):
        if self.refuse_helo:
            return "421 Service not available, closing transmission channel"
        session.host_name = hostname
        return "250 {}".format(server.hostname)

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        if self.refuse_helo:
            return ["421 Service not available, closing transmission channel"]
        session.host_name = hostname
        return responses

    async def handle_QUIT(self, server, session, envelope):
        with open(os.path.join(self.folder, "quits.txt"), "a") as quits:
            quits.write("QUIT\n")
        return "221 Bye"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "message-{}".format(self.count))
        with open(base + ".eml", "wb") as message:
            message.write(envelope.original_content)
        login = session.auth_data.decode() if isinstance(session.auth_data, bytes) else ""
        with open(base + ".txt", "w") as info:
            info.write("from={}\nto={}\nlogin={}\n".format(envelope.mail_from, ",".join(envelope.rcpt_tos), login))
        return "250 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--refuse-helo", action="store_true")
    parser.add_argument("--starttls", nargs=2)
    parser.add_argument("--tls", nargs=2)
    arguments = parser.parse_args()

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (mechanism == "LOGIN" and auth_data.login.decode() == arguments.user
              and auth_data.password.decode() == arguments.password)
        return AuthResult(success=ok, auth_data=auth_data.login if ok else None)

    handler = Handler(arguments.folder, arguments.refuse_helo)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    loop = asyncio.new_event_loop()
    options = {}
    if arguments.user is not None:
        options = dict(authenticator=authenticate, auth_require_tls=False)
    context = None
    if arguments.starttls or arguments.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*(arguments.starttls or arguments.tls))
    if arguments.starttls:
        options.update(tls_context=context, require_starttls=True)
    loop.run_until_complete(loop.create_server(lambda: SMTP(handler, hostname="peer.test", **options), sock=listener,
                                               ssl=context if arguments.tls else None))
    print("PORT {}".format(listener.getsockname()[1]), flush=True)

    def watch_input():
        sys.stdin.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=watch_input, daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    main()
