QUARN [title: "sort: a million pseudo-random integers"]

; The same linear congruential sequence as sort_ints.py, so both sort the same data.
b: copy []
x: 42
loop 1000000 [
    x: remainder x * 1103515245 + 12345 2147483648
    append b x
]
sort b
print [b/1 b/500000 b/1000000]
