QUARN [title: "loop: integer arithmetic and comparisons"]

n: 0
acc: 0
loop 10000000 [
    n: n + 1
    either n * 2 < 10000000 [acc: acc + 3] [acc: acc - 1]
]
print acc
