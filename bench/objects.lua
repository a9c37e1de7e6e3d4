-- objects: field reads and writes through nested tables

local p = { pos = { x = 0, y = 0 }, hits = 0 }
for _ = 1, 1000000 do
  p.pos.x = p.pos.x + 1
  p.pos.y = p.pos.y + 2
  p.hits = p.hits + 1
end
print(p.pos.x)
print(p.pos.y)
print(p.hits)
