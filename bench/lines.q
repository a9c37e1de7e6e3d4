QUARN [title: "lines: read a 100 MB text as lines and count them"]

print length? read/lines %text.txt
