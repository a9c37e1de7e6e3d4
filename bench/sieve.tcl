# sieve: the primes below a million, flags in a list
proc main {} {
    set n 1000000
    set flags [lrepeat [expr {$n + 1}] 1]
    lset flags 0 0
    lset flags 1 0
    set i 2
    while {$i * $i <= $n} {
        if {[lindex $flags $i]} {
            set j [expr {$i * $i}]
            while {$j <= $n} {
                lset flags $j 0
                incr j $i
            }
        }
        incr i
    }
    set count 0
    set i 1
    while {$i <= $n} {
        if {[lindex $flags $i]} { incr count }
        incr i
    }
    puts $count
}
main
