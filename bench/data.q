QUARN [title: "data: load and mold a large data text"]

data: load %data.txt
text: mold data
print length? data
print pick pick data length? data 1
print pick pick data 1 2
print ["info: molded" length? text "chars"]
