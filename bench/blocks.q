QUARN [title: "blocks: append, foreach and indexed reads"]

b: copy []
repeat i 1000000 [append b i]
total: 0
foreach x b [total: total + x]
print total
total: 0
repeat i length? b [total: total + pick b i]
print total
