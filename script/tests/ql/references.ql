-- References to pages and backgrounds: by number, idnumber and name, and the background a page or book stands on.
to get bkOf what
  return background of what
end
--> field shown
--> background id 0 = background of page 1 => true
--> background of this page = background of this book => true
--> bkOf(page 1) = background id 0 of this book => true
--> background "nope" => error 2/66 at 9: Cet objet, cette page ou ce livre n'existe plus.
--> background id 12 => error 2/66 at 10: Cet objet, cette page ou ce livre n'existe plus.
--> bkOf("abc") => error 3/8151 at 3: Ce n'est pas un objet: abc.
--> page 2 = this page => true
--> page id (idnumber of this page) = this page => true
--> background id (idnumber of background of this page) = background of this page => true
