QUARN [
    Title: "QUARN Mezzanine Extensions"
    Date: 1-Jan-2011
    Version: 2.7.8
    Name: 2-mezz
    File: %2-mezz.q
]

; ---- Datatype aliases and predicates -------------------------------------------------

map!: hash!
map?: func ["True for a map." value] [hash? :value]
to-map: func ["Converts to a map." value] [to hash! :value]
get-path!: get-path!
get-path?: func ["True for a get-path." value] [get-path! = type? :value]
to-get-path: func ["Converts to a get-path." value] [to get-path! :value]
typeset!: block!
typeset?: func ["True for a typeset (a block of datatypes)." value] [
    to logic! all [block? :value not empty? value datatype? first reduce value]
]
to-typeset: func ["Converts a block of datatypes to a typeset." value] [
    reduce either block? :value [value] [[value]]
]
any-path!: path!
any-path?: func ["True for any kind of path." value] [
    type-in? :value [path! set-path! get-path! lit-path!]
]
any-object!: object!
any-object?: func ["True for an object, port or error." value] [type-in? :value [object! error!]]
scalar!: number!
scalar?: func ["True for a single value that is not a series or a container." value] [
    type-in? :value [integer! decimal! char! tuple! pair! money! time! date! logic!]
]
type-in?: func ["True when the value's datatype is one of a block of them." value types [block!] /local type] [
    foreach type reduce types [if type = type? :value [return true]]
    false
]
immediate!: logic!
internal!: end!

; ---- Reflection ------------------------------------------------------------------------

; The natives answer the plain cases; reflect adds words, types and titles of functions.
reflect: get in context [
    native-body: get in system/words 'body-of
    native-words: get in system/words 'words-of
    native-values: get in system/words 'values-of
    reflect: func [
        "Answers a property of a function or object: spec, body, words, values, types or title."
        value field [word!] /local spec out
    ] [
        spec: either any-function? :value [third :value] [[]]
        switch/default field [
            spec [copy spec]
            body [either function? :value [native-body :value] [native-body value]]
            words [
                either any-function? :value [
                    out: copy []
                    foreach item spec [
                        if /local = item [break]
                        if any [any-word? item] [append out item]
                    ]
                    out
                ] [native-words value]
            ]
            values [native-values value]
            types [
                out: copy []
                while [not tail? spec] [
                    if all [any-word? first spec /local <> first spec not refinement? first spec] [
                        append/only out either block? pick spec 2 [copy second spec] [none]
                    ]
                    spec: next spec
                ]
                out
            ]
            title [all [string? first spec first spec]]
        ] [make error! reduce ['script 'invalid-arg field]]
    ]
] 'reflect
spec-of: func ["Answers the spec of a function." value] [reflect :value 'spec]
body-of: func ["Answers the body of a function or the fields and values of an object." value] [
    reflect :value 'body
]
words-of: func ["Answers the argument words of a function or the field words of an object." value] [
    reflect :value 'words
]
values-of: func ["Answers the values of an object." value] [reflect :value 'values]
types-of: func ["Answers the type blocks of a function's arguments." value] [reflect :value 'types]
title-of: func ["Answers the doc string of a function." value] [reflect :value 'title]

; ---- Help ------------------------------------------------------------------------------

dump-obj: func [
    "Answers a block of lines describing the fields of an object."
    obj [object!] /match "Only fields whose name contains this" pat
    /local out value text word
] [
    out: copy []
    foreach word words-of obj [
        if any [not match find form word pat] [
            value: get/any in obj word
            text: case [
                any-function? :value [any [title-of :value "(function)"]]
                object? :value [copy/part mold words-of value 50]    ; its fields: it may hold itself
                true [copy/part mold/flat :value 50]
            ]
            append out ajoin ["    " form word " " type?/word :value " " text]
        ]
    ]
    out
]

; What help shows of a function: its own spec's descriptions first, then the table of
; descriptions (system/manual), which also covers the natives and the words whose doc
; strings a later definition lost, then the common meaning of an argument's name.
ctx-help: context [
    doc-in: func [
        "The description of an item of a spec (of the spec itself for none), or none."
        spec item /local pos
    ] [
        if not block? spec [return none]
        pos: spec
        if item [
            if not pos: find spec item [return none]
            pos: next pos
            if block? pick pos 1 [pos: next pos]
        ]
        all [string? pick pos 1 pick pos 1]
    ]
    entry: func ["The described spec of a word in the table, or none." word] [
        select system/manual 'words word
    ]
    title: func ["The description of a function under a name, or none." word value] [
        any [doc-in spec-of :value none doc-in entry word none]
    ]
    ; The arguments, then each refinement followed by its arguments: [item types text] each.
    items: func [word value /local out described item] [
        out: copy [] described: entry word
        foreach item spec-of :value [
            if /local = item [break]
            case [
                any [any-word? item refinement? item] [
                    append/only out reduce [item types-in described item any [
                        doc-in spec-of :value item doc-in described item
                        select system/manual 'arguments item
                    ]]
                ]
                all [block? item not empty? out] [poke last out 2 item]
            ]
        ]
        out
    ]
    types-in: func ["The type block of an item of a spec, or none." spec item /local pos] [
        all [block? spec pos: find spec item block? pick pos 2 pick pos 2]
    ]
    pad: func [text size] [head insert/dup tail copy text " " max 1 size - length? text]
    item-text: func [item] [
        ajoin [
            mold first item either second item [join " " mold second item] [""]
            either third item [join " -- " third item] [""]
        ]
    ]
    show-function: func [word value /local list usage refined item] [
        list: items word :value
        usage: ajoin ["^-" word]
        foreach item list [append append usage " " mold first item]
        print "USAGE:"
        print usage
        print "DESCRIPTION:"
        print join "^-" any [title word :value "(no description)"]
        print ajoin ["^-" word " is a " type?/word :value " value."]
        if all [not empty? list not refinement? first first list] [print "ARGUMENTS:"]
        refined: false
        foreach item list [
            if all [not refined refinement? first item] [refined: true print "REFINEMENTS:"]
            print join either all [refined not refinement? first item] ["^-^-"] ["^-"] item-text item
        ]
    ]
    ; The dialects' words, from the tables their code reads.
    show-dialect: func [word /local name args what example usage] [
        switch word [
            draw [
                print "DRAW COMMANDS (values are read as written: compose or reduce the block to use words):"
                foreach [name args what example] system/manual 'draw [
                    print ajoin ["^-" pad ajoin [name " " args] 36 what "; e.g. " example]
                ]
            ]
            parse [
                print "RULES:"
                foreach [name usage what] system/manual 'parse [print ajoin ["^-" pad usage 16 what]]
            ]
        ]
    ]
    line: func ["One line of a list of words." word text] [print [pad form word 16 any [text ""]]]
    ; Functions by name or description, and every other word by name, sorted.
    search: func [text /local found value described word] [
        found: copy []
        foreach word sort words-of system/words [
            value: get/any in system/words word
            described: all [any-function? :value title word :value]
            if any [find form word text all [described find described text]] [
                append found word
                line word either any-function? :value [described] [join "a " type?/word :value]
            ]
        ]
        if empty? found [print ["No word's name or description contains" mold text]]
    ]
    families: [
        series! [string! binary! block! paren! path! set-path! get-path! lit-path! file! url! email! tag! issue! image! vector!]
        any-string! [string! file! url! email! tag! issue!]
        any-block! [block! paren! path! set-path! get-path! lit-path!]
        any-word! [word! set-word! get-word! lit-word! refinement!]
        number! [integer! decimal!]
        any-function! [function! native! op! routine!]
        any-path! [path! set-path! get-path! lit-path!]
    ]
    ; True when a type block names the datatype, or a family that holds it.
    takes?: func [types name /local family] [
        if not block? types [return false]
        if find types name [return true]
        foreach [family members] families [if all [find types family find members name] [return true]]
        false
    ]
    takes-any?: func ["True when an argument takes the datatype." items name /local item] [
        foreach item items [if takes? second item name [return true]]
        false
    ]
    ; True when a description speaks of a value of the datatype ("Makes a pair ...").
    names-type?: func [text name /local kind] [
        kind: head remove back tail form name
        all [text any [find text join "a " kind find text join "an " kind]]
    ]
    ; Functions with an argument of the datatype, and its conversion and test.
    users-of: func [type /local name value word] [
        name: to word! mold type
        print [name "is a datatype. Functions that take it, make it, convert to it or test for it:"]
        foreach word sort words-of system/words [
            value: get/any in system/words word
            if all [any-function? :value any [
                word = to word! join "to-" head remove back tail form name
                word = to word! join head remove back tail form name "?"
                takes-any? items word :value name
                names-type? title word :value name
            ]] [line word title word :value]
        ]
    ]
]

help: func [
    "Prints the description of a word, a datatype's functions, or every word whose name or description holds a text."
    'word /local value
] [
    if any [unset? get/any 'word none? :word] [
        print "QUARN 2 clone -- help"
        print "  help word        describes a word: its arguments and refinements"
        print {  help "text"      lists the words whose name or description holds the text}
        print "  help string!     lists the functions that take, make or test a datatype"
        print "  help draw        also lists the DRAW commands; help parse, the parse rules"
        print "  what             lists every function with its description"
        exit
    ]
    if string? :word [ctx-help/search word exit]
    if not word? :word [print mold :word exit]
    if not value? word [print ajoin [word ": undefined"] exit]
    value: get/any word
    case [
        datatype? :value [ctx-help/users-of value]
        object? :value [
            print [word "is an object with these fields:"]
            foreach line dump-obj value [print line]
        ]
        any-function? :value [
            ctx-help/show-function word :value
            ctx-help/show-dialect word
        ]
        true [print ajoin [word " is a " mold type? :value " value: " mold :value]]
    ]
    exit
]
?: :help

source: func ["Prints the source of a function." 'word /local value] [
    if not value? word [print [word "is not defined"] exit]
    value: get word
    either all [function? :value not native? :value] [
        print [ajoin [form word ":"] mold :value]
    ] [
        print [word "is a" type?/word :value "value; its source is not in the language"]
    ]
    exit
]

what: func ["Lists every function with its description." /local value word] [
    foreach word sort words-of system/words [
        if any-function? value: get/any in system/words word [ctx-help/line word ctx-help/title word :value]
    ]
    exit
]

about: func ["Prints the name and version of the interpreter."] [
    print ["QUARN 2 clone" system/version "--" system/product]
    print "A small homoiconic scripting language; type  help  to start."
]
usage: func ["Prints the command-line usage."] [
    print "Usage: quarn-view [options] [script]"
    print "  -s file   run script^/  -q        quiet^/  --do code run code"
]
license: func ["Prints the license."] [print system/license]
upgrade: func ["Says whether a newer version exists: this build fetches nothing."] [
    print "There is nothing to upgrade from here: this interpreter fetches no updates."
]

delta-time: func ["Answers the time a block takes to run." block [block!] /local start] [
    start: now/time/precise
    do block
    now/time/precise - start
]
dt: :delta-time
speed?: func [
    "Measures evaluation speed: a rough count of loops per second."
    /no-io "Left out: this build measures no input and output" /times "Answer the block of times"
    /local t n
] [
    n: 0
    t: delta-time [loop 100000 [n: n + 1]]
    t: to decimal! t
    either times [reduce [t]] [either zero? t [0] [to integer! 100000 / t]]
]

; ---- Text helpers -----------------------------------------------------------------------

deline: func [
    "Turns CR LF and lone CR line ends into LF; /lines answers a block of lines."
    string [any-string!] /lines /local out pos
] [
    string: replace/all replace/all string "^M^/" "^/" "^M" "^/"
    if not lines [return string]
    out: copy []
    while [pos: find string "^/"] [
        append out copy/part string pos
        string: next pos
    ]
    if not tail? string [append out copy string]
    out
]
enline: func [
    "Turns line ends into CR LF (or the /with text); a block of lines is joined."
    series [any-string! block!] /with "Line end to use" end-of-line [string! char!] /local out
] [
    end-of-line: any [end-of-line crlf]
    if block? series [
        out: copy ""
        foreach line series [append append out line end-of-line]
        return out
    ]
    replace/all series "^/" end-of-line
]
ascii?: func ["True when every character is below 128." value [any-string! char! binary!] /local c] [
    foreach c either char? value [reduce [value]] [value] [if 127 < to integer! c [return false]]
    true
]
latin1?: func ["True when every character is below 256." value [any-string! char! binary!] /local c] [
    foreach c either char? value [reduce [value]] [value] [if 255 < to integer! c [return false]]
    true
]
utf?: func [
    "Answers 8, 16, -16, 32 or -32 from a byte-order mark, 0 when there is none."
    data [binary!]
] [
    case [
        #{EFBBBF} = copy/part data 3 [8]
        #{0000FEFF} = copy/part data 4 [32]
        #{FFFE0000} = copy/part data 4 [-32]
        #{FEFF} = copy/part data 2 [16]
        #{FFFE} = copy/part data 2 [-16]
        true [0]
    ]
]
invalid-utf?: func [
    "Answers the position of the first byte that is not valid UTF-8, or none."
    data [binary!] /utf "Only 8 is checked" num [integer!] /local b n
] [
    while [not tail? data] [
        b: first data
        n: case [b < 128 [0] b < 192 [-1] b < 224 [1] b < 240 [2] b < 248 [3] true [-1]]
        if any [n < 0 n >= length? data] [return data]
        loop n [
            data: next data
            b: first data
            if any [b < 128 b > 191] [return data]
        ]
        data: next data
    ]
    none
]

build-tag: func [
    "Makes a tag from a block: a word names it, then words with their values are attributes."
    values [block!] /local out value
] [
    out: copy ""
    while [not tail? values] [
        value: first values
        either all [word? value not tail? next values not word? second values] [
            append out ajoin [" " form value {="} form second values {"}]
            values: next values
        ] [
            append out ajoin [" " form value]
        ]
        values: next values
    ]
    to tag! next out
]
; Only words and paths in the markup are looked up: the text itself is never evaluated.
build-markup: func [
    "Replaces each <%word%> in a text by the formed value of the word (or path)."
    content [string!] /quiet "Leave unknown words out rather than showing them"
    /local out pos end name value
] [
    out: copy ""
    while [pos: find content "<%"] [
        append out copy/part content pos
        if none? end: find pos "%>" [break]
        name: attempt [load trim copy/part skip pos 2 end]
        value: either all [any [word? :name path? :name] value? first to block! :name] [
            form get :name
        ] [
            either quiet [""] [copy/part pos skip end 2]
        ]
        append out value
        content: skip end 2
    ]
    append out content
]
; The CGI text is split and decoded; nothing in it is loaded or evaluated.
decode-cgi: func [
    "Answers a block of set-words and strings from a CGI query text."
    args [any-string! none!] /local out pair pos name value
] [
    out: copy []
    if none? args [return out]
    args: to string! args
    while [not tail? args] [
        pos: any [find args "&" tail args]
        pair: copy/part args pos
        args: either tail? pos [pos] [next pos]
        if not empty? pair [
            name: pair
            value: ""
            if pos: find pair "=" [
                name: copy/part pair pos
                value: copy next pos
            ]
            name: dehex replace/all name "+" " "
            value: dehex replace/all value "+" " "
            if all [not empty? name name: attempt [to set-word! name]] [
                either pos: find out name [
                    either block? second pos [append second pos value] [
                        poke pos 2 reduce [second pos value]
                    ]
                ] [
                    repend out [name value]
                ]
            ]
        ]
    ]
    out
]
read-cgi: func [
    "Reads the CGI query: the QUERY_STRING variable, or standard input for a POST."
    /limit "At most this many characters" size [integer!] /local data
] [
    data: either "POST" = get-env "REQUEST_METHOD" [
        any [input ""]
    ] [
        any [get-env "QUERY_STRING" ""]
    ]
    if all [limit size < length? data] [data: copy/part data size]
    data
]

; ---- User settings: only the name and e-mail address are kept; never a password ----------

write-user: func ["Writes the user's name and e-mail address to the user file."] [
    save-user
]
save-user: func ["Saves the user's name and e-mail address to the user file." /local file] [
    file: join any [attempt [dirize to file! get-env "HOME"] %./] %.quarn-user.q
    save file reduce [to set-word! 'name system/user/name to set-word! 'email system/user/email]
    file
]
set-user-name: func ["Sets the user's name." str [string!]] [
    system/user/name: str
]

dada?: func ["True in this edition, which has the Dada view system."] [true]
core-only?: func ["False: this edition has more than the core."] [false]

protect-system: func ["Protects the words of the system against changes." /local word] [
    foreach word words-of system/words [attempt [protect in system/words word]]
    exit
]

; ---- XML -----------------------------------------------------------------------------------

xml-language: context [
    verbose: false
    ; An element is [name attributes content]; text is a string in its parent's content.
    parse-text: func [code [string!] /local stack top pos end tag name attrs text] [
        top: reduce ['document none copy []]
        stack: reduce [top]
        while [not tail? code] [
            either pos: find code "<" [
                text: copy/part code pos
                if not empty? trim copy text [append third last stack text]
                end: any [find pos ">" tail pos]
                tag: copy/part next pos end
                code: either tail? end [end] [next end]
                case [
                    find/match tag "?" []
                    find/match tag "!" []
                    find/match tag "/" [
                        if 1 < length? stack [remove back tail stack]
                    ]
                    true [
                        attrs: none
                        name: tag
                        if pos: find tag " " [
                            name: copy/part tag pos
                            attrs: attributes next pos
                        ]
                        either #"/" = last tag [
                            if #"/" = last name [name: copy/part name (length? name) - 1]
                            append/only third last stack reduce [name attrs none]
                        ] [
                            append/only third last stack reduce [name attrs copy []]
                            append/only stack last third last stack
                        ]
                    ]
                ]
            ] [
                if not empty? trim copy code [append third last stack copy code]
                code: tail code
            ]
        ]
        top
    ]
    attributes: func [text [string!] /local out pos name end] [
        out: copy []
        while [pos: find text "="] [
            name: trim copy/part text pos
            text: next pos
            either pos: find text {"} [
                end: any [find next pos {"} tail pos]
                repend out [name copy/part next pos end]
                text: either tail? end [end] [next end]
            ] [break]
        ]
        either empty? out [none] [out]
    ]
]
parse-xml: func ["Parses XML text into nested blocks [name attributes content]." code [string!]] [
    xml-language/parse-text code
]

; ---- Checks and versions ---------------------------------------------------------------------

assert: func [
    "Raises an error when any of the conditions is false or none."
    conditions [block!] /type "The block holds pairs of a word and a datatype (or block of them)"
    /local value
] [
    either type [
        while [not tail? conditions] [
            value: get/any first conditions
            if not type-in? get/any first conditions append copy [] second conditions [
                make error! reduce ['script 'expect-arg 'assert first conditions type? get/any first conditions]
            ]
            conditions: skip conditions 2
        ]
    ] [
        foreach value reduce conditions [
            if not :value [make error! reduce ['script 'assert-failed mold/flat conditions]]
        ]
    ]
    true
]
cvs-date: func ["Answers the date in a version-control keyword text." date [string!] /local pos] [
    all [
        pos: find date "Date: "
        attempt [to date! replace/all copy/part skip pos 6 10 "/" "-"]
    ]
]
cvs-version: func ["Answers the version tuple in a version-control keyword text." str [string!] /local pos] [
    all [
        pos: find str "Revision: "
        pos: skip pos 10
        attempt [to tuple! copy/part pos any [find pos " " tail pos]]
    ]
]
do-boot: func [
    "Runs a boot component (a file, url or block) with arguments, after the ones it depends on."
    target args dependent /local blk
] [
    foreach dep append copy [] dependent [if block? :dep [do dep]]
    blk: either block? :target [target] [load target]
    do blk
]
