; The descriptions help shows for the words no boot text describes, and for argument names
; many words share. help reads this table on its first question, never at start-up. The
; build joins it with the descriptions in the boot texts' declarations and stops when both
; describe the same thing, or when an entry names an argument its word does not take.
words [
    ; ---- making functions ----
    action ["Makes an action: a native whose arguments the spec describes." spec "The spec block"]
    native ["Makes a native from the row of the same name, with a spec of its own." spec "The spec block"]
    op ["Makes an infix operator from a spec." spec "The spec block"]
    routine ["Makes a routine (a function of an external library) from a spec." spec "The spec block"]
    infix ["Lets a function be used between its two arguments." op "The operator word" 'function "The function"]
    with ["Makes an object from a prototype and a block of fields." prototype "The object to copy" spec "The block of new fields"]
    keep ["Adds a value to the block collect is building." value "The value to keep" /only "Keeps a block as one value"]
    "random/seed" ["Restarts the random numbers from a seed (what random/seed calls)." number "The seed"]
    append ["Adds a value at the tail of a series; answers the series at its head."
        value "What to add: a block's values are added one by one" /only "Adds a block as a single value"]
    replace [target "The series to change" search "The value to find" replace "The value put in its place"]
    split ["Splits a series at each delimiter; answers a block of the pieces." series "The text or block to split"
        delimiter "The value, character or text between the pieces"]

    ; ---- loops and files put back as natives ----
    for ["Evaluates a body with a word counting from start to end by a step."
        'word "The counter" start "First value" end "Last value" bump "The step" body "Evaluated for each value"]
    forall ["Evaluates a body for every position of a word's series, then resets the word."
        'word "Holds the series" body "Evaluated at each position"]

    ; ---- the view layer ----
    simulate ["Acts on an open window of the in-memory window system as its user would: clicks, keys, ticks, resizing, closing."
        window "The window face" actions "Commands: click down up move double-click leave key type tick resize close, shift control alt"]
    window-image ["What an open window of the in-memory window system shows, as an image." window "The window face"]
    native-get-face ["The built-in get-face, which get-face falls back on." face "The face"]
    native-set-face ["The built-in set-face, which set-face falls back on." face "The face" value "The new value"]
    access-of ["A function of a face's access object, or none." face "The face" name "The function's name"]
    do-action ["Runs an action: a function given the face and value, or a block." act "The action"
        face "The face" value "The face's value"]
    get-style-name ["The name of the style a face was made from, or none." face "The face"]
    in-face? ["True when a face has the field." face "The face" word "The field's name"]
    refresh-face ["Runs a face's redraw feel, then shows it again." face "The face"]
    alert ["Shows a message in a dialog and waits until it is closed." message "The text shown"]
    request-file ["Asks the user for a file; answers a file, a block of files or none."
        /title "Sets the window's title" title-line "The title" /file "Starts at a file" name "The file"
        /filter "Shows only the names that match" filt "A pattern or block of them"
        /keep "Starts where the last request ended" /only "Answers one file, not a block"
        /path "Answers directories" /save "Asks for a file to save"]

    ; ---- tests of a value's datatype ----
    any-block? ["True for a block, paren or path." value "Any value"]
    any-function? ["True for a function, native, action, operator or routine." value "Any value"]
    any-string? ["True for a string, file, URL, e-mail, tag or issue." value "Any value"]
    any-word? ["True for any kind of word." value "Any value"]
    binary? ["True for a binary!." value "Any value"]
    bitset? ["True for a bitset!." value "Any value"]
    block? ["True for a block!." value "Any value"]
    char? ["True for a char!." value "Any value"]
    datatype? ["True for a datatype!." value "Any value"]
    date? ["True for a date!." value "Any value"]
    decimal? ["True for a decimal!." value "Any value"]
    email? ["True for an email!." value "Any value"]
    error? ["True for an error!." value "Any value"]
    event? ["True for an event!." value "Any value"]
    file? ["True for a file!." value "Any value"]
    function? ["True for a function! written in the language." value "Any value"]
    get-word? ["True for a get-word!." value "Any value"]
    hash? ["True for a hash!." value "Any value"]
    image? ["True for an image!." value "Any value"]
    integer? ["True for an integer!." value "Any value"]
    issue? ["True for an issue!." value "Any value"]
    list? ["True for a list!." value "Any value"]
    lit-path? ["True for a lit-path!." value "Any value"]
    lit-word? ["True for a lit-word!." value "Any value"]
    logic? ["True for a logic! (true or false)." value "Any value"]
    money? ["True for a money!." value "Any value"]
    native? ["True for a native! or action!." value "Any value"]
    none? ["True for none." value "Any value"]
    number? ["True for an integer! or decimal!." value "Any value"]
    object? ["True for an object!." value "Any value"]
    op? ["True for an op! (an infix operator)." value "Any value"]
    pair? ["True for a pair!." value "Any value"]
    path? ["True for a path!." value "Any value"]
    port? ["True for a port!." value "Any value"]
    refinement? ["True for a refinement!." value "Any value"]
    series? ["True for any series: strings, binaries, blocks, paths and their kin." value "Any value"]
    set-path? ["True for a set-path!." value "Any value"]
    set-word? ["True for a set-word!." value "Any value"]
    string? ["True for a string!." value "Any value"]
    symbol? ["True for a symbol! (a word)." value "Any value"]
    tag? ["True for a tag!." value "Any value"]
    time? ["True for a time!." value "Any value"]
    tuple? ["True for a tuple!." value "Any value"]
    unset? ["True for an unset value (what a word without a value holds)." value "Any value"]
    url? ["True for a url!." value "Any value"]
    vector? ["True for a vector!." value "Any value"]
    word? ["True for a word!." value "Any value"]

    ; ---- conversions: each is to with its datatype ----
    to-binary ["Converts a value to a binary!." value "The value to convert"]
    to-bitset ["Converts a value to a bitset! (a text gives its characters)." value "The value to convert"]
    to-block ["Converts a value to a block! (a text is loaded)." value "The value to convert"]
    to-char ["Converts a value to a char!." value "The value to convert"]
    to-datatype ["Converts a value to a datatype!." value "The value to convert"]
    to-date ["Converts a value to a date!." value "The value to convert"]
    to-decimal ["Converts a value to a decimal!." value "The value to convert"]
    to-email ["Converts a value to an email!." value "The value to convert"]
    to-file ["Converts a value to a file!." value "The value to convert"]
    to-get-word ["Converts a value to a get-word!." value "The value to convert"]
    to-hash ["Converts a value to a hash! (a block)." value "The value to convert"]
    to-integer ["Converts a value to an integer!." value "The value to convert"]
    to-issue ["Converts a value to an issue!." value "The value to convert"]
    to-list ["Converts a value to a list! (a block)." value "The value to convert"]
    to-lit-path ["Converts a value to a lit-path!." value "The value to convert"]
    to-lit-word ["Converts a value to a lit-word!." value "The value to convert"]
    to-logic ["Converts a value to a logic!: false only for false, none and zero." value "The value to convert"]
    to-money ["Converts a value to a money!." value "The value to convert"]
    to-object ["Converts a block of set-words and values to an object!." value "The value to convert"]
    to-pair ["Converts a value to a pair!." value "The value to convert"]
    to-paren ["Converts a value to a paren!." value "The value to convert"]
    to-path ["Converts a value to a path!." value "The value to convert"]
    to-refinement ["Converts a value to a refinement!." value "The value to convert"]
    to-set-path ["Converts a value to a set-path!." value "The value to convert"]
    to-set-word ["Converts a value to a set-word!." value "The value to convert"]
    to-string ["Converts a value to a string! (the text form prints)." value "The value to convert"]
    to-tag ["Converts a value to a tag!." value "The value to convert"]
    to-time ["Converts a value to a time!." value "The value to convert"]
    to-tuple ["Converts a value to a tuple!." value "The value to convert"]
    to-url ["Converts a value to a url!." value "The value to convert"]
    to-word ["Converts a value to a word!." value "The value to convert"]
]

; What an argument or refinement of a common name means, where its word says no more.
arguments [
    value "The value to work on"
    value1 "The first value"
    value2 "The second value"
    series "The series to work on"
    series1 "The first series"
    series2 "The second series"
    set1 "The first set"
    set2 "The second set"
    ser1 "The first set"
    ser2 "The second set"
    number "The number"
    block "The block"
    body "The block evaluated"
    data "The data to work on"
    spec "The block of names, types and descriptions"
    word "The word"
    words "The words"
    'word "The word set to each value"
    string "The text"
    str "The text"
    path "The file path"
    dir "The directory"
    file "The file"
    port "The port"
    face "The face"
    object "The object"
    source "Where to read from"
    index "The position, counted from 1"
    offset "How far to move"
    count "How many"
    size "The size"
    length "How many values"
    range "A length, or the position to stop at"
    name "The name"
    condition "The condition"
    message "The text"
    args "The arguments"
    output "The series the results are inserted into"
    end-of-line "The line-end text"
    /part "Works on a part only"
    /only "Takes a block as a single value"
    /skip "Treats the series as records of a fixed size"
    /case "Letter case counts"
    /all "Takes all of them"
    /deep "Goes into nested blocks too"
    /with "Uses the given value"
    /any "Allows wildcards, or any value"
    /radians "Accepted; angles stay in degrees"
    /lines "Works on lines of text"
    /binary "As binary data"
    /string "As text"
    /direct "Without buffering"
    /no-wait "Without waiting"
    /mode "With the given modes"
    /custom "With custom parameters"
    /return "Answers a value"
    /header "With a header"
    /next "One value at a time"
    /reverse "From the tail backwards"
    /tail "Answers the position after it"
    /base "In the given base"
]
