-- Handlers, functions with recursion, parameters by reference, to set handlers.
to get fact n
  if n <= 1 then
    return 1
  end
  return n * fact(n - 1)
end
to get fib n
  if n < 2 then
    return n
  end
  return fib(n - 1) + fib(n - 2)
end
to handle addTo total by reference, amount
  total = total + amount
end
to handle swap a by reference, b by reference
  t = a
  a = b
  b = t
end
to get swapped
  x = "left"
  y = "right"
  swap x, y
  return x & "," & y
end
to get added
  n = 5
  addTo n, 3
  addTo n, 4
  return n
end
to get notByReference
  n = 5
  twice n
  return n
end
to handle twice v
  v = v * 2
end
to set level to v
  system savedLevel
  savedLevel = v * 2
end
to get level
  system savedLevel
  return savedLevel
end
to get twoArgs a, b
  return a & "-" & b
end
--> fact(5) => 120
--> fact(12) => 479001600
--> fib(15) => 610
--> added() => 12
--> swapped() => right,left
--> notByReference() => 5
--> twoArgs(1) => 1-
--> twoArgs(1, 2) => 1-2
--> do set level of self to 21
--> level of self => 42
--> level() => 42
--> nosuchfunction(3) => 
to handle sumDown n, total by reference
  if n > 0 then
    total = total + n
    sumDown n - 1, total
  end
end
to get summed
  t = 0
  sumDown 10, t
  return t
end
to handle fillUp x by reference
  put "filled" into x
end
to get viaIt
  put "empty" into it
  fillUp it
  return it
end
to get args a
  return argument 0 & ":" & argument 1 & "," & argument 2 & "," & argument 3 & "|"
end
to get scaled by x, y
  return x * y
end
--> args(7, "x") => 2:7,x,|
--> scaled(6, 7) => 42
--> summed() => 55
--> viaIt() => filled
-- A call as a container reaches the object's to set handler: the call's arguments, then the value.
-- `my NAME` is the user property of self (its to get and to set handlers), never a variable.
to set cell row, col to v
  system grid
  put row & "/" & col & "=" & v into grid
end
to get cell row, col
  system grid
  return grid
end
to set mark to v
  system marked
  marked = "[" & v & "]"
end
to get mark
  system marked
  return marked
end
to handle setThem
  set cell(2, 3) of self to "x"
end
to handle setMine
  put "y" into my cell(4, 5)
end
to get myMark
  mark = "local"
  put 7 into my mark
  return my mark & "," & mark
end
to get setNothing
  set nosuch(1) of self to 2
  return "set"
end
--> do setThem
--> cell(0, 0) => 2/3=x
--> do setMine
--> cell(0, 0) => 4/5=y
--> myMark() => [7],local
--> setNothing() => error 4/8029 at 124: Aucun handler ne répond à nosuch.
