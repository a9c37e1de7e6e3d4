QUARN [title: "objects: field reads and writes through paths"]

p: make object! [
    pos: make object! [x: 0 y: 0]
    hits: 0
]
loop 1000000 [
    p/pos/x: p/pos/x + 1
    p/pos/y: p/pos/y + 2
    p/hits: p/hits + 1
]
print p/pos/x
print p/pos/y
print p/hits
