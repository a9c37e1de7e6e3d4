-- data: load a large table-constructor text with the Lua compiler and write it back
-- out with a serialiser (the records of data.txt)

local here = arg[0]:match("^(.*)/") or "."
local f = assert(io.open(here .. "/data.lua.txt", "rb"))
local data = assert(load(f:read("a")))()
f:close()

local buf, n = {}, 0
local function mold(v)
  local t = type(v)
  if t == "table" then
    n = n + 1; buf[n] = "{"
    for i = 1, #v do
      if i > 1 then n = n + 1; buf[n] = "," end
      mold(v[i])
    end
    n = n + 1; buf[n] = "}"
  elseif t == "string" then
    n = n + 1; buf[n] = string.format("%q", v)
  else
    n = n + 1; buf[n] = tostring(v)
  end
end
mold(data)
local text = table.concat(buf)

print(#data)
print(data[#data][1])
print(data[1][2])
print("info: molded " .. #text .. " chars")
