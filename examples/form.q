QUARN [Title: "A form that checks what it is given"]

; Each field has a text beside it where its complaint goes; Submit prints the values
; only when every field is acceptable.
check-form: func [/local ok] [
    ok: true
    set-face name-err either empty? trim copy name/text [ok: false "Please give a name"] [""]
    set-face age-err either attempt [integer? load age/text] [""] [ok: false "Age must be a whole number"]
    set-face mail-err either find mail/text "@" [""] [ok: false "An e-mail address has an @"]
    ok
]

view layout [
    h2 "Sign up"
    across
    lab "Name" name: field 160 name-err: text 200 crimson return
    lab "Age" age: field 60 age-err: text 200 crimson return
    lab "E-mail" mail: field 160 mail-err: text 200 crimson return
    pad 80 button "Submit" [
        if check-form [
            print ["Submitted:" mold name/text mold age/text mold mail/text]
            unview
        ]
    ]
    button "Clear" [clear-fields name/parent-face]
]
