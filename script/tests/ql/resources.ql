-- Resources of the suite's book, which has none, and plain text files in and
-- out of a field, over the test's own drive C: (hello.txt holds "one" crlf "two" crlf).
to get count kind
  return resourcecount(kind, this book)
end
to get named
  return bitmap "Sunset"
end
to get numbered n
  return cursor id n of this book
end
to get removed r
  remove resource r
  return "removed"
end
to get imported path
  import bitmap resource path as "Sunset"
  return resourcecount(bitmap, this book)
end
to get throughField path
  import field "Notes" as text using path
  export field "Notes" as text using "c:\back.txt"
  openfile "c:\back.txt"
  readfile "c:\back.txt" for 100
  closefile "c:\back.txt"
  return textline 2 of it & "|" & charcount(it) & "|" & (text of field "Notes" = it)
end
--> field Notes
--> count(1) & "," & count(0) & "," & resourcelist(menubar, this book) => 0,0,
--> count(40) => error 2/157 at 4: Référence de ressource non valide.
--> named() => error 4/8293 at 7: Référence de ressource non valide: "bitmap Sunset".
--> numbered(7) => error 4/8293 at 10: Référence de ressource non valide: "cursor id 7".
--> numbered(70000) => error 4/8293 at 10: Référence de ressource non valide: "cursor id 0".
--> removed("bitmap id 100") => error 4/8293 at 13: Référence de ressource non valide: "bitmap id 100".
--> removed("page 1") => error 4/8293 at 13: Référence de ressource non valide: "page 1".
--> imported("c:\hello.txt") => error 2/157 at 17: Référence de ressource non valide.
--> imported("c:\none.bmp") => error 4/8400 at 17: Impossible d'ouvrir le fichier: c:\none.bmp.
--> imported("c:\out\secret.txt") => error 4/8402 at 17: Ce chemin est en dehors des lecteurs accessibles aux scripts: c:\out\secret.txt.
--> throughField("c:\hello.txt") => two|10|true
--> throughField("c:\none.txt") => error 4/8400 at 21: Impossible d'ouvrir le fichier: c:\none.txt.
