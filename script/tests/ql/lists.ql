-- Lists with push and pop, list functions, fixed and dynamic arrays.
to get pushed
  push 1 onto l
  push 2 onto l
  push 3 onto l
  return l
end
to get popped
  push "a" onto l
  push "b" onto l
  pop l into top
  return top & ":" & l
end
to get arrays
  local a[10], g[3][4], dynamic d[]
  step i from 1 to 10
    a[i] = i * i
  end
  g[2, 3] = "x"
  d[500] = 7
  return a[3] & "," & a[10] & "," & g[2][3] & "," & d[500] & "," & d[2]
end
to get shape
  local g[3][4]
  return dimensions(g)
end
to get outside
  local a[3]
  return a[4]
end
to get emptyPop
  pop l into x
  return x
end
--> pushed() => 3,2,1
--> popped() => b:a
--> max(3, 9, 4) => 9
--> min(3, 9, 4) => 3
--> sum(1, 2, 3, 4) => 10
--> average(2, 4) => 3
--> arrays() => 9,100,x,7,
--> shape() => 3,4
--> outside() => error 2/8272 at 29: Tentative d'accès à un élément en dehors des limites de la matrice.
-- fill puts the items of a list into an array's elements: row by row, or in the order of dimensions given.
to get filled
  local g[2][3], c[2][3], a[4], dynamic d[]
  fill g with "1,2,3,4,5,6"
  fill c with "1,2,3,4,5,6" in [2] [1] order
  fill a with "x,y"
  fill d with "p,q,r"
  return g[1][3] & g[2][1] & ";" & c[1][2] & c[2][1] & c[2][3] & ";" & a[2] & "," & a[3] & ";" & d[3]
end
to get filledBadly how
  local g[2][3]
  put "abc" into s
  if how = 1 then
    fill g with "1" in [3] order
  end if
  if how = 2 then
    fill g with "1" in [1] [1] order
  end if
  if how = 3 then
    fill s with "1"
  end if
  return "filled"
end
--> filled() => 34;326;y,;r
--> filledBadly(1) => error 2/56 at 57: Ce nombre est en dehors des limites acceptées pour cette commande.
--> filledBadly(2) => error 2/56 at 60: Ce nombre est en dehors des limites acceptées pour cette commande.
--> filledBadly(3) => error 3/8267 at 63: Ce n'est pas une matrice: abc.
-- Without a list, push and pop work on `it`; push without a value pushes the empty value.
to get itStack how
  push "a"
  push "b"
  push "c"
  if how = 1 then
    pop
    return it
  end if
  if how = 2 then
    pop into x
    return x & ":" & it
  end if
  if how = 3 then
    put "<" into s
    pop before s
    pop after s
    return s & ":" & it
  end if
  push onto l
  push "z" onto l
  pop l
  pop l into e
  return it & ":[" & e & "]"
end
to get popNothing
  put empty into it
  pop
  return it
end
--> itStack(1) => c
--> itStack(2) => c:b,a
--> itStack(3) => c<b:a
--> itStack(4) => z:[]
--> popNothing() => error 2/8098 at 98: Impossible d'extraire (pop) un élément d'une liste vide.
