#!/usr/bin/env -S quarn-view -q
QUARN [
    Title: "A GUI test: a counter window driven without a display"
    Usage: "Q2_HEADLESS=1 quarn-view -q examples/test-counter.q"
]

; The window under test: a number, a button that adds one, F5 that starts again.
count: 0
shown: make object! [text: "0" offset: 10x10 size: 100x30 color: 255.255.255]
plus: make object! [
    text: "+1" offset: 10x50 size: 100x30 color: 0.160.0
    action: func [face value] [
        count: count + 1
        shown/text: form count
        show shown
    ]
]
window: make object! [
    text: "Counter" offset: 100x100 size: 120x90 pane: reduce [shown plus]
    feel: make object! [
        detect: func [face event] [
            if all [event/type = 'key event/key = 'f5] [
                count: 0
                shown/text: "0"
                show shown
                return none         ; taken: nothing else sees the key
            ]
            event                   ; every other event goes on
        ]
    ]
]

; The test: act as the user would, then look at the faces and at the pixels.
check: func [what ok] [
    if not ok [print ["FAILED:" what] quit/return 1]
]
pixel: func [image xy] [pick image xy/y * image/size/x + xy/x + 1]   ; red.green.blue.alpha

view/new window
simulate window [click plus click plus]
check "two clicks count two" shown/text = "2"
simulate window [key f5]
check "F5 starts again" all [count = 0 shown/text = "0"]
simulate window [click 60x65]       ; a point on the button, in window coordinates
check "a click by position" count = 1
picture: window-image window
check "the button is green" (pixel picture 15x75) = 0.160.0.0
simulate window [close]
check "closing takes the window away" empty? system/view/screen-face/pane
print "counter: every check passed"
