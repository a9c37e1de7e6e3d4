QUARN [title: "append: a million values through the built-in append and a script function of the same shape"]

b: copy []
repeat i 1000000 [append b i]
print length? b

; The same work as the built-in append's body, spelled and laid out differently.
put-last: func [
    target item /flat
] [
    either flat
        [insert/only tail target :item]
        [insert tail target :item]
    target
]
c: copy []
repeat i 1000000 [put-last c i]
print length? c
