QUARN [Title: "A tiny paint program"]

; Pressing and dragging over the canvas draws lines in the chosen colour; the strokes are a
; DRAW block that grows.
strokes: copy [pen 0.0.128 line-width 2 line 20x150 80x60 140x140 200x40 260x120]
ink: black
last-xy: none

view layout [
    across
    button "Black" 70 [ink: black] button "Red" 70 [ink: red] button "Blue" 70 [ink: blue]
    button "Clear" 70 [clear strokes show canvas] return
    canvas: box 300x200 white effect [draw strokes] feel [
        engage: func [face action event] [
            switch action [
                down [last-xy: event/offset]
                over [
                    if last-xy [
                        append strokes reduce ['pen ink 'line-width 2 'line last-xy event/offset]
                        last-xy: event/offset
                        show face
                    ]
                ]
                up away [last-xy: none]
            ]
        ]
    ]
]
