QUARN [
    Title: "Dada Desktop"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 7-desktop
    File: %7-desktop.q
]

; Colours by name: a script says `box gold` rather than `box 255.205.40`.
black: 0.0.0 coal: 64.64.64 gray: 128.128.128 pewter: 170.170.170 silver: 192.192.192
snow: 240.240.240 white: 255.255.255 blue: 0.0.255 green: 0.255.0 cyan: 0.255.255
red: 255.0.0 yellow: 255.255.0 magenta: 255.0.255 navy: 0.0.128 leaf: 0.128.0
teal: 0.128.128 maroon: 128.0.0 olive: 128.128.0 purple: 128.0.128 orange: 255.150.10
oldrab: 72.72.16 brown: 139.69.19 coffee: 76.26.0 sienna: 160.82.45 crimson: 220.20.60
violet: 72.0.90 brick: 178.34.34 pink: 255.164.200 gold: 255.205.40 tan: 222.184.135
beige: 255.228.196 ivory: 255.255.240 linen: 250.240.230 khaki: 179.179.126
quarnor: 142.128.110 wheat: 245.222.129 aqua: 40.100.130 forest: 0.48.0
water: 80.108.142 papaya: 255.80.37 sky: 164.200.255 mint: 100.136.116
quablue: 38.58.108 base-color: 200.200.200 yello: 255.240.120
main-color: 175.155.120 button-color: 44.80.132 bar-color: 100.120.100

; ---------------------------------------------------------------------------
; Faces and windows: where things are and how they relate.

screen-offset?: func ["Where a face is on the screen" face [object!] /local xy] [
    xy: face/offset
    while [object? face: face/parent-face] [xy: xy + face/offset]
    xy
]

win-offset?: func ["Where a face is inside its window" face [object!] /local xy] [
    xy: 0x0
    while [object? face/parent-face] [xy: xy + face/offset face: face/parent-face]
    xy
]

span?: func [
    "The top-left and bottom-right corners around a pane's faces"
    pane [block!] /local lo hi f
][
    lo: hi: none
    foreach f pane [
        if object? f [
            lo: either lo [min lo f/offset] [f/offset]
            hi: either hi [max hi f/offset + f/size] [f/offset + f/size]
        ]
    ]
    reduce [any [lo 0x0] any [hi 0x0]]
]

confine: func [
    "An offset moved so that a box of that size stays between origin and margin"
    offset [pair!] size [pair!] origin [pair!] margin [pair!]
][
    max origin min offset margin - size
]

inside?: func ["Neither coordinate of p1 beyond p2" p1 [pair!] p2 [pair!]] [
    true? all [p1/x <= p2/x p1/y <= p2/y]
]

outside?: func ["Either coordinate of p1 beyond p2" p1 [pair!] p2 [pair!]] [
    not inside? p1 p2
]

within?: func ["A point inside the box at offset of size" point [pair!] offset [pair!] size [pair!]] [
    true? all [point/x >= offset/x point/y >= offset/y point/x < (offset/x + size/x) point/y < (offset/y + size/y)]
]

brightness?: func ["How light a colour looks, 0 to 1" color [tuple!]] [
    (color/1 * 0.3) + (color/2 * 0.59) + (color/3 * 0.11) / 255
]

overlap?: func ["Whether two faces cover some pixel in common" f1 [object!] f2 [object!] /local a b] [
    a: f1/offset + f1/size b: f2/offset + f2/size
    true? all [f1/offset/x < b/x f2/offset/x < a/x f1/offset/y < b/y f2/offset/y < a/y]
]

edge-size?: func ["Room the edge takes across both sides" face [object!]] [
    either all [object? face/edge pair? face/edge/size] [face/edge/size * 2] [0x0]
]

viewed?: func ["Whether a window face is open on the screen" face [object!]] [
    found? find system/view/screen-face/pane face
]

find-window: func ["The window a face lives in" face [object!]] [
    while [object? face/parent-face] [face: face/parent-face]
    face
]

in-window?: func ["Whether a face lives in the window" window [object!] face [object!]] [
    same? window find-window face
]

; Every window made by layout passes its events through these functions first; one that
; answers none consumes the event.
event-funcs: []

insert-event-func: func ["Adds a function of face and event that sees every window event" funct [block! function!]] [
    if block? :funct [funct: func [face event] funct]
    insert event-funcs :funct
    :funct
]

remove-event-func: func ["Takes an event function out again" funct [function!] /local at] [
    if at: find event-funcs :funct [remove at]
    :funct
]

center-face: func [
    "Puts a face in the middle of another (the screen by default)"
    face [object!] /with wface [object!] /local base
][
    wface: any [wface system/view/screen-face]
    base: either same? wface face/parent-face [0x0] [wface/offset]
    face/offset: max 0x0 base + (wface/size - face/size / 2)
    face
]

inform: func [
    "Shows a face as a pop-up in the middle of the screen"
    panel [object!] /offset where [pair!] /title ttl [string!] /timeout time
][
    either offset [panel/offset: where] [center-face panel]
    if title [panel/text: ttl]
    show-popup panel
]

dump-face: func ["Prints a face tree: style, offset, size and text" face [object!] /local dump] [
    dump: func [f indent /local c] [
        print rejoin [indent any [get-style-name f "face"] " " f/offset " " f/size either string? f/text [join " " mold f/text] [""]]
        if block? f/pane [foreach c f/pane [if object? c [dump c join indent "    "]]]
    ]
    dump face ""
    exit
]

dump-pane: func ["Prints the faces of a pane" pane [block!] /local f] [
    foreach f pane [if object? f [dump-face f]]
    exit
]

get-style-name: func [face] [all [object? face word? get in face 'style face/style]]

flag-face: func ["Marks a face" face [object!] 'flag [word!]] [
    if not block? face/flags [face/flags: copy []]
    if not find face/flags flag [append face/flags flag]
    face
]

deflag-face: func ["Unmarks a face" face [object!] 'flag [word!]] [
    if block? face/flags [remove find face/flags flag]
    face
]

flag-face?: func ["Whether a face is marked" face [object!] 'flag [word!]] [
    true? all [block? face/flags find face/flags flag]
]

find-key-face: func [
    "The first face of a tree whose keycode matches the key"
    face [object!] keycode /local found f
][
    if all [in-face? face 'keycode any [equal? keycode face/keycode all [block? face/keycode find face/keycode keycode]]] [return face]
    if block? face/pane [foreach f face/pane [if all [object? f found: find-key-face f keycode] [return found]]]
    none
]

in-face?: func [face word] [found? find words-of face word]

do-face: func ["Runs a face's action" face [object!] value] [
    do-action get in face 'action face value
]

do-face-alt: func ["Runs a face's second action, or its first when it has none" face [object!] value] [
    do-action any [all [in-face? face 'alt-action get in face 'alt-action] get in face 'action] face value
]

do-action: func [act face value] [
    case [
        any-function? :act [act face value]
        block? :act [do act]
    ]
]

; The natives stay as the fallback for plain objects that no style made.
native-get-face: :get-face
native-set-face: :set-face

access-of: func [face name] [
    all [object? face in-face? face 'access object? face/access in-face? face/access name get in face/access name]
]

get-face: func ["A face's value: the text of a field, the data of a check or slider" face /local f] [
    either f: access-of face 'get-face* [f face] [native-get-face face]
]

set-face: func [
    "Gives a face its value and shows it" face value /no-show "Leave it to the caller to show" /local f
][
    either f: access-of face 'set-face* [f face :value] [native-set-face face :value]
    if all [not no-show object? face] [refresh-face face]
    :value
]

clear-face: func ["Empties a face's value" face [object!] /no-show /local f] [
    either f: access-of face 'clear-face* [f face] [if string? get in face 'text [clear face/text]]
    if not no-show [refresh-face face]
    face
]

reset-face: func ["Gives a face its first value back" face [object!] /no-show /local f] [
    either f: access-of face 'reset-face* [f face] [clear-face/no-show face]
    if not no-show [refresh-face face]
    face
]

clear-fields: func ["Empties every field of a panel" panel [object!] /local f] [
    foreach f panel/pane [
        if all [object? f find [field area] get-style-name f] [clear-face/no-show f]
    ]
    show panel
]

scroll-face: func ["Scrolls a face's text or pane by an offset" face [object!] offset [pair!] /x /y /local f] [
    if x [offset/y: 0] if y [offset/x: 0]
    either object? face/para [face/para/scroll: face/para/scroll + offset] [
        if block? face/pane [foreach f face/pane [if object? f [f/offset: f/offset + offset]]]
    ]
    show face
    face
]

scroll-para: func ["Scrolls a text face to where a scroller stands" tface [object!] bface [object!] /local whole room] [
    whole: size-text tface
    room: tface/size - edge-size? tface - tface/para/origin - tface/para/margin
    tface/para/scroll: negate to-pair reduce [
        to-integer (max 0 whole/x - room/x) * either bface/size/x > bface/size/y [bface/data] [0]
        to-integer (max 0 whole/y - room/y) * either bface/size/y >= bface/size/x [bface/data] [0]
    ]
    show tface
]

resize-face: func ["Gives a face a new size and lets it lay itself out again" face [object!] size [pair!] /local f] [
    face/size: size
    if f: access-of face 'resize-face* [f face size]
    refresh-face face
]

; A face draws its state through its feel's redraw; showing it then puts it on the screen.
refresh-face: func [face /local redraw] [
    if all [in-face? face 'feel object? face/feel in-face? face/feel 'redraw any-function? redraw: get in face/feel 'redraw] [
        redraw face 'draw 0
    ]
    show face
]

; ---------------------------------------------------------------------------
; VID: the styles, the facets that vary them and the layout dialect that places them.

; Code and words from a layout block are evaluated through these, whose frames hold no
; word a user would pick, so that the dialect's own local words never shadow the user's.
vid-do: func ["Evaluates a layout's code" vid-code] [do vid-code]
vid-set: func ["Sets a word a layout names" vid-word vid-value] [set vid-word :vid-value]
vid-make: func ["Makes an object from a layout's block" vid-proto vid-spec] [make vid-proto vid-spec]
vid-action: func ["Makes a face's action from a layout's block" vid-body] [func [face value] vid-body]
vid-get: func ["The value of a word a layout names" vid-word] [
    if not value? vid-word [make error! reform ["VID: unknown word or misplaced value:" vid-word]]
    get vid-word
]

system/view/vid: make system/view/vid [
    verbose: false

    ; What every style starts from: a face with room for the facets the dialect knows.
    vid-face: make face [
        color: none
        edge: none
        text: none
        size: 100x100
        font: make face/font [name: "Arial" size: 12 color: 0.0.0 align: 'left valign: 'top shadow: none]
        para: make face/para [origin: 2x2 margin: 2x2 wrap?: false]
        style: none
        state: none
        keycode: none
        alt-action: none
        related: none
        texts: none
        colors: none
        user-data: none
        access: none
        init: none
        facets: none
        flags: none
        visible?: true
        hide?: false
    ]

    styles: none
    sheet: none
    style-sheet: none
    window-feel: none
    vid-colors: none

    ; Words a layout block uses to place faces rather than make them.
    layout-words: [across below return at pad space origin guide tab tabs indent style styles do]

    ; Words that vary a face after its style name; the ones in the first row take no value.
    facet-words: [
        bold italic underline left center right middle top bottom wrap no-wrap hide
        font para edge effect with feel rate data font-size font-name font-color of keycode
    ]

    style-face?: func [word styles] [all [word? word object? select styles word]]

    ; Copies of the objects a facet may change, so that changing them leaves the style alone.
    own-objects: func [face] [
        face/font: make face/font []
        face/para: make face/para []
        if object? face/edge [face/edge: make face/edge []]
        face
    ]

    ; Applies one facet word; answers the facets after its values.
    facet-word: func [face word specs /local v] [
        v: pick specs 1
        switch word [
            bold [add-font-style face 'bold]
            italic [add-font-style face 'italic]
            underline [add-font-style face 'underline]
            left [face/font/align: 'left]
            center [face/font/align: 'center]
            right [face/font/align: 'right]
            middle [face/font/valign: 'middle]
            top [face/font/valign: 'top]
            bottom [face/font/valign: 'bottom]
            wrap [face/para/wrap?: true]
            no-wrap [face/para/wrap?: false]
            hide [face/hide?: true]
            font [face/font: vid-make face/font v specs: next specs]
            para [face/para: vid-make face/para v specs: next specs]
            edge [face/edge: vid-make any [face/edge system/standard/face/edge] v specs: next specs]
            effect [face/effect: either word? v [vid-get v] [copy v] specs: next specs]
            feel [face/feel: vid-make face/feel v specs: next specs]
            rate [face/rate: v specs: next specs]
            data [face/data: either word? v [vid-get v] [v] specs: next specs]
            font-size [face/font/size: v specs: next specs]
            font-name [face/font/name: v specs: next specs]
            font-color [face/font/color: either word? v [vid-get v] [v] specs: next specs]
            of [face/related: v specs: next specs]
            keycode [face/keycode: v specs: next specs]
        ]
        specs
    ]

    add-font-style: func [face word] [
        face/font/style: union any [all [block? face/font/style face/font/style] all [word? face/font/style reduce [face/font/style]] copy []] reduce [word]
    ]

    ; Applies the facets that follow a style name and answers the face (`with` makes a new one).
    grow-facets: func [face specs /local v texts colors acts] [
        texts: copy [] colors: copy [] acts: copy []
        while [not tail? specs] [
            v: first specs specs: next specs
            either all [word? v find facet-words v] [
                either v = 'with [face: vid-make face first specs specs: next specs] [specs: facet-word face v specs]
            ] [
                if word? v [v: vid-get v]
                if paren! = type? :v [v: vid-do v]
                switch type?/word v [
                    string! [append texts copy v]
                    pair! [face/size: v]
                    integer! [face/size: as-pair v face/size/y]
                    tuple! [append colors v]
                    image! [face/image: v]
                    file! [face/image: load-image v]
                    block! [append/only acts v]
                    logic! [face/data: v]
                    char! [face/keycode: v]
                    none! []
                ]
            ]
        ]
        if not empty? texts [face/text: first texts face/texts: texts]
        ; A text style's colour is its text's; any other face's is its background's.
        if not empty? colors [
            either flag-face? face text [face/font/color: first colors] [face/color: first colors]
            face/colors: colors
        ]
        if not empty? acts [take-actions face acts]
        face
    ]

    take-actions: func [face acts /local sub f] [
        ; A panel's block is a layout of its own, not an action.
        if flag-face? face panel [
            sub: layout/origin first acts 4x4
            face/pane: sub/pane
            foreach f face/pane [f/parent-face: face]
            if face/size = -1x-1 [face/size: sub/size]
            exit
        ]
        face/action: vid-action first acts
        if second acts [face/alt-action: vid-action second acts]
    ]

    ; Sizes left as -1 follow the text: its measure plus the paragraph's and edge's room.
    auto-size: func [face /local wanted measured] [
        wanted: face/size
        if all [wanted/x >= 0 wanted/y >= 0] [exit]
        face/size: as-pair either wanted/x < 0 [10000] [wanted/x] 10000
        measured: (size-text face) + face/para/origin + face/para/margin + edge-size? face
        face/size: as-pair either wanted/x < 0 [measured/x] [wanted/x] either wanted/y < 0 [measured/y] [wanted/y]
    ]

    ; A new face of a style with its facets applied, its init run and its size settled.
    build-face: func [style-face specs keep /local face] [
        face: make-style style-face specs
        if keep [face/facets: copy specs]
        if block? face/init [do bind copy/deep face/init face]
        auto-size face
        if all [object? face/feel any-function? get in face/feel 'redraw] [face/feel/redraw face 'draw 0]
        face
    ]

    ; A style keeps a size of -1 for its faces to fit to their text.
    make-style: func [style-face specs] [grow-facets own-objects make style-face [] specs]

    ; The facets of one face: the values up to the next style name, layout word or set-word.
    facets-of: func [specs styles /stop name "A style being defined, whose name ends them too" /local start] [
        start: specs
        while [
            all [
                not tail? specs
                not set-word? first specs
                not all [stop name = first specs]
                not all [word? first specs any [find layout-words first specs style-face? first specs styles]]
            ]
        ] [specs: next specs]
        reduce [copy/part start specs specs]
    ]

    ; The dialect itself: `state` carries where the next face goes.
    lay-out: func [specs state /local v name made facets pane] [
        pane: state/panel/pane
        while [not tail? specs] [
            v: first specs specs: next specs
            case [
                set-word? v [name: v]
                paren! = type? :v [vid-do v]
                find layout-words v [specs: layout-word state v specs]
                style-face? v state/styles [
                    set [facets specs] facets-of specs state/styles
                    made: build-face select state/styles v facets state/keep
                    place state made
                    append pane made
                    if name [vid-set name made name: none]
                ]
                true [make error! reform ["VID: unknown word or misplaced value:" mold v]]
            ]
        ]
    ]

    ; Puts a face where the layout stands and moves on in the layout's direction.
    place: func [state face] [
        face/parent-face: state/panel
        if flag-face? face backdrop [face/offset: 0x0 exit]
        face/offset: state/at
        state/far: max state/far state/at + face/size
        either state/dir = 'across [
            state/at/x: state/at/x + face/size/x + state/gap/x
            state/line-end: max state/line-end state/at/y + face/size/y
        ] [
            state/at/y: state/at/y + face/size/y + state/gap/y
            state/line-end: max state/line-end state/at/x + face/size/x
        ]
    ]

    layout-word: func [state word specs /local v made specs-start] [
        v: pick specs 1 specs-start: specs
        switch word [
            across [state/dir: 'across state/line-end: state/at/y]
            below [state/dir: 'below state/line-end: state/at/x]
            return [
                either state/dir = 'across [
                    state/at: as-pair state/guide/x state/line-end + state/gap/y
                    state/line-end: state/at/y
                ] [
                    state/at: as-pair state/line-end + state/gap/x state/guide/y
                    state/line-end: state/at/x
                ]
            ]
            at [state/at: v start-line state specs: next specs]
            pad [
                state/at: state/at + either pair? v [v] [
                    either state/dir = 'across [as-pair v 0] [as-pair 0 v]
                ]
                specs: next specs
            ]
            space [state/gap: either pair? v [v] [as-pair v v] specs: next specs]
            origin [state/origin: state/guide: state/at: v start-line state specs: next specs]
            guide [
                either pair? v [state/guide: state/at: v specs: next specs] [state/guide: state/at]
                start-line state
            ]
            tabs [state/tabs: v specs: next specs]
            tab [next-tab state]
            indent [state/at/x: state/at/x + v specs: next specs]
            style [
                set [v specs] facets-of/stop skip specs 2 state/styles first specs
                made: make-style select state/styles second specs-start v
                made/style: first specs-start
                insert state/styles reduce [made/style made]
            ]
            styles [append state/styles v specs: next specs]
            do [vid-do v specs: next specs]
        ]
        specs
    ]

    start-line: func [state] [state/line-end: either state/dir = 'across [state/at/y] [state/at/x]]

    next-tab: func [state /local axis stop t] [
        axis: either state/dir = 'across [state/at/x] [state/at/y]
        stop: either block? state/tabs [
            stop: axis
            foreach t reverse copy state/tabs [if t > axis [stop: t]]
            stop
        ] [
            state/tabs * (1 + to-integer axis / state/tabs)
        ]
        either state/dir = 'across [state/at/x: stop] [state/at/y: stop]
    ]
]

svv: system/view/vid

set 'get-style func [
    "The face a style name stands for" name [word!] /styles ss [block!] "Look in these styles"
][
    select any [ss svv/sheet] name
]

set 'set-style func [
    "Makes a name stand for a face as a style" name [word!] new-face [object!] /styles ss [block!]
][
    ss: any [ss svv/sheet]
    new-face/style: name
    either find ss name [change next find ss name new-face] [insert ss reduce [name new-face]]
    new-face
]

set 'make-face func [
    "A new face of a style, with facets applied"
    style [word! object!] /styles ss [block!] /clone "A copy of the objects it holds too"
    /size wh [pair!] /spec blk [block!] "Facets of the layout dialect" /offset xy [pair!] /keep
    /local face
][
    if word? style [
        face: get-style/styles style any [ss svv/sheet]
        if none? face [make error! reform ["VID: no such style:" style]]
        style: face
    ]
    face: svv/build-face style any [blk []] keep
    if clone [face/feel: make face/feel []]
    if size [face/size: wh]
    if offset [face/offset: xy]
    face
]

set 'stylize func [
    "Makes styles from a block of name, base style and facets"
    specs [block!] /master "Into the shared style sheet" /styles styls [block!] "Starting from these"
    /local ss known name base facets made
][
    ss: either master [any [svv/styles svv/sheet]] [copy []]
    known: either master [ss] [any [styls svv/sheet]]
    while [not tail? specs] [
        name: to-word first specs
        base: any [select ss second specs select known second specs]
        if not object? base [make error! reform ["VID: no such style:" second specs]]
        set [facets specs] svv/facets-of skip specs 2 either master [ss] [append copy ss known]
        made: svv/make-style base facets
        made/style: name
        either find ss name [change next find ss name made] [insert ss reduce [name made]]
    ]
    ss
]

set 'layout func [
    "Makes a panel face from a block of the layout dialect"
    specs [block!]
    /size pane-size [pair!] "The panel's size rather than the room its faces take"
    /offset where [pair!] "The panel's offset"
    /parent new [object! word!] "The face or style the panel is made from"
    /origin pos [pair!] "Where the first face goes"
    /styles list [block!] "Styles made by stylize"
    /keep "Keep each face's facets"
    /tight "No margin and no space between faces"
    /local panel state f
][
    panel: either parent [make either word? new [get-style new] [new] [pane: copy []]] [
        make svv/vid-face [color: base-color feel: svv/window-feel style: 'window pane: copy []]
    ]
    if not block? panel/pane [panel/pane: copy []]
    state: make object! [
        panel: none styles: none dir: 'below at: origin: guide: 20x20 gap: 8x8
        far: 0x0 line-end: 0 tabs: 100 keep: none
    ]
    state/panel: panel
    state/keep: keep
    state/styles: either styles [append copy list svv/sheet] [copy svv/sheet]
    if tight [state/at: state/origin: state/guide: 0x0 state/gap: 0x0]
    if origin [state/at: state/origin: state/guide: pos]
    state/line-end: state/at/x
    svv/lay-out specs state
    panel/size: either size [pane-size] [max 1x1 state/far + state/origin]
    if offset [panel/offset: where]
    ; A backdrop fills the panel, and its colour is the window's too.
    foreach f panel/pane [
        if flag-face? f backdrop [
            f/size: panel/size f/offset: 0x0
            if f/color [panel/color: f/color]
        ]
    ]
    panel
]

; ---------------------------------------------------------------------------
; Colours of the style sheet, and shading that stays within 0 to 255.

svv/vid-colors: svvc: make object! [
    body: base-color
    button: button-color
    button-text: white
    field: white
    field-select: sky
    knob: button-color
    track: silver
    check: navy
    led-on: green
    led-off: 40.60.40
]

shade: func ["A colour made lighter (positive amount) or darker" color [tuple!] amount [integer!]] [
    to-tuple reduce [
        max 0 min 255 color/1 + amount
        max 0 min 255 color/2 + amount
        max 0 min 255 color/3 + amount
    ]
]

; ---------------------------------------------------------------------------
; Text editing for the fields and areas Dada draws: caret, selection, keys, focus.

ctx-text: make object! [
    view*: system/view
    clipboard: copy ""

    ; A hidden field keeps its real text in data and shows stars.
    edit-text: func [face] [either face/hide? [any [face/data face/data: copy ""]] [face/text]]

    show-text: func [face] [
        if face/hide? [face/text: head insert/dup copy "" "*" length? face/data]
        refresh-face face
    ]

    ; UTF-8: a caret never stops inside a character's bytes.
    follower?: func [pos] [all [not tail? pos (to-integer first pos) >= 128 (to-integer first pos) < 192]]
    char-back: func [pos] [
        if head? pos [return pos]
        pos: back pos
        while [all [not head? pos follower? pos]] [pos: back pos]
        pos
    ]
    char-next: func [pos] [
        if tail? pos [return pos]
        pos: next pos
        while [follower? pos] [pos: next pos]
        pos
    ]
    utf8: func [ch /local n out] [
        n: to-integer ch
        if n < 128 [return to-string ch]
        out: copy ""
        either n < 2048 [
            append out to-char 192 + to-integer n / 64
        ] [
            either n < 65536 [
                append out to-char 224 + to-integer n / 4096
            ] [
                append out to-char 240 + to-integer n / 262144
                append out to-char 128 + ((to-integer n / 4096) // 64)
            ]
            append out to-char 128 + ((to-integer n / 64) // 64)
        ]
        append out to-char 128 + (n // 64)
    ]
    space?: func [pos] [all [not tail? pos find " ^-^/" first pos]]
    word-back: func [pos] [
        while [all [not head? pos space? back pos]] [pos: back pos]
        while [all [not head? pos not space? back pos]] [pos: back pos]
        pos
    ]
    word-next: func [pos] [
        while [all [not tail? pos not space? pos]] [pos: next pos]
        while [space? pos] [pos: next pos]
        pos
    ]

    unlight: does [view*/highlight-start: view*/highlight-end: none]

    ; The selection as [start end] in text order, or none.
    selection: func [/local a b] [
        a: view*/highlight-start b: view*/highlight-end
        if any [none? a none? b (index? a) = index? b] [return none]
        either (index? a) < index? b [reduce [a b]] [reduce [b a]]
    ]

    delete-selection: func [/local sel] [
        if none? sel: selection [return false]
        remove/part first sel second sel
        view*/caret: first sel
        unlight
        true
    ]

    move-caret: func [pos shift] [
        either shift [
            if none? view*/highlight-start [view*/highlight-start: view*/caret]
            view*/highlight-end: pos
        ] [unlight]
        view*/caret: pos
    ]

    line-height: func [face] [second size-text make face [text: ""]]

    ; Up or down a line in an area: through the pixel position of the caret.
    caret-line: func [face dir /local xy] [
        xy: caret-to-offset face index? view*/caret
        xy/y: xy/y + (dir * line-height face) + 1
        at edit-text face index? offset-to-caret face xy
    ]

    copy-text: func [/local sel] [if sel: selection [clipboard: copy/part first sel second sel]]

    ; Tab order: the editable faces of a window in the order layout made them.
    tab-faces: func [face /local found walk] [
        found: copy []
        walk: func [f /local c] [
            if all [object? f/feel same? f/feel edit] [append found f]
            if block? f/pane [foreach c f/pane [if object? c [walk c]]]
        ]
        walk find-window face
        found
    ]

    tab-focus: func [face back? /local order at] [
        order: tab-faces face
        if empty? order [exit]
        at: any [find order face order]
        at: either back? [either head? at [last order] [first back at]] [any [pick next at 1 first order]]
        focus at
    ]

    edit-key: func [face event /local key text shift ctrl] [
        key: event/key
        text: edit-text face
        shift: event/shift
        ctrl: event/control
        if not same? head view*/caret head text [view*/caret: tail text]
        either char? key [
            switch/default to-integer key [
                8 [if not delete-selection [if not head? view*/caret [view*/caret: remove/part char-back view*/caret view*/caret]]]
                9 [tab-focus face shift exit]
                13 [
                    either face/style = 'area [delete-selection view*/caret: insert view*/caret newline] [
                        do-face face get-face face
                    ]
                ]
                1 [view*/highlight-start: head text view*/highlight-end: view*/caret: tail text]
                3 [copy-text]
                24 [copy-text delete-selection]
                22 [delete-selection view*/caret: insert view*/caret clipboard]
                27 [unfocus exit]
            ] [
                if (to-integer key) >= 32 [
                    delete-selection
                    view*/caret: insert view*/caret utf8 key
                ]
            ]
        ] [
            switch key [
                left [move-caret either ctrl [word-back view*/caret] [char-back view*/caret] shift]
                right [move-caret either ctrl [word-next view*/caret] [char-next view*/caret] shift]
                home [move-caret either ctrl [head text] [line-start view*/caret] shift]
                end [move-caret either ctrl [tail text] [line-end view*/caret] shift]
                up [if face/style = 'area [move-caret caret-line face -1 shift]]
                down [if face/style = 'area [move-caret caret-line face 1 shift]]
                delete [if not delete-selection [remove/part view*/caret char-next view*/caret]]
            ]
        ]
        show-text face
    ]

    line-start: func [pos] [
        while [all [not head? pos newline <> first back pos]] [pos: back pos]
        pos
    ]
    line-end: func [pos] [any [find pos newline tail pos]]

    ; The caret and the selection are drawn beneath the text of the face that has the focus.
    edit-look: func [face /local lh sel a b draw] [
        if not same? face view*/focal-face [face/effect: none exit]
        if not same? head view*/caret head edit-text face [exit]
        lh: line-height face
        draw: copy []
        if sel: selection [
            a: caret-to-offset face index? first sel
            b: caret-to-offset face index? second sel
            repend draw ['pen svvc/field-select 'fill-pen svvc/field-select 'box a b + as-pair 0 lh]
        ]
        a: caret-to-offset face index? view*/caret
        repend draw ['pen black 'line a a + as-pair 0 lh - 1]
        face/effect: reduce ['draw draw]
    ]

    ; Where a click lands in the real text (a hidden field's stars stand one for one).
    text-at: func [face xy] [at edit-text face index? offset-to-caret face xy]

    edit: make face/feel [
        redraw: func [face act pos] [edit-look face]
        engage: func [face action event] [
            switch action [
                down [
                    if not same? face view*/focal-face [focus/no-show face]
                    view*/caret: text-at face event/offset
                    view*/highlight-start: view*/highlight-end: view*/caret
                    face/state: on
                    show-text face
                ]
                over [
                    if face/state [
                        view*/highlight-end: view*/caret: text-at face event/offset
                        show-text face
                    ]
                ]
                up away [face/state: off]
                key [edit-key face event]
            ]
        ]
    ]
]

set 'focus func ["Gives a face the keyboard" face [object!] /no-show "Leave drawing to the caller" /local old] [
    old: system/view/focal-face
    if all [object? old not same? old face] [unfocus]
    system/view/focal-face: face
    system/view/screen-face/focal-face: face
    system/view/caret: tail ctx-text/edit-text face
    ctx-text/unlight
    if not no-show [refresh-face face]
    face
]

set 'unfocus func ["Takes the keyboard away from the face that has it" /local old] [
    old: system/view/focal-face
    system/view/focal-face: system/view/screen-face/focal-face: none
    system/view/caret: none
    ctx-text/unlight
    if object? old [refresh-face old]
    none
]

; ---------------------------------------------------------------------------
; How the standard styles look and react. A feel's redraw sets the face's effect from its
; state; engage changes the state, redraws and runs the action.

svv/vid-feel: svvf: make object! [
    ; Letting go over a pressed button runs its `click`.
    button: make face/feel [
        redraw: func [face act pos /local c] [
            c: any [all [face/data block? face/colors pick face/colors 2] face/color svvc/button]
            if all [face/data block? face/texts pick face/texts 2] [face/text: pick face/texts 2]
            if all [not face/data block? face/texts] [face/text: first face/texts]
            face/effect: reduce ['gradient either face/state [shade c -40] [shade c 40] either face/state [shade c 20] [shade c -40]]
        ]
        click: func [face] [do-face face face/data]
        engage: func [face action event] [
            switch action [
                down [face/state: on]
                away [face/state: off]
                up [if face/state [face/state: off face/feel/click face]]
            ]
            refresh-face face
        ]
    ]

    ; Each click flips the face's data.
    toggle: make button [
        click: func [face] [face/data: not face/data refresh-face face do-face face face/data]
    ]

    ; Each click shows the next of the face's texts; data is its number.
    rotary: make button [
        redraw: func [face act pos] [
            if not integer? face/data [face/data: 1]
            if block? face/texts [face/text: pick face/texts face/data]
            face/effect: reduce ['gradient shade any [face/color svvc/button] either face/state [-40] [40] shade any [face/color svvc/button] -40]
        ]
        click: func [face] [
            face/data: face/data + 1
            if any [not block? face/texts face/data > length? face/texts] [face/data: 1]
            refresh-face face
            do-face face pick face/texts face/data
        ]
    ]

    check: make face/feel [
        redraw: func [face act pos /local s] [
            s: face/size
            face/effect: either face/data [
                reduce ['draw reduce [
                    'pen svvc/check 'line-width 2
                    'line as-pair s/x * 2 / 10 s/y / 2 as-pair s/x * 4 / 10 s/y * 3 / 4 as-pair s/x * 8 / 10 s/y / 4
                ]]
            ] [none]
        ]
        engage: func [face action event] [
            if action = 'down [
                face/data: not face/data
                refresh-face face
                do-face face face/data
            ]
        ]
    ]

    ; A radio turns the others of its pane (and of its group, when `of` named one) off.
    radio: make check [
        redraw: func [face act pos /local c r] [
            c: face/size / 2 r: (min face/size/x face/size/y) / 2 - 2
            face/effect: reduce ['draw either face/data [
                reduce ['pen coal 'fill-pen white 'circle c r 'fill-pen black 'circle c r / 2]
            ] [
                reduce ['pen coal 'fill-pen white 'circle c r]
            ]]
        ]
        engage: func [face action event /local f] [
            if all [action = 'down not face/data] [
                if object? face/parent-face [
                    foreach f face/parent-face/pane [
                        if all [object? f not same? f face flag-face? f radio f/related = face/related f/data] [
                            f/data: false
                            refresh-face f
                        ]
                    ]
                ]
                face/data: true
                refresh-face face
                do-face face true
            ]
        ]
    ]

    ; Lines of check and radio: the mark is drawn at the left of the text.
    check-line: make check [
        redraw: func [face act pos /local h draw] [
            h: face/size/y - 6
            draw: reduce ['pen coal 'fill-pen white 'box 2x3 as-pair h + 2 h + 3]
            if face/data [repend draw ['pen svvc/check 'line-width 2 'line as-pair 4 h / 2 + 3 as-pair h / 2 + 2 h + 1 as-pair h 5]]
            face/effect: reduce ['draw draw]
        ]
    ]
    radio-line: make radio [
        redraw: func [face act pos /local h c draw] [
            h: face/size/y - 6
            c: as-pair h / 2 + 2 face/size/y / 2
            draw: reduce ['pen coal 'fill-pen white 'circle c h / 2]
            if face/data [repend draw ['fill-pen black 'circle c h / 4]]
            face/effect: reduce ['draw draw]
        ]
    ]

    led: make face/feel [
        redraw: func [face act pos] [
            face/color: either face/data [any [pick face/colors 1 svvc/led-on]] [any [pick face/colors 2 svvc/led-off]]
        ]
    ]

    ; Sliders and scrollers hold data from 0 to 1; dragging the knob moves it.
    slider: make face/feel [
        knob: func [face /local long room] [
            long: face/size/x >= face/size/y
            room: either long [face/size/x] [face/size/y]
            max 8 to-integer room * any [all [in-face? face 'ratio face/ratio] 0.1]
        ]
        redraw: func [face act pos /local long k at s] [
            if not number? face/data [face/data: 0]
            face/data: max 0 min 1 face/data
            s: face/size
            long: s/x >= s/y
            k: knob face
            at: to-integer face/data * ((either long [s/x] [s/y]) - k)
            face/effect: reduce ['draw reduce [
                'pen gray 'fill-pen any [face/color svvc/track] 'box 0x0 s - 1
                'fill-pen svvc/knob
                'box either long [as-pair at 1] [as-pair 1 at] either long [as-pair at + k - 1 s/y - 2] [as-pair s/x - 2 at + k - 1]
            ]]
        ]
        drag: func [face xy /local long k room] [
            long: face/size/x >= face/size/y
            k: knob face
            room: max 1 (either long [face/size/x] [face/size/y]) - k
            face/data: max 0 min 1 ((either long [xy/x] [xy/y]) - (k / 2)) / room
            refresh-face face
            do-face face face/data
        ]
        engage: func [face action event] [
            switch action [
                down [face/state: on drag face event/offset]
                over [if face/state [drag face event/offset]]
                up away [face/state: off]
            ]
        ]
    ]

    progress: make face/feel [
        redraw: func [face act pos /local s] [
            if not number? face/data [face/data: 0]
            s: face/size
            face/effect: reduce ['draw reduce [
                'pen gray 'fill-pen any [face/color svvc/track] 'box 0x0 s - 1
                'fill-pen any [pick face/colors 2 svvc/knob]
                'box 1x1 as-pair max 1 to-integer (s/x - 2) * max 0 min 1 face/data s/y - 2
            ]]
        ]
    ]

    ; A sensor or key does nothing but run its action when let go.
    sensor: make face/feel [
        engage: func [face action event] [if action = 'up [do-face face face/data]]
    ]

    ; An anim shows its frames one after another at its rate.
    anim: make face/feel [
        engage: func [face action event] [
            if all [action = 'time block? face/frames not empty? face/frames] [
                face/data: 1 + ((any [face/data 0]) // length? face/frames)
                face/image: pick face/frames face/data
                show face
            ]
        ]
    ]

    ; A list shows its data one row per line; a click or the arrow keys pick a row.
    list: make face/feel [
        row-height: func [face] [4 + second size-text make face [text: "X" para: none]]
        rows-shown: func [face] [to-integer face/size/y - 4 / row-height face]
        redraw: func [face act pos /local h y row n i] [
            if not block? face/data [face/data: copy []]
            h: row-height face
            n: rows-shown face
            face/pane: copy []
            repeat i n [
                row: face/state + i
                if row > length? face/data [break]
                append face/pane make svv/vid-face [
                    offset: as-pair 2 i - 1 * h + 2
                    size: as-pair face/size/x - 4 h
                    text: form pick face/data row
                    color: either row = face/picked [svvc/field-select] [none]
                    font: face/font
                    para: make para [origin: 2x2 margin: 2x2]
                    user-data: row
                ]
            ]
        ]
        pick-row: func [face row] [
            if any [row < 1 row > length? face/data] [exit]
            face/picked: row
            if row <= face/state [face/state: row - 1]
            if row > (face/state + rows-shown face) [face/state: row - rows-shown face]
            refresh-face face
            do-face face pick face/data row
        ]
        engage: func [face action event /local row] [
            if not integer? face/state [face/state: 0]
            switch action [
                down [
                    focus/no-show face
                    row: face/state + 1 + to-integer (event/offset/y - 2) / row-height face
                    pick-row face row
                ]
                key [
                    switch event/key [
                        up [pick-row face max 1 (any [face/picked 1]) - 1]
                        down [pick-row face (any [face/picked 0]) + 1]
                        home [pick-row face 1]
                        end [pick-row face length? face/data]
                    ]
                ]
            ]
        ]
    ]
]

; The feel of a window that layout made: event functions first, then keys go to the face
; that has the focus.
svv/window-feel: make face/feel [
    detect: func [face event /local f fn] [
        foreach fn event-funcs [if none? fn face event [return none]]
        if all [event/type = 'key object? f: system/view/focal-face object? f/feel any-function? get in f/feel 'engage] [
            f/feel/engage f 'key event
            return none
        ]
        event
    ]
]

; ---------------------------------------------------------------------------
; The style sheet, written in the dialect it serves: each line is a new style, the style
; it starts from, and the facets that make it different.

;---------------------------------------------------------------------------
; Stock images, drawn the first time each is asked for: the logo, radio and check marks,
; button faces and the four requester icons.

stock-images: make object! [
    made: copy []
    recipes: [
        logo [100x24 [
            fill-pen 38.58.108 pen 38.58.108 box 0x0 99x23
            pen 255.205.40 line-width 3 line 6x18 14x6 22x18 line 30x6 30x18 40x18 40x6
            fill-pen 255.205.40 circle 58x12 6 pen 255.255.255 line 70x6 70x18 line 70x6 80x12 70x18
        ]]
        radio [16x16 [pen 64.64.64 fill-pen 255.255.255 circle 8x8 6]]
        radio-on [16x16 [pen 64.64.64 fill-pen 255.255.255 circle 8x8 6 fill-pen 0.0.0 circle 8x8 3]]
        check [16x16 [pen 64.64.64 fill-pen 255.255.255 box 1x1 14x14]]
        check-on [16x16 [
            pen 64.64.64 fill-pen 255.255.255 box 1x1 14x14
            pen 0.0.128 line-width 2 line 4x8 7x11 12x4
        ]]
        icon [32x32 [fill-pen 38.58.108 pen 38.58.108 box 0x0 31x31 fill-pen 255.205.40 circle 16x16 9]]
        btn-up [64x24 [gradient 0x1 110.140.190 44.80.132 pen 40.50.70 box 0x0 63x23]]
        btn-dn [64x24 [gradient 0x1 30.60.110 84.120.170 pen 40.50.70 box 0x0 63x23]]
        exclamation [32x32 [
            pen 120.80.0 fill-pen 255.205.40 polygon 16x2 30x29 2x29
            pen 0.0.0 line-width 3 line 16x10 16x20 line 16x24 16x25
        ]]
        help [32x32 [
            pen 38.58.108 fill-pen 80.108.142 circle 16x16 14
            pen 255.255.255 line-width 3 line 11x11 16x7 21x11 16x17 16x20 line 16x24 16x25
        ]]
        info [32x32 [
            pen 38.58.108 fill-pen 38.58.108 circle 16x16 14
            pen 255.255.255 line-width 3 line 16x8 16x9 line 16x13 16x24
        ]]
        stop [32x32 [
            pen 128.0.0 fill-pen 220.20.60 polygon 10x2 22x2 30x10 30x22 22x30 10x30 2x22 2x10
            pen 255.255.255 line-width 3 line 10x10 22x22 line 22x10 10x22
        ]]
    ]
]

load-stock: func [
    "One of the images Dada draws for itself: logo, radio, radio-on, check, check-on, icon, btn-up, btn-dn, exclamation, help, info or stop"
    name [word! file! string!] /local key recipe found
][
    key: form name
    key: to-word copy/part key any [find key "." tail key]
    if found: select stock-images/made key [return found]
    if none? recipe: select stock-images/recipes key [make error! reform ["No stock image named" name]]
    ; Drawn over a clear picture, so that what the recipe leaves alone shows what is behind.
    found: draw to image! make face [size: first recipe color: none edge: none text: none pane: none] second recipe
    repend stock-images/made [key found]
    found
]

; How get-face, set-face, clear-face and reset-face reach a face's value.
ctx-access: make object! [
    ; The value is the text; a hidden field's real text is its data.
    text: make object! [
        get-face*: func [face] [either face/hide? [face/data] [face/text]]
        set-face*: func [face value] [
            value: either string? :value [copy value] [form :value]
            either face/hide? [face/data: value] [face/text: value]
            if same? face system/view/focal-face [system/view/caret: tail value ctx-text/unlight]
            ctx-text/show-text face
        ]
        clear-face*: func [face] [set-face* face copy ""]
        reset-face*: :clear-face*
    ]
    ; The value is the data: on or off, a number from 0 to 1, a text's number.
    data: make object! [
        get-face*: func [face] [face/data]
        set-face*: func [face value] [face/data: :value]
        clear-face*: func [face] [face/data: either logic? face/data [false] [either number? face/data [0] [none]]]
        reset-face*: :clear-face*
    ]
    ; The value is the picked row's item.
    list: make object! [
        get-face*: func [face] [all [face/picked pick face/data face/picked]]
        set-face*: func [face value] [face/picked: all [block? face/data index? any [find face/data value []]]]
        clear-face*: func [face] [face/picked: none face/state: 0]
        reset-face*: :clear-face*
    ]
]

; Made on first use, so that start-up stays quick for scripts that never lay out a window.
svv/styles: none
svv/sheet: does [
    if none? svv/styles [
        svv/styles: reduce ['face svv/vid-face]
        stylize/master svv/style-sheet
    ]
    svv/styles
]
svv/style-sheet: [
    image: face 100x100 effect [fit] with [init: [if all [image? image size = 100x100] [size: image/size]]]
    backdrop: image with [flags: [backdrop]]
    backtile: backdrop effect [tile]
    box: face 100x100
    bar: face 200x3 edge [size: 1x1 color: 120.120.120] with [color: 140.140.140]
    sensor: face 0x0 feel [engage: get in svvf/sensor 'engage]
    key: sensor 0x0 with [visible?: false]

    base-text: face -1x-1 with [flags: [text]]
    vtext: base-text font [color: white shadow: 1x1] bold
    text: base-text
    body: text 200x-1 wrap
    txt: text font-size 11
    banner: vtext font-size 24
    vh1: vtext font-size 20
    vh2: vtext font-size 16
    vh3: vtext font-size 14
    vh4: vtext font-size 12
    label: vtext font-size 12
    vlab: vtext 72x-1 right
    lbl: text bold
    lab: text 72x-1 right bold
    title: text font-size 24 bold center
    h1: text font-size 20 bold
    h2: text font-size 16 bold
    h3: text font-size 14 bold
    h4: text font-size 13 bold
    h5: text font-size 12 bold
    tt: text font-name "courier"
    code: tt bold

    button: face 100x24 center middle bold font-color white
        edge [size: 1x1 color: 40.50.70] with [color: svvc/button feel: svvf/button]
    btn: button -1x22 with [para: make para [origin: 10x4 margin: 10x2] color: 110.130.160]
    toggle: button with [access: ctx-access/data feel: svvf/toggle data: false]
    tog: btn with [access: ctx-access/data feel: svvf/toggle data: false]
    rotary: button with [access: ctx-access/data feel: svvf/rotary data: 1]
    choice: rotary with [color: 90.110.140]
    drop-down: rotary 140x24 font-color black left with [color: white feel: svvf/rotary]
    icon: face 64x64 bottom center font [size: 11] effect [fit]
        with [feel: svvf/button para: make para [origin: 2x2 margin: 2x2]]
    arrow: button 20x20 with [
        data: 'up
        init: [effect: reduce ['arrow black 0.6 'rotate select [up 0 right 90 down 180 left 270] data]]
        feel: make svvf/button [redraw: none]
    ]

    check: face 16x16 edge [size: 1x1 color: 100.100.100] with [access: ctx-access/data color: white data: false feel: svvf/check]
    check-mark: check
    radio: face 16x16 with [flags: [radio] access: ctx-access/data data: false feel: svvf/radio]
    check-line: face -1x20 with [access: ctx-access/data data: false feel: svvf/check-line para: make para [origin: 22x3 margin: 2x2]]
    radio-line: face -1x20 with [flags: [radio] access: ctx-access/data data: false feel: svvf/radio-line para: make para [origin: 22x3 margin: 2x2]]
    led: face 12x12 edge [size: 1x1 color: 60.60.60] with [access: ctx-access/data data: false feel: svvf/led]

    field: face 200x24 edge [size: 1x1 color: 110.120.130]
        with [access: ctx-access/text color: svvc/field text: "" feel: ctx-text/edit para: make para [origin: 4x5 margin: 4x2]]
    info: field with [color: snow feel: make face/feel []]
    area: field 400x150 wrap with [para: make para [origin: 4x4 margin: 4x4 wrap?: true]]

    slider: face 200x16 with [access: ctx-access/data data: 0 feel: svvf/slider]
    scroller: slider with [ratio: 0.1]
    progress: face 200x16 with [access: ctx-access/data data: 0 feel: svvf/progress]

    panel: face -1x-1 with [color: none flags: [panel]]
    list: face 200x150 edge [size: 1x1 color: 110.120.130]
        with [access: ctx-access/list color: white data: none state: 0 picked: none feel: svvf/list]
    anim: image with [frames: none rate: 10 feel: svvf/anim
        init: [if block? texts [frames: none] if all [none? frames block? data] [frames: reduce data data: 0]]]
    logo-bar: face 24x300 with [color: quablue effect: [gradient 0x1 38.58.108 80.108.142]]
]
