# blocks: append, iteration and indexed reads


def main():
    b = []
    for i in range(1, 1000001):
        b.append(i)
    total = 0
    for x in b:
        total = total + x
    print(total)
    total = 0
    for i in range(len(b)):
        total = total + b[i]
    print(total)


main()
