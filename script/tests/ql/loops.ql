-- Every loop form, with break and continue.
to get whileCount
  i = 0
  c = 0
  while i < 10
    i = i + 1
    c = c + 1
  end
  return c
end
to get doUntil
  n = 1
  do
    n = n * 2
  until n >= 20
  return n
end
to get stepSum
  s = 0
  step i from 1 to 10
    s = s + i
  end
  return s
end
to get stepDown
  s = ""
  step i from 10 to 1 by -3
    s = s & " " & i
  end
  return s
end
to get breakStep
  step i from 1 to 100
    if i > 9 then
      break step
    end
  end
  return i
end
to get continueWhile
  i = 0
  odd = ""
  while i < 7
    i = i + 1
    if i mod 2 = 0 then
      continue while
    end
    odd = odd & i
  end
  return odd
end
to get nested
  hits = 0
  step i from 1 to 3
    step j from 1 to 3
      if j = 2 then
        continue step j
      end
      hits = hits + 1
    end
  end
  return hits
end
to get doBreak
  n = 0
  do
    n = n + 1
    if n = 4 then
      break do
    end
  until false
  return n
end
to get conds x
  conditions
    when x < 0
      return "negative"
    when x = 0
      return "zero"
    when x > 100
      return "big"
    else
      return "small"
  end
end
--> whileCount() => 10
--> doUntil() => 32
--> stepSum() => 55
--> stepDown() =>  10 7 4 1
--> breakStep() => 10
--> continueWhile() => 1357
--> nested() => 6
--> doBreak() => 4
--> conds(-5) => negative
--> conds(0) => zero
--> conds(101) => big
--> conds(7) => small
-- break to system leaves every loop and the handler at once.
to handle countToThree
  system reached
  while true
    step i from 1 to 5
      reached = i
      if i = 3 then
        break to system
      end if
    end step
    reached = 98
  end while
  reached = 99
end
to get reached
  system reached
  return reached
end
--> do countToThree
--> reached() => 3
