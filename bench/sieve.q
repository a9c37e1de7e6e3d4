QUARN [title: "sieve: the primes below a million, flags in a block"]

n: 1000000
flags: array/initial n true
poke flags 1 false
i: 2
while [i * i <= n] [
    if pick flags i [
        j: i * i
        while [j <= n] [
            poke flags j false
            j: j + i
        ]
    ]
    i: i + 1
]
count: 0
i: 1
while [i <= n] [
    if pick flags i [count: count + 1]
    i: i + 1
]
print count
