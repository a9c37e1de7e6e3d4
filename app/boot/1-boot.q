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
    func: make function! [spec* body*] [make function! :spec* :body*]
    throw-on-error: make function! [blk*] [
        if error? set/any 'blk* try :blk* [throw :blk*]
        :blk*
    ]
    function: make function! [spec* vars* body*] [
        make function! append append copy spec* /local vars* :body*
    ]
    does: make function! [body*] [make function! [] :body*]
    has: make function! [locals* body*] [make function! head insert copy locals* /local :body*]
    context: make function! [blk*] [make object! :blk*]
    closure: make function! [spec* body*] [make function! :spec* :body*]
    funct: make function! [spec* body* /with object* /extern words*] [
        make function! :spec* :body*
    ]
    to-function: func [value] [either function? :value [:value] [make function! [] reduce [:value]]]
    closure?: func [value] [function? :value]
    to-closure: func [value] [to-function :value]

    probe: func [value] [print mold :value :value]
    ??: func ['name] [print [mold :name ":" mold get :name] get :name]
    sign?: func [number] [either number > 0 [1] [either number < 0 [-1] [0]]]
    as-pair: func [x y] [to pair! reduce [to integer! x to integer! y]]
    mod: func [a b /local r] [either negative? r: a // b [r + b] [r]]
    modulo: func [a b] [mod a b]
    round: func [n /even /down /half-down /floor /ceiling /half-ceiling /to scale] [n]
    component?: func [name] [false]
    queue-boot: func [name priority block] [append boot-list reduce [name priority block]]
    free-boot: func [] [clear boot-list]
    usage: func [] [print "Usage: quarn-view [options] [script]"]
    set-net: func [arg] [none]
    apply: func [func block /only] [none]
    cause-error: func [err-type err-id args] [
        throw make error! reduce [err-type err-id args]
    ]
    throw-error: func [err-type err-id args] [cause-error err-type err-id args]
    offset?: func [series1 series2] [subtract index? series2 index? series1]
    found?: func [value] [not none? :value]
    append: func [series value /only] [
        either only [insert/only tail series :value] [insert tail series :value]
        series
    ]
    repend: func [series value /only] [
        either only [insert/only tail series reduce :value] [insert tail series reduce :value]
        series
    ]
    join: func [value rest] [
        value: either series? :value [copy value] [form :value]
        append value either block? :rest [reduce rest] [:rest]
    ]
    rejoin: func [block /local result] [
        if empty? block: reduce block [return block]
        result: either series? first block [copy first block] [form first block]
        foreach item next block [append result :item]
        result
    ]
    ajoin: func [block] [reform-parts block ""]
    reform-parts: func [block sep /local result] [
        result: copy ""
        foreach item reduce block [
            if all [not empty? sep not empty? result] [append result sep]
            append result form :item
        ]
        result
    ]
    reform: func [value] [form reduce :value]
    remold: func [value] [mold reduce :value]
    charset: func [chars] [make bitset! chars]
    array: func [size /initial value /local block rest] [
        if block? size [
            rest: next size
            size: first size
            if tail? rest [rest: none]
        ]
        block: make block! size
        loop size [
            append/only block either rest [array/initial rest :value] [
                either any-function? :value [value] [either series? :value [copy :value] [:value]]
            ]
        ]
        block
    ]
    replace: func [target search replace /all /case /tail /local pos len] [
        len: either series? :search [length? search] [1]
        if any [string? target binary? target] [
            search: either char? :search [to string! search] [form :search]
            len: length? search
        ]
        pos: target
        while [pos: either case [find/case pos :search] [find pos :search]] [
            pos: change/part pos :replace len
            if not all [break]
        ]
        either tail [pos] [target]
    ]
    move: func [source offset /part length /skip size /to /local items] [
        length: any [length 1]
        items: copy/part source length
        remove/part source length
        insert either to [at head source offset] [skip source offset] items
        source
    ]
    swap: func [series1 series2 /local a] [
        a: first series1
        poke series1 1 first series2
        poke series2 1 a
        series1
    ]
    extract: func [series width /index pos /default value /into output] [
        output: any [output make block! (length? series) / width]
        pos: any [pos 1]
        forskip series width [append/only output any [pick series pos :value]]
        output
    ]
    alter: func [series value /case /local pos] [
        either pos: find series :value [remove pos false] [append series :value true]
    ]
    first+: func ['word /local value] [
        value: pick get word 1
        set word next get word
        :value
    ]
    last?: func [series] [1 >= length? series]
    take: func [value /part length /last /local result] [
        either part [
            either last [
                result: copy skip tail value negate length
                clear skip tail value negate length
            ] [
                result: copy/part value length
                remove/part value length
            ]
            result
        ] [
            either last [
                result: pick tail value -1
                remove back tail value
            ] [
                result: pick value 1
                remove value
            ]
            :result
        ]
    ]
    map-each: func ['word data body /into output /local result] [
        output: any [output make block! length? data]
        foreach :word data [
            result: do body
            either block? :result [append output :result] [append/only output :result]
        ]
        output
    ]
    collect-words: func [block /deep /set /ignore words /local result] [
        result: copy []
        foreach item block [
            if any [all [set set-word? :item] all [not set any-word? :item]] [
                item: to word! :item
                if not any [find result item all [ignore find words item]] [append result item]
            ]
            if all [deep block? :item] [
                foreach w collect-words/deep :item [if not find result w [append result w]]
            ]
        ]
        result
    ]
    forall: func ['word body] [none]
    forskip: func ['word skip-num body] [none]
    forever: func [body] [while [true] body]
    ++: func ['word /local value] [
        value: get word
        set word either series? :value [next value] [value + 1]
        :value
    ]
    --: func ['word /local value] [
        value: get word
        set word either series? :value [back value] [value - 1]
        :value
    ]
    also: func [value1 value2] [:value1]
    quote: func [:value] [:value]
    true?: func [val] [either :val [true] [false]]
    default: func ['word value] [
        if none? get word [set word :value]
        get word
    ]
    attempt: func [value] [either error? set/any 'value try :value [none] [:value]]
    resolve: func [target source /only from /all] [target]
    dispatch: func [port-block] [none]
    info?: func [target] [none]
    exists?: func [target] [false]
    size?: func [target] [none]
    modified?: func [target] [none]
    dir?: func [target] [false]
    echo: func [target] [none]
    what-dir: func [] [system/script/path]
    change-dir: func [dir] [system/script/path: dir]
    list-dir: func [dir] [print read dir]
    rename: func [old new] [none]
    clean-path: func [target] [target]
    split-path: func [target] [reduce [%./ target]]
    delete: func [target /any] [none]
    dirize: func [path] [path]
    undirize: func [path] [
        either #"/" = last path [copy/part path (length? path) - 1] [path]
    ]
    make-dir: func [path /deep] [path]
    delete-dir: func [dir] [delete dir]
    suffix?: func [path] [none]
    cd: func ['path] [change-dir to file! path]
    more: func ['file] [print read to file! file]
    in-dir: func [dir block /local old] [
        old: what-dir
        change-dir dir
        also do block change-dir old
    ]
    to-relative-file: func [file /no-copy /as-quarn /as-local] [file]
    input: func [/hide] [none]
    ask: func [question /hide] [prin question input]
    confirm: func [question /with choices] [false]
    ls: :list-dir
    pwd: :what-dir
    rm: :delete
  ]
  [ ; system
    system: make object! [
        version: 2.7.8.3.1
        build: 1-Jan-2011/16:39:07-8:00
        product: 'Dada
        core: 2.7.8
        components: []
        words: none
        license: none
        options: none
        user: make object! [name: email: home: words: none]
        script: none
        console: make object! [prompt: ">> " result: "== " history: [] busy: none]
        ports: make object! [input: output: echo: system: serial: none]
        network: make object! [host: host-address: none]
        schemes: make object! []
        view: none
        standard: make object! [
            script: make object! [title: header: parent: path: args: words: none]
            error: make object! [code: type: id: arg1: arg2: arg3: near: where: none]
            port: make object! [scheme: host: port-id: user: pass: target: path: none]
            face: feel: para: font: sound: none
            email: make object! [To: CC: BCC: From: Reply-To: Subject: Date: none]
        ]
        error: make object! [
            throw: make object! [code: 0 type: "throw error" break: "no loop to break"]
            script: make object! [code: 300 type: "script error" no-value: [:arg1 "has no value"]]
            math: make object! [code: 400 type: "math error" zero-divide: "attempt to divide by zero"]
            access: make object! [code: 500 type: "access error" cannot-open: ["cannot open:" :arg1]]
            user: make object! [code: 800 type: "user error" message: [:arg1]]
        ]
    ]
  ]
]
