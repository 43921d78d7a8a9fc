-- Chunk expressions and assignment into chunks.
to get edited
  s = "one two three"
  put "x" into word 2 of s
  put "[" before word 1 of s
  put "]" after last word of s
  return s
end
to get padded
  t = "a,b,c"
  put "z" into item 5 of t
  return t
end
--> word 2 of "one two three" => two
--> chars 2 to 4 of "abcdef" => bcd
--> char 1 of "abc" => a
--> last item of "a,b,c" => c
--> items 2 to 3 of "a,b,c,d" => b,c
--> word 9 of "one two" => 
--> edited() => [one x three]
--> padded() => a,b,c,,z
to get cleared
  s = "one two three"
  clear word 2 of s
  t = "a,b,c,d"
  clear items 2 to 3 of t
  u = "first" & crlf & "second"
  clear last textline of u
  return s & "|" & t & "|" & u
end
--> cleared() => one three|a,d|first
