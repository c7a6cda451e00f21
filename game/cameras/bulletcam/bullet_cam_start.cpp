// The start of a bullet-camera sequence and its weighted choice of phases.
#include "game/cameras/bulletcam/bullet_cam_start.h"

#include <cmath>
#include <cstring>

#include "animation/services/game_player_manager.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/math/quat.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_record.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/cameras/bulletcam/bullet_cam_xray.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_bullet_cam.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity_body.h"
#include "entity/objects/services/object_services.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_holder.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_bullet_cam.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/firing/firearm_properties.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_fsfx_presets.h"
#include "resources/services/render_effects_particles.h"

namespace {
constexpr uint32_t kModeWindowOffset = 0xdac5ee09u;
constexpr uint32_t kModeAddsFrequency = 0x45478b7au;
constexpr uint32_t kPageClosedAtStart[2] = {0xc4c126c5u, 0x9656e430u};

// The rule-set properties read after a successful build.
constexpr uint32_t kRuleFxPreset = 0x7a1617d9u;
constexpr uint32_t kRuleFxWeight = 0x705138b4u;
constexpr uint32_t kRuleFxFadeOut = 0x6f20d560u;
constexpr uint32_t kRuleFxFadeIn = 0xe839d6a8u;
constexpr uint32_t kRuleBulletModel = 0xb6827fd3u;
constexpr uint32_t kRuleExitModel = 0xa76292cfu;
constexpr uint32_t kRuleTrailEffect = 0x6ab0ed0au;
constexpr uint32_t kRuleExitAttachment = 0x35061706u;

// Key 0 stands for no phase and gives null without a lookup, so callers need one null test for
// both no phase and an unknown key.
const AttribSet* StartPhase(uint32_t key) {
  return key ? Blueprint_FindProperty(kBulletCamPhaseBlueprint, key) : nullptr;
}

// The numbered key base + "%02d" of number n.
NameHash StartNumberedKey(const char* base, uint32_t n) { return Attrib_NumberedKey(NameHash_Compute(base), n); }

// Counting stops at the first gap, so with Sequence.01, Sequence.02 and Sequence.04 the result is
// 2 and the fourth can't be drawn. The limit of 99 keeps the numbers to two digits.
uint32_t StartCountSequences(const AttribSet* ruleSet) {
  uint32_t n = 0;
  AttribValue v{};
  while (n < 99 && AttribSet_Find(ruleSet, StartNumberedKey("Sequence.", n + 1), &v)) ++n;
  AttribValue_FreeString(&v);  // a string value is a copy
  return n;
}

// v mirrored through the vertical plane of the frame r: R diag(-1,1,1) R^T v.
Vec3 StartMirror(const Matrix3& r, const Vec3& v) {
  // The transpose stands in for the inverse, so r must be a pure rotation. Mirroring twice gives v
  // back, which the attempts in BulletCamDirector_StartShot rely on. With an identity frame (1, 2,
  // 3) becomes (-1, 2, 3).
  Vec3 local = Matrix3_MulVec3(Matrix3_Transpose(r), v);
  local.x = -local.x;
  return Matrix3_MulVec3(r, local);
}

void StartSendVictimPlace(uint32_t victim, uint32_t shooter, const Vec3& at, const Matrix3& rotation) {
  Quat q;
  Matrix3_ToQuat(&q, rotation);
  // Seven floats make the 28 bytes of kBulletCamVictimPlaceBytes; the two must change together.
  const float payload[7] = {at.x, at.y, at.z, q.x, q.y, q.z, q.w};
  NetMessage* m = NetMessage_Alloc(kMsgBulletCamVictimPlace, kBulletCamVictimPlaceBytes, 0, payload);
  if (!m) return;
  m->destination = victim;
  m->target = shooter;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

void StartSendRemaining(uint32_t shooter, float remaining) {
  NetMessage* m = NetMessage_Alloc(kMsgBulletCamRemaining, sizeof(float), 0, &remaining);
  // When no message can be had the notice is dropped and the sequence carries on.
  if (!m) return;
  m->destination = shooter;
  m->target = shooter;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// The shooter's weapon presentation: the current item of its "Weapon"
// slot, when that is a firearm with one.
constexpr uint32_t kStartWeaponSlot = 0xd0cdc21cu;
// Each link of the chain may be missing, and the result is then null; the caller skips the muzzle
// effect in that case.
WeaponFx* StartShooterFx(Actor* shooter) {
  WeaponHolder* h = shooter ? shooter->weaponHolder : nullptr;
  const WeaponSlot* slot = h ? WeaponHolder_FindSlot(h, kStartWeaponSlot) : nullptr;
  Firearm* weapon = slot && slot->currentItem ? Firearm_Cast(WeaponHolder_FindItem(h, slot->currentItem)) : nullptr;
  return weapon ? static_cast<WeaponFx*>(weapon->GetFx()) : nullptr;
}

// Where a shot holds a body: the place at the head of the point's hit
// detail (where the body stood as the bullet met it, not the wound, which
// would lift the body off its feet), else where the body stands.
Vec3 StartHoldPoint(const BulletPathEvent& e, const Vec3& standing) {
  if (!e.detail) return standing;
  const float* p = e.detail->point;
  return Vec3{p[0], p[1], p[2]};
}

// Index 0 is startup, 1 travel and 2 hit. The numbers go into the record for the peers, while the
// keys drive the build here and must outlive a failed one, because the mirrored try reads them
// again.
struct StartChoice {
  uint32_t sequence = 0;
  uint32_t numbers[3] = {0, 0, 0};
  uint32_t keys[3] = {0, 0, 0};
};

// The order must match the indices of StartChoice and the key pointers in StartBuild.
const char* const kPhaseLists[3] = {"startup.", "travel.", "hit."};

// Draws the sequence and its phases; false when the sequence does not name
// a sequence set.
bool StartChoose(BulletCamDirector* d, const AttribSet* ruleSet, uint32_t n, float score, float windowOffset,
                 const BulletCamShotRecord* record, StartChoice* choice) {
  *choice = StartChoice{};
  // A record brings the sender's number and uses up no random draw. Otherwise the result lies in 1
  // to n: a draw of 7 with n = 3 gives 3 % 3 + 1 = 1. The inner test keeps n = 0 from dividing by
  // zero.
  choice->sequence = record ? record->sequenceNumber : (Random_Next() >> 1) % (n > 0 ? n : 1) + 1;
  AttribValue v{};
  const bool found = AttribSet_Find(ruleSet, StartNumberedKey("Sequence.", choice->sequence), &v);
  // The type and the hash are copied out before the value is freed, so the early return below has
  // nothing left to release.
  const bool isHash = v.type == kAttribType_Hash;
  const uint32_t sequenceKey = isHash ? v.hash : 0;
  AttribValue_FreeString(&v);  // a string value is a copy
  if (!found || !isHash) return false;
  const AttribSet* sequenceSet = sequenceKey ? Blueprint_FindProperty(BulletCam_RulesBlueprint(), sequenceKey) : nullptr;
  if (!sequenceSet) return false;
  for (int p = 0; p < 3; ++p) {
    // A replay takes the sender's numbers as they are; score windows, weights and organs play no
    // part in it.
    if (record) {
      const uint32_t numbers[3] = {record->startupNumber, record->travelNumber, record->hitNumber};
      choice->numbers[p] = numbers[p];
      AttribValue entry{};
      // Number 0 means the sender had no phase here. A number whose entry is missing, is not a
      // hash or names an unknown phase leaves the key at 0, and the build then goes on without
      // that phase.
      if (numbers[p] && AttribSet_Find(sequenceSet, StartNumberedKey(kPhaseLists[p], numbers[p]), &entry) &&
          entry.type == kAttribType_Hash && StartPhase(entry.hash))
        choice->keys[p] = entry.hash;
      AttribValue_FreeString(&entry);
      continue;
    }
    BulletCamVisitor visitor;
    visitor.sequenceKey = sequenceKey;
    visitor.score = score;
    visitor.windowOffset = windowOffset;
    // This reads the organ count, so the organs must be selected before the phases are drawn.
    visitor.xrayAvailable = d->organCount > 0 ? 1 : 0;
    choice->keys[p] = BulletCamVisitor_Choose(&visitor, kPhaseLists[p], &choice->numbers[p]);
  }
  // True does not promise a phase: all three keys may be 0, and StartBuild then refuses the choice
  // because its queue stays empty.
  return true;
}

void StartDestroyQueue(BulletCamDirector* d) {
  BulletCamShotRegistry_Get();
  // The director owns its queued shots, so they are deleted here and their slots cleared before
  // the counters go back to 0.
  for (uint32_t i = 0; i < d->shotCount; ++i) {
    delete d->shots[i];
    d->shots[i] = nullptr;
  }
  d->shotCount = d->currentShot = 0;
}

// Builds, links and prepares the queue of the chosen phases; false when no
// shot can play the path.
bool StartBuild(BulletCamDirector* d, bool characterHit, bool shared, const BulletCamShotRecord* record,
                bool* droppedFirst) {
  // Cleared first so that the effect of an earlier failed attempt does not carry over to a choice
  // without a startup phase.
  d->muzzleEffect = 0;
  // These point at the director's own keys, so a phase that can't be used is written back as 0 and
  // later readers of the keys treat it as absent.
  uint32_t* keys[3] = {&d->startupPhaseKey, &d->travelPhaseKey, &d->hitPhaseKey};
  for (int p = 0; p < 3; ++p) {
    const AttribSet* phase = StartPhase(*keys[p]);
    if (!phase) {
      *keys[p] = 0;
      continue;
    }
    BulletCamShot* shot = nullptr;
    if (!BulletCamShot_CreateFromBlueprint(phase, &shot, characterHit)) {
      *keys[p] = 0;
      continue;
    }
    // One ricochet anywhere in the path rules out each shot that does not accept such a path, so
    // the ricochets must have been counted before the build.
    if (d->ricochetCount > 0 && !shot->AcceptsKind4Path()) {
      delete shot;
      *keys[p] = 0;
      continue;
    }
    shot->director = d;
    // Phases already refused have key 0 by now and arrive as null; the later ones have not been
    // tried yet.
    shot->Init(StartPhase(d->startupPhaseKey), StartPhase(d->travelPhaseKey), StartPhase(d->hitPhaseKey));
    // Once queued, the shot belongs to the director. A refused one is still ours and has to be
    // deleted.
    if (!BulletCamDirector_QueueShot(d, shot)) {
      delete shot;
      *keys[p] = 0;
      continue;
    }
    if (p == 0) {
      d->muzzleEffect = AttribSet_GetHash(phase, kPhaseMuzzleEffect, 0);
    } else {
      // Travel and hit write the same two fields, so when both are queued the values of the hit
      // phase remain.
      d->crossingTime = AttribSet_GetFloat(phase, kPhaseCrossingTime, 0.0f);
      d->crossingSound = AttribSet_GetHash(phase, kPhaseCrossingSound, 0);
      // Clearing the key works because the next pass reads it through keys[2]: it finds no phase
      // and builds no hit shot.
      if (p == 1 && AttribSet_GetBool(phase, kPhaseDropsHit, false)) d->hitPhaseKey = 0;
    }
  }
  if (d->shotCount == 0) return false;
  // Linking waits until the queue is complete, since a refused phase closes up the order: with
  // travel refused, startup and hit become neighbours.
  for (uint32_t i = 0; i < d->shotCount; ++i)
    d->shots[i]->Link(i > 0 ? d->shots[i - 1] : nullptr, i + 1 < d->shotCount ? d->shots[i + 1] : nullptr);
  // The test keeps an empty path from wrapping round to a huge index.
  const uint32_t last = d->pointCount > 0 ? d->pointCount - 1 : 0;
  bool prepared[kBulletCamMaxShots] = {};
  bool restOk = true;
  // Each shot is prepared even after one has failed, because a failure of the first is judged
  // differently from a failure of the others.
  for (uint32_t i = 0; i < d->shotCount; ++i) {
    prepared[i] = d->shots[i]->Prepare(d->path, 0, last, shared);
    if (i > 0 && !prepared[i]) restOk = false;
  }
  bool ok = prepared[0] && restOk;
  // A record with dropFirst loses its first shot even if that shot could be prepared here, so the
  // replay shows what the sender showed.
  bool dropFirst = record && record->dropFirst;
  // The first shot may fail only when it is the startup shot and another follows. If startup fails
  // while travel and hit succeed, the result is true and two shots remain. If travel comes first
  // and fails, the startup key is 0 and the build fails.
  if (!prepared[0] && restOk && d->startupPhaseKey && d->shotCount > 1) ok = dropFirst = true;
  if (ok && dropFirst && d->shotCount > 1) {
    // Later shots move down one slot, and the new first one is linked again so that it no longer
    // refers to the deleted shot. The startup key and the muzzle effect are left as they are, so
    // that phase still supplies its effect and sound.
    delete d->shots[0];
    for (uint32_t i = 1; i < d->shotCount; ++i) d->shots[i - 1] = d->shots[i];
    d->shots[--d->shotCount] = nullptr;
    d->shots[0]->Link(nullptr, d->shotCount > 1 ? d->shots[1] : nullptr);
    *droppedFirst = true;
  }
  return ok;
}
}  // namespace

uint32_t BulletCam_RulesBlueprint() {
  // The hash is computed on the first call and kept.
  static const uint32_t key = NameHash_Compute("BulletCam");
  return key;
}

// BulletCamVisitor_Choose calls this itself, because it needs sequenceSet before it can read the
// list. sequenceKey must be set by then; key 0 leaves the set null and nothing is chosen.
void BulletCamVisitor::Begin() {
  totalWeight = 0.0f;
  candidateCount = 0;
  chosenIndex = 0;
  sequenceSet = sequenceKey ? Blueprint_FindProperty(BulletCam_RulesBlueprint(), sequenceKey) : nullptr;
}

// Entries that are passed over return true just like accepted ones; false comes only when there is
// no sequence set.
bool BulletCamVisitor::Item(uint32_t index, NameHash key, const AttribValue& value) {
  if (!sequenceSet) return false;
  // The limits and the weight are properties of the same set, named after the entry with a suffix,
  // such as startup.01.MinScore. Without limits the window is open upwards.
  float lo = AttribSet_GetFloat(sequenceSet, NameHash_Continue(key, ".MinScore"), 0.0f);
  float hi = AttribSet_GetFloat(sequenceSet, NameHash_Continue(key, ".MaxScore"), 1e30f);
  // Only limits above 0 are shifted, so a minimum of 0 still means no lower limit. With an offset
  // of 100, a window of 50 to 200 becomes 150 to 300, and a score of 120 falls outside.
  if (lo > 0.0f) lo += windowOffset;
  if (hi > 0.0f) hi += windowOffset;
  // Both ends belong to the window. Once the candidate array is full, further entries are ignored
  // instead of written past its end.
  if (lo > score || score > hi || candidateCount >= kBulletCamMaxCandidates) return true;
  const uint32_t phaseKey = value.type == kAttribType_Hash ? value.hash : 0;
  // Without organs an X-ray phase is left out, unless it also carries the flag that admits it
  // anyway.
  if (!xrayAvailable) {
    const AttribSet* phase = StartPhase(phaseKey);
    if (phase && AttribSet_GetBool(phase, kPhaseXRay, false) && !AttribSet_GetBool(phase, kPhaseXRayAny, false))
      return true;
  }
  const float weight = AttribSet_GetFloat(sequenceSet, NameHash_Continue(key, ".Weight"), 1.0f);
  totalWeight += weight;
  // An entry with no usable key is still a candidate with its weight, so a draw can land on no
  // phase at all. The number is counted from 1, so that 0 can mean none.
  candidates[candidateCount++] = BulletCamCandidate{index + 1, phaseKey, weight};
  return true;
}

uint32_t BulletCamVisitor_Choose(BulletCamVisitor* v, const char* base, uint32_t* number) {
  *number = 0;
  v->Begin();
  if (v->sequenceSet) AttribSet_ReadNumberedList(v->sequenceSet, NameHash_Compute(base), v);
  // With nothing to choose from, the function returns before it uses a random number.
  if (v->candidateCount == 0 || !(v->totalWeight > 0.0f)) return 0;
  // The draw is scaled to lie between 0 and the total weight, then each weight is taken off in
  // turn. With weights 1 and 3 and a draw of one half, r is 2; the first entry leaves 1, which is
  // within 3, so the second is chosen.
  float r = float(Random_Next() >> 1) * (1.0f / 2147483648.0f) * v->totalWeight;
  uint32_t i = 0;
  while (i < v->candidateCount && v->candidates[i].weight < r) {
    r -= v->candidates[i].weight;
    ++i;
  }
  // Rounding in the subtractions can carry the walk past the last candidate; that counts as no
  // choice.
  if (i >= v->candidateCount) return 0;
  v->chosenIndex = i;
  *number = v->candidates[i].number;
  return v->candidates[i].phaseKey;
}

float BulletCam_WindowOffset() {
  // The table holds the first few game types; the others have no settings.
  const uint32_t type = GameType_Current();
  // The type is checked against the table's size before the table is read.
  const AttribSet* mode = type < kModeSettingsCount ? ModeSettings_GetBlueprint(type) : nullptr;
  if (!mode) return 100.0f;
  float offset = AttribSet_GetFloat(mode, kModeWindowOffset, 100.0f);
  if (AttribSet_GetBool(mode, kModeAddsFrequency, false) && GamePlayerManager_Get()->LocalPlayerManagerExists())
    offset += GameMultiplayerBulletCam_Get()->PlayerManager_BulletCamFrequency();
  return offset;
}

// The holds of steps 2 and 4 are taken before the first check that can give up, so an exit without
// a running shot must go through BulletCam_EndShot and not be a bare return.
void BulletCamDirector_StartShot(BulletCamDirector* d, const BulletPathEvent* points, uint32_t count,
                                 uint32_t shooterId, uint32_t shotTag, const AttribSet* ruleSet, float score,
                                 bool shared, const BulletCamShotRecord* record) {
  // 1. The path.
  d->shotTag = shotTag;
  BulletCamDirector_SetPath(d, points, count);
  // The count is read back from the director, since the loops below walk its path and not the
  // caller's array.
  count = d->pointCount;
  d->shooterId = shooterId;
  // 2. The shooter held where the shot left him.
  Matrix3 shooterFrame = Matrix3_Identity();
  if (Actor* shooter = ActorRegistry_Find(shooterId)) {
    // Where his model stands, else his body; a teleport of the player does
    // not reset his controller meanwhile.
    Vec3 at = shooter->GetPosition();
    shooterFrame = shooter->GetOrientation();
    if (const ObjectModel* model = shooter->GetModelInstance()) {
      at = model->position;
      shooterFrame = model->rotation;
    }
    Game_SetControllerResetEnabled(false);
    Actor_BeginBulletCamHold(shooter, at, shooterFrame, false, true);
    Game_SetControllerResetEnabled(true);
  }
  // 3.
  d->spinAngle = d->tumbleAngle = 0.0f;
  d->hitStarted = d->exitShown = 0;
  d->bulletModelRotation = Matrix3_Identity();
  // 4. The victims, the ricochets and the target.
  bool characterHit = false;
  int32_t targetIndex = -1;
  uint32_t snapshotsUsed = 0;
  d->ricochetCount = 0;
  // Point 0 is where the path begins, so the search starts at 1. This also makes sure that the
  // target has a point before it, which step 6 needs for the direction.
  for (uint32_t i = 1; i < count; ++i) {
    const BulletPathEvent& e = d->path[i];
    const uint32_t kind = BulletPathEvent_Kind(e);
    if (kind == kBulletPathRicochet) ++d->ricochetCount;
    if (kind != kBulletPathEntityEntry) continue;
    if (Actor* victim = ActorRegistry_Find(e.word)) {
      // The host keeps its characters where they stand during a peer's
      // replay: a record never moves them.
      const bool keepPlace = record && NetGame_IsHost();
      const Vec3 at = keepPlace ? victim->GetPosition() : StartHoldPoint(e, victim->GetPosition());
      const Matrix3 rotation = victim->GetOrientation();
      Actor_BeginBulletCamHold(victim, at, rotation, (e.flags & kBulletPathKillBit) != 0 && !keepPlace, false);
      // A peer's shot poses the victim as the sender saw it (the apply
      // only reads the snapshot).
      constexpr uint32_t kBoth = kBulletPathTargetBit | kBulletPathKillBit;
      // Snapshots are handed out in path order to the killed targets that have an animation
      // controller; a victim without one uses none up. The index is held below both the record's
      // count and the array's size.
      if (record && (e.flags & kBoth) == kBoth && snapshotsUsed < record->snapshotCount &&
          snapshotsUsed < kBulletCamMaxSnapshots && victim->animController)
        AnimSnapshot_Apply(const_cast<AnimSnapshot*>(&record->snapshots[snapshotsUsed++]), victim->animController);
      // A replay does not send the places on; only the machine that started the shot does.
      if (!record) StartSendVictimPlace(e.word, shooterId, at, rotation);
      characterHit = true;
    } else if (RuntimeObject* vehicle = VehicleBodyRegistry_Find(e.word)) {
      // A vehicle is held where it stands, and placed at the hit when it is
      // the target.
      GameEntityBody* body = static_cast<GameEntityBody*>(vehicle);
      const bool move = (e.flags & kBulletPathTargetBit) != 0;
      body->AcquireHold(move ? StartHoldPoint(e, body->GetPosition()) : body->GetPosition(), body->GetOrientation(),
                        move);
    } else if (Container_FindByGuid(e.word, true)) {
      ContainerService_Get()->WakeBodies(e.word);
      ContainerService_Get()->SetBulletCamFlag(e.word, true);
    }
    // The first entity entry with the target bit wins, even if none of the lookups above found its
    // entity.
    if (targetIndex < 0 && (e.flags & kBulletPathTargetBit)) targetIndex = int32_t(i);
  }
  // 5.
  if (targetIndex < 0) {
    BulletCam_EndShot(d, false);
    return;
  }
  // 6.
  d->bulletPosition = d->path[0].position;
  // This is the direction of the last leg into the target, so after a ricochet it differs from the
  // direction of the shot. A leg of no length leaves it zero instead of dividing by zero.
  Vec3 dir = Vec3_Sub(d->path[targetIndex].position, d->path[targetIndex - 1].position);
  const float dirLength = Vec3_Length(dir);
  if (dirLength > 0.0f) dir = Vec3_Scale(dir, 1.0f / dirLength);
  d->targetViewDirection = Vec3_Neg(dir);
  BulletCamDirector_SetTarget(d, d->path[targetIndex].word);
  // The target (its body, else its container) learns the view and the hit.
  if (GameEntityBody* body = GameEntityBodyRegistry_Find(d->path[targetIndex].word))
    GameEntityBody_OrientToHit(body, d->targetViewDirection, d->path[targetIndex].position);
  else if (RuntimeObject* c = Container_FindByGuid(d->path[targetIndex].word, true))
    ContainerService_Get()->OrientToHit(c, d->targetViewDirection, d->path[targetIndex].position);
  // 7, 8.
  if (const AttribSet* organRules = BulletCamDirector_SelectOrgans(d, record)) ruleSet = organRules;
  // The replacement set applies only to a network shot that this machine neither shares nor
  // replays, where no one else has to arrive at the same choice.
  if (ruleSet && !GameType_IsSinglePlayer() && !record && !shared) {
    const uint32_t replacement = AttribSet_GetHash(ruleSet, kRuleSetNetworkReplacement, 0);
    if (const AttribSet* r = replacement ? Blueprint_FindProperty(BulletCam_RulesBlueprint(), replacement) : nullptr)
      ruleSet = r;
  }
  // 9, 10.
  d->ruleSetKey = ruleSet ? ruleSet->key : 0;
  {
    const Vec3 v = d->organCount > 0 ? d->organs[0].viewDirection : d->targetViewDirection;
    // The sign of the vertical part of v x dir tells on which side of the bullet's line the view
    // lies. With dir (0, 0, 1) and an organ view of (1, 0, 0) it is -1, so mirrored is 1. Without
    // organs v is -dir, the result is 0 and mirrored stays 0.
    d->mirrored = v.z * dir.x - v.x * dir.z < 0.0f ? 1 : 0;
  }
  // No rule set counts as no sequences, so past the next check ruleSet is known not to be null.
  const uint32_t n = ruleSet ? StartCountSequences(ruleSet) : 0;
  if (n == 0) {
    BulletCam_EndShot(d, false);
    return;
  }
  // 11, 12. The attempts.
  d->shotCount = d->currentShot = 0;
  // A record fixes its choice, so a second draw would change nothing.
  int32_t attempts = record ? 1 : 3;
  bool flip = false;
  bool built = false;
  bool droppedFirst = false;
  const float windowOffset = BulletCam_WindowOffset();
  StartChoice choice;
  // Each draw gets two builds, as it stands and then mirrored, and only the draw uses up an
  // attempt. Testing flip as well lets the last draw have its mirrored build, so a local shot gets
  // at most six.
  while (attempts > 0 || flip) {
    StartDestroyQueue(d);
    const bool flipOnEntry = flip;
    bool chosen = true;
    if (!flip) {
      --attempts;
      chosen = StartChoose(d, ruleSet, n, score, windowOffset, record, &choice);
      d->startupPhaseKey = choice.keys[0];
      d->travelPhaseKey = choice.keys[1];
      d->hitPhaseKey = choice.keys[2];
      // A failed draw costs an attempt but leaves the score and the view directions alone.
      if (!chosen) continue;
    } else {
      // The keys are set again from the choice because the failed build may have cleared some of
      // them.
      d->startupPhaseKey = choice.keys[0];
      d->travelPhaseKey = choice.keys[1];
      d->hitPhaseKey = choice.keys[2];
    }
    droppedFirst = false;
    if (StartBuild(d, characterHit, shared, record, &droppedFirst)) {
      built = true;
      break;
    }
    flip = !flip;
    // The score drops only after both builds of a draw have failed, so a score of 80 gives draws
    // at 80, 40 and 20. The lowered score is also the one reported and sent below.
    if (flipOnEntry) score *= 0.5f;
    // The target's view, the organs' views and the mirrored flag must change together. Two
    // failures in a row bring them back to where they started, so the next draw begins unmirrored.
    d->targetViewDirection = StartMirror(shooterFrame, d->targetViewDirection);
    for (uint32_t i = 0; i < d->organCount; ++i)
      d->organs[i].viewDirection = StartMirror(shooterFrame, d->organs[i].viewDirection);
    d->mirrored = d->mirrored ? 0 : 1;
  }
  // 13.
  if (!built) {
    BulletCam_EndShot(d, false);
    return;
  }
  // 14.
  if (d->organCount > 0) {
    bool xray = false;
    for (uint32_t i = 0; i < d->shotCount; ++i) xray = xray || d->shots[i]->UsesXRay();
    // If no shot in the queue uses X-ray, the organs are dropped. This can't happen earlier,
    // because the draws and the mirroring still read them.
    if (!xray) d->organCount = 0;
  }
  // 15. The rule set's effect, models and trail.
  d->fxPreset = AttribSet_GetHash(ruleSet, kRuleFxPreset, 0);
  d->fxWeight = AttribSet_GetFloat(ruleSet, kRuleFxWeight, 0.0f);
  d->fxFadeOut = AttribSet_GetFloat(ruleSet, kRuleFxFadeOut, 0.0f);
  d->fxFadeIn = AttribSet_GetFloat(ruleSet, kRuleFxFadeIn, 0.0f);
  d->bulletModelKey = AttribSet_GetHash(ruleSet, kRuleBulletModel, 0);
  d->exitModelKey = AttribSet_GetHash(ruleSet, kRuleExitModel, 0);
  d->trailEffect = AttribSet_GetHash(ruleSet, kRuleTrailEffect, 0);
  d->exitAttachment = AttribSet_GetHash(ruleSet, kRuleExitAttachment, 0);
  RenderEffectsParticles* fx = RenderEffectsParticles_Get();
  if (d->fxPreset) RenderEffectsFsfxPresets_Get()->FSFXPresetMix_Activate(d->fxPreset, d->fxWeight, d->fxFadeIn);
  // 16.
  if (!BulletCamDirector_BuildSegment(d)) {
    BulletCam_EndShot(d, false);
    return;
  }
  // 17. The HUD and the pages that would cover the shot.
  Console_SetBoolVariable("Corvane.HUD.Enable", false);
  HudLevelState_Get()->HideInGamePages();
  GuiService* gui = GuiService_Get();
  for (uint32_t page : kPageClosedAtStart)
    if (gui->GUIMenu_IsPageOpen(page)) gui->GUIMenu_ClosePage(page, true);
  // 18. The bullet model and its trail.
  d->bulletModelShown = d->bulletModelKey ? 1 : 0;
  BulletCamDirector_EnsureBulletModel(d);
  d->respawnTrail = 0;
  if (d->bulletModelShown && d->trailEffect) {
    Matrix3 facing;
    Matrix3_FromDirection(&facing, Vec3_Neg(dir));
    d->trailEffectId = fx->Spawn(d->path[0].position, facing, d->trailEffect, 15, 0);
  }
  // 19. The muzzle effect at the shooter's weapon.
  if (d->muzzleEffect) {
    if (WeaponFx* weaponFx = StartShooterFx(ActorRegistry_Find(shooterId))) {
      const uint32_t bone = weaponFx->def ? weaponFx->def->words[kFxWordMuzzleBone] : 0;
      WeaponFx_SpawnEffectAtBone(weaponFx, d->muzzleEffect, bone ? bone : kWeaponFxMuzzleBoneDefault, 1.0f, 0.0f);
    }
  }
  // 20. The first shot.
  BulletCamShot* first = d->shots[0];
  first->Start();
  d->fov = first->FieldOfView();
  const float scale = first->TimeScale();
  // Written this way round, the test also turns a scale that is not a number into the minimum.
  BulletCam_SetTimeScale(scale > kBulletCamMinTimeScale ? scale : kBulletCamMinTimeScale);
  // 21. The phase sound and the mix.
  const AttribSet* soundPhase = StartPhase(d->startupPhaseKey ? d->startupPhaseKey : d->travelPhaseKey);
  if (soundPhase) BulletCamDirector_PlaySoundAt(AttribSet_GetHash(soundPhase, kPhaseSound, 0), &d->phaseVoice,
                                                d->bulletPosition);
  // The flag keeps a mix that is still on from being activated a second time.
  if (!d->mixActive) {
    AudioMixer_Get()->SoundMix_Activate(kBulletCamMixSnapshot, -1.0f);
    d->mixActive = 1;
  }
  // 22.
  if (GamePlayerManager_Get()->LocalPlayerManagerExists())
    GameMultiplayerBulletCam_Get()->PlayerManager_OnBulletCamStart(0, score);
  d->sharedShot = shared ? 1 : 0;
  // 23. The other machines.
  if (GameType_IsSinglePlayer() || record) return;
  if (shared) {
    // Peers get the numbers of the sequence and phases, not their keys, and look them up in the
    // rule set named by ruleSetKey, as StartChoose does with a record.
    if (ActorRegistry_Find(shooterId)) {
      BulletCamShotRecord out;
      out.score = score;
      out.ruleSetKey = d->ruleSetKey;
      out.sequenceNumber = choice.sequence;
      out.startupNumber = choice.numbers[0];
      out.travelNumber = choice.numbers[1];
      out.hitNumber = choice.numbers[2];
      out.dropFirst = droppedFirst ? 1 : 0;
      BulletCamShotRecord_FillFromDirector(&out, d);
      BulletCamShotRecord_Send(out, shooterId);
    }
    return;
  }
  DelayedMessages_Flush(0xFFFFFFFFu, shotTag);
  // Asked for only now, when the queue is final and the first shot has started.
  if (!NetGame_IsHost()) StartSendRemaining(shooterId, BulletCamDirector_GetRemainingTime(d));
}
