// The game's side of the store statistics: the leaderboard cells that the
// game formats itself (times, ratios) for the browser's column commands,
// and the boards and values the game just played submits.
#pragma once

// Called by Multiplayer_Install.
void GameStats_Install();
