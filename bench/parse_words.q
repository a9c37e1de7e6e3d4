QUARN [title: "parse_words: split a 10 MB text into lines and words"]

text: read %parse_words.txt
word-char: complement charset " ^/"
separator: charset " ^/"
lines: make block! 200000
words: make block! 2000000
parse/all text [any [copy line thru newline (append lines line)]]
parse/all text [any [copy w some word-char (append words w) | some separator]]
print length? lines
print length? words
print last words
