-- Comparisons: numbers as numbers, texts without case, the "as" forms, logical values.
to get typed
  local int n
  n = 9
  return n < 10
end
to get ordered a, b
  return a < b
end
--> 9 < 10 => true
--> "9" < "10" => true
--> ordered(9, 10) => true
--> ordered("9", "10") => true
--> ordered("abc", "ABD") => true
--> ordered("b", "A") => false
--> ordered("2", "10") => true
--> "10" > "9" => true
--> "10" >= "10.0" => true
--> "apple" <= "Apple" => true
--> "x" = "X" => true
--> 1 = 1.0 => true
--> "1e1" = 10 => true
--> "abc" <> "abd" => true
--> "10" < "9" as text => true
--> 10 < 9 as text => true
--> typed() => true
--> true => true
--> false => false
--> not true => false
--> true and false => false
--> true or false => true
--> (1 < 2) & "" => true
--> "true" = true => true
--> "2/1/2026" < "1/3/2026" as date => true
--> "2/1/2026" < "1/3/2026" as text => false
