// The choice of a start point for a player's new character, by the rule of
// the game type, and the spawn itself on the authority.
//
// The scores work on a SpawnWorld: the active start points in the start
// point registry's order (the index a choice answers counts these), the
// live characters of the players, the running traps and the flags. The
// SpawnChoice_* names gather it from the level and choose.
//
//   SpawnWorld w;  SpawnWorld_Gather(&w);
//   int32_t i = SpawnScore_Coop(w, slot, ownCharacter);   // -1: none
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct PlayerInfoEntity;
struct Actor;

struct SpawnPoint {
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  int32_t coopSlot = 0;  // attribute 0xC53E9AE1
  int32_t teamPlusOne = 0;  // attribute 0xB839428F: 1..4 for teams 0..3
  bool hasBlueprint = false;
  // Co-op and single-player soldiers: the character's blueprint entry
  // (attribute 0x0585A9F5, 0 when the point names none) and starting
  // posture (attribute 0xCACDB730).
  uint32_t characterEntry = 0;
  uint32_t posture = 2;
};

struct SpawnActor {
  Vec3 position{0, 0, 0};
  Vec3 facing{0, 0, 1};
  uint32_t characterId = 999;
  uint32_t team = 4;
  bool flagged23 = false;  // marked live by a one-flag point: not counted by the team rule
};

struct SpawnFlag {
  Vec3 position{0, 0, 0};
  uint32_t team = 0;
  bool atBase = false;
  bool disabled = false;
};

struct SpawnWorld {
  std::vector<SpawnPoint> points;
  std::vector<SpawnActor> actors;  // live characters of players
  std::vector<Vec3> traps;         // running traps and trip mines
  std::vector<SpawnFlag> flags;
  uint32_t gameType = 0;
  bool adversarial = false;
};

constexpr float kSpawnTrapRadiusSq = 9.0f;
constexpr float kSpawnCrowdRadius = 0.4f;

// Stable descending bubble sort of scores with their indexes.
void SpawnChoice_SortDescending(float* scores, int32_t* indexes, uint32_t count);
bool SpawnScore_TrapNear(const SpawnWorld& world, const Vec3& point);
// The choices over a world; each answers an index into world.points, -1
// when there is no point. The random draws use the engine's generator.
int32_t SpawnScore_Coop(const SpawnWorld& world, int32_t coopSlot, uint32_t ownCharacter);
// The free-for-all and team scores are handed out per point when asked.
int32_t SpawnScore_FreeForAll(const SpawnWorld& world, uint32_t newCharacterId, std::vector<float>* scores = nullptr);
int32_t SpawnScore_TeamSide(const SpawnWorld& world, uint32_t team, uint32_t ownCharacter, uint32_t count);
int32_t SpawnScore_Team(const SpawnWorld& world, uint32_t team, uint32_t ownCharacter,
                        std::vector<float>* scores = nullptr);
int32_t SpawnScore_DefaultIndex(const SpawnWorld& world);

// The level's world now.
void SpawnWorld_Gather(SpawnWorld* world);
// The flags of the world: every flag pickup's body, its team, whether it
// stands at its base and whether it is taken (flag_placement.cpp).
void SpawnWorld_GatherFlags(SpawnWorld* world);
int32_t SpawnChoice_Coop(PlayerInfoEntity* playerInfo, uint32_t count);
int32_t SpawnChoice_FreeForAll(uint32_t newCharacterId, uint32_t count);
int32_t SpawnChoice_TeamSide(PlayerInfoEntity* playerInfo, uint32_t count);
int32_t SpawnChoice_Team(PlayerInfoEntity* playerInfo, uint32_t count);
int32_t SpawnChoice_DefaultIndex();
bool SpawnChoice_IsTrapNear(const Vec3& point);
// The player's traps go before a new character is made (adversarial).
void SpawnChoice_RemovePlayerTraps(uint32_t playerId);

// Makes the player's new character at the chosen start point and binds
// it; null when the player has no live PLAYERINFO entity, a character of
// the player is still up and force is clear, or the character cannot be
// made.
Actor* MpGame_SpawnPlayer(uint32_t playerId, bool force);
// Tests put a recording double in place of the spawn (null: the spawn).
using MpSpawnHook = Actor* (*)(uint32_t playerId, bool force);
void MpGame_SetSpawnHook(MpSpawnHook hook);

// The flag placement's record of each team's flag base (teams 0..3): set
// where a team's flag is placed at its base, read by the base markers.
// False for a team whose base is not set.
void MpFlags_SetBase(uint32_t team, const Vec3& position);
bool MpFlags_GetBase(uint32_t team, Vec3* out);
void MpFlags_ClearBases();
