# strings: appending short strings and characters (a list of parts joined once,
# the usual way to build a long string)


def main():
    parts = []
    for _ in range(1000000):
        parts.append("ab")
        parts.append("c")
    s = "".join(parts)
    print(len(s))


main()
