; Boot block: action specs, native specs, mezzanine definitions, the system object.
[
  [ ; actions
    add: action [value1 value2]
    subtract: action [value1 value2]
    multiply: action [value1 value2]
    divide: action [value1 value2]
    remainder: action [value1 value2]
    power: action [number exponent]
    and~: action [value1 value2]
    or~: action [value1 value2]
    xor~: action [value1 value2]
    same?: action [value1 value2]
    equal?: action [value1 value2]
    strict-equal?: action [value1 value2]
    not-equal?: action [value1 value2]
    strict-not-equal?: action [value1 value2]
    greater?: action [value1 value2]
    lesser?: action [value1 value2]
    greater-or-equal?: action [value1 value2]
    lesser-or-equal?: action [value1 value2]
    minimum: action [value1 value2]
    maximum: action [value1 value2]
    negate: action [number]
    complement: action [value]
    absolute: action [value]
    random: action [value /seed /secure /only]
    odd?: action [number]
    even?: action [number]
    negative?: action [number]
    positive?: action [number]
    zero?: action [number]
    head: action [series]
    tail: action [series]
    head?: action [series]
    tail?: action [series]
    next: action [series]
    back: action [series]
    skip: action [series offset]
    at: action [series index]
    index?: action [series /xy]
    length?: action [series]
    pick: action [series index]
    first: action [series]
    second: action [series]
    third: action [series]
    fourth: action [series]
    fifth: action [series]
    sixth: action [series]
    seventh: action [series]
    eighth: action [series]
    ninth: action [series]
    tenth: action [series]
    last: action [series]
    path: action [value selector]
    find: action [series value /part range /only /case /any /with wild /skip size /match /tail /last /reverse]
    select: action [series value /part range /only /case /any /with wild /skip size]
    make: action [type spec]
    to: action [type spec]
    copy: action [value /part range /deep]
    insert: action [series value /part range /only /dup count]
    remove: action [series /part range]
    change: action [series value /part range /only /dup count]
    poke: action [value index data]
    clear: action [series]
    trim: action [series /head /tail /auto /lines /all /with str]
    sort: action [series /case /skip size /compare comparator /part length /all /reverse]
  ]
  [ ; natives
    alias: native [word name]
    all: native [block]
    any: native [block]
    as-string: native [string]
    as-binary: native [string]
    bind: native [words known-word /copy]
    unbind: native [words /deep]
    bound?: native [words]
    break: native [/return value]
    case: native [block /all]
    catch: native [block /name word]
    checksum: native [data /tcp /secure /hash size /method word /key key-value]
    comment: native [value]
    debase: native [value /base base-value]
    dehex: native [value]
    exclude: native [set1 set2 /case /skip size]
    difference: native [set1 set2 /case /skip size]
    disarm: native [error]
    do: native [value /args arg /next]
    either: native [condition true-block false-block]
    else: native []
    enbase: native [value /base base-value]
    exit: native []
    foreach: native ['word data body]
    remove-each: native ['word data body]
    form: native [value]
    free: native [value]
    get: native [word /any]
    get-env: native [var]
    list-env: native []
    halt: native []
    if: native [condition then-block /else else-block]
    in: native [object word]
    intersect: native [ser1 ser2 /case /skip size]
    load: native [source /header /next /library /markup /all]
    loop: native [count block]
    minimum-of: native [series /skip size /case]
    maximum-of: native [series /skip size /case]
    mold: native [value /only /all /flat]
    new-line: native [block value /all /skip size]
    new-line?: native [block]
    not: native [value]
    now: native [/year /month /day /time /zone /date /weekday /yearday /precise /utc]
    access-os: native [field /set value]
    parse: native [input rules /all /case]
    prin: native [value]
    print: native [value]
    quit: native [/return value]
    recycle: native [/off /on /torture]
    reduce: native [value /only words]
    compose: native [value /deep /only]
    construct: native [block /with object]
    repeat: native ['word value body]
    return: native [value]
    reverse: native [value /part range]
    save: native [where value /header header-data /bmp /png /all]
    script?: native [value]
    set: native [word value /any /pad]
    set-env: native [var value]
    shift: native [data bits /left /logical /part length]
    switch: native [value cases /default case /all]
    throw: native [value /name word]
    to-hex: native [value]
    trace: native [mode /net /function]
    try: native [block]
    type?: native [value /word]
    union: native [set1 set2 /case /skip size]
    unique: native [set /case /skip size]
    unless: native [condition block]
    unprotect: native [value]
    unset: native [word]
    until: native [block]
    use: native [words body]
    value?: native [value]
    while: native [cond-block body-block]
    compress: native [data]
    decompress: native [data]
    secure: native ['level]
    open: native [spec /binary /string /direct /seek /new /read /write /no-wait /lines /with end-of-line /allow access /mode args /custom params /skip length]
    close: native [port]
    read: native [source /binary /string /direct /no-wait /lines /part size /with end-of-line /mode args /custom params /skip length]
    read-io: native [port buffer length]
    write-io: native [port buffer length]
    write: native [destination value /binary /string /direct /append /no-wait /lines /part size /with end-of-line /allow access /mode args /custom params]
    update: native [port]
    query: native [target /clear]
    wait: native [value /all]
    input?: native []
    exp: native [power]
    log-10: native [value]
    log-2: native [value]
    log-e: native [value]
    square-root: native [value]
    cosine: native [value /radians]
    sine: native [value /radians]
    tangent: native [value /radians]
    arccosine: native [value /radians]
    arcsine: native [value /radians]
    arctangent: native [value /radians]
    protect: native [value]
    lowercase: native [string /part range]
    uppercase: native [string /part range]
    entab: native [string /size number]
    detab: native [string /size number]
    connected?: native []
    browse: native [value /only]
    launch: native [value /reboot /uninstall /link url /quit /secure-cmd /as-is /install]
    run: native [file /as suffix]
    set-browser-path: native [path]
    stats: native [/pools /types /series /frames /recycle /evals /clear]
    get-modes: native [target modes]
    set-modes: native [target modes]
    to-local-file: native [path]
    to-quarn-file: native [path]
    encloak: native [data key /with]
    decloak: native [data key /with]
    create-link: native [source dest /start dir /note desc /args arg-str]
    do-browser: native [code]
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
        value: either series? :value [copy value] [form :value]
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
    delete-dir: func ["Deletes a directory and everything in it." dir [file!]] [
        dir: dirize dir
        foreach name read dir [
            either #"/" = last to string! name [delete-dir join dir name] [delete join dir name]
        ]
        delete dir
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
        change-dir old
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
