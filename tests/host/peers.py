"""What the host tests need of their peers: a clean environment, a port nobody listens on,
a certificate made for 127.0.0.1 and localhost."""
import os
import socket
import subprocess


def env_without_ca(**extra):
    """The environment without trusted-certificate settings, Q2_ switches or proxies."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("SSL_CERT_FILE", "SSL_CERT_DIR") and not k.startswith("Q2_")
           and "proxy" not in k.lower()}
    env.update(extra)
    return env


def refused_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def make_certificate(d):
    """A self-signed certificate for 127.0.0.1 and localhost, written in d: (key, cert)."""
    key, cert = os.path.join(d, "key.pem"), os.path.join(d, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-keyout", key, "-out", cert, "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return key, cert
