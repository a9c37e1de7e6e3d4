QUARN [title: "strings: appending short strings and characters"]

s: copy ""
loop 1000000 [
    append s "ab"
    append s #"c"
]
print length? s
