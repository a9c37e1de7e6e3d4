-- strings: appending short strings and characters (a table of parts concatenated
-- once, the usual way to build a long string)

local parts = {}
local n = 0
for _ = 1, 1000000 do
  parts[n + 1] = "ab"
  parts[n + 2] = "c"
  n = n + 2
end
local s = table.concat(parts)
print(#s)
