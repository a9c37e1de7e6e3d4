; Boot block: action specs, native specs, mezzanine definitions, the system object.
; An argument without a type block takes a value of any type.
[
  [ ; actions
    add: action ["Adds two values." value1 value2]
    subtract: action ["Subtracts the second value from the first." value1 value2]
    multiply: action ["Multiplies two values." value1 value2]
    divide: action ["Divides the first value by the second." value1 value2]
    remainder: action [
        "Answers what is left after dividing the first value by the second."
        value1 value2
    ]
    power: action ["Raises a number to a power." number [number!] exponent [number!]]
    and~: action [
        "Answers both values combined with a bitwise and (true when both are true)."
        value1 value2
    ]
    or~: action [
        "Answers both values combined with a bitwise or (true when either is true)."
        value1 value2
    ]
    xor~: action ["Answers both values combined with a bitwise exclusive or." value1 value2]
    same?: action [
        "True when both are the same value (the same series, object or identical scalar)."
        value1 value2
    ]
    equal?: action ["True when the values are equal." value1 value2]
    strict-equal?: action [
        "True when the values are equal and of the same datatype, letter case counting."
        value1 value2
    ]
    not-equal?: action ["True when the values are not equal." value1 value2]
    strict-not-equal?: action [
        "True when the values differ in value, datatype or letter case."
        value1 value2
    ]
    greater?: action ["True when the first value is greater than the second." value1 value2]
    lesser?: action ["True when the first value is less than the second." value1 value2]
    greater-or-equal?: action [
        "True when the first value is greater than or equal to the second."
        value1 value2
    ]
    lesser-or-equal?: action [
        "True when the first value is less than or equal to the second."
        value1 value2
    ]
    minimum: action ["Answers the smaller of two values." value1 value2]
    maximum: action ["Answers the larger of two values." value1 value2]
    negate: action ["Changes the sign of a number." number [number!]]
    complement: action ["Answers the one's complement of a value (every bit flipped)." value]
    absolute: action ["Answers the value without its sign." value]
    random: action [
        "Answers a random value of the same datatype, or shuffles a series."
        value /seed /secure /only
    ]
    odd?: action ["True for an odd number." number [number!]]
    even?: action ["True for an even number." number [number!]]
    negative?: action ["True for a number below zero." number [number!]]
    positive?: action ["True for a number above zero." number [number!]]
    zero?: action ["True for a zero value." number [number!]]
    head: action ["Answers the series at its head." series [series! port!]]
    tail: action [
        "Answers the series at its tail, just past the last value."
        series [series! port!]
    ]
    head?: action ["True when the series is at its head." series [series! port!]]
    tail?: action ["True when the series is at its tail." series [series! port!]]
    next: action ["Answers the series one value on." series [series! port!]]
    back: action ["Answers the series one value back." series [series! port!]]
    skip: action [
        "Answers the series moved on (or back) by an offset."
        series [series! port!] offset [integer! pair!]
    ]
    at: action [
        "Answers the series at an index counted from its current position."
        series [series! port!] index [integer! pair!]
    ]
    index?: action [
        "Answers the index of the series position, 1 at the head."
        series [series! port!] /xy
    ]
    length?: action [
        "Answers the number of values from the position to the tail."
        series [series! port!]
    ]
    pick: action [
        "Answers the value at an index of a series."
        series [series! port!] index [integer! pair!]
    ]
    first: action ["Answers the first value of a series." series [series! port!]]
    second: action ["Answers the second value of a series." series [series! port!]]
    third: action ["Answers the third value of a series." series [series! port!]]
    fourth: action ["Answers the fourth value of a series." series [series! port!]]
    fifth: action ["Answers the fifth value of a series." series [series! port!]]
    sixth: action ["Answers the sixth value of a series." series [series! port!]]
    seventh: action ["Answers the seventh value of a series." series [series! port!]]
    eighth: action ["Answers the eighth value of a series." series [series! port!]]
    ninth: action ["Answers the ninth value of a series." series [series! port!]]
    tenth: action ["Answers the tenth value of a series." series [series! port!]]
    last: action ["Answers the last value of a series." series [series! port!]]
    path: action ["Selects a value by a path step." value selector]
    find: action [
        "Finds a value in a series; answers the series at it, or none."
        series [series! port!] value /part range [integer! series!] /only /case /any /with wild [string!] /skip size [integer!] /match /tail /last /reverse
    ]
    select: action [
        "Finds a value in a series; answers the value after it, or none."
        series [series! port!] value /part range [integer! series!] /only /case /any /with wild [string!] /skip size [integer!]
    ]
    make: action ["Makes a value of a datatype, or a new value from a prototype." type spec]
    to: action ["Converts a value to a datatype." type spec]
    copy: action [
        "Copies a series (or the part of it from the position)."
        value /part range [integer! series!] /deep
    ]
    insert: action [
        "Inserts a value into a series; answers the series just past it."
        series [series! port!] value /part range [integer! series!] /only /dup count [integer!]
    ]
    remove: action [
        "Removes values from a series at its position."
        series [series! port!] /part range [integer! series!]
    ]
    change: action [
        "Changes values in a series; answers the series just past the change."
        series [series! port!] value /part range [integer! series!] /only /dup count [integer!]
    ]
    poke: action ["Puts a value at an index of a series." value index [integer! pair!] data]
    clear: action ["Removes everything from the position to the tail." series [series! port!]]
    trim: action [
        "Removes spaces (or other characters) from a text."
        series [series! port!] /head /tail /auto /lines /all /with str [string! char! bitset!]
    ]
    sort: action [
        "Sorts a series in place."
        series [series! port!] /case /skip size [integer!] /compare comparator [integer! block! any-function!] /part length [integer!] /all /reverse
    ]
  ]
  [ ; natives
    alias: native ["Makes a second spelling for a word." word [any-word! block!] name [word!]]
    all: native [
        "Evaluates each expression while it is true; answers the last value, or none."
        block [block!]
    ]
    any: native [
        "Evaluates expressions until one is true; answers its value, or none."
        block [block!]
    ]
    as-string: native [
        "Answers a binary as a string, sharing its data."
        string [any-string! binary!]
    ]
    as-binary: native [
        "Answers a string as a binary, sharing its data."
        string [any-string! binary!]
    ]
    bind: native [
        "Binds the words of a block to a context."
        words [block! any-word!] known-word [any-word! object!] /copy
    ]
    unbind: native ["Unbinds the words of a block." words [block! any-word!] /deep]
    bound?: native ["Answers the context a word is bound to." words [block! any-word!]]
    break: native ["Leaves the innermost loop." /return value]
    case: native ["Evaluates the block after the first true condition." block [block!] /all]
    catch: native [
        "Evaluates a block; a throw inside ends it with the thrown value."
        block [block!] /name word [any-word! block!]
    ]
    checksum: native [
        "Answers a checksum or hash of data."
        data /tcp /secure /hash size [integer!] /method word [any-word! block!] /key key-value [any-string! binary!]
    ]
    comment: native ["Ignores its argument." value]
    debase: native [
        "Decodes a base-64 (or base-16 or base-2) text into a binary."
        value /base base-value [integer!]
    ]
    dehex: native ["Decodes the %xx escapes of a text." value]
    exclude: native [
        "Answers the values of the first set that are not in the second."
        set1 [series! bitset!] set2 [series! bitset!] /case /skip size [integer!]
    ]
    difference: native [
        "Answers the values that are in one set but not in both."
        set1 [series! bitset!] set2 [series! bitset!] /case /skip size [integer!]
    ]
    disarm: native ["Answers an object with the fields of an error." error]
    do: native ["Evaluates a block, a script file, a text or a function." value /args arg /next]
    either: native [
        "Evaluates the first block when the condition is true, else the second."
        condition "Any value: only false and none are not true"
        true-block [block!] "Evaluated when it is true" false-block [block!] "Evaluated when it is not"
    ]
    else: native ["Has no effect."]
    enbase: native [
        "Encodes data in base 64 (or base 16 or base 2)."
        value /base base-value [integer!]
    ]
    exit: native ["Leaves the current function with no value."]
    foreach: native [
        "Evaluates a body for each value of a series."
        'word [any-word! block!] data body [block!]
    ]
    remove-each: native [
        "Removes the values of a series for which the body is true."
        'word [any-word! block!] data body [block!]
    ]
    form: native ["Answers the text of a value as a user reads it." value]
    free: native ["Frees the resources of a value." value]
    get: native ["Answers the value of a word." word [any-word! block!] /any]
    get-env: native [
        "Answers the value of an environment variable, or none."
        var [any-string! any-word!]
    ]
    list-env: native ["Answers a block of the environment variables and their values."]
    halt: native ["Stops evaluation."]
    if: native [
        "Evaluates a block when the condition is true."
        condition "Any value: only false and none are not true" then-block [block!] "Evaluated when it is true"
        /else "Takes a second block, evaluated when it is not" else-block [block!] "The second block"
    ]
    in: native [
        "Answers the word bound to an object, or none."
        object [object!] word [any-word! block!]
    ]
    intersect: native [
        "Answers the values that are in both sets."
        ser1 [series! bitset!] ser2 [series! bitset!] /case /skip size [integer!]
    ]
    load: native [
        "Loads values from a text, a binary or a file."
        source [file! url! string! binary! block!] /header /next /library /markup /all
    ]
    loop: native ["Evaluates a block a number of times." count [integer!] block [block!]]
    minimum-of: native [
        "Answers the series at its smallest value."
        series [series! port!] /skip size [integer!] /case
    ]
    maximum-of: native [
        "Answers the series at its largest value."
        series [series! port!] /skip size [integer!] /case
    ]
    mold: native ["Answers the text of a value as the language writes it." value /only /all /flat]
    new-line: native [
        "Sets or clears the line break before a value of a block."
        block [block!] value /all /skip size [integer!]
    ]
    new-line?: native ["True when a line break comes before the value." block [block!]]
    not: native ["Answers the logical opposite of a value." value]
    now: native [
        "Answers the current date and time, or a part of it."
        /year /month /day /time /zone /date /weekday /yearday /precise /utc
    ]
    access-os: native [
        "Reads or sets a value of the operating system."
        field [word! integer!] /set value
    ]
    parse: native [
        "Matches a series against a block of rules; /all and a text or character split it instead."
        input [series!] "The text, binary or block to match"
        rules [block! string! char! none!] "The rule block (help parse lists its words), or a delimiter"
        /all "Spaces count: none are skipped between rules" /case "Letter case counts"
    ]
    prin: native ["Prints a value without a line break." value]
    print: native ["Prints a value and a line break; a block is reduced first." value "What to print"]
    quit: native ["Ends the interpreter." /return "Ends with this exit status." value [integer!]]
    recycle: native ["Collects unused memory." /off /on /torture]
    reduce: native [
        "Evaluates each expression of a block; answers a block of the values."
        value /only words [block! any-word!]
    ]
    compose: native ["Evaluates the parens of a block; answers a new block." value /deep /only]
    construct: native ["Makes an object from a block." block [block!] /with object [object!]]
    repeat: native [
        "Evaluates a body with a word counting from 1 to a number."
        'word [any-word! block!] value body [block!]
    ]
    return: native ["Leaves the current function with a value." value]
    reverse: native ["Reverses a series in place." value /part range [integer! series!]]
    save: native [
        "Saves a value to a file in the form load reads."
        where [file! url! binary! string! none!] value /header header-data [block! object!] /bmp /png /all
    ]
    script?: native ["Answers the script header of a text or file, or none." value]
    set: native [
        "Sets a word (or the words of a block) to a value."
        word [any-word! block!] value /any /pad
    ]
    set-env: native ["Sets an environment variable." var [any-string! any-word!] value]
    shift: native [
        "Shifts the bits of an integer."
        data bits [integer!] /left /logical /part length [integer!]
    ]
    switch: native [
        "Evaluates the block that follows the matching value."
        value cases [block!] /default case [block!] /all
    ]
    throw: native ["Throws a value to the innermost catch." value /name word [any-word! block!]]
    to-hex: native ["Answers the hexadecimal text of an integer or tuple." value]
    trace: native ["Turns tracing on or off." mode /net /function]
    try: native [
        "Evaluates a block; answers an error value when an error is raised."
        block [block!]
    ]
    type?: native ["Answers the datatype of a value." value /word]
    union: native [
        "Answers the values of both sets, each once."
        set1 [series! bitset!] set2 [series! bitset!] /case /skip size [integer!]
    ]
    unique: native [
        "Answers the values of a set, each once."
        set [series! bitset!] /case /skip size [integer!]
    ]
    unless: native ["Evaluates a block when the condition is false." condition block [block!]]
    unprotect: native ["Allows a word to be changed again." value]
    unset: native ["Leaves a word without a value." word [any-word! block!]]
    until: native ["Evaluates a block until it answers true." block [block!]]
    use: native ["Evaluates a body with local words." words [block! any-word!] body [block!]]
    value?: native ["True when a word has a value." value]
    while: native [
        "Evaluates a body while a condition block answers true."
        cond-block [block!] body-block [block!]
    ]
    compress: native ["Compresses data." data]
    decompress: native ["Decompresses data." data]
    secure: native ["Sets the security level." 'level [word! block!]]
    open: native [
        "Opens a port."
        spec /binary /string /direct /seek /new /read /write /no-wait /lines /with end-of-line [string! char!] /allow access /mode args /custom params /skip length [integer!]
    ]
    close: native ["Closes a port." port [port!]]
    read: native [
        "Reads a file, a directory or a URL."
        source [file! url! string! binary! block!] "The file, directory (a block of names) or URL"
        /binary "As a binary, byte for byte" /string "As text (the default)"
        /direct "Accepted; reads at once" /no-wait "Accepted; reads at once" /lines "As a block of lines"
        /part "Only the start of it" size [integer!] "How many bytes"
        /with "Accepted; changes nothing" end-of-line [string! char!] "Not used"
        /mode "Accepted; changes nothing" args "Not used" /custom "Accepted; changes nothing" params "Not used"
        /skip "Accepted; changes nothing" length [integer!] "Not used"
    ]
    read-io: native [
        "Reads from a port into a buffer."
        port [port!] buffer [any-string! binary!] length [integer!]
    ]
    write-io: native [
        "Writes from a buffer to a port."
        port [port!] buffer [any-string! binary!] length [integer!]
    ]
    write: native [
        "Writes a value to a file or a URL."
        destination [file! url! port!] "Where to write" value "What to write: text, a binary, or a block of lines"
        /binary "Accepted; texts and binaries are written as they are" /string "Accepted; changes nothing"
        /direct "Accepted; writes at once" /append "At the end of what the file holds"
        /no-wait "Accepted; writes at once" /lines "Each value of a block on a line of its own"
        /part "Only the start of it" size [integer!] "How many values or bytes"
        /with "Accepted; changes nothing" end-of-line [string! char!] "Not used"
        /allow "Accepted; changes nothing" access "Not used" /mode "Accepted; changes nothing" args "Not used"
        /custom "Accepted; changes nothing" params "Not used"
    ]
    update: native ["Updates a port." port [port!]]
    query: native ["Answers the state of a port or file." target [file! url! port!] /clear]
    wait: native ["Waits for a time or for ports." value /all]
    input?: native ["True when input is waiting."]
    exp: native ["Raises e to a power." power [number!]]
    log-10: native ["Answers the logarithm to base 10." value]
    log-2: native ["Answers the logarithm to base 2." value]
    log-e: native ["Answers the natural logarithm." value]
    square-root: native ["Answers the square root of a number." value]
    cosine: native ["Answers the cosine of an angle in degrees." value /radians]
    sine: native ["Answers the sine of an angle in degrees." value /radians]
    tangent: native ["Answers the tangent of an angle in degrees." value /radians]
    arccosine: native ["Answers the angle in degrees of a cosine." value /radians]
    arcsine: native ["Answers the angle in degrees of a sine." value /radians]
    arctangent: native ["Answers the angle in degrees of a tangent." value /radians]
    protect: native ["Keeps a word from being changed." value]
    lowercase: native [
        "Turns a text into lower case."
        string [any-string! binary!] /part range [integer! series!]
    ]
    uppercase: native [
        "Turns a text into upper case."
        string [any-string! binary!] /part range [integer! series!]
    ]
    entab: native [
        "Turns leading spaces into tabs."
        string [any-string! binary!] /size number [number!]
    ]
    detab: native ["Turns tabs into spaces." string [any-string! binary!] /size number [number!]]
    connected?: native ["True when a network is reachable."]
    browse: native ["Opens a URL in the web browser." value /only]
    launch: native [
        "Runs a script in a new interpreter process."
        value "The script file and its arguments; none starts a console"
        /reboot "Accepted; changes nothing" /uninstall "Passes -u to the new process"
        /link "Accepted; changes nothing" url [url!] "Not used" /quit "Accepted; changes nothing"
        /secure-cmd "Accepted; changes nothing" /as-is "The value's words are passed as they are, unquoted"
        /install "Passes -i to the new process"
    ]
    run: native ["Runs a file with the program for its kind." file [file! string!] /as suffix]
    set-browser-path: native ["Sets the web browser to use." path [file! string!]]
    stats: native [
        "Answers statistics of the interpreter."
        /pools /types /series /frames /recycle /evals /clear
    ]
    get-modes: native [
        "Answers the modes of a port or file."
        target [file! url! port!] modes [block! word!]
    ]
    set-modes: native [
        "Sets the modes of a port or file."
        target [file! url! port!] modes [block! word!]
    ]
    to-local-file: native [
        "Turns a file name into the operating system's form."
        path [file! string!]
    ]
    to-quarn-file: native ["Turns an operating system file name into a file!." path [file! string!]]
    encloak: native ["Scrambles a binary with a key." data key [any-string! binary!] /with]
    decloak: native ["Unscrambles a binary with a key." data key [any-string! binary!] /with]
    create-link: native [
        "Makes a shortcut to a file."
        source [file! url! string! binary! block!] dest [file!] /start dir [file!] /note desc [string!] /args arg-str [string!]
    ]
    do-browser: native ["Evaluates code in the web browser." code [string! block!]]
  ]
  [ ; mezzanine
    on: yes: true
    off: no: false
    zero: 0
    net-watch: false
    null: #"^@"
    backspace: bs: #"^H"
    tab: #"^-"
    newline: lf: #"^/"
    newpage: #"^L"
    slash: #"/"
    backslash: #"\"
    escape: #"^["
    cr: #"^M"
    crlf: "^M^/"
    view?: quarn-view?: true
    core?: face?: link?: pro?: sdk?: command?: false
    boot-list: []
    QUARN: system
    q: :quit
    min: :minimum
    max: :maximum
    abs: :absolute
    empty?: :tail?
    bind?: :bound?
    !: :not
    closure!: function!

    ; The constructors take unusual argument names: a function made inside them hangs
    ; its frame from theirs, so their own words must not shadow the user's.
    func: make function! [
        "Makes a function from a spec block and a body block."
        spec* [block!] "Arguments, refinements, doc strings" body* [block!] "Code to run"
    ] [make function! :spec* :body*]
    throw-on-error: make function! [
        "Evaluates a block; an error it raises is thrown instead."
        blk* [block!]
    ] [
        if error? set/any 'blk* try :blk* [throw :blk*]
        :blk*
    ]
    function: make function! [
        "Makes a function with a separate block of local words."
        spec* [block!] vars* [block!] "Local words" body* [block!]
    ] [
        make function! append append copy spec* /local vars* :body*
    ]
    does: make function! ["Makes a function of no arguments." body* [block!]] [make function! [] :body*]
    has: make function! [
        "Makes a function with local words only." locals* [block!] body* [block!]
    ] [make function! head insert copy locals* /local :body*]
    context: make function! ["Makes an object from a block of fields." blk* [block!]] [make object! :blk*]

    ; A closure keeps the words of each call: its body runs bound to an object made for
    ; that call, so functions made inside it still see the values after it returns.
    closure: func [
        "Makes a function whose every call has its own context."
        spec [block!] body [block!] /local fields item
    ] [
        fields: copy []
        foreach item spec [
            if all [any [any-word? :item] /local <> :item] [
                item: to word! :item
                repend fields ['quote to set-word! item to lit-word! 'quote to get-word! item]
            ]
        ]
        ; the body becomes: do bind copy/deep [body] make object! reduce [fields]
        body: append/only copy [do bind copy/deep] copy/deep body
        make function! spec append/only append body [make object! reduce] fields
    ]
    ; funct: every set-word of the body and every word a loop sets becomes local.
    funct: func [
        "Makes a function whose set-words and loop words are local."
        spec [block!] body [block!]
        /with "Binds the body to an object first" object [object! block!]
        /extern "Words that stay outside" words [block!]
        /local locals known walk
    ] [
        spec: copy spec
        body: copy/deep body
        known: collect-words spec
        if extern [append known words]
        if with [
            if block? object [object: make object! object]
            bind body object
            append known words-of object
        ]
        locals: collect-words/deep/set body
        walk: func [blk /local item] [
            while [not tail? blk] [
                item: first blk
                if all [
                    find [foreach repeat remove-each map-each for forall forskip] :item
                    not tail? next blk
                ] [
                    item: second blk
                    case [
                        any-word? :item [append locals to word! :item]
                        block? :item [foreach w item [if any-word? :w [append locals to word! :w]]]
                    ]
                ]
                if any-block? :item [walk item]
                blk: next blk
            ]
        ]
        walk body
        locals: exclude unique locals known
        if not empty? locals [
            if not find spec /local [append spec /local]
            append spec locals
        ]
        make function! spec body
    ]
    to-function: func ["Converts a value to a function." value] [
        either any-function? :value [:value] [make function! [] reduce [:value]]
    ]
    closure?: func ["True for a function made by closure." value] [function? :value]
    to-closure: func ["Converts a value to a closure." value] [to-function :value]

    probe: func ["Prints a molded value and answers it." value] [print mold :value :value]
    ??: func ["Prints a word and its value, molded; answers the value." 'name] [
        print [mold to set-word! :name mold get/any name]
        get/any name
    ]
    sign?: func ["Answers 1, 0 or -1 for the sign of a number." number [number! money! time!]] [
        case [number > 0 [1] number < 0 [-1] true [0]]
    ]
    as-pair: func ["Makes a pair of two numbers." x [number!] y [number!]] [
        to pair! reduce [to integer! x to integer! y]
    ]
    mod: func ["Remainder of a by b, never negative for a positive b." a [number!] b [number!] /local r] [
        either negative? r: a // b [r + b] [r]
    ]
    modulo: func ["Like mod, with the result rounded off near zero and b." a [number!] b [number!] /local r] [
        r: mod a b
        either any [zero? r (abs r - b) < 1e-12] [0 * r] [r]
    ]
    round: func [
        "Rounds a number to the nearest multiple of a scale (1 by default)."
        n [number! money! time!]
        /even "Halves go to the even neighbour" /down "Towards zero"
        /half-down "Halves go towards zero" /floor "Towards minus infinity"
        /ceiling "Towards plus infinity" /half-ceiling "Halves go towards plus infinity"
        /to "To a multiple of scale" scale [number! money! time!]
        /local m r
    ] [
        scale: abs any [scale 1]
        m: n / scale
        r: m - (m // 1)
        if negative? m // 1 [r: r - 1]      ; r: the floor of m
        r: case [
            floor [r]
            ceiling [either r = m [r] [r + 1]]
            down [either negative? m [either r = m [r] [r + 1]] [r]]
            m - r < 0.5 [r]
            m - r > 0.5 [r + 1]
            half-down [either negative? m [r + 1] [r]]
            half-ceiling [r + 1]
            even [either even? to integer! r [r] [r + 1]]
            true [either negative? m [r] [r + 1]]
        ]
        r: r * scale
        either all [integer? n integer? scale] [to integer! r] [r]
    ]
    component?: func ["True when the named component is part of this build." name [word!]] [
        found? find system/components name
    ]
    queue-boot: func [
        "Queues a block to run at boot under a name, ordered by priority."
        name [word!] priority [integer!] block [block!]
    ] [
        repend boot-list [name priority block]
        sort/skip/compare boot-list 3 2
    ]
    free-boot: func ["Forgets the queued boot blocks."] [clear boot-list]
    usage: func ["Prints the command-line usage."] [
        print "Usage: quarn-view [options] [script]"
        print "  -s file   run script^/  -q        quiet^/  --do code run code"
    ]
    ; Credentials given to set-net live in memory only, in system/schemes/default.
    set-net: func [
        "Sets network defaults: [e-mail smtp pop proxy-host proxy-port proxy-type user pass]."
        arg [block!] /local d
    ] [
        d: system/schemes/default
        d/email: pick arg 1
        d/host: pick arg 2
        d/pop: pick arg 3
        d/proxy/host: pick arg 4
        d/proxy/port-id: pick arg 5
        d/proxy/type: pick arg 6
        d/user: pick arg 7
        d/pass: pick arg 8
        system/user/email: d/email
        none
    ]
    apply: func [
        "Calls a function with the values of a block as its arguments and refinements."
        func [any-function!] block [block!] /only "Take the values unevaluated"
        /local f call path using
    ] [
        f: :func
        if not only [block: reduce block]
        path: to path! [f]
        call: copy []
        using: true
        foreach word spec-of :f [
            if tail? block [break]
            case [
                /local = word [break]
                refinement? word [
                    if using: true? first block [append path to word! word]
                    block: next block
                ]
                any [word? word lit-word? word get-word? word] [
                    if using [append/only call first block]
                    block: next block
                ]
            ]
        ]
        do head insert/only call path
    ]
    cause-error: func [
        "Raises the error of the given type and id, with up to three arguments."
        err-type [word!] err-id [word!] args
    ] [
        if not block? :args [args: reduce [:args]]
        make error! reduce [err-type err-id pick args 1 pick args 2 pick args 3]
    ]
    throw-error: func [
        "Raises the error of the given type and id, as cause-error does."
        err-type [word!] err-id [word!] args
    ] [cause-error err-type err-id :args]
    offset?: func [
        "Distance from the first series position to the second."
        series1 [series!] series2 [series!]
    ] [subtract index? series2 index? series1]
    found?: func ["True unless the value is none." value] [not none? :value]
    append: func [series value /only] [
        either only [insert/only tail series :value] [insert tail series :value]
        series
    ]
    repend: func [
        "Appends a reduced value to a series and answers the series."
        series [series!] value /only "Append a block as one value"
    ] [
        either only [insert/only tail series reduce :value] [insert tail series reduce :value]
        series
    ]
    join: func [
        "Joins a value and the reduced rest into a new series; the value is not changed."
        value rest
    ] [
        value: case [
            any-string? :value [to type? :value copy to string! :value]  ; copy of a file is the file
            series? :value [copy value]
            true [form :value]
        ]
        insert tail value either block? :rest [reduce rest] [:rest]
        value
    ]
    rejoin: func [
        "Reduces a block and joins its values; the type is that of the first."
        block [block!] /local result
    ] [
        if empty? block: reduce block [return block]
        result: either series? first block [copy first block] [form first block]
        foreach item next block [insert tail result :item]
        result
    ]
    ajoin: func ["Reduces a block and joins its formed values into a string." block [block!] /local result] [
        result: copy ""
        foreach item reduce block [insert tail result form :item]
        result
    ]
    reform: func ["Reduces a value and forms it." value] [form reduce :value]
    remold: func ["Reduces a value and molds it." value] [mold reduce :value]
    charset: func ["Makes a bitset of characters." chars [string! block! char! integer!]] [make bitset! chars]
    array: func [
        "Makes a block of the given size; a block of sizes makes nested blocks."
        size [integer! block!]
        /initial "Fill with a value; a function is called for each cell" value
        /local block rest
    ] [
        if block? size [
            rest: next size
            if tail? rest [rest: none]
            size: first size
        ]
        if not integer? size [make error! reduce ['script 'expect-arg 'array 'size type? size]]
        block: make block! max 1 size
        if not any [rest any-function? :value series? :value] [  ; one value in every cell
            return head insert/dup block :value size
        ]
        loop size [
            insert/only tail block case [
                rest [array/initial rest :value]
                any-function? :value [value]
                series? :value [copy/deep value]
                true [:value]
            ]
        ]
        block
    ]
    ; Built in one pass into a new series, then put in place: the time stays linear
    ; however many matches change the length.
    replace: func [
        "Replaces the first (or every) occurrence of a value in a series."
        target [series!] search replace
        /all "Every occurrence" /case "Case-sensitive" /tail "Answer the position after the last change"
        /local len out pos hit done
    ] [
        if any [any-string? target binary? target] [
            if not any [any-string? :search binary? :search] [search: form :search]
            if not any [any-string? :replace binary? :replace] [replace: form :replace]
        ]
        len: either series? :search [length? search] [1]
        if zero? len [return target]
        out: copy/part target 0
        pos: target
        done: none
        while [hit: either case [find/case pos :search] [find pos :search]] [
            insert system/words/tail out copy/part pos (index? hit) - (index? pos)
            insert system/words/tail out :replace
            done: length? out
            pos: skip hit len
            if not all [break]
        ]
        if none? done [return target]
        insert system/words/tail out pos
        change/part target out system/words/tail target
        either tail [skip target done] [target]
    ]
    move: func [
        "Moves values of a series by an offset, or to a position with /to."
        source [series!] offset [integer!]
        /part "Move several values" length [integer!]
        /skip "Treat the series as records of a size" size [integer!]
        /to "Offset is an index from the head"
        /local items
    ] [
        length: any [length 1]
        if skip [
            size: max 1 size
            offset: offset * size
            length: length * size
        ]
        items: copy/part source length
        remove/part source length
        either to [
            insert at head source offset items
        ] [
            insert system/words/skip source offset items
        ]
        source
    ]
    swap: func ["Swaps the first values of two series." series1 [series!] series2 [series!] /local a] [
        a: first series1
        poke series1 1 first series2
        poke series2 1 a
        series1
    ]
    extract: func [
        "Takes every width-th value of a series into a block."
        series [series!] width [integer!]
        /index "Take the value at this position of each record" pos [integer!]
        /default "Value for records too short" value
        /into "Append to this block" output [series!]
    ] [
        if not positive? width [make error! reduce ['script 'out-of-range width]]
        pos: any [pos 1]
        output: any [output make block! to integer! (length? series) / width + 1]
        while [not tail? series] [
            insert/only tail output either pos <= length? series [pick series pos] [:value]
            series: skip series width
        ]
        output
    ]
    alter: func [
        "Removes the value when present, appends it when not; true when appended."
        series [series!] value /case "Case-sensitive" /local pos
    ] [
        pos: either case [find/case series :value] [find series :value]
        either pos [remove pos false] [insert tail series :value true]
    ]
    first+: func ["Answers the first value of a word's series and moves the word on." 'word /local value] [
        value: pick get word 1
        set word next get word
        :value
    ]
    last?: func ["True when the series has at most one value." series [series!]] [1 >= length? series]
    take: func [
        "Removes values from a series and answers them."
        value [series! none!]
        /part "Several values (a count or an end position)" length [integer! series!]
        /last "From the tail"
        /local result
    ] [
        if none? value [return none]
        if series? length [length: offset? value length]
        either part [
            length: max 0 length
            either last [
                value: skip tail value negate length
                also copy value clear value
            ] [
                also copy/part value length remove/part value length
            ]
        ] [
            if last [value: back tail value]
            if tail? value [return none]
            also pick value 1 remove value
        ]
    ]
    map-each: func [
        "Evaluates a body for each value (or group of values) and collects the results."
        'word [word! block!] "Word or words to set" data [series!] body [block!]
        /into "Insert into this series" output [series!]
        /local result
    ] [
        output: any [output make block! length? data]
        foreach :word data [
            result: do body
            either block? :result [insert tail output :result] [insert/only tail output :result]
        ]
        output
    ]
    collect: func [
        "Evaluates a body in which keep adds a value to the result block."
        body [block!] /into "Insert into this series" output [series!] /local keep
    ] [
        output: any [output make block! 16]
        keep: func [value /only "Kept for symmetry: a block is always kept whole"] [
            insert/only tail output :value
            :value
        ]
        do bind copy/deep body 'keep
        output
    ]
    collect-words: func [
        "Collects the words of a block, each once."
        block [block!]
        /deep "Inside nested blocks too" /set "Only set-words"
        /ignore "Leave these out" words [block! object!]
        /local result walk
    ] [
        if object? words [words: words-of words]
        result: copy []
        walk: func [blk] [
            foreach item blk [
                if any [all [set set-word? :item] all [not set any-word? :item]] [
                    item: to word! :item
                    if not any [find result item all [ignore find words item]] [insert tail result item]
                ]
                if all [deep any-block? :item] [walk item]
            ]
        ]
        walk block
        result
    ]
    forall: func ['word body] [none]
    forskip: func [
        "Evaluates a body for every skip-num-th position of a word's series."
        'word [word!] skip-num [integer!] body [block!] /local orig result
    ] [
        if not positive? skip-num [make error! reduce ['script 'out-of-range skip-num]]
        orig: get word
        while [not tail? get word] [
            set/any 'result do body
            set word skip get word skip-num
        ]
        set word orig
        get/any 'result
    ]
    forever: func ["Evaluates a body until break." body [block!]] [while [true] body]
    ++: func ["Adds one to a word (or moves its series on); answers the old value." 'word /local value] [
        value: get word
        set word either series? :value [next value] [value + 1]
        :value
    ]
    --: func ["Subtracts one from a word (or moves its series back); answers the old value." 'word /local value] [
        value: get word
        set word either series? :value [back value] [value - 1]
        :value
    ]
    also: func ["Answers the first of two values (both are evaluated)." value1 value2] [:value1]
    quote: func ["Answers its argument unevaluated." :value] [:value]
    true?: func ["True unless the value is false or none." val] [either :val [true] [false]]
    default: func ["Sets a word to a value when it is unset or none; answers the word's value." 'word value] [
        if any [not value? word none? get word] [set word :value]
        get word
    ]
    attempt: func ["Evaluates a block; answers none when it raises an error." value [block!]] [
        either error? set/any 'value try :value [none] [get/any 'value]
    ]
    resolve: func [
        "Copies the source's values into the target's fields of the same names."
        target [object!] source [object!]
        /only "Only these words" from [block!]
        /all "Also fields that already have a value"
        /local field known
    ] [
        known: words-of target
        foreach word either only [from] [intersect words-of source known] [
            if find known word [
                field: in target word
                if any [all not value? field none? get field] [set/any field get/any in source word]
            ]
        ]
        target
    ]
    dispatch: func [
        "Waits on several ports and runs the block that goes with the one that is ready."
        port-block [block!] /local ports ready
    ] [
        ports: extract port-block 2
        forever [
            if none? ready: wait ports [return none]
            do select port-block ready
        ]
    ]

    ; File words. The host answers facts about a file; the words here read them.
    info?: func ["Answers an object with the size, date and type of a file, or none." target [file! url!] /local facts] [
        if none? facts: system/file-facts target [return none]
        make object! [size: facts/1 date: facts/2 type: facts/3]
    ]
    exists?: func ["True when the file or directory exists." target [file! url!]] [
        found? system/file-facts target
    ]
    size?: func ["Answers the size of a file in bytes, or none." target [file! url!] /local facts] [
        all [facts: system/file-facts target facts/1]
    ]
    modified?: func ["Answers the date a file was last changed, or none." target [file! url!] /local facts] [
        all [facts: system/file-facts target facts/2]
    ]
    dir?: func ["True when the target is a directory." target [file! url!] /local facts] [
        to logic! all [facts: system/file-facts target 'dir = facts/3]
    ]
    echo: func ["Copies console output to a file as well; none stops." target [file! none! logic!]] [
        system/ports/echo: all [target any [all [file? target target] %quarn-echo.txt]]
        target
    ]
    what-dir: func ["Answers the current directory."] [copy system/script/path]
    change-dir: func ["Changes the current directory." dir [file!] /local path] [
        ; clean-path takes a relative name from the process's directory, not ours
        if not find/match to string! dir "/" [dir: join dirize clean-path what-dir dir]
        path: dirize clean-path dir
        if not dir? path [make error! reduce ['access 'cannot-open path]]
        system/script/path: path
    ]
    list-dir: func ["Prints the names in a directory, four to a line." dir [file! none!] /local names] [
        names: read dirize any [dir what-dir]
        while [not tail? names] [
            print form copy/part names 4
            names: skip names 4
        ]
        exit
    ]
    ; The host does the renaming; the object keeps its native where the function can reach it.
    rename: get in context [
        host-rename: get to word! "rename"
        rename: func ["Renames a file." old [file!] new [file!]] [host-rename old new]
    ] 'rename
    ; File names are worked on as text, then turned back into the kind they came as.
    clean-path: func [
        "Resolves . and .. in a file path, taken from the current directory when relative."
        target [file! url! string!] /local text dir? rooted parts part pos
    ] [
        if url? target [return copy target]
        text: to string! target
        dir?: #"/" = last join "/" text
        if not find/match text "/" [text: join to string! what-dir text]
        rooted: find/match text "/"
        parts: copy []
        while [not tail? text] [
            pos: any [find text "/" tail text]
            part: copy/part text pos
            case [
                all [part = ".." not empty? parts ".." <> last parts] [remove back tail parts]
                all [part = ".." not rooted] [append parts part]
                any [part = "." part = "" part = ".."] []
                true [append parts part]
            ]
            text: either tail? pos [pos] [next pos]
        ]
        text: copy either rooted ["/"] [""]
        foreach part parts [append append text part "/"]
        if all [not dir? not empty? parts] [remove back tail text]
        if empty? text [text: "./"]
        to type? target text
    ]
    split-path: func [
        "Splits a path into its directory and its last part."
        target [file! url! string!] /local text pos kind
    ] [
        kind: type? target
        text: to string! target
        pos: find/last either #"/" = last join "/" text [back tail text] [text] "/"
        either pos [
            reduce [to kind copy/part text next pos to kind copy next pos]
        ] [
            reduce [%./ to kind text]
        ]
    ]
    delete: get in context [
        host-delete: get to word! "delete"
        delete: func [
            "Deletes a file or an empty directory; /any takes * and ? in the name."
            target [file! url!] /any "The name is a pattern" /local parts
        ] [
            if not any [return host-delete target]
            parts: split-path target
            foreach name read first parts [
                if find/any/match to string! name to string! second parts [host-delete join first parts name]
            ]
        ]
    ] 'delete
    dirize: func ["Answers the path with a trailing slash." path [file! string! url!]] [
        either #"/" = last join "/" to string! path [path] [join path "/"]
    ]
    undirize: func ["Answers the path without a trailing slash." path [file! string! url!] /local text] [
        text: to string! path
        either all [not empty? text #"/" = last text] [to type? path copy/part text (length? text) - 1] [path]
    ]
    make-dir: get in context [
        host-make-dir: get to word! "make-dir"
        make-dir: func [
            "Makes a directory; /deep makes the missing parents too."
            path [file! url!] /deep /local parents
        ] [
            if exists? path [return path]
            if not deep [return host-make-dir path]
            parents: copy []
            path: dirize path
            while [all [not empty? path not exists? path]] [
                insert parents path
                path: first split-path path
            ]
            foreach dir parents [host-make-dir dir]
            first back tail parents
        ]
    ] 'make-dir
    delete-dir: func ["Deletes a directory and everything in it; a link is removed, never followed." dir [file!] /local names name facts] [
        dir: dirize dir
        ; The listing marks no link as a directory, so a link inside is deleted as a file;
        ; a link given here is only removed: what it leads to lies outside the tree.
        if 'link <> all [facts: system/file-facts dir facts/3] [
            if not names: read dir [return none]
            foreach name names [
                either #"/" = last to string! name [delete-dir join dir name] [delete join dir name]
            ]
        ]
        system/remove-dir dir
    ]
    suffix?: func ["Answers the suffix of a file name (from the last dot), or none." path [file! url! string!] /local pos] [
        all [
            pos: find/last to string! path #"."
            not find pos #"/"
            to file! pos
        ]
    ]
    cd: func ["Changes the current directory (the name need not be quoted)." 'path] [
        change-dir to file! form path
        what-dir
    ]
    more: func ["Prints a text file a page at a time." 'file /local lines] [
        lines: read/lines to file! form file
        while [not tail? lines] [
            foreach line copy/part lines 20 [print line]
            lines: skip lines 20
            if all [not tail? lines none? ask "-- more --"] [break]
        ]
        exit
    ]
    in-dir: func ["Evaluates a block with another current directory." dir [file!] block [block!] /local old result] [
        old: what-dir
        change-dir dir
        set/any 'result try block
        system/script/path: old
        if error? get/any 'result [make error! :result]   ; raised again, after the way back
        get/any 'result
    ]
    to-relative-file: func [
        "Answers a file path relative to the current directory when it lies below it."
        file [file! string!] /no-copy "Change the argument itself" /as-quarn "As a file!" /as-local "As a local string"
        /local here
    ] [
        here: to string! clean-path what-dir
        file: to string! clean-path file
        if find/match file here [remove/part file length? here]
        case [
            as-local [to-local-file file]
            as-quarn [to file! file]
            true [file]
        ]
    ]
    input: func ["Reads a line from standard input; none at its end." /hide "Do not echo the line"] [
        either hide [system/read-line/hide] [system/read-line]
    ]
    ask: func ["Prints a question and reads the answer." question [string! block!] /hide "Do not echo the answer"] [
        prin either block? question [reform question] [question]
        either hide [input/hide] [input]
    ]
    confirm: func [
        "Asks a question; answers true for yes, false for no, none for anything else."
        question [string!] /with "Two answers: the yes text and the no text" choices [block! string!]
        /local answer
    ] [
        choices: either with [
            either string? choices [reduce [choices ""]] [choices]
        ] [[["y" "yes"] ["n" "no"]]]
        if none? answer: ask question [return none]
        answer: trim answer
        case [
            find append copy [] first choices answer [true]
            find append copy [] second choices answer [false]
            true [none]
        ]
    ]
    ls: :list-dir
    pwd: :what-dir
    rm: :delete
  ]
  [ ; system
    system: QUARN: make object! [
        version: 2.7.8.3.1
        build: 1-Jan-2011/16:39:07-8:00
        product: 'Dada
        core: 2.7.8
        components: [core view draw]
        words: none
        license: {QUARN 2 clone. You may use, copy and share this interpreter and its scripts.}
        options: none
        user: make object! [name: email: home: words: none]
        script: none
        console: make object! [
            prompt: ">> " result: "== " history: [] busy: none
            break: true escape: "^(esc)"
        ]
        ports: make object! [input: output: echo: system: serial: wait-list: none]
        network: make object! [host: host-address: none]
        schemes: make object! [
            default: make object! [
                name: host: port-id: user: pass: target: path: email: pop: none
                timeout: 0:00:30
                proxy: make object! [host: port-id: user: pass: type: none]
            ]
        ]
        view: none
        stats: none
        standard: make object! [
            script: make object! [
                title: "Untitled" header: parent: path: args: words: none
            ]
            error: make object! [code: type: id: arg1: arg2: arg3: near: where: none]
            port: make object! [
                scheme: host: port-id: user: pass: target: path: proxy: timeout: state: none
            ]
            face: feel: none
            para: make object! [origin: 2x2 margin: 2x2 indent: 0x0 tabs: 40 wrap?: true scroll: 0x0]
            font: make object! [
                name: "sans" style: none size: 12 color: 0.0.0 offset: 2x2 space: 0x0
                align: 'center valign: 'center shadow: none
            ]
            sound: make object! [type: 'wave rate: 44100 channels: 1 bits: 16 volume: 1.0 data: none]
            email: make object! [
                To: CC: BCC: From: Reply-To: Subject: Return-Path: Organization:
                Message-Id: Comment: X-Mailer: MIME-Version: Content-Type: Date: none
            ]
        ]
        ; The error catalog: for each type its code, its name, and a message for each id.
        ; A message is a text, or a block whose :arg1 :arg2 :arg3 stand for the arguments.
        error: make object! [
            throw: make object! [
                code: 0 type: "throw error"
                break: "no loop to break"
                return: "return or exit not in a function"
                throw: ["no catch for throw:" :arg1]
                no-catch: "throw without a catch around it"
            ]
            note: make object! [
                code: 100 type: "note"
                no-load: ["cannot load:" :arg1]
                exited: "exit occurred"
            ]
            syntax: make object! [
                code: 200 type: "syntax error"
                invalid: ["invalid" :arg1 "--" :arg2]
                missing: ["missing" :arg2 "at" :arg1]
                header: "script header is not valid"
            ]
            script: make object! [
                code: 300 type: "script error"
                no-value: [:arg2 "has no value"]
                not-defined: [:arg1 "is not defined"]
                need-value: [:arg1 "needs a value"]
                no-arg: [:arg1 "is missing its" :arg2 "argument"]
                expect-arg: [:arg1 "expected" :arg2 "argument of type:" :arg3]
                invalid-arg: ["invalid argument:" :arg1]
                invalid-path: ["invalid path:" :arg1]
                invalid-type: [:arg1 "type is not allowed here"]
                invalid-op: ["invalid operator:" :arg1]
                no-op-arg: [:arg1 "operator is missing an argument"]
                cannot-use: ["cannot use" :arg1 "on" :arg2 "value"]
                no-field: ["the field" :arg2 "is not there"]
                out-of-range: ["value out of range:" :arg2]
                past-end: "out of range or past end"
                not-same-type: "values must be of the same type"
                no-return: "block did not return a value"
                native-not-implemented: ["the native" :arg1 "is not implemented yet"]
                stack-overflow: "too many nested calls or blocks"
                no-memory: "not enough memory"
                bad-refine: ["incompatible or invalid refinement:" :arg1]
                locked-word: ["protected word - cannot modify:" :arg1]
                no-transport: ["no" :arg1 "transport in this build:" :arg2 "is not available"]
                assert-failed: ["assertion failed for:" :arg1]
            ]
            math: make object! [
                code: 400 type: "math error"
                zero-divide: "attempt to divide by zero"
                divide-by-zero: "attempt to divide by zero"
                overflow: "math or number overflow"
                positive: "positive number required"
            ]
            access: make object! [
                code: 500 type: "access error"
                cannot-open: ["cannot open:" :arg1]
                not-open: ["port is not open:" :arg1]
                access-denied: ["access denied:" :arg1]
                already-open: ["port is already open:" :arg1]
                invalid-port: "invalid port"
                no-connect: ["cannot connect:" :arg1]
                no-delete: ["cannot delete:" :arg1]
                no-rename: ["cannot rename:" :arg1]
                no-make-dir: ["cannot make directory:" :arg1]
                read-error: ["error reading:" :arg1]
                write-error: ["error writing:" :arg1]
                timeout: ["network timeout:" :arg1]
                no-dns: ["no host found for:" :arg1]
            ]
            user: make object! [
                code: 800 type: "user error"
                message: [:arg1]
                error: [:arg1 :arg2]
            ]
            internal: make object! [
                code: 900 type: "internal error"
                bad-path: ["bad path:" :arg1]
                not-done: "reserved for future use (or not yet implemented)"
            ]
        ]
    ]
  ]
]
