# url: read a 100 MB body from a local HTTP server
import os
import urllib.request

with urllib.request.urlopen(os.environ["QUARN_BENCH_URL"]) as r:
    print(len(r.read()))
