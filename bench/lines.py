# lines: read a 100 MB text as lines and count them
with open("text.txt") as f:
    print(len(f.readlines()))
