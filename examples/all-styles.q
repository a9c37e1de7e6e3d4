QUARN [Title: "Every style on one panel"]

; Every standard style of the layout dialect, each with a little of its own behaviour.
view layout [
    backdrop 200.210.220
    across
    h1 "Every style" return
    text "text" txt "txt" lbl "lbl" tt "tt" code "code" h3 "h3" h5 "h5" return
    vh2 "vh2" label "label" banner "Banner" return
    button "Button" [print "button"] btn "Btn" toggle "Off" "On" tog "Tog" return
    rotary "One" "Two" "Three" choice "Red" "Green" drop-down "Pick" "Other" return
    check check-line "Check line" radio radio-line "Radio line" led return
    arrow arrow with [data: 'right] arrow with [data: 'down] arrow with [data: 'left]
    icon "icon" 40x40 box 40x40 gold bar 100x3 return
    field "A field" info "Info" return
    area "An area^/with two lines" 200x60 list 140x60 data ["alpha" "beta" "gamma" "delta" "epsilon"] return
    slider 150x16 with [data: 0.3] progress 150x16 with [data: 0.6] scroller 16x60 return
    panel 200.200.160 [text "A panel" button "Inside"] image 60x40 logo-bar 24x40
]
