QUARN [
    Title: "Graphics"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 4-graphics
    File: %4-graphics.q
]

; The face every face is made from: where it is, what it shows, and how it reacts.
system/standard/face: face: make object! [
    type: 'face
    offset: 0x0
    size: 100x100
    span: none
    pane: copy []
    text: copy ""
    color: none          ; clear: what is behind shows through, and black text reads on it
    image: none
    effect: none
    data: none
    edge: make object! [color: 200.200.200 image: none effect: none size: 2x2]
    font: make object! [
        name: "sans" style: none size: 12 color: 0.0.0 offset: 2x2 space: 0x0
        align: 'center valign: 'middle shadow: none
    ]
    para: make object! [origin: 2x2 margin: 2x2 indent: 0x0 tabs: 40 wrap?: true scroll: 0x0]
    feel: make object! [redraw: detect: over: engage: none]
    saved-area: none
    rate: none
    show?: true
    options: none
    parent-face: none
    old-offset: none
    old-size: none
    line-list: none
    changes: none
    face-flags: 0
    action: none
]
