// Bounding spheres, quadrant directions, body sounds, the game's property
// answers and the end-phase tag of game type 1.
#include "game/entities/base/game_entity_queries.h"

#include "animation/services/game_player_local.h"
#include "app/console_registry.h"
#include "entity/objects/services/object_model.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/variant.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_markers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_body.h"
#include "resources/properties/object_properties.h"
#include "physics/bodies/physics_handle.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {
// Half the square root of two, so a vector with this value, of either sign, in both x and z has
// length 1.
constexpr float kDiagonal = 0.70710677f;
constexpr int32_t kNoHeldValue = 4;
constexpr uint32_t kEndPhaseGameType = 1;
constexpr uint16_t kActorBodyClass = 32769;
// One count shared by the setter, the console variable and the end-phase test.
int32_t g_remainingHostileEnemies = 0;

class CorvaneGamePropertyHook : public ObjectPropertyHook {
 public:
  bool Handles(uint32_t /*hash*/, VariantPtr* /*value*/, const void* /*context*/) override { return false; }
  bool Get(uint32_t id, uint32_t hash, VariantPtr* value, const void* /*context*/) override {
    // Any non-zero id becomes the flag that makes the query answer false.
    return CorvaneGameProperties_Query(id != 0, hash, value);
  }
};
CorvaneGamePropertyHook g_gamePropertyHook;
bool g_gamePropertiesInstalled = false;

// A box's sphere: its middle and half its diagonal; false for an empty box.
bool BoxSphere(const Aabb& box, Vec3* centre, float* radius) {
  // Written as a negated test so that a NaN bound is rejected too. A box from (0,0,0) to (2,4,4)
  // gives the centre (1,2,2) and, from a diagonal of 6, the radius 3; a single point passes with
  // radius 0.
  if (!(box.minX <= box.maxX && box.minY <= box.maxY && box.minZ <= box.maxZ)) return false;
  const Vec3 lo{box.minX, box.minY, box.minZ}, hi{box.maxX, box.maxY, box.maxZ};
  *centre = Vec3_Scale(Vec3_Add(lo, hi), 0.5f);
  *radius = Vec3_Length(Vec3_Sub(hi, lo)) * 0.5f;
  return true;
}
}  // namespace

// Prefers the model bounds of the body registered under the same guid and falls back to the
// physics shape when there is no body, no model or an empty box. On false the outputs are left
// unwritten.
bool GameEntity_GetBoundingSphere(GameEntity* e, Vec3* centre, float* radius) {
  if (GameEntityBody* body = GameEntityBodyRegistry_Find(e->guid)) {
    if (ObjectModel* model = body->GetModelInstance()) {
      Aabb box;
      model->GetBounds(&box);
      if (BoxSphere(box, centre, radius)) return true;
    }
  }
  if (!e->handle || !e->handle->body || !e->handle->body->shape) return false;
  const ShapeInstance* shape = e->handle->body->shape;
  // The shape's centre is in the entity's own space, so it is rotated before the world position is
  // added. The radius is the half diagonal, which rotation does not change.
  const Vec3 local{shape->localCentre.x, shape->localCentre.y, shape->localCentre.z};
  *centre = Vec3_Add(Matrix3_MulVec3(e->GetOrientation(), local), e->GetWorldPosition());
  *radius = Vec3_Length(shape->halfExtents);
  return true;
}

bool GameEntity::GetBoundingSphere(Vec3* centre, float* radius) { return GameEntity_GetBoundingSphere(this, centre, radius); }

Vec3 GameEntityBody::GetQuadrantDirection(const Vec3& point) { return GameEntityBody_GetQuadrantDirection(this, point); }

Vec3 GameEntityBody_GetQuadrantDirection(GameEntityBody* body, const Vec3& p) {
  Vec3 f = Matrix3_Column(body->GetOrientation(), 2);
  f.y = 0.0f;
  // A body facing straight up or down has almost no horizontal forward left, so world +z stands in
  // to give the frame a usable direction.
  if (Vec3_Dot(f, f) < 1e-6f) f = Vec3{0, 0, 1};
  const Vec3 b = body->GetPosition();
  // The vector runs from the point to the body, which reverses the signs below. With the body at
  // the origin facing +z and the point at (1,0,5), d is (-1,0,-5) and the local direction becomes
  // (0.707, 0, 0.707). A zero dot product gives positive z, a zero cross term negative x.
  const Vec3 d = Vec3_Sub(b, p);
  const float z = Vec3_Dot(d, f) > 0.0f ? -kDiagonal : kDiagonal;
  const float x = (d.z * f.x - d.x * f.z) > 0.0f ? kDiagonal : -kDiagonal;
  Matrix3 frame;
  Matrix3_FromDirection(&frame, f);
  return Matrix3_MulVec3(frame, Vec3{x, 0.0f, z});
}

// True means the hash has a definition in the sound table; it does not report whether a voice
// actually started.
bool GameEntityBody_PlaySound(GameEntityBody* body, uint32_t hash, float volume, int32_t* voice,
                              const Vec3* position) {
  if (hash == 0) return false;
  AudioVoices* audio = AudioVoices_Get();
  const AudioSoundDefinition* def = audio->FindDefinition(hash);
  if (!def) return false;
  // Gives Play a voice slot to write to when the caller passes none.
  int32_t local = -1;
  audio->Play(def, voice ? voice : &local, position ? *position : body->GetPosition(), volume, body->guid);
  return true;
}

bool CorvaneGameProperties_Query(bool flag, uint32_t key, VariantPtr* out) {
  if (flag) return false;
  if (key == kGamePropertyLocalPlayerValue) {
    if (!GamePlayerLocal_Get()->LocalPlayerObjectExists()) return false;
    int32_t value = kNoHeldValue;
    // Assigned again on failure, so nothing the lookup may have left in value can replace the 4.
    if (!GamePlayerLocal_Get()->LocalPlayer_HeldValue(key, &value)) value = kNoHeldValue;
    VariantPtr_SetInt(out, value);
    return true;
  }
  if (key == kGamePropertyLocalPlayerDead) {
    if (!GamePlayerLocal_Get()->LocalPlayerObjectExists()) return false;
    GameObject* body = GameObject_FindByGuid(GamePlayerLocal_Get()->LocalPlayerEntityId());
    // A local player whose body cannot be found is reported as not dead, and the query still
    // answers true. Health of exactly 0 counts as dead.
    VariantPtr_SetBool(out, body && body->GetHealth() <= 0.0f);
    return true;
  }
  return false;
}

void CorvaneGameProperties_Install() {
  ObjectPropertyHook_Install(&g_gamePropertyHook);
  g_gamePropertiesInstalled = true;
}
bool CorvaneGameProperties_Installed() { return g_gamePropertiesInstalled; }

// A count of 0 never qualifies. With the default threshold of 5, counts 1 to 5 pass once the timer
// has expired and 6 does not.
bool GameEntity_EndPhaseTagsHostiles() {
  if (GameType_Current() != kEndPhaseGameType || g_remainingHostileEnemies <= 0) return false;
  GameMultiplayerServerSettings* mp = GameMultiplayerServerSettings_Get();
  const AttribSet* settings = mp->MatchSettings();
  const int32_t threshold =
      settings ? AttribSet_GetInt(settings, kMatchTagThresholdAttr, kMatchTagThresholdDefault) : kMatchTagThresholdDefault;
  return g_remainingHostileEnemies <= threshold && GameMultiplayerGameSettings_Get()->EndPhaseTimerExpired();
}

void GameEntity_SetRemainingHostileEnemies(int32_t count) { g_remainingHostileEnemies = count; }
int32_t GameEntity_RemainingHostileEnemies() { return g_remainingHostileEnemies; }

void GameEntity_RegisterMatchVariables() {
  Console_RegisterVariable(u"Corvane.Multiplayer.RemainingHostileEnemies", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_remainingHostileEnemies, 0, 65535));
}

void GameEntityBody_TagOnHud(GameEntityBody* body, uint32_t owner) {
  if (!body || !GamePlayerLocal_Get()->LocalPlayerObjectExists()) return;
  if (NetGame_IsNetworked() && GameType_IsAdversarial() && GameType_IsTeamGame(GameType_Current())) {
    GameEntityBody* local = GameEntityBodyRegistry_Find(GamePlayerLocal_Get()->LocalPlayerEntityId());
    // Only a matching faction stops the tag; if the local player's body is not registered, tagging
    // goes ahead.
    if (local && body->GetFaction() == local->GetFaction()) return;
  }
  HudMarkers* hud = HudMarkers_Get();
  if (!hud->LocalPlayer_HasMarkerList()) return;
  // Set only after the marker list is known to exist. GameEntityBody_ActivateTags later reads this
  // flag to put the marker back.
  body->bodyFlags |= kBodyFlagTagged;
  hud->TagMarker_Add(body->guid, owner, false, true);
}

void GameEntityBody_ActivateTags(GameEntityBody* body) {
  // In this game type the stored tag flag is not consulted: the marker depends on the end phase
  // and the body's hostility, and it has no owner.
  if (GameType_Current() == kEndPhaseGameType) {
    if (body->classId == kActorBodyClass && GameEntity_EndPhaseTagsHostiles() && body->IsHostileAi() &&
        body->IsHostileToLocalPlayer(true))
      GameEntityBody_TagOnHud(body, kEntityGuidNone);
  } else if (body->bodyFlags & kBodyFlagTagged) {
    GameEntityBody_TagOnHud(body, body->tagOwner);
  }
}
