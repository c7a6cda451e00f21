#include "game/flow/profile/saved_final.h"

#include "game/flow/levels/game_glue.h"

bool GameState_WriteFinal(MemoryStream* stream) {
  bool ok = true;
  // The reward chunk goes first; the input state follows it.
  ok = InputStateChunk_Write(stream) && ok;
  return ok;
}
