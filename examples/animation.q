QUARN [Title: "A DRAW animation on a timer"]

; A face with a rate gets a time event at that rate; each one turns the hand a little and
; draws the face again.
angle: 0
hand: func [deg /local r] [
    r: 70
    as-pair 100 + to-integer r * sine deg 100 - to-integer r * cosine deg
]

view layout [
    h3 "Clock hand"
    clock: box 200x200 white rate 20 feel [
        engage: func [face action event] [
            if action = 'time [
                angle: angle + 6 // 360
                face/effect: reduce ['draw reduce [
                    'pen navy 'line-width 3 'fill-pen sky 'circle 100x100 90
                    'pen crimson 'line 100x100 hand angle
                    'fill-pen crimson 'circle 100x100 5
                ]]
                show face
            ]
        ]
    ]
    button "Stop" [unview]
    do [clock/feel/engage clock 'time none]
]
