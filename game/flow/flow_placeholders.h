// The least the game flow needs of a module not built yet: the world reset
// of a joiner's restart, which has nothing to reset until the game's world
// objects exist. It keeps the name its real implementation will have.
#pragma once

// The world reset of a joiner's restart: nothing to reset.
void SaveGame_ResetWorld();

// Back to the start values (tests).
void FlowPlaceholders_Reset();
