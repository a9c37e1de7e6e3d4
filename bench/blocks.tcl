# blocks: append, iteration and indexed reads

proc main {} {
    set b {}
    for {set i 1} {$i <= 1000000} {incr i} {
        lappend b $i
    }
    set total 0
    foreach x $b {
        incr total $x
    }
    puts $total
    set total 0
    set n [llength $b]
    for {set i 0} {$i < $n} {incr i} {
        incr total [lindex $b $i]
    }
    puts $total
}

main
