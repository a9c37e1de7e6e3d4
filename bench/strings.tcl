# strings: appending short strings and characters

proc main {} {
    set s ""
    for {set k 0} {$k < 1000000} {incr k} {
        append s ab
        append s c
    }
    puts [string length $s]
}

main
