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
    break-lines: func ["Breaks a text into lines of at most width characters." text [string!] width [integer!] /local out] [
        out: copy ""
        while [not tail? text] [
            append out copy/part text width
            text: skip text width
            if not tail? text [append out newline]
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
    url [url! string!] /local text pos spec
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
        to-itime any [date/time 0:00] " " either negative? zone ["-"] ["+"]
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
            net-utils/break-lines enbase to binary! data 76 "^/"
        ]
    ]
    append out ajoin ["^/--" boundary "--^/"]
]

; ---- Talking to servers ------------------------------------------------------------------

; A handler reads a server's replies line by line from the text that has arrived, kept in
; the port's locals. Lines and replies are bounded, so a server cannot make us hold more
; than it should; a server that stops answering runs into the port's time-out.
net-utils: make net-utils [
    max-line: 65536          ; bytes in one line of a reply
    max-reply: 16777216      ; bytes in one whole reply (a message, a file, a listing)
    connect: func [
        "Opens a TCP connection to a host and port (TLS with /secure)."
        host [string!] port-id [integer!] /secure /local port
    ] [
        port: open to url! ajoin [either secure ["ssl://"] ["tcp://"] host ":" port-id]
        port/locals: copy ""
        port
    ]
    read-line: func [
        "Answers the next line of a port without its line end; none at the end of the stream."
        port /local pos line data
    ] [
        forever [
            if pos: find port/locals newline [
                line: copy/part port/locals pos
                remove/part port/locals next pos
                if cr = last line [remove back tail line]
                return line
            ]
            if max-line < length? port/locals [net-error "a reply line is too long"]
            if none? data: copy port [
                if empty? port/locals [return none]
                line: copy port/locals
                clear port/locals
                return line
            ]
            append port/locals data
        ]
    ]
    read-all: func ["Answers everything a port sends until it closes." port /local out data] [
        out: copy port/locals
        clear port/locals
        while [data: copy port] [
            append out data
            if max-reply < length? out [net-error "a reply is too long"]
        ]
        out
    ]
    read-dotted: func [
        "Answers the lines up to a line holding a dot alone, dots doubled at line starts undone."
        port /local out line
    ] [
        out: copy ""
        forever [
            if none? line: read-line port [net-error "the server closed the connection in a reply"]
            if line = "." [return out]
            if find/match line "." [remove line]
            append append out line newline
            if max-reply < length? out [net-error "a reply is too long"]
        ]
    ]
    read-bytes: func ["Answers the next count bytes of a port as a string." port count [integer!] /local data out] [
        if count > max-reply [net-error "a reply is too long"]
        while [count > length? port/locals] [
            if none? data: copy port [net-error "the server closed the connection in a reply"]
            append port/locals data
        ]
        out: copy/part port/locals count
        remove/part port/locals count
        out
    ]
    no-breaks: func ["Raises an error when a text would break a command line." text] [
        text: form text
        if any [find text cr find text newline] [net-error "a line break inside a command"]
        text
    ]
    reply: func [
        "Reads a reply (with its continuation lines); raises an error unless it starts with one of the codes."
        port codes [string!] /local line all-lines
    ] [
        all-lines: copy ""
        forever [
            if none? line: read-line port [net-error "the server closed the connection"]
            net-log ["<" line]
            append append all-lines line newline
            if any [4 > length? line #"-" <> pick line 4 not integer? attempt [to integer! copy/part line 3]] [break]
        ]
        if any [empty? line not find codes first line] [net-error reform ["the server refused:" line]]
        all-lines
    ]
    command: func [
        "Sends a command line and reads its reply (see reply); /secret keeps it out of the trace."
        port line codes [string!] /secret
    ] [
        line: no-breaks line
        net-log either secret [[">" "(credentials)"]] [[">" line]]
        insert port join line crlf
        reply port codes
    ]
    data-text: func [
        "Forms a message for the DATA command: CRLF line ends, leading dots doubled."
        text [string!]
    ] [
        text: deline copy text
        if find/match text "." [insert text "."]
        replace/all text "^/." "^/.."
        if newline <> last text [append text newline]
        replace/all text "^/" crlf
    ]
    mail-text: func [
        "Forms a header object and a body as one message (see data-text)."
        hdr [object!] body [string!] /local out value word
    ] [
        out: copy ""
        foreach word words-of hdr [
            if all [word <> 'content value: get in hdr word] [
                append out ajoin [word ": " replace/all replace/all form value "^M" " " "^/" " " newline]
            ]
        ]
        data-text append append out newline body
    ]
    guard-password: func [
        "Raises an error unless a password may go over a port: TLS, or this machine itself."
        port
    ] [
        if all [port/scheme <> 'ssl not find ["127.0.0.1" "::1" "localhost"] port/host] [
            net-error reform ["the server" port/host "offers no TLS: the password is not sent"]
        ]
    ]
    host-port: func [
        "Answers the host and port of a URL spec, or of a host:port text."
        spec default-port [integer!] /local host pos
    ] [
        if none? spec [net-error "no host given"]
        if object? spec [return reduce [any [spec/host net-error "no host given"] any [spec/port-id default-port]]]
        host: form spec
        either pos: find host ":" [reduce [copy/part host pos to integer! next pos]] [reduce [host default-port]]
    ]
]

; Each handler serves read (and write) of its URLs through read-url (write-url); the
; interpreter's read and write call them. A handler without them answers no-transport.
Root-Protocol: make object! [
    scheme: 'root
    port-id: 0
    port-flags: 0
    passive: false
    transport: "TCP"
    no-transport: func ["Raises the error for a missing transport." port] [
        make error! reduce ['script 'no-transport transport scheme]
    ]
    init: func ["Fills the port spec from a URL." port spec] [
        if url? spec [spec: decode-url spec]
        if none? spec/port-id [spec/port-id: port-id]
        spec
    ]
    connect: func ["Opens the connection a URL spec names." spec /local where] [
        where: net-utils/host-port spec port-id
        net-utils/connect first where second where
    ]
    open: func ["Opens the connection." port] [connect port]
    close: func ["Closes the connection." port] [system/words/close port]
    read: func ["Reads from the connection." port data] [net-utils/read-all port]
    write: func ["Writes to the connection." port data] [insert port data]
    open-check: close-check: write-check: none
]

; One question, one answer, then the server closes.
Ask-Protocol: make Root-Protocol [
    question: func ["The line sent for a URL spec." spec] [""]
    read-url: func ["Asks the server of a URL and answers its reply." url /local spec port] [
        spec: init none url
        port: connect spec
        insert port join net-utils/no-breaks question spec crlf
        also net-utils/read-all port system/words/close port
    ]
]
; finger://user@host asks about the user (nobody: the users of the host).
net-utils/net-install 'finger make Ask-Protocol [question: func [spec] [any [spec/user spec/target ""]]] 79
; whois://name@server (or whois://server/name) asks about the name.
net-utils/net-install 'whois make Ask-Protocol [question: func [spec] [any [spec/user spec/target ""]]] 43
; daytime://host answers the server's time as text; nothing is asked.
net-utils/net-install 'daytime make Ask-Protocol [
    read-url: func [url /local port] [
        port: connect init none url
        also net-utils/read-all port system/words/close port
    ]
] 13

net-utils/net-install 'smtp make Root-Protocol [
    ; Sends one message text to the recipients through the server set with set-net.
    ; STARTTLS is used whenever the server offers it; credentials go only over TLS.
    deliver: func [from [email!] recipients [block!] text [string!] /local d port answer who rcpt] [
        d: system/schemes/default
        port: connect any [d/host "localhost"]
        net-utils/reply port "2"
        who: any [attempt [system/words/read dns://] "localhost"]
        answer: net-utils/command port join "EHLO " who "2"
        if all [find answer "STARTTLS" port/scheme = 'tcp] [
            net-utils/command port "STARTTLS" "2"
            set-modes port [secure: true]
            net-utils/command port join "EHLO " who "2"
        ]
        if d/user [
            if port/scheme <> 'ssl [net-error "the SMTP server offers no TLS: the password is not sent"]
            net-utils/command/secret port join "AUTH PLAIN " enbase rejoin [#{00} d/user #{00} d/pass] "2"
        ]
        net-utils/command port ajoin ["MAIL FROM:<" from ">"] "2"
        foreach rcpt recipients [net-utils/command port ajoin ["RCPT TO:<" rcpt ">"] "2"]
        net-utils/command port "DATA" "3"
        insert port text
        net-utils/command port "." "2"
        attempt [net-utils/command port "QUIT" "2"]
        system/words/close port
    ]
] 25
net-utils/net-install 'esmtp system/schemes/smtp 25

; pop://user:pass@host answers the messages of the mailbox (a block of strings);
; pop://user:pass@host/N the message numbered N.
net-utils/net-install 'pop make Root-Protocol [
    read-url: func [url /local spec port count out] [
        spec: init none url
        port: connect spec
        net-utils/reply port "+"
        if all [attempt [net-utils/command port "CAPA" "+"] find net-utils/read-dotted port "STLS"] [
            net-utils/command port "STLS" "+"
            set-modes port [secure: true]
        ]
        net-utils/guard-password port
        net-utils/command port join "USER " any [spec/user ""] "+"
        net-utils/command/secret port join "PASS " any [spec/pass ""] "+"
        out: either spec/target [
            net-utils/command port join "RETR " to integer! spec/target "+"
            net-utils/read-dotted port
        ] [
            count: to integer! second net-utils/split-text trim net-utils/command port "STAT" "+" " "
            collect [
                repeat n count [
                    net-utils/command port join "RETR " n "+"
                    keep net-utils/read-dotted port
                ]
            ]
        ]
        attempt [net-utils/command port "QUIT" "+"]
        system/words/close port
        out
    ]
] 110

; imap://user:pass@host/mailbox answers the messages of the mailbox (INBOX when none is
; named) as a block of strings.
net-utils/net-install 'imap make Root-Protocol [
    tag: 0
    quoted: func [text] [ajoin [{"} replace/all replace/all net-utils/no-breaks text "\" "\\" {"} {\"} {"}]]
    ; Sends a tagged command; answers the untagged lines before the tagged reply.
    ask: func [port line /secret /local id out reply pos] [
        id: join "a" tag: tag + 1
        net-log either secret [[">" id "(credentials)"]] [[">" id line]]
        insert port ajoin [id " " net-utils/no-breaks line crlf]
        out: copy []
        forever [
            if none? reply: net-utils/read-line port [net-error "the server closed the connection"]
            if find/match reply join id " " [
                if not find/match reply join id " OK" [net-error reform ["the server refused:" reply]]
                return out
            ]
            ; A literal {n} at the end of a line: its n bytes follow.
            if all [#"}" = last reply pos: find/last reply "{"] [
                append reply net-utils/read-bytes port to integer! copy/part next pos back tail reply
            ]
            append out reply
        ]
    ]
    read-url: func [url /local spec port count messages text pos n] [
        spec: init none url
        tag: 0
        port: connect spec
        net-utils/reply port "*"
        if find any [attempt [form ask port "CAPABILITY"] ""] "STARTTLS" [
            ask port "STARTTLS"
            set-modes port [secure: true]
        ]
        net-utils/guard-password port
        ask/secret port ajoin ["LOGIN " quoted any [spec/user ""] " " quoted any [spec/pass ""]]
        count: 0
        foreach line ask port join "SELECT " quoted any [spec/target "INBOX"] [
            if find line " EXISTS" [count: to integer! second net-utils/split-text line " "]
        ]
        messages: collect [
            repeat n count [
                foreach line ask port ajoin ["FETCH " n " BODY[]"] [
                    if all [pos: find line "}" find line "FETCH"] [keep copy next pos]
                ]
            ]
        ]
        attempt [ask port "LOGOUT"]
        system/words/close port
        messages
    ]
] 143

; ftp://user:pass@host/path reads a file, or the listing of a directory (a path ending in
; a slash); write puts a file. Passive mode; the data connection goes to the host of the
; URL whatever address the server names.
net-utils/net-install 'ftp make Root-Protocol [
    login: func [spec /local port] [
        port: connect spec
        net-utils/reply port "2"
        if spec/pass [net-utils/guard-password port]
        net-utils/command port join "USER " any [spec/user "anonymous"] "23"
        net-utils/command/secret port join "PASS " any [spec/pass "anonymous@"] "2"
        net-utils/command port "TYPE I" "2"
        port
    ]
    data-port: func [spec port /local reply numbers] [
        reply: net-utils/command port "PASV" "2"
        numbers: any [find/tail reply "(" ""]
        numbers: net-utils/split-text copy/part numbers any [find numbers ")" tail numbers] ","
        if 6 > length? numbers [net-error "the FTP server gave no passive address"]
        net-utils/connect spec/host (256 * to integer! numbers/5) + to integer! numbers/6
    ]
    target-of: func [spec] [join any [spec/path ""] any [spec/target ""]]
    read-url: func [url /local spec port data out] [
        spec: init none url
        port: login spec
        data: data-port spec port
        net-utils/command port join either spec/target ["RETR /"] ["LIST /"] target-of spec "1"
        out: net-utils/read-all data
        system/words/close data
        net-utils/reply port "2"
        attempt [net-utils/command port "QUIT" "2"]
        system/words/close port
        out
    ]
    write-url: func [url value /local spec port data] [
        spec: init none url
        if none? spec/target [net-error "ftp: no file name to write"]
        port: login spec
        data: data-port spec port
        net-utils/command port join "STOR /" target-of spec "1"
        insert data value
        system/words/close data
        net-utils/reply port "2"
        attempt [net-utils/command port "QUIT" "2"]
        system/words/close port
        url
    ]
] 21

; nntp://host answers the names of the server's groups; nntp://host/group the numbers of
; the group's articles.
net-utils/net-install 'nntp make Root-Protocol [
    read-url: func [url /local spec port out] [
        spec: init none url
        port: connect spec
        net-utils/reply port "2"
        out: collect [
            either spec/target [
                net-utils/command port join "LISTGROUP " spec/target "2"
                foreach line net-utils/split-text net-utils/read-dotted port newline [keep to integer! line]
            ] [
                net-utils/command port "LIST" "2"
                foreach line net-utils/split-text net-utils/read-dotted port newline [
                    keep first net-utils/split-text line " "
                ]
            ]
        ]
        attempt [net-utils/command port "QUIT" "2"]
        system/words/close port
        out
    ]
] 119

net-utils/net-install 'http make Root-Protocol [
    user-agent: reform ["QUARN" system/product system/version]
] 80
net-utils/net-install 'https make system/schemes/http [transport: "TLS"] 443

send: func [
    "Sends an e-mail message through the SMTP server set with set-net."
    address [email! block!] message
    /only "One message to all" /header "Header object" header-obj [object!]
    /attach "Files to attach" files [block! file!] /subject "Subject line" subj [string!]
    /show "Show every recipient" /log "Print progress"
    /local from to-list hdr body boundary
] [
    if none? from: system/user/email [net-error "set-net: no sender address is set"]
    to-list: either block? address [address] [reduce [address]]
    hdr: make any [header-obj system/standard/email] []
    hdr/From: any [hdr/From form from]
    hdr/Subject: any [subj hdr/Subject copy/part form message any [find form message newline 60]]
    hdr/Date: any [hdr/Date to-idate now]
    body: form message
    if attach [
        boundary: ajoin ["--QUARN-part-" enbase/base checksum/method form now/precise 'md5 16]
        hdr/MIME-Version: "1.0"
        hdr/Content-Type: ajoin ["multipart/mixed; boundary=^"" boundary "^""]
        body: build-attach-body body either block? files [files] [reduce [files]] boundary
    ]
    either only [
        if none? hdr/To [
            hdr/To: form first to-list
            foreach a next to-list [append append hdr/To ", " a]
        ]
        if log [print ["Sending to" length? to-list "recipients"]]
        system/schemes/smtp/deliver from to-list net-utils/mail-text hdr body
    ] [
        foreach a to-list [
            hdr/To: either show [form to-list] [form a]
            if log [print ["Sending to" a]]
            system/schemes/smtp/deliver from reduce [a] net-utils/mail-text hdr body
        ]
    ]
]

resend: func [
    "Sends a message on, unchanged, to other addresses."
    to [email! block!] from [email!] message [string! object!] /local text
] [
    text: either object? message [net-utils/mail-text message any [message/content ""]] [
        net-utils/data-text message
    ]
    foreach a either block? to [to] [reduce [to]] [system/schemes/smtp/deliver from reduce [a] text]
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
