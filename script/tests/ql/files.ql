-- The file commands, over the test's own drive C: (hello.txt holds
-- "one" crlf "two" crlf). Nothing outside the drive map can be reached.
to handle writeNew
  createfile "c:\new.txt"
  writefile "abc" & crlf & "def" to "c:\new.txt"
  closefile "c:\new.txt"
end
to get readBack
  openfile "C:\NEW.TXT"
  readfile "c:\new.txt" to crlf
  a = it
  readfile "c:\new.txt" for 2
  b = it
  readfile "c:\new.txt" for 10
  c = it
  readfile "c:\new.txt" for 10
  d = it
  closefile "c:\new.txt"
  return charcount(a) & "," & b & "," & c & "," & (d = eof)
end
to get seekAndRead origin, at
  openfile "c:\hello.txt"
  seekfile "c:\hello.txt" for at from origin
  readfile "c:\hello.txt" for 3
  closefile "c:\hello.txt"
  return it
end
to get overwrite
  openfile "c:\hello.txt"
  seekfile "c:\hello.txt" for 5 from 0
  writefile "TWO" to "c:\hello.txt"
  seekfile "c:\hello.txt" for 0 from 0
  readfile "c:\hello.txt" for 8
  closefile "c:\hello.txt"
  return textline 1 of it & "&" & characters 6 to 8 of it
end
to get tryOpen path
  openfile path
  closefile path
  return "opened"
end
to get readClosed
  openfile "c:\hello.txt"
  closefile "c:\hello.txt"
  readfile "c:\hello.txt" for 1
  return it
end
to get writeUnopened
  writefile "x" to "c:\hello.txt"
  return "written"
end
--> do writeNew
--> readBack() => 5,de,f,true
--> seekAndRead(0, 5) & "," & seekAndRead(2, -5) & "," & seekAndRead(0, 0) => two,two,one
--> overwrite() => one&TWO
--> tryOpen("c:\hello.txt") => opened
--> tryOpen("c:\missing.txt") => error 4/8400 at 38: Impossible d'ouvrir le fichier: c:\missing.txt.
--> tryOpen("/etc/passwd") => error 4/8402 at 38: Ce chemin est en dehors des lecteurs accessibles aux scripts: /etc/passwd.
--> tryOpen("c:\out\secret.txt") => error 4/8402 at 38: Ce chemin est en dehors des lecteurs accessibles aux scripts: c:\out\secret.txt.
--> tryOpen("c:\..\..\outside\secret.txt") => error 4/8400 at 38: Impossible d'ouvrir le fichier: c:\..\..\outside\secret.txt.
--> tryOpen("q:\x.txt") => error 4/8402 at 38: Ce chemin est en dehors des lecteurs accessibles aux scripts: q:\x.txt.
--> readClosed() => error 4/8401 at 45: Ce fichier n'est pas ouvert: c:\hello.txt.
--> writeUnopened() => error 4/8401 at 49: Ce fichier n'est pas ouvert: c:\hello.txt.
-- save as writes a copy of this book into the drive map; an existing file only with leave to replace it.
to get savedAs path, overwrite
  save as path, overwrite
  openfile path
  readfile path for 4
  put it into head
  closefile path
  return charcount(head)
end
--> savedAs("c:\copy.qln", false) => 4
--> savedAs("c:\copy.qln", true) => 4
--> savedAs("c:\copy.qln", false) => error 2/43 at 66: Ce fichier existe déjà. Voulez-vous l'écraser?
--> savedAs("/tmp/copy.qln", true) => error 4/8402 at 66: Ce chemin est en dehors des lecteurs accessibles aux scripts: /tmp/copy.qln.
