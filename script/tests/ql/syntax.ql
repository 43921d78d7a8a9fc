-- A script that does not compile names the message and its place.
to get broken
  return (1 +
end
--> compile error 1 at 3:14: Erreur de syntaxe.
