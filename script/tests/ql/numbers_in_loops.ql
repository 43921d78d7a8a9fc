-- Numbers carried through loops and calls: integers past 32 bits, doubles
-- updated on every turn, values taken out of a loop that goes on, calls of
-- functions found by name inside loops, and errors inside them.
to get total n
  s = 0
  i = 0
  while i < n
    s = s + i
    i = i + 1
  end
  return s
end
to get halves n
  s = 0.5
  kept = 0
  i = 0
  while i < n
    if i = 2 then
      kept = s
    end
    s = s + 0.5
    i = i + 1
  end
  return kept && s
end
to get twice n
  return n * 2
end
to get sumOfTwice n
  s = 0
  i = 1
  while i <= n
    s = s + twice(i)
    i = i + 1
  end
  return s
end
to get fib n
  if n < 2 then
    return n
  end
  return fib(n - 1) + fib(n - 2)
end
to get addText n
  s = 0
  i = 0
  while i < n
    s = s + "x"
    i = i + 1
  end
  return s
end
to get forever n
  return forever(n + 1)
end
to get callsMissing n
  return twice(n) & "|" & nobodyAnswers(n)
end
--> total(100000) => 4999950000
--> total(0) => 0
--> halves(6) => 1.5 3.5
--> sumOfTwice(10) => 110
--> fib(15) => 610
--> callsMissing(4) => 8|
--> addText(3) => error 3/8144 at 48: Ce n'est pas un nombre: x
--> forever(1) => error 2/8058 at 54: Mémoire insuffisante. Essayez de sortir et de relancer Quillon.
