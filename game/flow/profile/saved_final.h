// The game's last chunks of a saved-game stream ("rwrd", then "inpt"), as
// the saved-state service's final write asks for them.
#pragma once

class MemoryStream;

// False when the stream refused a chunk.
bool GameState_WriteFinal(MemoryStream* stream);
