# sort: a million pseudo-random integers (the sequence of sort_ints.q)


def main():
    b = []
    x = 42
    for _ in range(1000000):
        x = (x * 1103515245 + 12345) % 2147483648
        b.append(x)
    b = sorted(b)
    print(b[0], b[499999], b[999999])


main()
