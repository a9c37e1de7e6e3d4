# objects: field reads and writes through key paths of a nested dict

proc main {} {
    set p [dict create pos [dict create x 0 y 0] hits 0]
    for {set k 0} {$k < 1000000} {incr k} {
        dict set p pos x [expr {[dict get $p pos x] + 1}]
        dict set p pos y [expr {[dict get $p pos y] + 2}]
        dict set p hits [expr {[dict get $p hits] + 1}]
    }
    puts [dict get $p pos x]
    puts [dict get $p pos y]
    puts [dict get $p hits]
}

main
