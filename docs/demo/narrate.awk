# The demo's lines: reads the program's output (the traces that
# docs/demo/lines.txt switches on) and says what happens in a player's
# words; the run summary and the shutdown line pass as they are. The
# running objective is told as its text changes while a level plays; each
# kind of soldier line is told once a soldier, so the firefight reads as it
# starts.
function say(text) { print "Demo: " text; fflush() }
/^FrontEnd: state 3$/ { say("the title page (Return)"); next }
/^FrontEnd: state 4$/ { say("the boot checks and the brightness page (Return)"); next }
/^FrontEnd: location mainmenu$/ { say("the main menu (Down, Down, Return: the campaign)"); next }
/^FrontEnd: transition singleplayer-difficulty$/ { say("the campaign's new game: the difficulty page (Return)"); next }
/^Game flow: loading / { level = $4; playing = 0; objective = ""; say("loading " level); next }
/^Game flow: state 8$/ { playing = 1; say(level " plays"); next }
/^Corvane\.TraceCombat: shot by 6002 / { say("you fire (" $(NF - 2) " rounds left)"); next }
/^Corvane\.TraceCombat: death of / {
  how = ($0 ~ /, headshot$/) ? ", a headshot" : ""
  if ($4 == "6002") say("you are killed by soldier " $6)
  else if ($6 == "6002") { say("you kill soldier " $4 how) }
  else say("soldier " $6 " kills soldier " $4 how)
  next
}
/^AI\.TraceActors: soldier [0-9]+ target 6002 heard/ { if (!heard[$3]++) say("soldier " $3 " hears you"); next }
/^AI\.TraceActors: soldier [0-9]+ takes cover/ { if (!cover[$3]++) say("soldier " $3 " takes cover (node " $6 ")"); next }
/^AI\.TraceActors: soldier [0-9]+ shoots at 6002/ { if (!shoots[$3]++) say("soldier " $3 " shoots back"); next }
/^Corvane\.TraceTriggers: volume trigger 8321 / { say("halfway up the yard: the checkpoint trigger"); next }
/^Corvane\.TraceTriggers: volume trigger 8320 / { say("you leave the yard by its exit"); next }
/^Game flow: checkpoint taken/ { say("checkpoint saved"); next }
/^Game flow: state 11$/ { say("the level is won: the mission-complete page"); next }
/^> Frontend\.InGame\.MissionComplete\.IsOpen/ { page = 1; next }
page { page = 0; if ($1 == "1") say("the mission-complete page waits for its continue (Return)"); next }
/^Game flow: mode 2 / { say("on to the campaign's next level"); next }
/^[A-Z][A-Za-z ]+ \([0-9]+ \/ [0-9]+\)$/ { if (playing && $0 != objective) { objective = $0; say("objective: " $0) } next }
/^Quillfen: shutting down/ || /^Run summary:/ { print; next }
