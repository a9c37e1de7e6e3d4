# sieve: the primes below a million, flags in a list


def main():
    n = 1000000
    flags = [True] * (n + 1)
    flags[0] = flags[1] = False
    i = 2
    while i * i <= n:
        if flags[i]:
            j = i * i
            while j <= n:
                flags[j] = False
                j = j + i
        i = i + 1
    count = 0
    i = 1
    while i <= n:
        if flags[i]:
            count = count + 1
        i = i + 1
    print(count)


main()
