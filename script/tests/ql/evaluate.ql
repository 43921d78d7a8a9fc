-- Text compiled and run on the spot.
to get evaluated
  return evaluate("1 + 2 * 3")
end
to get executed
  system shared
  shared = 1
  execute "system shared" & cr & "shared = shared + 41"
  return shared
end
to get textOfIt
  x = evaluate(quote & "a" & quote & " & " & quote & "b" & quote)
  return x
end
to get badText
  return evaluate("1 +")
end
--> evaluated() => 7
--> executed() => 42
--> evaluate("max(2, 8)") => 8
--> textOfIt() => ab
--> badText() => error 4/8090 at 16: Erreur de syntaxe.
