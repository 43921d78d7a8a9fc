-- Puts into the text of fields: chunks, nested chunks, before and after,
-- the whole text; chunks read from a field read its text.
to get both
  return text of field "Title" & "|" & text of field "Notes"
end
--> field Title
--> field Notes
--> do put "One two three" into field "Title"
--> text of field "Title" => One two three
--> do put "Hello" into word 2 of field "Title"
--> text of field "Title" => One Hello three
--> do put "[" before field "Title"
--> do put "]" after field "Title"
--> text of field 1 => [One Hello three]
--> do put "" into chars 1 to 5 of field "Title"
--> text of field "Title" => Hello three]
--> do put "X" into char 2 of word 2 of field "Title"
--> word 2 of field "Title" => tXree]
--> do put "a,b,c" into field "Notes"
--> do put "z" into item 5 of field "Notes"
--> both() => Hello tXree]|a,b,c,,z
--> do clear items 2 to 4 of field 2
--> text of field "Notes" => a,z
--> do put "first" & crlf & "second" into field "Notes"
--> do put "middle" after textline 1 of field "Notes"
--> textline 1 of field "Notes" => firstmiddle
--> do put crlf & "third" after textline 2 of field "Notes"
--> textlinecount(text of field "Notes") => 3
--> last textline of field "Notes" => third
--> do set word 1 of field "Title" to "Bye"
--> text of field "Title" => Bye tXree]
to get missing
  put "x" into word 1 of field "Missing"
  return 1
end
--> missing() => error 2/66 at 33: Cet objet, cette page ou ce livre n'existe plus.
