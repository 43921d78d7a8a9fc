-- Locals and globals: a system variable is shared by handlers, a local is not.
to handle setUp
  system counter
  counter = 0
end
to handle bump
  system counter
  counter = counter + 1
end
to get counter
  system counter
  return counter
end
to get localOnly
  counter = 99
  return counter
end
to get unassigned
  return neverSet & "|"
end
--> do setUp
--> do bump
--> do bump
--> counter() => 2
--> localOnly() => 99
--> counter() => 2
--> unassigned() => |
to get systemVariables
  return sysSystemVariables
end
to get secondName
  system Extra
  Extra = 1
  return item 2 of sysSystemVariables
end
--> systemVariables() => counter
--> secondName() => Extra
