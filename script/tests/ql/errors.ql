-- Run-time errors with their messages and the line that failed.
to get divide a, b
  return a / b
end
to get notANumber
  x = "abc"
  return x + 1
end
to get deep
  return deeper(1)
end
to get deeper n
  return 1 / 0
end
to get toSystem
  send divide 1, 2 to system
  return 1
end
--> divide(1, 4) => 0.25
--> divide(1, 0) => error 4/8110 at 3: Erreur: Divide by zero.
--> deep() => error 4/8110 at 13: Erreur: Divide by zero.
--> notANumber() => error 3/8144 at 7: Ce n'est pas un nombre: abc
--> nosuch of self => error 4/8029 at 23: Aucun handler ne répond à nosuch.
--> toSystem() => error 4/8029 at 16: Aucun handler ne répond à divide.
