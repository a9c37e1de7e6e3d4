# write: read a 100 MB text and write it to another file
import os

with open("text.txt") as f:
    text = f.read()
with open("copy.txt", "w") as f:
    f.write(text)
print(os.path.getsize("copy.txt"))
