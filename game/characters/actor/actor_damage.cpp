// The body's damage reaction, its death and kill statistics, the ragdoll
// entry and exit, the ragdoll clean-up test and the health sound mixes.
#include "game/characters/actor/actor_damage.h"

#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "game/flow/services/damage_record.h"
#include "animation/services/engine_entity_service.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "entity/core/entity_set.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/game_object.h"
#include "entity/objects/services/object_model.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_hit_reactions.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_ragdoll.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/character/corpse_loot.h"
#include "game/characters/moves/carry_moves.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/flow/core_commands.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_hit_indicators.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/services/hud_markers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_bodies.h"
#include "game/flow/services/game_multiplayer_bullet_cam.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/characters/char_physics.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/ragdolls/ragdoll.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/audio_music.h"
#include "resources/services/audio_voices.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_decals.h"

namespace {
constexpr uint32_t kEventPlayerHit = 0x906B0112u;
constexpr uint32_t kEventSameTeamDeath = 0x022C9730u;
constexpr uint32_t kEventExplosiveKill = 0xDD1959EAu;
constexpr uint32_t kEventUnknownWeaponKill = 0x2A477434u;
constexpr uint32_t kPageMapObjectives = 0x694B6D1Du;
constexpr uint32_t kPageScope = 0xC4C126C5u;
constexpr uint32_t kPageBinoculars = 0x9656E430u;
constexpr uint32_t kMixLowHealth = 0xFAF8B5A7u;  // "Low_Health"
constexpr uint32_t kMixDeath = 0x05B09274u;      // "Death"
constexpr uint32_t kMixScope = 0x65C9E647u;
constexpr uint32_t kMixBinoculars = 0x1AF799ADu;
constexpr uint32_t kMixHeartRate = 0x4476241Eu;
// The animation controller's mark of a model whose parts were broken off.
constexpr uint32_t kCtrlPartsBroken = 0x4u;
constexpr uint32_t kStatMarkedKill = 46;
constexpr uint32_t kStatTeamMarkKill = 52;
constexpr uint32_t kVoiceDeathQuiet = 0, kVoiceDeathBlast = 1, kVoiceDeathLoud = 2, kVoiceDeathDown = 3;

// Header words of the record as read here: 0 is the attacker, 1 the source, 3 the damage type.
// Word 4 is copied to killSerial in Actor_OnKilled.
uint32_t DmgType(const DamageRecord& r) { return r.header[3]; }
uint32_t DmgAttacker(const DamageRecord& r) { return r.header[0]; }
uint32_t DmgSource(const DamageRecord& r) { return r.header[1]; }

bool NetAdversarial() { return !GameType_IsSinglePlayer() && GameType_IsAdversarial(); }

// The voice rule (Actor_PlayVoice): n plays only when the voice is not
// muted and the line playing is above n.
void DeathVoice(Actor* a, uint32_t n) { Actor_PlayVoice(a, n); }

// The test for no id comes first because the local player's own id can also be kEntityGuidNone.
// Without it, a record with no attacker would count as the local player's while there is none.
bool IsLocalPlayerId(uint32_t id) {
  return id != kEntityGuidNone &&
         (GamePlayerLocal_Get()->IsLocalPlayerEntity(id) || GamePlayerLocal_Get()->LocalPlayerEntityId() == id);
}

// The local player's body, or null.
Actor* LocalBody() {
  const uint32_t id = GamePlayerLocal_Get()->LocalPlayerEntityId();
  if (id == kEntityGuidNone) return nullptr;
  return ActorRegistry_Find(id);
}

// Step 10 of the damage reaction: a blood decal where the ray from the hit
// along the shot meets something first: the body's own model (the ray starts
// on the wound), another body's, or the world.
void BloodDecal(const DamageRecord& r) {
  const AttribSet* entry = Blueprint_FindProperty(kBloodDecalBlueprint, kBloodDecalBlueprint);
  if (!entry) return;
  // A key of 0 means the blueprint names no decal set. As with an unknown set, no decal is placed
  // and no ray is cast.
  const uint32_t setKey = AttribSet_GetHash(entry, kBloodDecalSet, 0);
  DecalSetInfo info;
  RenderEffectsDecals* fx = RenderEffectsDecals_Get();
  if (!setKey || !fx->Decal_FindSet(setKey, &info)) return;
  Vec3 d = DamageRecord_Direction(r);
  // A zero direction gives neither a ray nor a basis to build, so such a hit leaves no decal.
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return;
  Matrix3 basis;
  Matrix3_FromDirection(&basis, d);
  // The blueprint holds the roll in degrees: 90 becomes about 1.571 radians.
  const float roll = AttribSet_GetFloat(entry, kBloodDecalRoll, 0.0f) * 0.017453292f;
  RayQuery q{};
  q.origin = DamageRecord_HitPoint(r);
  // The direction is normalized so that hit.distance can be multiplied by it below to give the
  // point of impact.
  q.direction = Vec3_Normalized(Matrix3_Column(basis, 2));
  q.maxDistance = AttribSet_GetFloat(entry, kBloodDecalTestDistance, 3.0f);
  // The ray starts on the wound itself: the body hit is the first it meets
  // (at distance 0) and carries the decal; no body is skipped.
  q.includeMask = -1;
  RayHit hit{};
  RayQuery_Cast(q, &hit);
  // Neither the world nor an owned body lies within the test distance, so there is no surface to
  // mark.
  if (!hit.worldHit && !hit.ownerGuid) return;
  DecalRequest req;
  req.set = setKey;
  // The low bit of the random number is dropped before the remainder is taken: 11 becomes 5, and
  // with 4 variants that picks variant 1. A set without variants takes 0, which avoids a division
  // by zero.
  req.variant = info.variantCount ? (Random_Next() >> 1) % info.variantCount : 0;
  // The decal position is relative to the decal origin, so the origin is taken off the world
  // point. With a hit at distance 0 the world point is the wound itself.
  req.position = Vec3_Sub(Vec3_Add(q.origin, Vec3_Scale(q.direction, hit.distance)), fx->Decal_Origin());
  req.direction = q.direction;
  req.yaw = roll;
  // A body with a model carries the decal; anything else is the world.
  GameObject* hitBody = hit.ownerGuid ? GameObject_FindByGuid(hit.ownerGuid) : nullptr;
  // An owner that is no longer found, or one without a model, falls through to the world
  // placement.
  if (ObjectModel* model = hitBody ? hitBody->GetModelInstance() : nullptr) {
    fx->Decal_PlaceOnModel(req, model);
    return;
  }
  fx->Decal_Place(req);
}

// Breaks parts off the model of a body's animation controller and marks
// the controller (part -1: every part).
void BreakOffParts(Actor* a, int32_t part) {
  CharAnimCtrl* c = a->animController;
  if (!c || !c->model) return;
  c->updateFlags |= kCtrlPartsBroken;
  RenderEffectsDecals_Get()->Model_BreakOffPart(c->model, part);
}

// The fourth component is 0 for points and directions alike.
Vec4 V4(const Vec3& v) { return Vec4{v.x, v.y, v.z, 0.0f}; }

// The pool ragdoll behind the body's spawner record: the controller keeps
// the record's key, the record the pool id.
RagdollInstance* BodyRagdoll(Actor* a) {
  // A negative pool id means that no pool ragdoll stands behind the record. Callers have to handle
  // null even for a body that counts as ragdolled.
  const RagdollSpawnRecord* link = Actor_FindRagdoll(a);
  return link && link->poolId >= 0 ? RagdollPool_GetById(link->poolId) : nullptr;
}

// Pushes the whole ragdoll: every bone takes the velocity the impulse gives
// the ragdoll's total mass (bones of infinite mass add none).
void PushWholeRagdoll(RagdollInstance* rd, const Vec3& impulse) {
  // The bones store inverse mass, so each adds its reciprocal. Inverse masses of 0.5 and 0.25 give
  // 2 + 4 = 6, and an impulse of 12 then adds a velocity of 2 to the whole ragdoll. If no bone has
  // finite mass, nothing is pushed and nothing is divided by zero.
  float mass = 0.0f;
  for (uint32_t i = 0; i < rd->boneCount; ++i)
    if (rd->bones[i].def && rd->bones[i].def->inverseMass > 0.0f) mass += 1.0f / rd->bones[i].def->inverseMass;
  if (mass > 0.0f) RagdollInstance_AddVelocity(rd, V4(Vec3_Scale(impulse, 1.0f / mass)));
}

// Where the captured ragdoll pose is placed when a body leaves its ragdoll.
class RagdollFollowPlacement : public PosePlacement {
 public:
  // Ignores the pose and answers with the placement that Actor_LeaveRagdoll filled in beforehand.
  bool Place(const PoseBuffer* /*pose*/, Vec3* outPosition, Quat* outRotation) override {
    *outPosition = position;
    *outRotation = rotation;
    return true;
  }
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
};
}  // namespace

// Reacts to a hit without changing health. The steps run from player feedback through the ragdoll
// push and the item release to the reaction animation, the blood decal, the damage indicator and
// pain voice, and last the broken part. A lethal hit suppresses only the ordinary reaction
// animation; the death itself is handled by Actor_OnKilled.
void Actor_OnDamaged(Actor* a, const DamageRecord& r, bool lethal) {
  if (!a) return;
  // The record's vectors feed the ragdoll impulse and the decal ray, where a single NaN or
  // infinity would spread into the physics state. The whole record is dropped before anything is
  // touched.
  if (!DamageRecord_IsFinite(r)) {
    Console_PrintfNarrow("Actor %u: a damage record with a non-finite value is dropped", a->guid);
    return;
  }
  // A pending child object holds the body, which blocks the ordinary reaction animation further
  // down.
  const bool busy = a->childTable && a->pendingChildKey != 0;
  const uint32_t type = DmgType(r);
  const bool explosive = DamageType_Bool(type, kDamageTypeIsExplosive);
  const Vec3 direction = DamageRecord_Direction(r);
  if (Actor_IsPlayerControlled(a)) {
    if (explosive) GameMultiplayerBodies_Get()->GameEvent_Raise(kEventPlayerHit);
    if (type) {
      const AttribSet* t = Blueprint_FindProperty(kDamageTypeCategory, type);
      if (const uint32_t shake = t ? AttribSet_GetHash(t, kDamageTypeShake, 0) : 0)
        CameraService_Get()->CameraShake_StartAt(shake, a->GetPosition());
    }
    // In a network game a hit closes the player's open map page. In single player the page stays
    // open.
    if (!GameType_IsSinglePlayer() && GuiService_Get()->GUIMenu_IsPageOpen(kPageMapObjectives))
      GuiService_Get()->GUIMenu_ClosePage(kPageMapObjectives, true);
  }
  // A body already known to be dead but still standing is made to fall here, with no impulse of
  // its own. This has to come before the push below, which finds nothing to act on until the
  // ragdoll exists.
  if (!explosive && Actor_IsDeadReplicated(a) && !Actor_IsRagdolled(a))
    Actor_StartRagdoll(a, Vec3{0, 0, 0}, a->GetPosition(), nullptr, nullptr);
  // While a bullet camera shot runs on an externally placed body, the reaction animation is
  // withheld and the function ends after the blood decal.
  const bool cam = a->externallyPlaced && CameraService_Get()->BulletCam_ShotRunning();
  const float impulse = DamageRecord_ImpulseStrength(r);
  const bool inVehicle = (a->netValues[0] & 0x1FFFu) && a->spawnVehicleId != kEntityGuidNone;
  // Shots keep pushing a dead body: the ragdoll takes the impulse at the hit point, scaled by the
  // console factor for existing ragdolls. Passengers and explosive damage are left out.
  if (a->GetHealth() <= 0.0f && !inVehicle && !explosive)
    if (RagdollInstance* rd = BodyRagdoll(a))
      RagdollInstance_ApplyImpulse(rd, V4(DamageRecord_HitPoint(r)),
                                   V4(Vec3_Scale(direction, Core_ExistingRagdollImpulse() * impulse)));
  a->hitVector = Vec3_Scale(direction, impulse);
  // A soldier hit while it throws lets go of the thrown item.
  if (Actor_IsAIBody(a)) {
    WeaponHolder* holder = a->weaponHolder;
    const uint32_t item = Actor_GetHeldItem(a);
    if (item && GameWeaponsHands_Get()->Item_KindCode(a) == 2 &&
        GameWeaponsItemState_Get()->WeaponItem_IsBusy(holder, item, false) &&
        !GameWeaponsItemState_Get()->WeaponItem_IsReleased(holder, item))
      GameWeaponsItemState_Get()->WeaponItem_RequestRelease(holder, item);
  }
  // The reaction animation, only when nothing holds the body.
  if (!(inVehicle && Actor_PlayPassengerHit(a, r)) && !busy && !lethal && a->animController &&
      (!Actor_HasCurrentMove(a) || (Actor_IsAIBody(a) && a->stance != 3)) && !Actor_IsRagdolled(a) && !cam &&
      a->heldState == 4)
    Actor_PlayDamageReaction(a, r, false);
  // True only when the attacker is another registered body. Damage without a type that a body does
  // to itself therefore leaves no blood, while typed damage does so whoever caused it.
  const bool fromBody = DmgAttacker(r) != a->guid && ActorRegistry_Find(DmgAttacker(r));
  if (DamageRecord_Amount(r) > 0.0f && !Actor_IsRagdolled(a) && (type || fromBody) &&
      a->pairIds[1] == kEntityGuidNone)
    BloodDecal(r);
  if (cam) return;
  if (!Actor_IsDead(a)) {
    if (Actor_IsPlayerControlled(a) && HudLevelState_Get()->HudExists())
      HudHitIndicators_Get()->ShowDamageDirection(a->guid, DmgAttacker(r));
    if (Actor_IsPlayerBody(a)) DeathVoice(a, kVoicePain);
  }
  // A hard enough hit breaks the hit part off a soldier's model.
  const int32_t part = DamageRecord_HitPart(r);
  // Part -1 means that no part was hit. It must not reach BreakOffParts from here, because there
  // it stands for every part.
  if (DamageRecord_ReactionStrength(r) > 0.0f && part != -1 && !Actor_IsPlayerBody(a)) BreakOffParts(a, part);
}

// Writes the numbers of the statistics this kill counts towards into out and returns how many
// there are. The caller supplies the array; at most eight entries are written: the general kill,
// the stealth kill, up to three for the weapon, the explosive and two for the game type.
uint32_t Actor_KillStats(const DamageRecord& r, int32_t* out) {
  uint32_t n = 0;
  out[n++] = 0;
  if (DmgType(r) == kDamageTypeStealthKill) out[n++] = 21;
  // Type 0 matches no case, so a weapon without a type adds no weapon statistic.
  int32_t weaponType = 0;
  const bool known = WeaponEntry_Int(r.field8[0], kWeaponTypeKey, &weaponType);
  switch (weaponType) {
    case 1:
      out[n++] = 23;
      // The third detail counts only together with the second. With both set, an ordinary kill by
      // weapon type 1 yields 0, 23, 4 and 7.
      if (r.bytes[kDamageByteDetail2]) {
        out[n++] = 4;
        if (r.bytes[kDamageByteDetail3]) out[n++] = 7;
      }
      break;
    case 2:
      out[n++] = 8;
      if (r.bytes[kDamageByteDetail1]) out[n++] = 22;
      break;
    case 3: out[n++] = 9; break;
    case 4: out[n++] = 10; break;
    case 5: out[n++] = 11; break;
    case 7: out[n++] = 13; break;
    case 8: out[n++] = 17; break;
    case 9: out[n++] = 15; break;
    case 10: out[n++] = 19; break;
    default: break;
  }
  if (DamageType_Bool(DmgType(r), kDamageTypeIsExplosive)) out[n++] = 32;
  if (NetAdversarial()) out[n++] = 56;
  if (GameType_Current() == 1) out[n++] = 57;
  (void)known;
  return n;
}

void Actor_CountKillStats(Actor* /*a*/, const DamageRecord& r) {
  int32_t stats[16];
  const uint32_t n = Actor_KillStats(r, stats);
  for (uint32_t i = 0; i < n; ++i) Stats_Add(stats[i], 1);
  // Explosive kills also raise events. The first is limited to adversarial network games; the
  // second is raised in every game type when the weapon entry has no type.
  if (DamageType_Bool(DmgType(r), kDamageTypeIsExplosive)) {
    int32_t weaponType = 0;
    if (NetAdversarial()) GameMultiplayerBodies_Get()->GameEvent_Raise(kEventExplosiveKill);
    if (!WeaponEntry_Int(r.field8[0], kWeaponTypeKey, &weaponType))
      GameMultiplayerBodies_Get()->GameEvent_Raise(kEventUnknownWeaponKill);
  }
}

// Runs the death in a fixed order: statistics and marks, release of carried bodies and the turret,
// the network report, the death voice, then the stored ragdoll impulse and the reaction that
// follows it. The dead flag goes on after the reaction has been started.
void Actor_OnKilled(Actor* a, const DamageRecord& r) {
  if (!a) return;
  if (!DamageRecord_IsFinite(r)) {
    Console_PrintfNarrow("Actor %u: a damage record with a non-finite value is dropped", a->guid);
    return;
  }
  // The source is taken as the killer when there is one, otherwise the attacker. Attacker 7 with
  // source 12 gives 12; attacker 7 without a source gives 7.
  const uint32_t killer = DmgSource(r) == kEntityGuidNone ? DmgAttacker(r) : DmgSource(r);
  Actor* local = LocalBody();
  GameMultiplayerBodies* mp = GameMultiplayerBodies_Get();
  if (local) {
    Actor* attackerBody = ActorRegistry_Find(DmgAttacker(r));
    // The local player counts as the killer by id, by body, by controlling the attacking body or
    // as the damage source. The team test below keeps team kills and the player's own suicide out
    // of the statistics.
    const bool byLocal = IsLocalPlayerId(DmgAttacker(r)) || attackerBody == local ||
                         (attackerBody && Actor_IsPlayerControlled(attackerBody)) || IsLocalPlayerId(DmgSource(r));
    if (byLocal && Actor_GetTeam(local) != Actor_GetTeam(a)) Actor_CountKillStats(a, r);
  }
  // Marks on the body: one the local player placed counts in an
  // adversarial network game; a kill by one of the local player's team
  // mates counts each mark not yet resolved.
  HudMarkers* hud = HudMarkers_Get();
  const uint32_t localPlayer = GamePlayerLocal_Get()->LocalPlayerEntityId();
  // This needs no local body and does not ask who made the kill: a mark placed by the local player
  // is enough.
  if (localPlayer != kEntityGuidNone && NetAdversarial() && hud->Marks_PlacedBy(a->guid, localPlayer))
    Stats_Add(kStatMarkedKill, 1);
  if (local) {
    Actor* killerBody = ActorRegistry_Find(killer);
    const bool byPlayer = IsLocalPlayerId(killer) || (killerBody && Actor_IsPlayerControlled(killerBody));
    // Kills by the local player are excluded here. For a team mate's kill, three unresolved marks
    // add 3 to the statistic.
    if (!byPlayer && killerBody && Actor_GetTeam(killerBody) == Actor_GetTeam(local))
      for (uint32_t n = hud->Marks_CountUnresolved(a->guid); n > 0; --n) Stats_Add(kStatTeamMarkKill, 1);
    // The local player's own death also counts as one on the same team.
    if (Actor_GetTeam(local) == Actor_GetTeam(a)) mp->GameEvent_Raise(kEventSameTeamDeath);
  }
  if (GameType_Current() == 1 && Actor_IsValidTarget(a, false)) mp->Targets_DecrementRemaining();
  if (Actor_IsPlayerControlled(a) && a->deathMusicState) {
    AudioMusic_Get()->Music_StopAll();
    AudioMusic_Get()->Music_RequestState(a->deathMusicState);
  }
  if (a->childTable && a->pendingChildKey && CameraService_Get()->BulletCam_ShotRunning()) {
    ChildObjectTable_Delete(a->childTable, a->pendingChildKey);
    // The key is cleared along with the child so that the body no longer counts as busy in
    // Actor_OnDamaged.
    a->pendingChildKey = 0;
  }
  // Held bodies: the holder lets go of this one, or this one lets go.
  if (a->heldState == 2) {
    if (Actor* holder = ActorRegistry_Find(a->holderId)) Actor_ReleaseCarriedBody(holder);
  } else if (a->heldBodyId != kEntityGuidNone) {
    Actor_ReleaseCarriedBody(a);
  }
  // The held state is reset even when the holder can no longer be found. The value 4 is the one
  // that Actor_OnDamaged and Actor_StartRagdoll require before they play a reaction or stop a
  // move.
  a->holderId = kEntityGuidNone;
  a->heldState = 4;
  if (Actor_IsPlayerControlled(a)) {
    CameraService_Get()->BulletCam_EndShot(false);
    if (NetAdversarial()) GameMultiplayerBulletCam_Get()->DeathCamera_Start(a->guid, killer);
    Console_SetBoolVariable("Corvane.HUD.Enable", false);
    GuiService* gui = GuiService_Get();
    if (gui->GUIMenu_IsPageOpen(kPageScope)) gui->GUIMenu_ClosePage(kPageScope, true);
    if (gui->GUIMenu_IsPageOpen(kPageBinoculars)) gui->GUIMenu_ClosePage(kPageBinoculars, true);
  }
  Actor_ReleaseTurret(a);
  const uint32_t type = DmgType(r);
  const uint32_t move = Actor_HasCurrentMove(a) ? Actor_GetCurrentMove(a)->moveId : 0;
  // Decides whether this death gets the damage reaction. Externally placed bodies need the flag
  // that permits it, a body whose reaction was already sent gets no second one, and stealth kills
  // are left to their own move.
  const bool ragdoll = (!a->externallyPlaced || (a->flags & kActorFlagExternalRagdoll)) &&
                       !(a->flags & kActorFlagDeathReactionSent) && move != kStealthKilledMove &&
                       type != kDamageTypeStealthKill;
  // The third detail byte makes a death quiet only when the reaction is allowed as well.
  const bool quiet = ragdoll && r.bytes[kDamageByteDetail3];
  if (NetAdversarial()) {
    GameWeaponsDamageRecords_Get()->DamageRecord_ReportDeath(r, a->guid);
    a->pairIds[2] = killer;
    a->killSerial = r.header[4];
    mp->Rules_NotifyDeath(killer, a->guid, DmgAttacker(r), DmgSource(r));
  }
  const bool explosive = DamageType_Bool(type, kDamageTypeIsExplosive);
  // An explosion takes precedence over the quiet tests. A player's body gets the blast voice,
  // while other bodies lose all their parts unless a bullet camera shot is running.
  if (explosive) {
    if (Actor_IsPlayerBody(a)) DeathVoice(a, kVoiceDeathBlast);
    else if (!CameraService_Get()->BulletCam_ShotRunning()) BreakOffParts(a, -1);
  } else if (r.bytes[kDamageByteDetail1] || quiet) {
    if (Actor_IsPlayerBody(a)) DeathVoice(a, kVoiceDeathQuiet);
  } else if (Actor_IsPlayerBody(a)) {
    DeathVoice(a, a->stance == 3 ? kVoiceDeathDown : kVoiceDeathLoud);
  }
  if (!Actor_IsRagdolled(a)) {
    float o = HitReaction_ImpulseModifier(a) * DamageRecord_ImpulseStrength(r);
    Vec3 impulse = Vec3_Scale(DamageRecord_Direction(r), o);
    // Taking the absolute value first sends the body up whichever way the blast pointed: y of 5
    // and y of -5 both become -5.
    if (explosive) impulse.y = -std::fabs(impulse.y);  // thrown upwards: y points down
    a->ragdollImpulse = impulse;
    a->ragdollPoint = DamageRecord_HitPoint(r);
  }
  // This call has to follow the storing of ragdollImpulse and ragdollPoint, so that the values of
  // this hit are in place when the reaction runs.
  if (ragdoll && a->animController) Actor_OnDamageReaction(a, r);
  a->bodyFlags |= kBodyFlagDead;
  if (a->lowHealthHandle != -1) AudioVoices_Get()->StopVoice(&a->lowHealthHandle, -1.0f, 1);
  if (!a->weaponsDropped && GameWeaponsHands_Get()->Item_KindCode(a) == 5) Actor_DropWeapons(a);
  a->hitTimer = 2.0f;
  if (GameType_Current() == 8 || GameType_Current() == 12) Actor_ClearTeamMarkers(a);
}

// Turns a body with an animation controller into a ragdoll at the given placement, or at its own
// where none is given. The result is not proof of a ragdoll: for the local player's body in single
// player it is true even when none could be started.
bool Actor_StartRagdoll(Actor* a, const Vec3& impulse, const Vec3& point, const Matrix3* rotation,
                        const Vec3* position) {
  bool answer = GameType_IsSinglePlayer() && Actor_IsLocalPlayers(a);
  // The current move is stopped before the tests for a live body, so it ends even if no ragdoll
  // follows. A held body and a stealth kill keep their move.
  if (a->moveController && Actor_HasCurrentMove(a) && a->heldState == 4 &&
      Actor_GetCurrentMove(a)->moveId != kStealthKilledMove)
    MoveManager_StopCurrent(a->moveController);
  // A live body: one activated, or one its state block made running (the
  // bodies of Characters are born running and never pass through their
  // activation, yet they die and must fall).
  if (!a->animController || (!(a->bodyFlags & kBodyFlagActivated) && !EntityCore_IsRunning(a))) return answer;
  // A body already in its ragdoll is left as it is; the impulse passed in is not applied.
  if (Actor_IsRagdolled(a)) return true;
  if (a->childTable) {
    // The object's own animation gives way to the ragdoll.
    AnimSequenceRequest none;
    none.sequenceId = 0xFFFFFFFFu;
    a->PlayAnimSequence(none);
  }
  const Vec3 at = position ? *position : a->GetPosition();
  const Matrix3 turn = rotation ? *rotation : a->GetOrientation();
  // Nothing below is recorded if the controller refuses, so the latch, the start time and the
  // corpse set change only for a ragdoll that did start.
  if (!CharAnimCtrl_StartRagdoll(a->animController, at, turn)) return answer;
  a->ragdollLatched = 1;
  // Actor_MayReleaseRagdoll measures the ragdoll's age from this time, and Actor_MoveFreshFall its
  // shift from the start position stored next.
  a->ragdollTime = FrameClock_Get().realTotal;
  a->ragdollStart = at;
  EntitySet_InsertRuntimeUnique(CorpseSet(), a);
  // The character body stops taking part in the simulation.
  if (a->charPhysics && a->charPhysics->handle && a->charPhysics->handle->body)
    PhysicsHandle_SetDisabled(a->charPhysics->handle, true);
  if (RagdollInstance* rd = BodyRagdoll(a)) {
    // The impulse is split between the hit point and the whole body. With a share of 0.25, an
    // impulse of 100 gives 75 at the point and 25 spread over the total mass.
    const float k = Core_RagdollImpulseToAll();
    RagdollInstance_ApplyImpulse(rd, V4(point), V4(Vec3_Scale(impulse, 1.0f - k)));
    if (k != 0.0f) PushWholeRagdoll(rd, Vec3_Scale(impulse, k));
  }
  if (ModelInstance* m = a->animController->model)
    if (m->animSet.root && a->heldState != 3 && !(Actor_HasCurrentMove(a) &&
                                                  Actor_GetCurrentMove(a)->moveId == kStealthKilledMove))
      AnimBlendNode_ClearChildren(m->animSet.root);
  a->flags &= ~kActorFlagDeathReactionSent;
  if (a->weaponsDropped) Actor_DropWeapons(a);
  if (GameType_Current() == 8 || GameType_Current() == 12) Actor_ClearTeamMarkers(a);
  return true;
}

// Moves a ragdoll that has just begun to fall to a corrected start place, and returns true only if
// it moved. Sleeping or older ragdolls and shifts beyond the limit are refused. The comparisons
// are written as negated tests so that a NaN is refused too.
bool Actor_MoveFreshFall(Actor* a, const Vec3& place) {
  RagdollInstance* rd = a && Actor_IsRagdolled(a) ? BodyRagdoll(a) : nullptr;
  if (!rd || !(rd->age <= kFreshFallAge) || (rd->flags & kRagdollAsleep)) return false;
  const Vec3 d = Vec3_Sub(place, a->ragdollStart);
  if (!(std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) > 0.0f) || !(Vec3_Length(d) <= kFreshFallShift)) return false;
  RagdollInstance_Shift(rd, V4(d));
  // With the new start stored, a second call with the same place finds a difference of zero and
  // moves nothing.
  a->ragdollStart = place;
  return true;
}

// Takes the body out of the corpse set in any case, then hands its pose back to the animation if
// it was a ragdoll. The pose has to be stored before the ragdoll stops, and the body's transform
// is set last.
void Actor_LeaveRagdoll(Actor* a, const FixedTransformSource* parent) {
  if (!a) return;
  EntitySet_RemoveRuntime(CorpseSet(), a);
  if (!Actor_IsRagdolled(a)) return;
  // A body picked up leaves its ragdoll state whether or not it has a model
  // to hand the pose back to.
  a->ragdollLatched = 0;
  if (!a->animController || !a->animController->model) return;
  ModelInstance* model = a->animController->model;
  // The ragdoll's last pose plays beneath the animation, placed under the
  // parent (or where the body stands), so the body blends out of it; the
  // body takes the placement the pose was captured at.
  RagdollFollowPlacement place;
  if (parent) {
    place.position = parent->position;
    place.rotation = parent->rotation;
  } else {
    place.position = a->GetPosition();
    Matrix3_ToQuat(&place.rotation, a->GetOrientation());
  }
  // These start as the chosen placement and are passed by address, so the stored pose can replace
  // them. Without a pose they stay as they are and the body simply takes that placement.
  Vec3 at = place.position;
  Quat turn = place.rotation;
  if (ModelInstance_Pose(model)) {
    AnimSet_PlayStoredPose(&model->animSet, new BlendLink(), model, &at, &turn, &place);
    ModelInstance_SyncAnimSet(model);
  }
  CharAnimCtrl_StopRagdoll(a->animController, false);
  Matrix3 m;
  Quat_ToMatrix3(turn, &m);
  Actor_SetTransform(a, at, m);
}

// Puts a body that is already dead on the ground with no push. It leaves the update set first. The
// pointer must not be null, and a living or already ragdolled body is left alone.
void Actor_StartDeadBody(Actor* a) {
  if (!(Actor_IsDeadReplicated(a) || a->GetHealth() == 0.0f) || Actor_IsRagdolled(a)) return;
  Actor_LeaveUpdateSet(a);
  Actor_StartRagdoll(a, Vec3{0, 0, 0}, a->GetPosition(), nullptr, nullptr);
}

// Two waits apply, one since the ragdoll began and one since the last update; forcing skips only
// the second. In a crowd, a ragdoll begun at 100 and last updated at 111.5 passes the first test
// at 112, as 12 is at least 10, but fails the second, as 0.5 is below 1.
bool Actor_MayReleaseRagdoll(Actor* a, bool crowded, bool forced) {
  if (!a || !Actor_IsRagdolled(a) || (a->flags & kActorFlagRagdollKept)) return false;
  const float now = FrameClock_Get().realTotal;
  if (now - a->ragdollTime < (crowded ? 10.0f : 30.0f)) return false;
  return forced || now - a->lastUpdateTime >= (crowded ? 1.0f : 10.0f);
}

void Actor_PlayDeadPose(Actor* a) {
  if (!a || !(Actor_IsDeadReplicated(a) || a->GetHealth() == 0.0f) || (a->spawnFlags & 0x1FFFu)) return;
  CharAnimCtrl* c = a->animController;
  // Both 0 and 999 stand for no dead pose. A ragdoll keeps its own pose.
  if (a->deadPoseAnim == 0 || a->deadPoseAnim == 999 || !c || !c->model || Actor_IsRagdolled(a)) return;
  // The running animations are removed first, so that the dead pose is not blended with them.
  if (c->model->animSet.root) AnimBlendNode_ClearChildren(c->model->animSet.root);
  CharAnimCtrl_PlayByHash(c, 9, 0x10000000u, a->deadPoseAnim, new BlendLink(), nullptr, 0.0f);
}

void Actor_OnActivityEvent(Actor* a) {
  if (!a || !Actor_IsLocalPlayers(a)) return;
  if (a->idleMixOn == 1) Actor_SetIdleMix(a, false);
  bool flagged = false;
  if (NetAdversarial()) {
    uint8_t inactive = 0;
    uint32_t classWord = 0, team = 0;
    // If the player's record is not found, the flag stays false and the activity is still counted.
    flagged = GameEntitiesPlayerTeams_Get()->PlayerInfo_Record(a->playerId, &inactive, &classWord, &team) && inactive;
  }
  if (!flagged) Stats_Add(30, 1);
}

void Actor_UpdateLowHealthMix(Actor* a) {
  if (!a || !Actor_IsLocalPlayers(a)) return;
  AudioMixer* audio = AudioMixer_Get();
  // Switches a mix only when its state differs from the wanted one, so calling this repeatedly
  // does not restart a running mix.
  auto mix = [audio](uint32_t snapshot, bool on) {
    const bool active = audio->SoundMix_IsActive(snapshot);
    if (on && !active) audio->SoundMix_Activate(snapshot, -1.0f);
    if (!on && active) audio->SoundMix_Deactivate(snapshot, -1.0f);
  };
  const float health = Actor_Health(a);
  // The low health mix belongs to the living. With a level of 30 it is on at 20 and off again at
  // 0, where the death mix starts. The death mix is only ever switched on here.
  mix(kMixLowHealth, health > 0.0f && health <= a->lowHealthMixLevel);
  if (health <= 0.0f) mix(kMixDeath, true);
  const int32_t view = GamePlayerControllers_Get()->Controller_ViewMode(Actor_GetControllerIfPlayer(a->guid));
  // View mode 3 needs a weapon in hand for the scope mix; view mode 4 is enough by itself for the
  // binoculars.
  mix(kMixScope, view == 3 && Actor_GetWeaponItem(a) != 0);
  mix(kMixBinoculars, view == 4);
  mix(kMixHeartRate, GamePlayerHeartRate_Get()->HeartRate_Raised(a->heartRate));
}

void Actor::OnDamaged(const DamageRecord& record, bool lethal) { Actor_OnDamaged(this, record, lethal); }
void Actor::OnKilled(const DamageRecord& record) { Actor_OnKilled(this, record); }
