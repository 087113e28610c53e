#!/usr/bin/python3
"""A real HTTP or HTTPS server (Python's http.server) on a free loopback port, for the
delivery tests.

    http-peer.py FOLDER [--cert CERT --key KEY]

Prints "PORT n" once it listens. Each request is written to FOLDER as request-N.txt: the
request line, the headers, an empty line and the body. A POST to a path that ends in
"/missing" is answered 404 Not Found, to "/moved" 302 with a Location; every other one
200. The server ends when its standard input closes, or on SIGTERM.
"""
import argparse
import http.server
import os
import ssl
import sys
import threading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    arguments = parser.parse_args()
    count = [0]
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            with lock:
                count[0] += 1
                name = os.path.join(arguments.folder, "request-{}.txt".format(count[0]))
            with open(name, "wb") as request:
                request.write(self.requestline.encode() + b"\r\n")
                for name, value in self.headers.items():
                    request.write("{}: {}\r\n".format(name, value).encode())
                request.write(b"\r\n")
                request.write(body)
            if self.path.endswith("/missing"):
                self.send_response(404, "Not Found")
            elif self.path.endswith("/moved"):
                self.send_response(302, "Found")
                self.send_header("Location", "/elsewhere")
            else:
                self.send_response(200, "OK")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if arguments.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(arguments.cert, arguments.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT {}".format(server.server_address[1]), flush=True)

    def watch_input():
        sys.stdin.read()
        server.shutdown()

    threading.Thread(target=watch_input, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
