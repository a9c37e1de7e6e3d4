QUARN [Title: "Events through the dispatch: timer ticks to a handler, pointer moves through three levels"]

; The window system is the in-memory one, so only our own dispatch and the handlers run.
set-env "Q2_HEADLESS" "1"
ticks: moves: 0
leaf: make object! [offset: 10x10 size: 20x20 feel: make object! [engage: func [f a e] [moves: moves + 1]]]
middle: make object! [offset: 10x10 size: 60x60 pane: reduce [leaf]]
canvas: make object! [offset: 0x0 size: 100x100 pane: reduce [middle]]
window: make object! [
    offset: 0x0 size: 100x100 rate: 1000 pane: reduce [canvas]
    feel: make object! [engage: func [f a e] [ticks: ticks + 1]]
]
view/new window
loop 1000 [simulate window [tick 100]]
loop 4000 [simulate window [move 25x25 move 26x26 move 27x27 move 28x28 move 29x29]]
unview
print [ticks moves]
