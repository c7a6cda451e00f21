// The game's entity class table: CorvaneEntityClasses_Register fills both
// engine class registries with the game's classes before the engine's own
// registration runs, so the game's records win the slots they share.
#pragma once

void CorvaneEntityClasses_Register();
