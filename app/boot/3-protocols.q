QUARN [
    Title: "QUARN Internet Protocols"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 3-protocols
    File: %3-protocols.q
]

; Everything here takes text apart with find and copy: nothing read from the network or a
; file is ever loaded or evaluated.

net-utils: make object! [
    month-names: ["Jan" "Feb" "Mar" "Apr" "May" "Jun" "Jul" "Aug" "Sep" "Oct" "Nov" "Dec"]
    day-names: ["Mon" "Tue" "Wed" "Thu" "Fri" "Sat" "Sun"]
    split-text: func [
        "Splits a text at a separator, leaving out empty parts."
        text [string!] sep [string!] /local out pos
    ] [
        out: copy []
        while [not tail? text] [
            pos: any [find text sep tail text]
            if pos <> text [append out copy/part text pos]
            text: either tail? pos [pos] [skip pos length? sep]
        ]
        out
    ]
    ; Adds (or replaces) the handler of a scheme in system/schemes.
    net-install: func [
        "Registers a scheme handler with its default port."
        scheme [word!] handler [object!] port-id [integer! none!]
    ] [
        handler: make handler [scheme: none port-id: none]
        handler/scheme: scheme
        handler/port-id: port-id
        system/schemes: make system/schemes reduce [to set-word! scheme handler]
        handler
    ]
    net-log: func ["Prints a network trace line when net-watch is on." info] [
        if net-watch [print ["Net:" either block? info [reform info] [info]]]
        info
    ]
]

net-error: func ["Raises a network error with a message." info [string! block!]] [
    make error! reduce ['access 'no-connect either block? info [reform info] [info]]
]

; ---- URLs ----------------------------------------------------------------------------

set 'decode-url func [
    "Splits a URL into an object: scheme, user, pass, host, port-id, path, target."
    url [url! email! string!] /local text pos spec
] [
    spec: make system/standard/port []
    text: to string! url
    if none? pos: find text "://" [
        if pos: find text ":" [spec/scheme: to word! copy/part text pos]
        spec/target: copy either pos [next pos] [text]
        return spec
    ]
    spec/scheme: to word! copy/part text pos
    text: skip pos 3
    pos: any [find text "/" tail text]
    spec/host: copy/part text pos
    text: pos
    if pos: find/last spec/host "@" [
        spec/user: copy/part spec/host pos
        spec/host: copy next pos
        if pos: find spec/user ":" [
            spec/pass: dehex copy next pos
            spec/user: copy/part spec/user pos
        ]
        spec/user: dehex spec/user
    ]
    if pos: find spec/host ":" [
        spec/port-id: attempt [to integer! copy next pos]
        spec/host: copy/part spec/host pos
    ]
    if empty? spec/host [spec/host: none]
    if not tail? text [
        text: next text
        either pos: find/last text "/" [
            spec/path: copy/part text next pos
            text: next pos
        ] [spec/path: none]
        if not empty? text [spec/target: copy text]
    ]
    spec
]

; ---- Headers -------------------------------------------------------------------------

header-rules: [
    ; the shape of a header, for readers who parse it themselves
    any [name ": " value newline] newline
]
mail-list-rules: [
    ; addresses are separated by commas; a name may come before an address in angle brackets
    address any ["," address]
]

; A header's fields become string values of set-words; names are never evaluated.
set 'parse-header func [
    "Parses header lines (Name: value) into an object made from the parent."
    parent [object! none!] data [string! binary!] /local out line pos name value last-name lines
] [
    out: copy []
    data: deline to string! data
    if pos: find data "^/^/" [data: copy/part data pos]
    last-name: none
    while [not tail? data] [
        pos: any [find data "^/" tail data]
        line: copy/part data pos
        data: either tail? pos [pos] [next pos]
        either all [last-name any [find/match line " " find/match line "^-"]] [
            value: select out last-name
            append value join " " trim line
        ] [
            if pos: find line ":" [
                name: trim copy/part line pos
                value: trim copy next pos
                if all [not empty? name not find name " " name: attempt [to set-word! name]] [
                    either pos: find out name [
                        poke pos 2 ajoin [second pos ", " value]
                    ] [
                        repend out [name value]
                    ]
                    last-name: name
                ]
            ]
        ]
    ]
    make any [parent object!] out
]

parse-header-date: func [
    "Reads an Internet date such as Tue, 10 Dec 2026 12:00:00 +0100; none when it is not one."
    data [string!] /local words day month year time zone text pos
] [
    data: trim copy data
    if pos: find data "," [data: next pos]
    words: net-utils/split-text replace/all data "^-" " " " "
    if 4 > length? words [return none]
    day: attempt [to integer! first words]
    month: find net-utils/month-names copy/part second words 3
    year: attempt [to integer! third words]
    time: attempt [to time! fourth words]
    if any [none? day none? month none? year none? time] [return none]
    if year < 100 [year: year + either year < 50 [2000] [1900]]
    zone: 0:00
    if text: pick words 5 [
        if all [5 = length? text find "+-" first text] [
            zone: attempt [to time! ajoin [copy/part next text 2 ":" copy skip text 3]]
            if #"-" = first text [zone: negate zone]
        ]
    ]
    attempt [make date! reduce [year index? month day time zone]]
]
to-itime: func ["Forms a time as HH:MM:SS." time [time!] /local two] [
    two: func [n] [n: form to integer! n either 1 = length? n [join "0" n] [n]]
    ajoin [two time/hour ":" two time/minute ":" two time/second]
]
to-idate: func ["Forms a date as an Internet date: Tue, 10 Dec 2026 12:00:00 +0100." date [date!] /local zone] [
    zone: any [date/zone 0:00]
    ajoin [
        pick net-utils/day-names date/weekday ", " date/day " "
        pick net-utils/month-names date/month " " date/year " "
        to-itime any [date/time 0:00] " " either zone < 0:00 ["-"] ["+"]
        next form 100 + abs zone/hour next form 100 + abs zone/minute
    ]
]

; ---- E-mail ------------------------------------------------------------------------------

parse-email-addrs: func [
    "Answers a block of e-mail addresses from a text such as: Ann <ann@x.org>, bob@y.org"
    text [string!] /local out part pos
] [
    out: copy []
    foreach part net-utils/split-text text "," [
        if pos: find part "<" [part: copy/part next pos any [find pos ">" tail pos]]
        part: trim part
        if all [find part "@" not find part " "] [append out to email! part]
    ]
    out
]
import-email: func [
    "Reads an e-mail message into an object with its header fields and its content."
    data [string!] /local msg pos
] [
    data: deline data
    msg: parse-header system/standard/email data
    msg: make msg [content: none]
    msg/content: either pos: find data "^/^/" [copy skip pos 2] [copy ""]
    msg
]

build-attach-body: func [
    "Builds a MIME body: the text, then each attachment (a file, or a block of name and data)."
    body [string!] files [block!] boundary [string!] /local out name data pos file
] [
    out: ajoin [
        "This is a multi-part message in MIME format.^/^/--" boundary
        "^/Content-Type: text/plain^/^/" body "^/"
    ]
    foreach file files [
        either block? file [name: first file data: second file] [name: file data: read/binary file]
        name: form name
        if pos: find/last name "/" [name: copy next pos]
        append out ajoin [
            "^/--" boundary "^/Content-Type: application/octet-stream; name=^"" name "^"^/"
            "Content-Transfer-Encoding: base64^/"
            "Content-Disposition: attachment; filename=^"" name "^"^/^/"
            enbase to binary! data "^/"
        ]
    ]
    append out ajoin ["^/--" boundary "--^/"]
]

; ---- Scheme handlers ---------------------------------------------------------------------

; This build has no TCP transport: a handler that would need one says so by raising a
; no-transport error naming it, instead of failing quietly.
Root-Protocol: make object! [
    scheme: 'root
    port-id: 0
    port-flags: 0
    passive: false
    transport: "TCP"
    no-transport: func ["Raises the error for the missing transport." port] [
        make error! reduce ['script 'no-transport transport scheme]
    ]
    init: func ["Fills the port spec from a URL." port spec] [
        if url? spec [spec: decode-url spec]
        if none? spec/port-id [spec/port-id: port-id]
        spec
    ]
    open: func ["Opens the connection." port] [no-transport port]
    close: func ["Closes the connection." port] [none]
    read: func ["Reads from the connection." port data] [no-transport port]
    write: func ["Writes to the connection." port data] [no-transport port]
    open-check: close-check: write-check: none
]

do has [name port-id] [
    foreach [name port-id] [
        finger 79 whois 43 daytime 13 smtp 25 esmtp 25 pop 110 imap 143 ftp 21 nntp 119
    ] [
        net-utils/net-install name Root-Protocol port-id
    ]
]
net-utils/net-install 'http make Root-Protocol [
    user-agent: reform ["QUARN" system/product system/version]
] 80
net-utils/net-install 'https make system/schemes/http [transport: "TLS"] 443

send: func [
    "Sends an e-mail message (needs the SMTP transport, which this build does not have)."
    address [email! block!] message
    /only "One message to all" /header "Header object" header-obj [object!]
    /attach "Files to attach" files [block! file!] /subject "Subject line" subj [string!]
    /show "Show every recipient" /log "Print progress"
] [
    if none? system/user/email [net-error "set-net: no sender address is set"]
    system/schemes/smtp/open none
]
resend: func [
    "Sends a message on to another address (needs the SMTP transport)."
    to [email! block!] from [email!] message [string! object!]
] [
    system/schemes/smtp/open none
]

system/standard/email: make system/standard/email [
    X-QUARN: reform ["QUARN 2 clone" system/version system/product]
]

system/network: make system/network [
    host: func ["Answers the name of this host." ] [read dns://]
    host-address: func ["Answers the address of a host by name." name [string!]] [
        read join dns:// name
    ]
]
