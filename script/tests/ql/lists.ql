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
