#!/usr/bin/env python3
"""A TLS endpoint on 127.0.0.1 with a certificate nobody trusts, for the upload test that certificates
are verified. Usage: tls_endpoint.py CERT KEY RECORD. Prints its port on the first line, serves at most
one connection for at most 20 seconds, and writes to RECORD whether an HTTP request arrived."""
import socket
import ssl
import sys

cert, key, record = sys.argv[1:4]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(1)
listener.settimeout(20)
print(listener.getsockname()[1], flush=True)

outcome = "no connection"
try:
    connection, _ = listener.accept()
    connection.settimeout(10)
    try:
        with context.wrap_socket(connection, server_side=True) as secure:
            data = secure.recv(65536)
            outcome = "request" if data else "handshake only"
            secure.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    except (ssl.SSLError, OSError):
        outcome = "handshake refused"
except socket.timeout:
    pass

with open(record, "w") as out:
    out.write(outcome)
