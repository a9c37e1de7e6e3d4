# loop: integer arithmetic and comparisons


def main():
    n = 0
    acc = 0
    for _ in range(10000000):
        n = n + 1
        if n * 2 < 10000000:
            acc = acc + 3
        else:
            acc = acc - 1
    print(acc)


main()
