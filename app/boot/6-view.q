QUARN [
    Title: "Dada and VID"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 6-view
    File: %6-view.q
]

init-view-system: native ["Makes system/view when it is missing"]
show: native ["Shows a face, its window or the windows of the screen face" face [object! block!]]
hide: native ["Hides a face" value /show]
size-text: native ["Size of a face's text" face [object!]]
textinfo: native ["Facts about a line of a face's text" face [object!] line-info [object!] line]
offset-to-caret: native ["The text position at a point of a face" face [object!] offset [pair!]]
caret-to-offset: native ["The point of a text position in a face" face [object!] offset]
local-request-file: native ["Asks for file names" parms [block!]]
rgb-to-hsv: native ["Colour as hue, saturation and value" rgb [tuple!]]
hsv-to-rgb: native ["Colour from hue, saturation and value" hsv [tuple!]]

view?: quarn-view?: true
view-root: what-dir

init-view-system
system/view: make system/view [
    ; The root of all windows: each face in its pane is one window.
    screen-face: make either object? system/standard/face [system/standard/face] [object!] [
        type: 'face
        offset: 0x0
        size: 1024x768
        text: "Screen"
        pane: []
        color: none
        feel: none
        focal-face: none
    ]
    event-port: none
    debug: false
    ; Text editing and pop-ups: which face has the keyboard, which windows float.
    focal-face: none
    caret: none
    highlight-start: highlight-end: none
    pop-face: none
    pop-list: []
    ; The layout dialect: filled by the desktop text.
    vid: make object! [
        styles: none
        facet-words: []
        vid-feel: none
        verbose: false
    ]
]

; A window stays open until the event loop ends: the loop runs while any window is.
event-loop: make object! [
    native-loop: :do-events
    run: func ["Processes window events until every window is closed"] [native-loop]
]
set 'do-events get in event-loop 'run
unset 'event-loop

set 'open-events func ["Prepares the event port"] [
    if none? system/view/event-port [system/view/event-port: make object! [state: none awake: none]]
    system/view/event-port
]

set 'view func [
    "Shows a window face (or a layout block) and, unless /new, waits for its events"
    view-face [object! block!] "The window face, or a layout block to make it from"
    /new "Another window beside the open ones"
    /offset "Places the window" xy [pair!] "Where the window goes on the screen"
    /options "Sets window options" opts "Window options such as resize"
    /title "Sets the title" text [string!] "The window's title"
    /local screen
][
    screen: system/view/screen-face
    if block? view-face [view-face: layout view-face]
    if not object? view-face [return none]
    if offset [view-face/offset: xy]
    if options [view-face/options: opts]
    if title [view-face/text: text]
    if not find screen/pane view-face [
        either any [new empty? screen/pane] [append screen/pane view-face] [change screen/pane view-face]
    ]
    show screen
    if not new [do-events]
    view-face
]

set 'unview func [
    "Closes the newest window, or the given or all windows"
    /all "Every window"
    /only face [object!] "That window"
    /local pane at
][
    pane: system/view/screen-face/pane
    either only [
        if at: find pane face [remove at]
    ] [
        either all [clear pane] [if not empty? pane [remove back tail pane]]
    ]
    show system/view/screen-face
    none
]

set 'show-popup func [
    "Shows a face as a pop-up window"
    face [object!]
    /window window-face [object!] "The window the pop-up belongs to"
    /away "Closes when the pointer goes away"
][
    if not find system/view/pop-list face [insert system/view/pop-list face]
    system/view/pop-face: face
    if not find system/view/screen-face/pane face [append system/view/screen-face/pane face]
    show system/view/screen-face
    face
]

set 'hide-popup func [
    "Closes the newest pop-up window"
    /timeout "Closing because time ran out"
    /local face at
][
    if empty? system/view/pop-list [return none]
    face: first system/view/pop-list
    remove system/view/pop-list
    system/view/pop-face: either empty? system/view/pop-list [none] [first system/view/pop-list]
    if at: find system/view/screen-face/pane face [remove at]
    show system/view/screen-face
    none
]
