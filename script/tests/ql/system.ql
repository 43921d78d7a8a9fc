-- Functions that ask the system, and the commands that only wait or sound.
to handle waits
  beep 1
  beep 2
  pause 1
end
--> do waits
--> keystate(16) mod 2 => 0
--> systemMetrics(0) > 0 => true
--> itemcount(clipboardFormats()) => 0
--> flushMessageQueue() => 0
--> isObject(12) & "," & isObject("page") => false,false
--> istype(33, "12") & "," & istype(33, "abc") & "," & istype(33, 1.5) => true,false,true
--> playsound("c:\beep.wav", true) & "," & playsound("c:\hello.txt", false) & "," & playsound("c:\nosuch.wav", false) => true,false,false
--> playsound("/etc/passwd", false) => error 4/8402 at 15: Ce chemin est en dehors des lecteurs accessibles aux scripts: /etc/passwd.
--> itemcount(DLLfunctions("")) => 0
--> pointerbyte(0, "0,0") => error 4/8405 at 17: Cette adresse n'est pas dans un bloc connu de Quillon: 0000:0000.
--> copyobject(1, 2) => error 4/8017 at 18: Ce terme Quilltalk n'est pas valide: copyobject.
-- Coordinates: page units are twips, 1440 to the inch (96 pixels here).
--> clientToPageUnits("96,48") & ";" & pageUnitsToClient("1440,720,2880,1440") => 1440,720;96,48,192,96
--> clientToPageUnits("1,2,3") => error 3/8244 at 21: Liste de points non valide: 1,2,3.
--> clientToScreen("10,10", 999) => error 3/8227 at 22: Objet de fenêtre non valide: 999.
-- Dialogs nobody answers take their cautious answer: the last button, or nothing typed.
to get requested
  request "Continuer ?" with "Oui" or "Non"
  return it
end
to get asked
  put "before" into it
  ask "Nom ?" with "Anne"
  return "[" & it & "]"
end
--> requested() => Non
--> asked() => []
-- A routine of a companion library, linked by its module name and called with its declared types.
to get dosCall
  linkdll "QL30DOS"
    int fileExists = "FILEEXISTS"(string)
  end
  put fileExists("c:\hello.txt") & "," & fileExists("c:\none.txt") & "," & DLLfunctions("ql30dos") into r
  put r & "," & sysLinkedDLLs into r
  unlinkdll "QL30DOS"
  return r & "," & fileExists("c:\hello.txt") & "," & itemcount(sysLinkedDLLs)
end
to get badLink
  linkdll "QL30DOS"
    int nope = "NOSUCHROUTINE"(string)
  end
  return "linked"
end
--> dosCall() => 1,-2,fileExists,QL30DOS,,0
--> badLink() => error 4/8407 at 46: Fonction introuvable dans la bibliothèque: QL30DOS:NOSUCHROUTINE.
-- Profile files through the Windows services library: the value comes back as a text block.
to get profile
  linkdll "QL30WIN"
    int setIni = "SETINIVAR"(string, string, string, string)
    string getIni = "GETINIVAR"(string, string, string)
  end
  put setIni("Livre", "couleur", "bleu", "c:\test.ini") into written
  put written & "," & getIni("Livre", "couleur", "c:\test.ini") & "," & getIni("Livre", "absent", "c:\test.ini") into r
  put r & "," & setIni("Drives", "D", "/", "QUILLON.INI") into r
  unlinkdll "QL30WIN"
  return r
end
--> profile() => 1,bleu,,0
-- Functions that need the reader's windows and menus name themselves when there is none.
--> menustate("Open") => error 4/8017 at 67: Ce terme Quilltalk n'est pas valide: menustate.
--> setmenuitemname("Open" in menu "file", "Lire") => error 4/8017 at 68: Ce terme Quilltalk n'est pas valide: setmenuitemname.
--> objectfrompoint("10,10") => error 4/8017 at 69: Ce terme Quilltalk n'est pas valide: objectfrompoint.
--> windowRefFromHandle(1) => error 4/8017 at 70: Ce terme Quilltalk n'est pas valide: windowRefFromHandle.
-- A sort without keys needs record fields on the background of the first page.
to get sortedDefault
  sort
  return "sorted"
end
--> sortedDefault() => error 2/8159 at 73: Aucun champ d'enregistrement à trier n'a été trouvé.
-- restore system: the system properties as at start-up, then SystemRestored, which may set them again.
to get restored
  set syshotwordsshown to true
  set systabspacing to 7
  set sysindents to "10,20,30"
  put systabspacing & "," & syshotwordsshown & "," & sysindents into before
  restore system
  return before & ";" & systabspacing & "," & syshotwordsshown & "," & sysindents & "," & sysdrawdirect
end
to handle SystemRestored
  set sysdrawdirect to true
end
--> restored() => 7,true,10,20,30;0,false,0,0,0,true
-- Objects are made at the author level, not by scripts of this reader.
to get madeButton
  new button
  return "made"
end
--> madeButton() => error 2/8021 at 92: Le script contient une commande ne pouvant être exécutée qu'au niveau Auteur.
to handle strangeBeeps
  beep 1e300
  beep -5
end
--> do strangeBeeps
-- The selection commands work on the reader's windows: without a reader
-- they stop at their word, after their words and rectangle compiled.
to get aligned
  align alignright
  return 1
end
--> aligned() => error 4/8017 at 104: Ce terme Quilltalk n'est pas valide: align.
to get dragged
  drag me within "0,0,100,100" silently
  return 1
end
--> dragged() => error 4/8017 at 109: Ce terme Quilltalk n'est pas valide: drag.
to get inserted
  insert graphic "bitmap 1" before char 2 of field 1
  return 1
end
--> inserted() => error 4/8017 at 114: Ce terme Quilltalk n'est pas valide: insert.
to get selected
  select me
  return 1
end
--> selected() => error 4/8017 at 119: Ce terme Quilltalk n'est pas valide: select.
-- Some functions of a library unlinked by name (any case, one name or several), the others kept.
to get unlinkSome how
  linkdll "QL30DOS"
    int fileExists = "FILEEXISTS"(string)
    long fileSize = "GETFILESIZE"(string)
    int isCd = "ISCDDRIVE"(string)
  end
  if how = 1 then
    unlinkdll function "FILESIZE" from "ql30dos"
  end if
  if how = 2 then
    unlinkdll functions "isCd , fileExists" from "QL30DOS"
  end if
  if how = 3 then
    push "isCd" onto names
    push "fileSize" onto names
    unlinkdll functions names from "QL30DOS"
  end if
  if how = 4 then
    unlinkdll function "fileSize" from "QL30WIN"
  end if
  put DLLfunctions("QL30DOS") into r
  unlinkdll "QL30DOS"
  return r
end
--> unlinkSome(1) => fileExists,isCd
--> unlinkSome(2) => fileSize
--> unlinkSome(3) => fileExists
--> unlinkSome(4) => fileExists,fileSize,isCd
