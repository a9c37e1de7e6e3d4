# loop: integer arithmetic and comparisons

proc main {} {
    set n 0
    set acc 0
    for {set k 0} {$k < 10000000} {incr k} {
        incr n
        if {$n * 2 < 10000000} { incr acc 3 } else { incr acc -1 }
    }
    puts $acc
}

main
