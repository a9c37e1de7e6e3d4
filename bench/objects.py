# objects: attribute reads and writes through nested objects


class Pos:
    def __init__(self):
        self.x = 0
        self.y = 0


class Player:
    def __init__(self):
        self.pos = Pos()
        self.hits = 0


def main():
    p = Player()
    for _ in range(1000000):
        p.pos.x = p.pos.x + 1
        p.pos.y = p.pos.y + 2
        p.hits = p.hits + 1
    print(p.pos.x)
    print(p.pos.y)
    print(p.hits)


main()
