-- System properties: constants, settings, international words, start-up keys.
to get passwords
  set syspasswords to "first,second"
  return syspasswords
end
to get tooLong
  set syspasswords to "a,b,c,d,e,f,g,h,i,j,k"
  return syspasswords
end
to get flags
  set syscentered to true
  set syslockscreen to false
  return syscentered & "," & syslockscreen
end
to get counted a, b
  return argcount & ":" & arglist
end
to get numberFormat
  set sysnumberformat to "0.00"
  return sysnumberformat
end
-- Drawing and paragraph defaults the runtime keeps; each pair of colour words names one colour.
to get paragraphDefaults
  set sysindents to "10,20,30"
  set syslinespacing to 1.5
  set sysalignment to 2
  set systabtype to 1
  return item 2 of sysindents & ";" & syslinespacing & ";" & sysalignment & ";" & systabtype
end
to get alignmentKeepsTabType
  set systabtype to 1
  set sysalignment to 3
  set sysalignment to 1
  return sysalignment & "," & systabtype
end
to get colours
  set sysRgbFill to 255
  set sysstrokecolor to 65280
  return sysfillcolor & "," & sysRgbStroke
end
to get endings
  set sysLineEndStyle to "12,14"
  set sysLineEndSize to "10,20"
  return item 2 of sysLineEndStyle & "," & item 1 of sysLineEndSize
end
--> sysTool => 100
--> sysruntime => true
--> sysversion => 3.0 France
--> syslevel => 1
--> sysgrid => false
--> char -1 of sysQuillonDirectory => \
--> sysdecimal = char 1 of sysdecimal => true
--> startupwidth => 0
--> startupbook =>
--> passwords() => first,second
--> flags() => true,false
--> counted(7, 8) => 2:7,8
--> numberFormat() => 0.00
--> sysgridspacing => error 2/8021 at 59: Le script contient une commande ne pouvant être exécutée qu'au niveau Auteur.
--> tooLong() => error 2/56 at 7: Ce nombre est en dehors des limites acceptées pour cette commande.
--> sysfillcolor & "," & sysstrokecolor & "," & sysindents & "," & syslinespacing => 16777215,0,0,0,0,1
--> sysalignment & "," & systabtype => 0,0
--> paragraphDefaults() => 20;1.5;2;1
--> alignmentKeepsTabType() => 1,1
--> colours() => 255,65280
--> endings() => 14,10
--> syspageunitsperpixel => 15,15
