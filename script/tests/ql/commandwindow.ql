-- The command window's text: put without a destination shows a value there.
to get displayed
  put 6 * 7
  return commandwindow
end
to get swapped
  put "old" into commandwindow
  put "new" into commandwindow
  return commandwindow & "!"
end
--> displayed() => 42
--> swapped() => new!
