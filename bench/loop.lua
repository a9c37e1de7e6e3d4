-- loop: integer arithmetic and comparisons

local n, acc = 0, 0
for _ = 1, 10000000 do
  n = n + 1
  if n * 2 < 10000000 then acc = acc + 3 else acc = acc - 1 end
end
print(acc)
