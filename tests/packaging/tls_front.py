#!/usr/bin/python3
"""TLS front for the stand-in game service: accepts HTTPS on --port and passes each connection's
bytes both ways to the plain-HTTP stand-in at --to. Standard library only; creates --ready-file
once it listens. Exits on SIGTERM."""

import argparse
import signal
import socket
import ssl
import sys
import threading


def pipe(src, dst):
    try:
        while data := src.recv(65536):
            dst.sendall(data)
    except OSError:
        pass
    finally:
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(conn, context, backend):
    try:
        tls = context.wrap_socket(conn, server_side=True)
        plain = socket.create_connection(backend)
    except (OSError, ssl.SSLError):
        conn.close()
        return
    threading.Thread(target=pipe, args=(plain, tls), daemon=True).start()
    pipe(tls, plain)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--port", type=int, default=443)
    ap.add_argument("--to", type=int, required=True, help="the stand-in's port on 127.0.0.1")
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--ready-file", required=True)
    args = ap.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    listener = socket.create_server(("127.0.0.1", args.port))
    open(args.ready_file, "w").close()
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, context, ("127.0.0.1", args.to)),
                         daemon=True).start()


if __name__ == "__main__":
    main()
