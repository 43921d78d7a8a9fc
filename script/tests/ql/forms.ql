-- Command forms without a word of their own: unlinking some functions of a library (an empty one is every library), pausing in ticks.
to get someUnlinked
  linkdll "QL30DOS"
    int fileExists = "FILEEXISTS"(string)
    int hasFile = "FILEEXISTS"(string)
    int third = "FILEEXISTS"(string)
  end
  unlinkdll function "HASFILE" from "ql30dos"
  put DLLfunctions("QL30DOS") into r
  unlinkdll functions "fileExists, nosuch" from "QL30DOS"
  put r & ";" & DLLfunctions("QL30DOS") into r
  unlinkdll "QL30DOS"
  return r & ";" & itemcount(DLLfunctions("QL30DOS"))
end
--> someUnlinked() => fileExists,third;third;0
to get otherLibraryKept
  linkdll "QL30DOS"
    int fileExists = "FILEEXISTS"(string)
  end
  unlinkdll function "fileExists" from "QL30WIN"
  put DLLfunctions("QL30DOS") into r
  unlinkdll "QL30DOS"
  return r
end
--> otherLibraryKept() => fileExists
to get unlinkedFromList
  linkdll "QL30DOS"
    int one = "FILEEXISTS"(string)
    int two = "FILEEXISTS"(string)
  end
  push "one" onto names
  push "two" onto names
  unlinkdll functions names from "QL30DOS"
  return itemcount(DLLfunctions("QL30DOS"))
end
--> unlinkedFromList() => 0
to get ticksPaused
  pause 2 ticks
  pause 1
  return "paused"
end
--> ticksPaused() => paused
-- Without the reader's windows, the forms that need them name their words.
to get barHidden
  hide menubar
  return "hidden"
end
--> barHidden() => error 4/8017 at 45: Ce terme Quilltalk n'est pas valide: hide.
to get allSelected
  select all rectangle
  return "selected"
end
--> allSelected() => error 4/8017 at 50: Ce terme Quilltalk n'est pas valide: select all.
to get separatorRemoved
  remove separator 1 in menu "Edit"
  return "removed"
end
--> separatorRemoved() => error 4/8017 at 55: Ce terme Quilltalk n'est pas valide: remove separator.
to get unlinkedFromEveryLibrary
  linkdll "QL30DOS"
    int fileExists = "FILEEXISTS"(string)
    int kept = "FILEEXISTS"(string)
  end
  linkdll "QL30WIN"
    string getIni = "GETINIVAR"(string, string, string)
  end
  put empty into lib
  unlinkdll functions "fileExists, getIni" from lib
  put DLLfunctions("") into r
  unlinkdll "QL30DOS"
  unlinkdll "QL30WIN"
  return r
end
--> unlinkedFromEveryLibrary() => kept
