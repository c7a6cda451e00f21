// The audio's test hook of the console: "Corvane.Test.PlaySound <x> <y> <z>
// <name>" plays a sound definition once at a point of the world, as the
// game's own sounds start (end-to-end runs hear it behind a wall or in the
// open).
#pragma once

void Sound_RegisterTestCommands();
