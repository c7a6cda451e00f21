// The smaller answers of the game entity's two halves: the bounding sphere
// of a GameEntity, the quadrant direction and the sounds of a body, the
// game's property answers for the engine, and the tag that game type 1
// puts on the last hostile enemies.
//
//   Vec3 at = GameEntityBody_GetQuadrantDirection(body, attackerPosition);
//   GameEntityBody_PlaySound(body, soundHash, 1.0f, &voice, nullptr);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class GameEntity;
class GameEntityBody;
struct VariantPtr;

constexpr uint32_t kGamePropertyLocalPlayerValue = 0x966A02E1u;
constexpr uint32_t kGamePropertyLocalPlayerDead = 0xF32D60E1u;
constexpr uint32_t kMatchTagThresholdAttr = 0x2170E140u;
constexpr int32_t kMatchTagThresholdDefault = 5;

bool GameEntity_GetBoundingSphere(GameEntity* entity, Vec3* centre, float* radius);

// One of the four diagonal directions around the body, on the side of the
// point: behind (z -0.707) when the point lies ahead of the body's
// horizontal forward, to the left or right by the cross term, turned into
// the world by the body's frame.
Vec3 GameEntityBody_GetQuadrantDirection(GameEntityBody* body, const Vec3& point);
// Plays a sound of the global sound table at the position (null: the
// body's), owned by the body. False for hash 0 or an unknown sound.
bool GameEntityBody_PlaySound(GameEntityBody* body, uint32_t soundHash, float volume, int32_t* voice,
                              const Vec3* position);

// The game's property answers: key 0x966a02e1 the local player's value (4
// when it holds none), key 0xf32d60e1 whether the local player's body is
// dead. With the flag set, or without a local player, nothing (false).
bool CorvaneGameProperties_Query(bool flag, uint32_t key, VariantPtr* out);
// The engine's property hook that asks it: global reads (object id 0)
// only; the flag is a non-zero object id, whose properties are its own.
void CorvaneGameProperties_Install();
bool CorvaneGameProperties_Installed();

// Game type 1's end phase: few enough hostile enemies remain
// ("Corvane.Multiplayer.RemainingHostileEnemies" above 0 and not above the
// match's threshold) and the end-phase timer has run out.
bool GameEntity_EndPhaseTagsHostiles();
// The number of hostile enemies left, as the multiplayer rules count them.
void GameEntity_SetRemainingHostileEnemies(int32_t count);
int32_t GameEntity_RemainingHostileEnemies();
// Tags the body on the HUD for the owner (999: none), unless a team game
// of a versus network game puts it on the local player's side.
void GameEntityBody_TagOnHud(GameEntityBody* body, uint32_t owner);
// Activation's tags: in game type 1's end phase a hostile soldier's body
// is tagged; elsewhere a tagged body takes its marker again.
void GameEntityBody_ActivateTags(GameEntityBody* body);
// Registers the console variable the end phase reads.
void GameEntity_RegisterMatchVariables();
