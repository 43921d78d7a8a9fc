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
--> sysgridspacing => error 2/8021 at 35: Le script contient une commande ne pouvant être exécutée qu'au niveau Auteur.
--> tooLong() => error 2/56 at 7: Ce nombre est en dehors des limites acceptées pour cette commande.
