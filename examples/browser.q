QUARN [Title: "Browse a directory"]

; The list shows the names in a directory; picking one shows its size and date, or
; opens it when it is a directory.
here: what-dir

show-dir: func [dir] [
    here: dir
    files/data: sort read dir
    files/picked: none
    files/state: 0
    set-face where form here
    set-face facts ""
    refresh-face files
]

view layout [
    across
    where: text 360 bold return
    files: list 200x260 [
        either dir? here/:value [show-dir dirize here/:value] [
            set-face facts reform [value newline size? here/:value "bytes" newline modified? here/:value]
        ]
    ]
    facts: area 150x260 wrap return
    button "Up" [show-dir first split-path here]
    button "Quit" [unview]
    do [show-dir here]
]
