#!/usr/bin/env python3
"""The scheme handlers against short servers written here, on 127.0.0.1: whois, finger and
daytime answer; a message sent with send arrives with its headers and its attachment; a POP
mailbox of three messages is read back; an FTP file is read, listed and written; over-long
lines and replies are refused; credentials never reach the output. Every peer stops at the end."""
import base64
import email
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading

from checks import check, summary
from peers import make_certificate

BINARY = os.path.abspath(sys.argv[1])
SECRET = "s3cr3t-pass"


def env_clean(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("Q2_") and "proxy" not in k.lower()}
    env.update(extra)
    return env


def run(code, timeout=60, **env):
    p = subprocess.run([BINARY, "--do", code], capture_output=True, timeout=timeout, env=env_clean(**env))
    return p.stdout.decode("latin-1").split("\n")[1:], p.stderr.decode("latin-1")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(handler):
    server = Server(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


class Lines(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write(text.encode("latin-1") + b"\r\n")

    def line(self):
        return self.rfile.readline(100000).decode("latin-1").rstrip("\r\n")


class Ask(Lines):
    """whois and finger: one question line, an answer, then the server closes."""
    def handle(self):
        self.send("about %s:\r\nline two" % self.line())


class Daytime(Lines):
    def handle(self):
        self.send("Mon Dec 14 12:00:00 2026")


class Endless(Lines):
    """Lines that never stop (or, as EndlessLine, a line that never ends)."""
    chunk = b"more\r\n" * 10000

    def handle(self):
        try:
            for _ in range(400):
                self.wfile.write(self.chunk)
        except OSError:
            pass


class EndlessLine(Endless):
    chunk = b"x" * 65536


mail_box = []


class Smtp(Lines):
    tls = None  # a server-side SSL context: STARTTLS offered
    secure = False

    def handle(self):
        self.send("220 test ESMTP")
        rcpts, sender = [], None
        while True:
            cmd = self.line()
            if not cmd:
                return
            verb = cmd.split(" ")[0].upper()
            if verb == "EHLO":
                offer = "250-STARTTLS\r\n" if self.tls and not self.secure else ""
                self.send("250-test\r\n%s250 SIZE 1000000" % offer)
            elif verb == "STARTTLS":
                self.send("220 go ahead")
                try:
                    self.request = self.tls.wrap_socket(self.request, server_side=True)
                except (ssl.SSLError, OSError):
                    return
                self.secure = True
                self.rfile = self.request.makefile("rb")
                self.wfile = self.request.makefile("wb", buffering=0)
            elif verb == "AUTH":
                self.send("235 ok" if self.secure else "538 encryption required")
            elif verb == "MAIL":
                sender, rcpts = cmd[10:].strip("<>"), []
                self.send("250 ok")
            elif verb == "RCPT":
                rcpts.append(cmd[8:].strip("<>"))
                self.send("250 ok")
            elif verb == "DATA":
                self.send("354 go on")
                data = []
                while True:
                    line = self.line()
                    if line == ".":
                        break
                    data.append(line[1:] if line.startswith(".") else line)
                mail_box.append((sender, list(rcpts), "\n".join(data), self.secure))
                self.send("250 queued")
            elif verb == "QUIT":
                self.send("221 bye")
                return
            else:
                self.send("500 what")


MESSAGES = ["Subject: one\r\n\r\nfirst body", "Subject: two\r\n\r\n.dotted line\r\nsecond",
            "Subject: three\r\n\r\nthird body"]


class Pop(Lines):
    def handle(self):
        self.send("+OK ready")
        user = None
        while True:
            cmd = self.line()
            verb, _, arg = cmd.partition(" ")
            if verb == "USER":
                user = arg
                self.send("+OK")
            elif verb == "PASS":
                self.send("+OK" if (user, arg) == ("ann", SECRET) else "-ERR no")
            elif verb == "STAT":
                self.send("+OK %d 300" % len(MESSAGES))
            elif verb == "RETR":
                body = MESSAGES[int(arg) - 1].replace("\r\n.", "\r\n..")
                self.send("+OK\r\n" + body + "\r\n.")
            elif verb == "QUIT" or not cmd:
                self.send("+OK bye")
                return
            else:
                self.send("-ERR unknown")


ftp_files = {"/pub/hello.txt": b"hello over ftp\r\nbinary \x00\xff"}


class Ftp(Lines):
    def handle(self):
        self.send("220 ftp ready")
        data_server = None
        while True:
            cmd = self.line()
            verb, _, arg = cmd.partition(" ")
            if verb == "USER":
                self.send("331 password")
            elif verb == "PASS":
                self.send("230 in")
            elif verb == "TYPE":
                self.send("200 binary")
            elif verb == "PASV":
                import socket
                data_server = socket.socket()
                data_server.bind(("127.0.0.1", 0))
                data_server.listen(1)
                p = data_server.getsockname()[1]
                # A hostile address: the client must still use the control connection's host.
                self.send("227 Entering Passive Mode (10,255,255,1,%d,%d)" % (p // 256, p % 256))
            elif verb in ("RETR", "LIST", "STOR"):
                conn = data_server.accept()[0]
                self.send("150 opening")
                if verb == "RETR":
                    conn.sendall(ftp_files.get(arg, b""))
                elif verb == "LIST":
                    conn.sendall("".join("-rw-r--r-- 1 ftp ftp %d Dec 14 %s\r\n" % (len(v), k.split("/")[-1])
                                         for k, v in sorted(ftp_files.items()) if k.startswith(arg)).encode())
                else:
                    got = b""
                    while True:
                        chunk = conn.recv(65536)
                        if not chunk:
                            break
                        got += chunk
                    ftp_files[arg] = got
                conn.close()
                self.send("226 done")
            elif verb == "QUIT" or not cmd:
                self.send("221 bye")
                return
            else:
                self.send("502 no")


class Imap(Lines):
    def handle(self):
        self.send("* OK IMAP ready")
        while True:
            cmd = self.line()
            if not cmd:
                return
            tag, verb, rest = (cmd.split(" ", 2) + [""])[:3]
            if verb == "LOGIN":
                self.send(tag + (" OK in" if rest == '"ann" "%s"' % SECRET else " NO bad"))
            elif verb == "CAPABILITY":
                self.send("* CAPABILITY IMAP4rev1\r\n%s OK" % tag)
            elif verb == "SELECT":
                self.send("* %d EXISTS\r\n* FLAGS ()\r\n%s OK selected %s" % (len(MESSAGES), tag, rest))
            elif verb == "FETCH":
                m = MESSAGES[int(rest.split(" ")[0]) - 1].encode()
                self.wfile.write(b"* %s FETCH (BODY[] {%d}\r\n%s)\r\n" % (rest.split(" ")[0].encode(), len(m), m))
                self.send(tag + " OK done")
            elif verb == "LOGOUT":
                self.send("* BYE\r\n%s OK bye" % tag)
                return
            else:
                self.send(tag + " BAD")


class Nntp(Lines):
    def handle(self):
        self.send("200 news ready")
        while True:
            cmd = self.line()
            if cmd == "LIST":
                self.send("215 groups\r\ncomp.lang.misc 10 1 y\r\nalt.test 3 1 y\r\n.")
            elif cmd == "LISTGROUP alt.test":
                self.send("211 3 1 3 alt.test\r\n1\r\n2\r\n3\r\n.")
            elif cmd.startswith("LISTGROUP"):
                self.send("411 no such group")
            else:
                self.send("205 bye")
                return


class Web(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        text = "%s %s|%s|%s" % (self.command, self.path, self.headers.get("X-Token", ""), body.decode("latin-1"))
        self.send_response(200)
        self.send_header("Content-Length", str(len(text)))
        self.end_headers()
        self.wfile.write(text.encode("latin-1"))

    do_GET = do_POST = answer


def main():
    ask, day, endless, endless_line = serve(Ask), serve(Daytime), serve(Endless), serve(EndlessLine)
    lines, err = run('probe read whois://example.com@127.0.0.1:%d probe read whois://127.0.0.1:%d/x.org '
                     'probe read finger://bob@127.0.0.1:%d probe read daytime://127.0.0.1:%d'
                     % (ask, ask, ask, day))
    check("whois (name@server and server/name), finger and daytime answer",
          lines[:4] == ['"about example.com:^M^/line two^M^/"', '"about x.org:^M^/line two^M^/"',
                        '"about bob:^M^/line two^M^/"', '"Mon Dec 14 12:00:00 2026^M^/"'], "\n".join(lines) + err)

    lines, err = run('foreach u [pop://a:b@127.0.0.1:%d whois://x@127.0.0.1:%d] [e: disarm try [read u] '
                     'print [e/type e/arg1]]' % (endless_line, endless))
    check("a line over 64 KB and a reply over the bound are errors, not memory",
          lines[:2] == ["access a reply line is too long", "access a reply is too long"], "\n".join(lines) + err)

    smtp = serve(Smtp)
    with tempfile.TemporaryDirectory() as d:
        attach = os.path.join(d, "data.bin")
        blob = bytes(range(256)) * 4
        with open(attach, "wb") as f:
            f.write(blob)
        lines, err = run(
            'set-net [me@here.org "127.0.0.1:%d"] '
            'send/subject/attach ann@x.org "Hello Ann^/.a dotted line^/bye" "Greetings" [%%%s] '
            'send/only [bob@y.org cy@z.org] "One for both" '
            'resend dee@w.org me@here.org "Subject: again^/^/resent body" print "sent"' % (smtp, attach))
        ok = lines[:1] == ["sent"] and len(mail_box) == 3
        if ok:
            sender, rcpts, text, _ = mail_box[0]
            msg = email.message_from_string(text)
            parts = msg.get_payload() if msg.is_multipart() else []
            body = parts[0].get_payload() if parts else ""
            data = base64.b64decode(parts[1].get_payload()) if len(parts) > 1 else b""
            ok = (sender == "me@here.org" and rcpts == ["ann@x.org"] and msg["Subject"] == "Greetings"
                  and msg["To"] == "ann@x.org" and msg["From"] == "me@here.org" and msg["X-QUARN"]
                  and body.replace("\r\n", "\n").startswith("Hello Ann\n.a dotted line\nbye")
                  and data == blob and parts[1].get_filename() == "data.bin"
                  and mail_box[1][1] == ["bob@y.org", "cy@z.org"] and mail_box[1][2].split("\n\n", 1)[1] == "One for both"
                  and max(len(l) for l in text.split("\n")) <= 998
                  and mail_box[2][1] == ["dee@w.org"] and "resent body" in mail_box[2][2])
        check("send: headers, dot-stuffing, MIME attachment; /only one message to all; resend",
              ok, "\n".join(lines) + err + repr(mail_box))

    # STARTTLS: taken when offered, the certificate verified (no quiet fall back to plain
    # text); the password goes only over TLS.
    with tempfile.TemporaryDirectory() as d:
        key, cert = make_certificate(d)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        tls_smtp = serve(type("TlsSmtp", (Smtp,), {"tls": ctx}))
        del mail_box[:]
        code = ('set-net [me@here.org "localhost:%d" none none none none "me" "%s"] '
                'e: try [send ann@x.org "over tls"] print either error? e [get in disarm e \'arg1] ["sent"]'
                % (tls_smtp, SECRET))
        lines, err = run(code)
        refused = lines[:1] and "certificate refused" in lines[0] and not mail_box
        lines2, err2 = run(code, SSL_CERT_FILE=cert)
        check("smtp STARTTLS: an untrusted certificate stops the send; a trusted one carries it, with the password",
              refused and lines2[:1] == ["sent"] and len(mail_box) == 1 and mail_box[0][3]
              and SECRET not in "".join(lines + lines2) + err + err2,
              "\n".join(lines + lines2) + err + err2)
        plain = serve(Smtp)
        lines, err = run('set-net [me@here.org "127.0.0.1:%d" none none none none "me" "%s"] '
                         'e: disarm try [send ann@x.org "x"] print e/arg1' % (plain, SECRET))
        check("smtp without TLS: the password is not sent",
              lines[:1] == ["the SMTP server offers no TLS: the password is not sent"], "\n".join(lines) + err)

    pop = serve(Pop)
    lines, err = run('m: read pop://ann:%s@127.0.0.1:%d probe length? m probe (third m) = "Subject: three^/^/third body^/" '
                     'probe "Subject: two^/^/.dotted line^/second^/" = read pop://ann:%s@127.0.0.1:%d/2 '
                     'e: disarm try [read pop://ann:wrong@127.0.0.1:%d] print [e/type e/arg1]'
                     % (SECRET, pop, SECRET, pop, pop), Q2_NET_TIMEOUT="5")
    check("pop: a mailbox of three messages, one message by number (dots undone), a refused login",
          lines[:4] == ["3", "true", "true", "access the server refused: -ERR no"] and SECRET not in "".join(lines) + err,
          "\n".join(lines) + err)
    lines, err = run('net-watch: true read pop://ann:%s@127.0.0.1:%d/1' % (SECRET, pop))
    check("pop: the trace shows the commands, never the password",
          any("PASS" not in l and "credentials" in l for l in lines) and SECRET not in "".join(lines) + err,
          "\n".join(lines) + err)

    ftp = serve(Ftp)
    lines, err = run('probe read ftp://127.0.0.1:%d/pub/hello.txt '
                     'write ftp://u:p@127.0.0.1:%d/pub/new.txt "written^/text" '
                     'print read ftp://127.0.0.1:%d/pub/' % (ftp, ftp, ftp))
    check("ftp: a file read (passive, the server's address ignored), a file written, a directory listed",
          lines[:1] == ['"hello over ftp^M^/binary ^@\xff"'] and ftp_files.get("/pub/new.txt") == b"written\ntext"
          and any(l.endswith("new.txt\r") for l in lines) and any(l.endswith("hello.txt\r") for l in lines),
          "\n".join(lines) + err + repr(ftp_files))

    imap, nntp = serve(Imap), serve(Nntp)
    lines, err = run('m: read imap://ann:%s@127.0.0.1:%d/INBOX probe length? m probe (second m) = '
                     '"Subject: two^M^/^M^/.dotted line^M^/second" '
                     'e: disarm try [read imap://ann:x@127.0.0.1:%d] print [e/type e/arg1]' % (SECRET, imap, imap))
    check("imap: the messages of a mailbox (literals read whole); a refused login",
          lines[:3] == ["3", "true", "access the server refused: a2 NO bad"] and SECRET not in "".join(lines) + err,
          "\n".join(lines) + err)
    lines, err = run('probe read nntp://127.0.0.1:%d probe read nntp://127.0.0.1:%d/alt.test '
                     'e: disarm try [read nntp://127.0.0.1:%d/no.group] print e/arg1' % (nntp, nntp, nntp))
    check("nntp: the group list, a group's article numbers, an unknown group",
          lines[:3] == ['["comp.lang.misc" "alt.test"]', "[1 2 3]", "the server refused: 411 no such group"],
          "\n".join(lines) + err)

    web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Web)
    threading.Thread(target=web.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/" % web.server_address[1]
    lines, err = run('probe read/custom %sp [post "a=1&b=2"] probe read/custom %sq [header [X-Token: "t1"]] '
                     'probe read/custom %sr [post "x" [X-Token: "t2"]] '
                     'e: disarm try [read/custom %ss [header [X-Token: "a^/Evil: 1"]]] print e/id'
                     % (base, base, base, base))
    check("http read/custom: a POST with its data, extra headers, both; a header with a line break refused",
          lines[:4] == ['"POST /p||a=1&b=2"', '"GET /q|t1|"', '"POST /r|t2|x"', "invalid-arg"],
          "\n".join(lines) + err)
    web.shutdown()
    return summary()


if __name__ == "__main__":
    sys.exit(main())
