# append: a million values through list.append and a function of the same shape


def put_last(target, item):
    target.append(item)
    return target


def main():
    b = []
    for i in range(1, 1000001):
        b.append(i)
    print(len(b))
    c = []
    for i in range(1, 1000001):
        put_last(c, i)
    print(len(c))


main()
