-- The format command: numbers by a picture, dates and times by a format.
to get num x, pic
  format x as pic
  return x
end
to get dated
  d = "25/12/2026"
  format date d as "yyyy-mm-dd"
  return d
end
to get fromOther
  d = "2026-12-25"
  format date d as "d/m/yy" from "yyyy-mm-dd"
  return d
end
--> num(1234567.891, "#,##0.00") => 1,234,567.89
--> num(3.14159, "0.000") => 3.142
--> num(5, "000") => 005
--> num(0.5, "0%") => 50%
--> num(-2.5, "$#,##0.0") => $-2.5
--> num(7, "#.##") => 7
--> num(12, "") => 12
--> num("abc", "0") => error 3/8144 at 3: Ce n'est pas un nombre: abc
--> dated() => 2026-12-25
--> fromOther() => 25/12/26
