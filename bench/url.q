QUARN [title: "url: read a 100 MB body from a local HTTP server"]

print length? read to-url get-env "QUARN_BENCH_URL"
