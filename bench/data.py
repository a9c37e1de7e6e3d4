# data: parse and serialise a large JSON text (the records of data.txt)
import json
import os

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "data.json")) as f:
    data = json.loads(f.read())
text = json.dumps(data)
print(len(data))
print(data[-1][0])
print(data[0][1])
print("info: molded", len(text), "chars")
