-- Notices: sendnotifybefore and sendnotifyafter run the notifybefore and
-- notifyafter handlers of the message up the target's hierarchy; a notice
-- nobody answers does nothing.
notifybefore ping
  system trail
  trail = trail & "before;"
end
notifyafter ping
  system trail
  trail = trail & "after;"
end
to handle ping
  system trail
  trail = trail & "handled;"
end
to get noticed
  system trail
  trail = ""
  sendnotifybefore ping to self
  ping
  sendnotifyafter ping
  sendnotifybefore nobodyhears
  sendnotifyafter nobodyhears to self
  return trail
end
--> noticed() => before;handled;after;
--> noticedFromBook() => book before;
--- book
notifybefore bell
  system trail
  trail = trail & "book before;"
end
to get noticedFromBook
  system trail
  trail = ""
  sendnotifybefore bell
  return trail
end
