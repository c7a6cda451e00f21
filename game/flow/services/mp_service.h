// The records the multiplayer seams hand over. The seams themselves (what
// the game flow and the game's entities ask of the multiplayer rules and
// statistics) are the game_multiplayer_*.h headers beside this one; the
// multiplayer rules' answers object (game_multiplayer_answers.h) installs
// into all of them at once. Their null defaults have no rules: no player
// waits to spawn and no game ends by the rules.
#pragma once
#include <cstdint>
#include "foundation/ids/entity_ids.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

struct AttribSet;
struct BulletPathEvent;
struct Vec3;

// A player's score record of the multiplayer rules.
struct MpScoreRecord {
  uint32_t playerId = kEntityGuidNone;
  int32_t score = 0;
  int32_t kills = 0;
  int32_t deaths = 0;
  int32_t bestDistance = 0;
  uint8_t team = 0;  // 0 or 1
  int32_t teamTotals[2] = {0, 0};
};

enum : uint32_t {
  kLoadoutSwitchSniperRifles = 0,
  kLoadoutSwitchPistols = 1,
  kLoadoutSwitchSMGs = 2,
  kLoadoutSwitchGrenades = 3,
  kLoadoutSwitchLandMines = 4,
  kLoadoutSwitchTripMines = 5,
  kLoadoutSwitchTNT = 6,
};
