// The profile's console commands and variables: menu pages reach the
// profile only through them, running a command and reading back what it
// prints ("1", "0", a number or a text), or reading and writing variables
// bound to profile fields.
//
//   Console_Execute(u"Profile.CMD.GetCurrentDifficulty");   // prints "0".."3"
//
// Main thread only.
#pragma once

// Registers every "Profile." command and variable and the front end's two
// profile variables (once, at game initialisation).
void Profile_RegisterCommands();
// Back to the start (tests): the "IsSaving" hold timer.
void ProfileCommands_Reset();
