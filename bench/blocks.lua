-- blocks: append, iteration and indexed reads

local b = {}
for i = 1, 1000000 do
  b[#b + 1] = i
end
local total = 0
for _, x in ipairs(b) do
  total = total + x
end
print(total)
total = 0
for i = 1, #b do
  total = total + b[i]
end
print(total)
