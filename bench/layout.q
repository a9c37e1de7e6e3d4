QUARN [Title: "A panel of 200 faces laid out and painted once"]

; Forty rows of five styles; the window system is the in-memory one, so only our own
; layout and painting are timed.
set-env "Q2_HEADLESS" "1"
specs: copy [across]
repeat row 40 [
    append specs compose [
        text (join "Row " row) field (form row) button "Press" check slider 80x16 return
    ]
]
panel: layout specs
view/new panel
wait 0
print length? panel/pane
unview
