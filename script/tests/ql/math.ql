-- Mathematical functions: results, whole results as integers, and the maths
-- errors of arguments outside a function's domain.
to get angle
  return round(atan2(1, 1) * 4, 10)
end
--> sqrt(16) & ";" & uppercase("abc") => 4;ABC
--> abs(-3) & "," & abs(2.5) => 3,2.5
--> truncate(-2.7) & "," & floor(-2.5) & "," & ceiling(2.1) => -2,-3,3
--> round(2.567, 2) & "," & round(-2.5) & "," & round(1234.5678, -2) => 2.57,-3,1200
--> cos(0) & "," & sin(0) & "," & tan(0) & "," & exp(0) & "," & ln(1) => 1,0,0,1,0
--> cosh(0) & "," & sinh(0) & "," & tanh(0) => 1,0,0
--> round(asin(0.5) * 6, 10) & "," & round(acos(0) * 2, 10) & "," & round(atan(1) * 4, 10) => 3.1415926536,3.1415926536,3.1415926536
--> angle() => 3.1415926536
--> log(100) & "," & log(8, 2) & "," & hypotenuse(3, 4) => 2,3,5
--> hypotenuse("3", 4) => 5
--> sqrt(-1) => error 3/8022 at 16: Erreur Domain dans sqrt(-1,0)
--> acos(2) => error 3/8022 at 17: Erreur Domain dans acos(2,0)
--> ln(0) => error 3/8022 at 18: Erreur Singularity dans ln(0,0)
--> exp(1000) => error 3/8022 at 19: Erreur Overflow dans exp(1000,0)
--> sqrt("abc") => error 3/8144 at 20: Ce n'est pas un nombre: abc
-- random stays inside 1 to n; seed makes it repeat.
to get draws
  seed 42
  put random(1000) into a
  seed 42
  return a = random(1000)
end
to get inRange n
  ok = true
  step i from 1 to 200
    r = random(n)
    if r < 1 or r > n or r <> truncate(r) then
      ok = false
    end
  end
  return ok
end
--> draws() => true
--> random(1) => 1
--> inRange(6) & "," & inRange(32767) => true,true
--> random(0) => error 2/56 at 41: Ce nombre est en dehors des limites acceptées pour cette commande.
--> random(40000) => error 2/56 at 42: Ce nombre est en dehors des limites acceptées pour cette commande.
