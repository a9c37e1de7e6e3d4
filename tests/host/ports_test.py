#!/usr/bin/env python3
"""Network ports against real peers on 127.0.0.1: connecting, listening and accepting,
sending and receiving, waiting on several ports, errors; TLS with a certificate made here;
the echo and web server examples under 100 concurrent clients. Every peer stops at the end."""
import concurrent.futures
import os
import random
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time

from checks import check, summary
from peers import env_without_ca, make_certificate, refused_port

BINARY = os.path.abspath(sys.argv[1])
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def run(code, env=None, timeout=60):
    p = subprocess.run([BINARY, "--do", code], capture_output=True, timeout=timeout,
                       env=env or env_without_ca())
    out = p.stdout.decode("latin-1").split("\n")[1:]  # after the banner
    return out, p.stderr.decode("latin-1")


class Echo(socketserver.BaseRequestHandler):
    def handle(self):
        while True:
            data = self.request.recv(65536)
            if not data:
                return
            self.request.sendall(data)


class Greeter(socketserver.BaseRequestHandler):
    """Says one line, then closes: the end of the stream after data."""
    def handle(self):
        self.request.sendall(b"hi there\r\n")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(handler, tls_files=None):
    server = Server(("127.0.0.1", 0), handler)
    if tls_files:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(tls_files[1], tls_files[0])
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def start_example(name, cwd):
    """Starts an example server on a free port; answers the process and its port."""
    p = subprocess.Popen([BINARY, "-q", os.path.join(EXAMPLES, name)], cwd=cwd, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, env=env_without_ca(PORT="0"))
    while True:
        line = p.stdout.readline().decode("latin-1")
        if not line or line.startswith("Listening on port"):
            break
    return p, int(line.split()[-1]) if line else 0


def echo_client(port, payload):
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        def send():
            for i in range(0, len(payload), 4096):
                s.sendall(payload[i:i + 4096])
        sender = threading.Thread(target=send)
        sender.start()
        got = bytearray()
        while len(got) < len(payload):
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
        sender.join()
    return bytes(got) == payload


def http_get(port, path):
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        s.sendall(b"GET /%s HTTP/1.0\r\nHost: x\r\n\r\n" % path.encode())
        got = bytearray()
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return bytes(got)
            got += chunk


def check_tcp():
    echo = serve(Echo)
    greeter = serve(Greeter)
    lines, err = run(
        'p: open tcp://127.0.0.1:%d probe port? p probe p/scheme probe p/port-id '
        'insert p "ping^/" write p #{0001FF} probe read p '
        'insert p "abcdef" wait p probe copy/part p 4 probe copy p '
        'insert p [1 2] probe copy p close p probe p/state probe port? p '
        'g: open tcp://127.0.0.1:%d probe copy g wait g probe copy g close g' % (echo, greeter))
    check("tcp: connect, insert/write, read/copy (/part), a block formed, end of stream none!, close",
          lines[:11] == ["true", "tcp", str(echo), '"ping^/^@^A\xff"', '"abcd"', '"ef"', '"1 2"', "none",
                         "true", '"hi there^M^/"', "none"], "\n".join(lines) + err)

    lines, err = run('p: open/binary tcp://127.0.0.1:%d insert p "x" probe copy p close p' % echo)
    check("tcp: open/binary receives binary!", lines[:1] == ["#{78}"], "\n".join(lines) + err)

    # A listening port: a client of ours connects, the script accepts it with first and
    # with wait, and answers.
    script = ('l: open tcp://:0 print l/port-id '
              'c: first l probe copy c insert c "one" close c '
              'probe same? l wait [l 5] c: first l probe copy c insert c "two" close c '
              'probe wait [l 0.2] close l')
    p = subprocess.Popen([BINARY, "--do", script], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         env=env_without_ca())
    p.stdout.readline()
    port = int(p.stdout.readline())
    answers = []
    for word in (b"first", b"second"):
        with socket.create_connection(("127.0.0.1", port), timeout=20) as s:
            s.sendall(word)
            answers.append(s.recv(100))
    out = p.communicate(timeout=30)[0].decode("latin-1").split("\n")
    check("tcp: listen on a free port, accept with first and with wait, time-out none!",
          answers == [b"one", b"two"] and out[:4] == ['"first"', "true", '"second"', "none"],
          "%s %s" % (answers, out))

    # wait on several ports answers the one with data; a time alone passes.
    lines, err = run(
        'a: open tcp://127.0.0.1:%d b: open tcp://127.0.0.1:%d insert b "b!" '
        'probe same? b wait [a b 5] probe copy b probe wait [a b 1.5]' % (echo, echo))
    check("wait [a b 5] answers the ready port; nothing ready: none! after the time",
          lines[:3] == ["true", '"b!"', "none"], "\n".join(lines) + err)
    start = time.time()
    lines, err = run('a: open tcp://127.0.0.1:%d probe wait [a 0.5]' % echo)
    took = time.time() - start
    check("wait [a 0.5] lasts about half a second", lines[:1] == ["none"] and 0.45 < took < 5,
          "%s %.2fs" % (lines, took))

    lines, err = run(
        'foreach url [tcp://127.0.0.1:%d tcp://no-such-host.invalid:80 tcp://127.0.0.1 tcp://:99999 '
        'ssl://:443 tcp://u:secret@127.0.0.1:1] [e: disarm try [open url] print [e/type e/id e/arg1]] '
        'p: open tcp://127.0.0.1:%d close p e: disarm try [insert p "x"] print [e/type e/id] '
        'print mold words-of open http://127.0.0.1:1' % (refused_port(), echo))
    check("errors: refused, unknown host, no port number, bad port; a closed port is not open; "
          "other schemes still give a plain object",
          lines[0] == "access no-connect 127.0.0.1:%s" % lines[0].split(":")[-1]
          and lines[1] == "access no-dns no-such-host.invalid"
          and lines[2].startswith("access cannot-open tcp://127.0.0.1")
          and lines[3].startswith("access cannot-open tcp://:99999")
          and lines[4].startswith("access cannot-open ssl://:443")
          and lines[5] == "access cannot-open tcp://127.0.0.1:1" and "secret" not in "\n".join(lines)
          and lines[6] == "access not-open" and lines[7] == "[feel spec state data]",
          "\n".join(lines) + err)

    # Ctrl-C stops a wait on a port that never gets data; the console goes on.
    p = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, env=env_without_ca())
    p.stdin.write(b"l: open tcp://:0\nwait l\n")
    p.stdin.flush()
    time.sleep(1.5)
    p.send_signal(signal.SIGINT)
    time.sleep(0.5)
    out, _ = p.communicate(b"1 + 1\n", timeout=20)
    text = out.decode("latin-1")
    check("Ctrl-C stops a wait on a port", "interrupted" in text and "== 2" in text, text)


def check_tls(d):
    key, cert = make_certificate(d)
    port = serve(Echo, (key, cert))
    code = ('either error? e: try [p: open ssl://%s:%d] [e: disarm e print [e/id e/arg1]] '
            '[insert p "secure" probe copy p close p]')
    lines, err = run(code % ("127.0.0.1", port))
    check("tls: a certificate nobody trusts is refused, naming the host",
          lines[0].startswith("no-connect 127.0.0.1 (certificate refused"),
          "\n".join(lines) + err)
    lines, err = run(code % ("localhost", port), env=env_without_ca(SSL_CERT_FILE=cert))
    check("tls: trusted through SSL_CERT_FILE, by name", lines[:1] == ['"secure"'], "\n".join(lines) + err)
    lines, err = run(code % ("127.0.0.1", port), env=env_without_ca(SSL_CERT_FILE=cert))
    check("tls: trusted through SSL_CERT_FILE, by address", lines[:1] == ['"secure"'], "\n".join(lines) + err)
    # The certificate names localhost and 127.0.0.1: another name for the same server fails.
    other = socket.gethostname()
    lines, err = run(code % (other, port), env=env_without_ca(SSL_CERT_FILE=cert))
    check("tls: a certificate for another host name is refused",
          lines[0].startswith("no-connect %s (certificate refused" % other)
          or lines[0].startswith("no-connect %s:" % other), "\n".join(lines) + err)


def check_examples(d):
    clients = 100
    p, port = start_example("echo-server.q", d)
    rng = random.Random(7)
    payloads = [bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 200000))) for _ in range(clients)]
    with concurrent.futures.ThreadPoolExecutor(clients) as pool:
        results = list(pool.map(lambda b: echo_client(port, b), payloads))
    p.kill()
    p.wait()
    check("echo example: 100 concurrent clients get back every byte they sent",
          port and results.count(True) == clients, "%d of %d" % (results.count(True), clients))

    page = bytes(rng.getrandbits(8) for _ in range(30000))
    with open(os.path.join(d, "page.bin"), "wb") as f:
        f.write(page)
    p, port = start_example("web-server.q", d)
    expect = b"HTTP/1.0 200 OK\r\nContent-Length: 30000\r\n\r\n" + page
    with concurrent.futures.ThreadPoolExecutor(clients) as pool:
        answers = list(pool.map(lambda _: http_get(port, "page.bin"), range(clients)))
    missing = http_get(port, "../etc/passwd")
    p.kill()
    p.wait()
    check("web example: 100 concurrent clients get the whole file; no way out of its directory",
          answers.count(expect) == clients and missing.startswith(b"HTTP/1.0 404"),
          "%d of %d; %r" % (answers.count(expect), clients, missing[:40]))


def main():
    with tempfile.TemporaryDirectory() as d:
        check_tcp()
        check_tls(d)
        check_examples(d)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
