QUARN [title: "write: read a 100 MB text and write it to another file"]

write %copy.txt read %text.txt
print size? %copy.txt
