#!/usr/bin/env python3
"""URL and dns reads against real peers on 127.0.0.1: HTTP servers that answer an error
status with a body, a large body, an empty body or never answer; an HTTPS server whose certificate is made
here and trusted only through SSL_CERT_FILE; a refused port. Every peer stops at the end."""
import http.server
import os
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

from checks import check, summary
from peers import env_without_ca, make_certificate, refused_port

BINARY = os.path.abspath(sys.argv[1])
BIG = bytes(range(256)) * 20000  # 5 MB, every byte value


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, code, body, length=True):
        self.send_response(code)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/hello":
            self.reply(200, b"hello\r\nworld\n")
        elif self.path == "/agent":
            self.reply(200, self.headers.get("User-Agent", "").encode())
        elif self.path == "/big":
            self.reply(200, BIG)
        elif self.path == "/chunks":  # no length announced: read until the server closes
            self.close_connection = True
            self.reply(200, BIG[:300000], length=False)
        elif self.path == "/empty":
            self.reply(200, b"")
        elif self.path.startswith("/moved"):  # /moved-to/PATH goes there, /moved to /hello
            self.send_response(302)
            self.send_header("Location", self.path[len("/moved-to"):] if "-to/" in self.path else "/hello")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path.startswith("/status/"):
            self.reply(int(self.path[len("/status/"):]), b"an error page")
        else:
            self.reply(404, b"no such page")


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def silent_server():
    """Accepts connections and never answers."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    held = []

    def accept():
        while True:
            try:
                held.append(s.accept()[0])
            except OSError:
                return
    threading.Thread(target=accept, daemon=True).start()
    return s, held


def run(code, env=None, timeout=60):
    start = time.time()
    p = subprocess.run([BINARY, "--do", code], capture_output=True, timeout=timeout,
                       env=env or env_without_ca())
    lines = p.stdout.decode("latin-1").split("\n")[1:]  # after the banner
    return lines, p.stderr.decode("latin-1"), time.time() - start


def main():
    with tempfile.TemporaryDirectory() as d:
        http_port = serve(http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler))
        base = "http://127.0.0.1:%d" % http_port
        lines, err, _ = run(
            'probe read %s/hello probe read %s/agent probe read %s/missing '
            'probe read %s/empty probe read %s/moved' % ((base,) * 5))
        check("http: body bytes unchanged, user agent, 404 none!, empty body none!, redirect",
              lines[:5] == ['"hello^M^/world^/"', '"QUARN2-clone/1.0"', "none", "none",
                            '"hello^M^/world^/"'], "\n".join(lines) + err)

        # An error status is a failure, never data; redirects are followed to the final answer.
        statuses = [  # path, read gives, exists? gives
            ("/hello", '"hello^M^/world^/"', "true"),
            ("/empty", "none", "true"),
            ("/status/299", '"an error page"', "true"),
            ("/status/399", '"an error page"', "true"),
            ("/status/400", "none", "false"),
            ("/status/401", "none", "false"),
            ("/status/404", "none", "false"),
            ("/status/407", "none", "false"),
            ("/status/500", "none", "false"),
            ("/status/503", "none", "false"),
            ("/moved", '"hello^M^/world^/"', "true"),
            ("/moved-to/status/404", "none", "false"),
        ]
        code = " ".join("probe read %s%s probe exists? %s%s" % (base, p, base, p) for p, _, _ in statuses)
        lines, err, _ = run(code)
        for i, (path, read, exists) in enumerate(statuses):
            got = lines[2 * i:2 * i + 2]
            check("http status: %s gives %s, exists? %s" % (path, read, exists), got == [read, exists],
                  "%s %s" % (got, err))

        with open(os.path.join(d, "big.bin"), "wb") as f:
            f.write(BIG)
        lines, err, _ = run('write/binary %%%s/got.bin to-binary read %s/big write/binary %%%s/chunks.bin '
                            'to-binary read %s/chunks' % (d, base, d, base))
        got = open(os.path.join(d, "got.bin"), "rb").read() if os.path.exists(os.path.join(d, "got.bin")) else b""
        chunks = open(os.path.join(d, "chunks.bin"), "rb").read() if os.path.exists(os.path.join(d, "chunks.bin")) else b""
        check("http: a 5 MB body and a body without a length arrive byte for byte",
              got == BIG and chunks == BIG[:300000], "%d %d bytes %s" % (len(got), len(chunks), err))

        lines, err, took = run('probe read http://127.0.0.1:%d/ probe read gopher://127.0.0.1:%d/big '
                               'probe read file:///etc/hostname probe read http://'
                               % (refused_port(), http_port))
        check("refused port, a scheme with no handler, file:// and a bad URL give none! at once",
              lines[:4] == ["none"] * 4 and took < 10, "\n".join(lines) + err)

        s, held = silent_server()
        lines, err, took = run('probe read http://127.0.0.1:%d/' % s.getsockname()[1],
                               env=env_without_ca(Q2_NET_TIMEOUT="2"))
        check("a server that never answers gives none! within the lowered timeout",
              lines[:1] == ["none"] and took < 15, "%s %.1fs %s" % (lines, took, err))
        s.close()
        for c in held:
            c.close()

        key, cert = make_certificate(d)
        tls = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        tls.socket = ctx.wrap_socket(tls.socket, server_side=True)
        tls_port = serve(tls)
        url = "https://127.0.0.1:%d/agent" % tls_port
        lines, err, _ = run("probe read " + url)
        check("https: a certificate nobody trusts gives none!", lines[:1] == ["none"], "\n".join(lines) + err)
        lines, err, _ = run("probe read " + url, env=env_without_ca(SSL_CERT_FILE=cert))
        check("https: trusted through SSL_CERT_FILE", lines[:1] == ['"QUARN2-clone/1.0"'], "\n".join(lines) + err)
        lines, err, _ = run("probe read https://localhost:%d/hello" % tls_port,
                            env=env_without_ca(SSL_CERT_FILE=cert))
        check("https: by the host name the certificate names", lines[:1] == ['"hello^M^/world^/"'],
              "\n".join(lines) + err)

        lines, err, _ = run('probe read dns://localhost probe read dns://127.0.0.1 probe read dns:// '
                            'probe read DNS://no-such-host.invalid')
        check("dns: numeric address, a number given back, the host name, none! for an unknown name",
              lines[:4] == ['"127.0.0.1"', '"127.0.0.1"', '"%s"' % socket.gethostname(), "none"],
              "\n".join(lines) + err)

        # Ctrl-C stops a read that would wait for ever (the console keeps going).
        p = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, env=env_without_ca())
        s, held = silent_server()
        p.stdin.write(b"read http://127.0.0.1:%d/\n" % s.getsockname()[1])
        p.stdin.flush()
        time.sleep(1.5)
        p.send_signal(signal.SIGINT)
        time.sleep(0.5)
        out, _ = p.communicate(b"1 + 1\n", timeout=20)
        text = out.decode("latin-1")
        check("Ctrl-C stops a URL read", "interrupted" in text and "== 2" in text, text)
        s.close()
    return summary()


if __name__ == "__main__":
    sys.exit(main())
