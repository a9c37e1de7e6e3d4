#!/usr/bin/env -S quarn-view -q
QUARN [
    title: "column-sum"
    purpose: "Adds up one column of a CSV file whose first line names the columns."
]

; Complaints go to standard error, and the exit status tells the caller it failed.
complain: func [message [string! block!] status [integer!]] [
    write/append %/dev/stderr rejoin ["column-sum: " reform message newline]
    quit/return status
]

args: system/options/arguments             ; what follows the script's name, as strings
if 2 <> length? args [complain "usage: column-sum.q FILE COLUMN" 2]
file: to-file first args
if not exists? file [complain ["cannot read" first args] 1]

lines: read/lines file
if empty? lines [complain [first args "is empty"] 1]
column: find parse/all first lines "," second args
if not column [complain ["no column named" second args] 1]
column: index? column

total: 0
foreach line next lines [
    if not empty? line [
        cell: pick parse/all line "," column
        amount: attempt [load cell]
        if not number? amount [complain ["not a number:" mold cell] 1]
        total: total + amount
    ]
]
print total
