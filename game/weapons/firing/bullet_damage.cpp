// A bullet from muzzle to rest: the flight's segments, and at every
// surface or body met the choice between exploding, ricocheting, passing
// through, penetrating and stopping, with the records of each hit and the
// damage, kills and score of the bodies hit.
#include "game/weapons/firing/bullet_damage.h"

#include <cmath>
#include <cstring>
#include <new>

#include "game/flow/services/damage_record.h"
#include "animation/services/game_entities_contacts.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "foundation/events/event_registry.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "game/entities/base/body_hit_parts.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_last_shot.h"
#include "game/flow/services/hud_markers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_bullet_cam.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "game/weapons/combat_trace.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/firing/bullet_flight.h"
#include "game/weapons/firing/firearm_properties.h"
#include "game/weapons/items/weapon_holder.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "foundation/text/name_hash.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "resources/blueprint.h"

namespace {

constexpr float kBulletDegToRad = 0.017453292f;
constexpr uint32_t kGameTypeLastCoop = 3;  // co-op campaign and modes 0..3
// A bullet goes on from this far off a surface, so that the next cast does not start on the face
// it has just dealt with.
constexpr float kBulletSurfaceOffset = 0.01f;

// The default object keeps g_bulletTargets non-null before anything is installed, which is why the
// code below calls it without a test.
BulletTargets g_bulletNullTargets;
BulletTargets* g_bulletTargets = &g_bulletNullTargets;
BulletRecordObserver g_bulletRecordObserver = nullptr;

// The observer is told of a record whether or not the shooter reports, so it also sees shots that
// send no messages.
void ShotObserve(uint32_t kind, const void* record, float delay, uint32_t tag) {
  if (g_bulletRecordObserver) g_bulletRecordObserver(kind, record, delay, tag);
}

void ShotSetVec(float out[3], const Vec3& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// The fields every record of a shot shares.
DamageInfoBase ShotBase(const BulletShooter& s, uint32_t shotId, float amount) {
  DamageInfoBase b;
  b.damageType = s.damageType;
  b.sourceDef = s.itemKey;
  b.instigator = s.ownerId;
  // There is no separate owner by default. The area requests built below set it to the shooter
  // afterwards.
  b.owner = kEntityGuidNone;
  b.shotId = shotId;
  b.amount = amount;
  return b;
}

void ShotSendImpact(const BulletShooter& s, const Vec3& at, const Vec3& dir, const Vec3& normal, uint32_t impactDef,
                uint32_t material, uint16_t surfaceWord, float delay, uint32_t tag) {
  ImpactRecord r;
  // An impact carries shot id 0 and a fixed amount of 100 instead of the bullet's damage, and it
  // is posted with destination 0.
  r.hit.base = ShotBase(s, 0, 100.0f);
  ShotSetVec(r.hit.position, at);
  ShotSetVec(r.hit.direction, dir);
  ShotSetVec(r.hit.normal, normal);
  r.hit.impactDef = impactDef;
  r.materialId = material;
  r.surfaceWord = surfaceWord;
  r.shakeDef = 0;
  ShotObserve(kDamageFamilyImpact, &r, delay, tag);
  if (s.reports) ImpactRecord_Send(r, s.ownerId, 0, delay, tag);
}

// Used for entry wounds as well as exits: the caller's position, direction and effect key make the
// difference. The amount is 0, so the record does not state damage, and the entity hit is both its
// target and its destination.
void ShotSendExit(const BulletShooter& s, uint32_t shotId, const Vec3& at, const Vec3& dir, const Vec3& normal,
              uint32_t impactDef, uint32_t target, uint32_t hitKind, float delay, uint32_t tag) {
  ExitRecord r;
  r.hit.base = ShotBase(s, shotId, 0.0f);
  ShotSetVec(r.hit.position, at);
  ShotSetVec(r.hit.direction, dir);
  ShotSetVec(r.hit.normal, normal);
  r.hit.impactDef = impactDef;
  r.target = target;
  r.hitKind = hitKind;
  ShotObserve(kDamageFamilyExit, &r, delay, tag);
  if (s.reports) ExitRecord_Send(r, s.ownerId, target, delay, tag);
}

Vec3 ShotFromFloats(const float v[3]) { return Vec3{v[0], v[1], v[2]}; }

// An entity guid of 0 means that the ray met no entity.
bool ShotIsHit(const RayHit& h) { return h.worldHit || h.ownerGuid != 0; }

// The state of one bullet between its hits.
struct ShotFlight {
  const BulletShooter* s;
  BulletShot* shot;
  uint16_t shotId;
  bool testedRicochet = false;  // a ricochet is tried at the first hit only
};

// The impact type of a hit: the surface key, else the body rule.
uint32_t ShotImpactType(uint32_t surfaceKey, bool character, int32_t subPart, bool headshot, bool killBit) {
  // A surface key takes precedence over the body rule. Without one, a character hit with sub-part
  // -1 is a body hit, and everything else falls under the other type.
  uint32_t t = surfaceKey ? surfaceKey : (character && subPart == -1 ? kImpactBody : kImpactOther);
  // Only the body type is refined, and a headshot comes before a fatal hit: a killing headshot is
  // reported as a headshot.
  if (t == kImpactBody) t = headshot ? kImpactHeadshot : killBit ? kImpactFatal : t;
  return t;
}

// A shot item on the victim (a grenade on the belt): it explodes where it
// hangs (an area request and an impact record, held by the flight time),
// the shooter's statistics hear of it, its bullet-camera rules become the
// shot's pending key, and the holder is told by message 32854 after the
// flight time, {slot id, item id} as the holder routes it to the slot and
// the slot to the item. True when one was hit.
bool ShotItemHit(ShotFlight& fl, uint32_t guid, const RayHit& hit, const HitPartRecord* record, float delay,
                 uint32_t tag) {
  const BulletShooter& s = *fl.s;
  BulletShot& shot = *fl.shot;
  if (!record || record->itemBone < 0) return false;
  // An item of a living victim that lies beyond the hit (its depth is
  // measured from the previous point) is not reached.
  BulletPathEvent& entry = shot.path[shot.count];
  // path[count] is the hit now being handled and path[count - 1] the point before it, from which
  // item depths are measured.
  const Vec3 from = shot.count > 0 ? shot.path[shot.count - 1].position : entry.position;
  const float hitDistance = Vec3_Length(Vec3_Sub(entry.position, from));
  const bool alive = g_bulletTargets->Health(guid) > 0.0f;
  // With the hit 2.0 from the previous point, an item at 2.05 is reached and one at 2.3 is not. A
  // dead victim skips this test.
  if (alive && record->itemDepth >= hitDistance + 0.1f) return false;
  WeaponHolder* h = g_bulletTargets->HolderOf(guid);
  WeaponItem* item = h ? WeaponHolder_FindItemByQuery(h, uint32_t(record->itemBone)) : nullptr;
  if (!item || !item->slot) return false;
  // Once set, this stays set for the rest of the shot. The kill test reads it, and the summary
  // takes one kill off for it.
  shot.itemHitLiving = shot.itemHitLiving || alive;
  // The distance is sent in hundredths as a whole number: 12.5 becomes 1250.
  StatEvent_Post(s.ownerId, kStatEventGrenadeShot, int32_t(shot.travelled * 100.0f), delay, tag);
  StatEvent_Post(s.ownerId, kStatEventItemShot, 7, delay, tag);
  if (const ProjectileDef* def = ProjectileDefCache_Get(item->id, kProjectileBlueprintKey, item->id)) {
    // The item hangs its depth on from the previous point when the bullet
    // met another part of the body.
    Vec3 at = entry.position;
    // When the ray met another part, the burst is moved to the item's depth on the line from the
    // previous point. The path entry moves too, so that the path and the explosion agree.
    if (hit.subObjectId != record->itemBone && shot.count > 0) {
      const Vec3 along = Vec3_Normalized(Vec3_Sub(at, from));
      at = Vec3_Add(from, Vec3_Scale(along, record->itemDepth));
      entry.position = at;
    }
    AreaDamageRequest a;
    a.base = ShotBase(s, fl.shotId, ProjectileDef_GetExplosionDamage(def));
    // ShotBase has filled in the bullet's own damage type; the burst must carry that of the item,
    // so it is replaced afterwards.
    a.base.damageType = ProjectileDef_GetExplosionDamageType(def);
    a.base.owner = s.ownerId;
    a.impulse = ProjectileDef_GetExplosionImpulse(def);
    a.impactDef = ProjectileDef_GetExplosionImpactDef(def);
    a.innerRadius = ProjectileDef_GetInnerRadius(def);
    a.outerRadius = ProjectileDef_GetOuterRadius(def);
    ShotSetVec(a.centre, at);
    ShotObserve(kDamageFamilyArea, &a, delay, tag);
    if (s.reports) AreaDamage_Send(a, s.ownerId, delay, tag);
    ShotSendImpact(s, at, shot.direction, hit.normal, ProjectileDef_GetExplosionImpactDef(def), hit.materialId,
                   hit.materialFlags, delay, tag);
    static const uint32_t kBulletCamBlueprintKey = NameHash_Compute("BulletCamBlueprint");
    if (const uint32_t key = AttribSet_GetHash(ProjectileDef_Set(def), kBulletCamBlueprintKey, 0))
      shot.candidateKey = key;
  }
  // The holder is told even when the item has no projectile definition and no explosion was sent.
  uint8_t payload[8];
  BulletItemHit_Payload(item->slot->slotId, item->id, payload);
  if (NetMessage* m = s.reports ? NetMessage_Alloc(kMsgItemHit, sizeof payload, 0, payload) : nullptr) {
    m->destination = guid;
    m->target = s.ownerGuid;
    DelayedMessages_Post(m, delay, tag);
  }
  return true;
}

// The bullet-camera candidate of an entity hit (a scoped rifle shot of a
// player that has flown further than the best candidate so far and the
// target's shortest distance): the path entry keeps the hit in detail, and
// a kill on a body with a rule key marks the entry as a target and, when
// the body is seen from where the ray met it, takes it as the candidate.
// True when the hit is the candidate (the damage record's byte).
bool ShotCandidate(ShotFlight& fl, const RayHit& hit, const Vec3& hitPos, const HitPartRecord* record, bool ricochet,
                   bool takes, uint32_t keyOverride, float effective) {
  const BulletShooter& s = *fl.s;
  BulletShot& shot = *fl.shot;
  // The cheap tests come first. A shot that has already hit the lower spine area gives no
  // candidate.
  if (!s.bulletCamEnabled || shot.spine01Hit || s.weaponClass != 0 || !s.playerControlled || !s.scoped) return false;
  const uint32_t guid = hit.ownerGuid;
  // The override is the key of a tank's hatch, which takes the place of the body's own.
  const uint32_t bodyKey = keyOverride ? keyOverride : g_bulletTargets->BulletCamKey(guid);
  const AttribSet* rules = bodyKey ? Blueprint_FindProperty(kBulletCamRuleClass, bodyKey) : nullptr;
  const float minDistance = rules ? AttribSet_GetFloat(rules, kBulletCamShotMinDistance, 1e30f) : 1e30f;
  // The smaller value is the bar: with a best of 120 and a rule minimum of 80, a flight of 100
  // passes. A body without rules gets 1e30, so the best value alone decides.
  const float m = shot.candidateBest < minDistance ? shot.candidateBest : minDistance;
  if (!(shot.travelled > m)) return false;
  BulletPathEvent& entry = shot.path[shot.count];
  // An entry that already has a detail reuses it after clearing. If the allocation fails, the hit
  // is still judged and only the detail is missing.
  if (!entry.detail) entry.detail = new (std::nothrow) BulletHitDetail;
  BulletHitDetail* detail = entry.detail;
  Vec3 bodyAt = entry.position;
  const bool hasBody = g_bulletTargets->Position(guid, &bodyAt);
  if (detail) {
    BulletHitDetail_Clear(detail);
    ShotSetVec(detail->point, bodyAt);
    if (record) {
      detail->hitPartA = record->wordA;
      detail->hitPartB = record->wordB;
      detail->lastWord = record->lastWord;
      BulletHitDetail_AddEntries(detail, record);
    }
    detail->subPart = hit.subObjectId;
    detail->hitKey = ricochet ? s.ricochetKey : s.hitKey;
    detail->exitKey = s.exitKey;
  }
  if (rules && !GameType_IsSinglePlayer() && AttribSet_GetBool(rules, kBulletCamPriorityRule, false))
    shot.bulletCamPriority = true;
  // Without a key there is no camera to show, but the detail filled in above stays with the entry.
  if (!bodyKey) return false;
  // A container block that the damage breaks (unless an earlier target
  // entry was this container) makes it a target.
  float threshold = 0.0f;
  bool earlierTarget = false;
  for (uint32_t i = 1; i < shot.count; ++i)
    earlierTarget = earlierTarget || ((shot.path[i].flags & kBulletPathTargetBit) && shot.path[i].word == guid);
  // Damage equal to the threshold is enough: a threshold of 50 breaks at exactly 50.
  if (!earlierTarget && g_bulletTargets->ContainerBlockThreshold(guid, hit.subObjectId, &threshold) &&
      !(threshold > effective)) {
    // The key is replaced by a later container, while position and guid are taken just when no key
    // was pending.
    if (!shot.candidateKey) {
      shot.candidatePosition = hitPos;
      shot.candidateGuid = guid;
    }
    shot.candidateKey = bodyKey;
    entry.flags |= kBulletPathTargetBit;
  }
  // The caller sets takes for a kill, an item hit or a tank's hatch. Other hits leave here with at
  // most the container marking.
  if (!takes) return false;
  entry.flags |= kBulletPathTargetBit;
  // After an item hit, only this entry stays the body's target.
  if (shot.itemHit)
    for (uint32_t i = 1; i < shot.count; ++i)
      if (shot.path[i].word == guid) shot.path[i].flags &= ~kBulletPathTargetBit;
  // In co-operative play a body lately marked on the HUD is shown on every
  // machine.
  if (!GameType_IsSinglePlayer() && GameType_Current() <= kGameTypeLastCoop && g_bulletTargets->ControlQueryB(guid)) {
    HudMarkers* hud = HudMarkers_Get();
    float age = 0.0f;
    if (hud->Marker_ShownAge(guid, &age) && age <= hud->TagWindow()) shot.bulletCamPriority = true;
  }
  // Seen: the box swept from the ray's last point on the body meets it, or
  // that point is the body's own position.
  Vec3 rayAt = bodyAt;
  if (!g_bulletTargets->LastRayHit(guid, &rayAt)) rayAt = bodyAt;
  // A body without a known position counts as seen, and so does one whose last ray point is
  // missing, since rayAt then falls back to bodyAt.
  const bool onBody = !hasBody || Vec3_Length(Vec3_Sub(rayAt, bodyAt)) <= 1e-6f;
  if (!onBody && !g_bulletTargets->SweepHits(guid, rayAt)) return false;
  if (!shot.candidateKey) shot.candidateKey = bodyKey;
  // The bar itself is stored, not the distance flown, so a later hit is measured against the same
  // or a smaller value.
  shot.candidateBest = m;
  shot.candidatePosition = hitPos;
  shot.candidateGuid = guid;
  if (detail) ShotSetVec(detail->point, rayAt);
  return true;
}

// Damage, kill and score of one entity hit; the damage record sent. True
// when the hit stops the bullet.
bool ShotEntityHit(ShotFlight& fl, const RayHit& hit, const Vec3& hitPos, const Vec3& dir, const HitPartRecord* record,
               bool ricochet, float energy, uint32_t surfaceKey, float delay, uint32_t tag) {
  const BulletShooter& s = *fl.s;
  BulletShot& shot = *fl.shot;
  BulletPathEvent& entry = shot.path[shot.count];
  const uint32_t guid = hit.ownerGuid;
  shot.entityHit = true;
  float damage = s.damage * s.damageFactor;
  // A character's box can be met without any part being entered, and a glancing bullet does no
  // harm either. Both leave the damage at zero.
  if (record && (ricochet || !record->firstEntry)) damage = 0.0f;
  GameMultiplayerServerSettings* mp = GameMultiplayerServerSettings_Get();
  // Part 10 is the one that makes a headshot further down. The rule touches characters only, as
  // other entities have no record.
  if (record && !record->parts[10] && mp->ServerSettings_HeadShotsOnly()) damage = 0.0f;
  // Damage falls with the energy already spent: a bullet that began with 40 and has 10 left does a
  // quarter. The test avoids dividing by zero.
  if (s.penetration != 0.0f) damage *= energy / s.penetration;
  // An entity this bullet has already entered is not hurt twice. The search starts after the
  // muzzle entry and stops short of the current one.
  for (uint32_t i = 1; i < shot.count; ++i)
    if (BulletPathEvent_Kind(shot.path[i]) == kBulletPathEntityEntry && shot.path[i].word == guid) damage = 0.0f;
  // At a hit, the entry's direction field holds the surface normal, not the flight direction.
  entry.direction = hit.normal;
  if (g_bulletTargets->IsVehicle(guid)) {
    // The summary names the vehicle; the HUD's last shot flags it.
    shot.victim = guid;
    // The victim's name can still change from one character to the next until the first character
    // kill fixes it.
    if (s.localPlayer) HudLastShot_Get()->LastShot_SetVehicleVictim();
  } else if (record && shot.characterKills == 0) {
    shot.victim = guid;
    // The HUD's last shot names the character (and who tagged it).
    if (s.localPlayer) {
      uint8_t flag = 0;
      uint32_t tagger = kEntityGuidNone;
      HudMarkers* hud = HudMarkers_Get();
      if (!hud->TagTable_Find(guid, &flag, &tagger)) tagger = kEntityGuidNone;
      HudLastShot_Get()->LastShot_SetVictim(g_bulletTargets->PlayerId(guid), tagger);
    }
  }
  const bool enemy = mp->ServerSettings_FriendlyFire() || g_bulletTargets->IsEnemy(s.ownerId, guid);
  bool stops = false;
  // ShotItemHit must stay last in this condition: it sends messages and changes the shot, so it
  // may run only when all the other tests hold.
  if (s.weaponClass == 0 && s.scoped && enemy && s.playerControlled && ShotItemHit(fl, guid, hit, record, delay, tag)) {
    shot.itemHit = true;
    stops = true;
    // The explosion's area request does the harm, so the bullet itself does none.
    damage = 0.0f;
  }
  // Instant kills: a headshot, or the line through the upper or lower spine
  // area, within the headshot range; each flag keeps its value from an
  // earlier hit of the bullet when its test does not run.
  if (s.playerControlled && record && !ricochet && damage > 0.0f) {
    // A negative range means no limit. With a limit of 300, a bullet that has flown 301 skips all
    // three tests below.
    if (!(s.maxHeadshotRange >= 0.0f && shot.travelled > s.maxHeadshotRange)) {
      shot.headshot = record->parts[10] != 0;
      const Vec3 exit = ShotFromFloats(record->exitPoint);
      Vec3 bone;
      // Either of two parts makes the test worth running, and a radius of 0 switches it off. The
      // line runs from the hit point to the record's exit point.
      if ((record->parts[3] || record->parts[4]) && s.spine02Radius != 0.0f &&
          g_bulletTargets->BonePosition(guid, kBoneSpine02, &bone))
        shot.spine02Hit = Bullet_LinePassesWithin(hitPos, exit, bone, s.spine02Radius);
      // The lower spine is tried only when the upper one and an item were not hit, so one bullet
      // does not count as both. The hits are counted because they are later taken off the
      // character kills.
      if (!shot.spine02Hit && !shot.itemHit && (record->parts[1] || record->parts[2]) &&
          g_bulletTargets->LowerSpineTuning(guid) > 0.001f && s.spine01Radius != 0.0f &&
          g_bulletTargets->BonePosition(guid, kBoneSpine01, &bone))
        shot.spine01Hits += (shot.spine01Hit = Bullet_LinePassesWithin(hitPos, exit, bone, s.spine01Radius)) ? 1 : 0;
    }
    const bool oneShot = s.weaponClass == 0 && mp->ServerSettings_OneShotKills();
    // An instant kill replaces the damage outright. Otherwise the largest difficulty scale among
    // the parts hit applies, so a bullet through several parts is not multiplied by each.
    damage = shot.headshot || shot.spine02Hit || shot.spine01Hit || oneShot
                 ? kInstantKillDamage
                 : damage * HitParts_MaxDifficultyScale(record->parts, s.damageType);
  }
  // Weak spots: a player's rifle bullet in a part the body reports weak
  // stops there and kills; an intact tank's hatch takes the tank's own
  // bullet-camera rules and kills without the health test.
  uint32_t damageType = s.damageType;
  bool tankCase = false, partKeyHit = false;
  uint32_t tankKey = 0;
  if (s.weaponClass == 0 && s.playerControlled && hit.subObjectId != -1) {
    if (g_bulletTargets->WeakSpot(guid, hit.subObjectId)) {
      // The kill amount is set after every reduction above and so overrides them. partKeyHit makes
      // the record name the part by its key.
      stops = partKeyHit = true;
      damageType = s.scoped ? kDamageTypeWeakSpotScoped : kDamageTypeWeakSpot;
      if (g_bulletTargets->IsTank(guid)) StatEvent_Post(s.ownerId, kStatEventTankWeakSpot, 1, delay, tag);
      damage = kInstantKillDamage;
    }
    // The hatch changes no damage here. Its tankCase flag lets the kill test below pass without
    // comparing damage with health.
    if (uint32_t(hit.subObjectId) == kTankHatchPart && g_bulletTargets->TankIntact(guid)) {
      tankCase = stops = partKeyHit = true;
      tankKey = AttribSet_GetHash(g_bulletTargets->Blueprint(guid), kTankBulletCamKey, 0);
    }
  }
  // Armour: the body's class and the damage type scale what reaches it.
  const float effective = damage * g_bulletTargets->ArmourScale(guid, damageType);
  // Kill: enough damage for an enemy not already killed by this bullet.
  const float health = g_bulletTargets->Health(guid);
  bool killed = false;
  float hitScore = 0.0f;
  // The victim must still be alive, be an enemy and not be the last one this bullet killed. The
  // last test keeps a second hit on the same body from counting again.
  if (health > 0.0f && (tankCase || effective >= health || shot.itemHitLiving) && enemy &&
      guid != shot.lastKilled) {
    killed = true;
    ++shot.kills;
    // ShotCandidate runs further down, so a kill that itself brings the first key is not counted
    // here, while a key left by a shot item is.
    if (shot.candidateKey) ++shot.scoredKills;
    if (g_bulletTargets->CountsForMode(guid)) GameMultiplayerScores_Get()->Mode_RaiseKillCount();
    shot.lastKilled = guid;
    hitScore = tankCase ? AttribSet_GetFloat(g_bulletTargets->Blueprint(guid), kTankScore, 0.0f)
                        : g_bulletTargets->Score(guid);
    if (record) {
      if (!shot.firstKilled) shot.firstKilled = guid;
      // When the kill is refused, the character adds neither to the character kills nor to the
      // score, though kills has already been raised.
      if (g_bulletTargets->Kill(guid)) ++shot.characterKills;
      else hitScore = 0.0f;
    }
    // A lower-spine hit on a character leaves the kill bit unset, so the impact type below does
    // not become fatal for it.
    if (!(record && shot.spine01Hit)) entry.flags |= kBulletPathKillBit;
    if (s.scoped && s.playerControlled) {
      // The statistics of a scoped kill.
      if (g_bulletTargets->MovementLevel(guid) > 1) Stats_Add(kStatsMovingKills, 1);
      uint8_t tagFlag = 0;
      uint32_t tagger = kEntityGuidNone;
      if (HudMarkers_Get()->TagTable_Find(guid, &tagFlag, &tagger)) {
        if (!tagFlag) Stats_Add(kStatsTaggedKills, 1);
        else if (GameType_Current() == 3) Stats_Add(kStatsTaggedKillsFlagged, 1);
      }
      if (shot.headshot && shot.ricocheted) StatEvent_Post(s.ownerId, kStatEventRicochetHeadshot, 1, delay, tag);
      if (g_bulletTargets->OwnerStatusBit0(s.ownerId)) StatEvent_Post(s.ownerId, kStatEventStatusKill, 1, delay, tag);
      const float term = std::pow(shot.travelled, ScoringSettings_Get().distanceExponent);
      Stats_SetMaxValue1(term);
      Stats_AddValue(0, term);
      // In adversarial modes the record of a scoped kill carries the kill amount instead of the
      // computed damage.
      if (GameType_IsAdversarial()) damage = kInstantKillDamage;
    }
    // The HUD's last shot: how the local player's bullet killed, how far
    // and how fast the victim moved.
    if (s.localPlayer) {
      // When several apply, the item comes before the head and the head before the upper spine; -1
      // stands for none of them.
      const int32_t kind = shot.itemHit ? 3 : shot.headshot ? 1 : shot.spine02Hit ? 2 : -1;
      HudLastShot_Get()->LastShot_SetHit(kind, std::pow(shot.travelled, ScoringSettings_Get().distanceExponent),
                                         Vec3_Length(g_bulletTargets->Velocity(guid)));
    }
  }
  // Score: moving targets and distance raise it, as does the part hit.
  if (hitScore > 0.0f) {
    const ScoringSettings& ss = ScoringSettings_Get();
    const Vec3 v = g_bulletTargets->Velocity(guid);
    // Only the speed along the line of fire counts, towards or away. A score of 100, a speed of 5
    // along the line and a factor of 0.1 give 100 * 1.5 = 150.
    float score = hitScore * (1.0f + std::fabs(Vec3_Dot(v, dir)) * ss.movingTargetFactor);
    score *= BulletScore_DistanceFactor(ss, shot.travelled);
    if (record) score *= HitParts_MaxDamageScale(record->parts);
    shot.scoreSum += score;
    const float term = std::pow(shot.travelled, ss.distanceExponent);
    // The summary reports the longest kill, so the greatest term of the shot is kept.
    if (term > shot.killDistanceTerm) shot.killDistanceTerm = term;
  }
  // This must follow the kill test, whose result decides whether the hit may be taken, and come
  // before the record, which carries the answer as a flag.
  const bool candidate = ShotCandidate(fl, hit, hitPos, record, ricochet, killed || shot.itemHit || tankCase, tankKey, effective);
  const uint32_t impactType = ShotImpactType(surfaceKey, record != nullptr, hit.subObjectId, shot.headshot,
                                         (entry.flags & kBulletPathKillBit) != 0);
  // The entry wound.
  if (!ricochet && hit.subObjectId != -1 && record && record->firstEntry && !record->firstEntry->marked) {
    const BulletHitEntry& e = *record->firstEntry;
    ShotSendExit(s, fl.shotId, ShotFromFloats(e.position), dir, ShotFromFloats(e.normal), s.hitKey, guid,
             ShotImpactType(e.surfaceKey, true, hit.subObjectId, shot.headshot, (entry.flags & kBulletPathKillBit) != 0),
             delay, tag);
  }
  DamageRecord r;
  DamageRecord_Clear(&r);
  DamageRecord_SetDamageType(&r, damageType);
  DamageRecord_SetSourceDef(&r, s.itemKey);
  DamageRecord_SetInstigator(&r, s.ownerId);
  DamageRecord_SetOwner(&r, kEntityGuidNone);
  DamageRecord_SetShotId(&r, fl.shotId);
  // The amount is sent without the armour scale; effective serves the kill test and the container
  // test here.
  DamageRecord_SetAmount(&r, damage);
  DamageRecord_SetTarget(&r, guid);
  DamageRecord_SetVector(&r, 0, hitPos);
  DamageRecord_SetDirection(&r, dir);
  DamageRecord_SetNormal(&r, hit.normal);
  DamageRecord_SetImpulseStrength(&r, s.impulse);
  DamageRecord_SetHitKind(&r, impactType);
  DamageRecord_SetImpactDef(&r, ricochet ? s.ricochetKey : s.hitKey);
  // A weak spot's body (or a tank's hatch) is told which of its parts the
  // bullet met by the part's key.
  DamageRecord_SetHitPart(&r, partKeyHit ? hit.subObjectId : hit.partIndex);
  DamageRecord_SetFlag(&r, kDamageByteSilentKill, s.silenced);
  DamageRecord_SetFlag(&r, kDamageByteAnnounce, candidate);
  DamageRecord_SetFlag(&r, kDamageByteDetail2, s.scoped);
  DamageRecord_SetFlag(&r, kDamageByteEvent, shot.headshot);
  DamageRecord_SetFlag(&r, kDamageByteDetail3, shot.spine01Hit);
  DamageRecord_SetRange(&r, shot.travelled);
  ShotObserve(kDamageFamilyDamage, &r, delay, tag);
  // Both address words are the shooter's id, and the victim travels inside the record as its
  // target. Only scoped kills ask for reliable delivery.
  if (s.reports) DamageRecord_Post(r, s.ownerId, s.ownerId, delay, tag, killed && s.scoped);
  return stops;
}

// One hit of a non-explosive bullet; the energy it costs (all of it to
// stop). *exitPoint and *outDir are where and how the bullet goes on.
float ShotSurfaceHit(ShotFlight& fl, const RayHit& hit, Vec3* exitPoint, Vec3* outDir, bool* ricochetOut,
                 SurfaceParams* paramsOut) {
  const BulletShooter& s = *fl.s;
  BulletShot& shot = *fl.shot;
  BulletPathEvent& entry = shot.path[shot.count];
  const Vec3 hitPos = shot.position;
  const Vec3 dir = shot.direction;
  // Records wait for the flight time, so a bullet at 750 that has flown 300 acts after 0.4
  // seconds. Bullets not fired by a player act at once.
  const float delay = s.playerControlled && s.muzzleVelocity > 0.0f ? shot.travelled / s.muzzleVelocity : 0.0f;
  // Taken before any exit entry raises the count, so the tag keeps pointing at the entry of this
  // hit.
  const uint32_t tag = shot.count;
  shot.hit = true;
  *exitPoint = hitPos;
  *outDir = dir;
  SurfaceParams p = SurfaceParams_Get(Bullet_SurfaceKey(hit.materialId));
  const HitPartRecord* record = hit.ownerGuid ? g_bulletTargets->HitPartRecordOf(hit.ownerGuid) : nullptr;
  // A part index that is negative or too large for the path entry is stored as no part.
  const uint32_t hitPart = hit.partIndex >= 0 && hit.partIndex < int32_t(kBulletPathNoHitPart)
                               ? uint32_t(hit.partIndex)
                               : kBulletPathNoHitPart;
  if (hit.ownerGuid) {
    BulletPathEvent_SetKind(&entry, kBulletPathEntityEntry, hitPart);
    entry.word = hit.ownerGuid;
  }
  // Set second on purpose: if a hit reports both an entity and the world, the entry is kept as a
  // surface hit.
  if (hit.worldHit) {
    BulletPathEvent_SetKind(&entry, kBulletPathSurfaceHit, kBulletPathNoHitPart);
    entry.word = hit.materialId;
  }
  // Until a probe finds a real far side, the exit is taken to be the same surface facing the other
  // way.
  RayHit exitHit = hit;
  exitHit.normal = Vec3_Scale(hit.normal, -1.0f);
  bool exited = false, ricochet = false;
  float cost = 0.0f;
  const float energy = shot.energy;
  if (s.playerControlled) {
    // The cosine between the normal and the flight: -1 is a head-on hit on a front face and values
    // near 0 are grazing ones.
    const float c = Vec3_Dot(hit.normal, dir);
    bool decided = false;
    if (record) {
      decided = true;
      // Past the headshot range a bullet that meets a character's part is turned away, without any
      // chance being drawn.
      if (hit.subObjectId != -1 && s.maxHeadshotRange >= 0.0f && shot.travelled > s.maxHeadshotRange) {
        ricochet = true;
      } else {
        if (record->firstEntry) {
          const SurfaceParams e = SurfaceParams_Get(record->firstEntry->surfaceKey);
          // The material of the first part entered sets the costs and the scatter. The ricochet
          // angles and energy factor stay those of the surface met.
          p.cost = e.cost, p.costPerUnit = e.costPerUnit, p.scatter = e.scatter;
        }
        const Vec3 recExit = ShotFromFloats(record->exitPoint);
        // A body 0.3 deep at 20 per unit with a base cost of 5 takes 11.
        cost = Vec3_Length(Vec3_Sub(recExit, hitPos)) * p.costPerUnit + p.cost;
        if (energy <= cost) {
          // The full starting energy is charged to stop a bullet. Energy does not rise in flight,
          // so this brings it to zero or below and ends the loop.
          cost = s.penetration;
        } else {
          *exitPoint = Vec3_Add(recExit, Vec3_Scale(dir, kBulletSurfaceOffset));
          exited = true;
        }
      }
    } else if (!fl.testedRicochet && s.weaponClass == 0 && c < 0.0f) {
      const float chance = Bullet_RicochetChance(c, p.minAngle, p.maxAngle);
      // A random number is drawn only when the chance lies between 0 and 1.
      ricochet = chance >= 1.0f || (chance > 0.0f && Random_Float01() < chance);
      decided = ricochet;
    }
    // Set at a character as well, so a bullet that has gone through a body no longer ricochets by
    // chance from the wall behind it.
    fl.testedRicochet = true;
    // Material flag bit 0 lets the bullet through without a probe, for the base cost and with no
    // thickness.
    if (!decided && (hit.materialFlags & 1u)) {
      *exitPoint = Vec3_Add(hitPos, Vec3_Scale(dir, kBulletSurfaceOffset));
      exited = true;
      cost = p.cost;
    } else if (!decided) {
      // Penetration: probe for the far side within what the energy buys.
      float maxDepth = p.cost > 0.0f && p.costPerUnit > 0.0f ? (energy - p.cost / 2) / (p.costPerUnit / 2) : 50.0f;
      // With energy 30, a base cost of 10 and 20 per unit, the depth is (30 - 5) / 10 = 2.5. Half
      // costs are used because the far face, not yet known, might add nothing. Free materials
      // start at the cap of 50.
      if (maxDepth > 50.0f) maxDepth = 50.0f;
      cost = s.penetration;  // stopped unless the probe says otherwise
      if (energy >= p.cost / 2 && maxDepth > 0.0f) {
        RayHit probe;
        // The probe starts just behind the front face, or it would meet that face again. Its
        // distance d is therefore short by the offset, which is added back below.
        const float d = BulletFlight_Probe(s.ownerGuid, Vec3_Add(hitPos, Vec3_Scale(dir, kBulletSurfaceOffset)), dir,
                                           maxDepth, &probe);
        const bool same = ShotIsHit(probe) && probe.ownerGuid == hit.ownerGuid && probe.worldHit == hit.worldHit;
        // A normal that points along the flight belongs to a face seen from behind, which is the
        // far side of the same body.
        if (same && ((probe.materialFlags & 1u) || Vec3_Dot(probe.normal, dir) > 0.0f)) {
          // The back face: the thickness is measured from the hit point.
          const float t = d + kBulletSurfaceOffset;
          const SurfaceParams back = SurfaceParams_Get(Bullet_SurfaceKey(probe.materialId));
          // Each face contributes half of its costs. A front of 10 and 20 per unit, a back of 6
          // and 10 per unit and a thickness of 0.2 give 30 * 0.2 * 0.5 + 3 + 5 = 11.
          const float through = (back.costPerUnit + p.costPerUnit) * t * 0.5f + (back.cost * 0.5f + p.cost * 0.5f);
          if (energy > through) {
            cost = through;
            *exitPoint = Vec3_Add(hitPos, Vec3_Scale(dir, t + kBulletSurfaceOffset));
            exitHit = probe;
            exited = true;
          }
        } else if (ShotIsHit(probe) && (!same || d > 0.0f)) {
          // The probe met something other than a back face, so the whole way is charged at the
          // front's costs. The bullet is set down short of that object, so that the next cast can
          // meet it as a hit of its own.
          const float through = d * p.costPerUnit + p.cost;
          if (energy > through) {
            cost = through;
            *exitPoint = Vec3_Add(hitPos, Vec3_Scale(dir, d - kBulletSurfaceOffset));
            exitHit = probe;
            exited = true;
          }
        }
      }
    }
    if (ricochet) {
      BulletPathEvent_SetKind(&entry, kBulletPathRicochet, BulletPathEvent_HitPart(entry));
      // Mirrors the flight about the surface: direction (0.6, -0.8, 0) on normal (0, 1, 0) has c =
      // -0.8 and leaves as (0.6, 0.8, 0). The bullet restarts slightly back along its old path, in
      // front of the face.
      Vec3 r = Vec3_Sub(dir, Vec3_Scale(hit.normal, 2.0f * c));
      Vec3_Normalize(&r);
      *outDir = r;
      *exitPoint = Vec3_Sub(hitPos, Vec3_Scale(dir, kBulletSurfaceOffset));
      // The steeper the hit, the more it costs: c = -0.8 with a factor of 10 takes 8, a graze of
      // -0.1 just 1.
      cost = -c * p.energyFactor;
      exited = false;
      shot.ricocheted = true;
    }
  }
  // Runs once the path is decided, as it needs the ricochet flag, and gets the energy from before
  // this hit's cost. When it reports a stop, the exit worked out above is cancelled.
  if (hit.ownerGuid &&
      ShotEntityHit(fl, hit, hitPos, dir, record, ricochet, energy, Bullet_SurfaceKey(hit.materialId), delay, tag)) {
    cost = s.penetration;
    exited = false;
  }
  if (exited) {
    const BulletHitEntry* lastEntry = nullptr;
    // The list runs in order, and its last element, if marked, supplies the normal and part of the
    // exit wound.
    for (const BulletHitEntry* e = record ? record->firstEntry : nullptr; e; e = e->next) lastEntry = e;
    Vec3 exitNormal = exitHit.normal;
    uint32_t exitPart = kBulletPathNoHitPart;
    if (lastEntry && lastEntry->marked) {
      exitNormal = ShotFromFloats(lastEntry->normal);
      if (lastEntry->hitPart >= 0 && lastEntry->hitPart < int32_t(kBulletPathNoHitPart))
        exitPart = uint32_t(lastEntry->hitPart);
    }
    if (hit.ownerGuid) {
      ShotSendExit(s, fl.shotId, *exitPoint, Vec3_Scale(dir, -1.0f), exitNormal, s.exitKey, hit.ownerGuid,
               ShotImpactType(Bullet_SurfaceKey(exitHit.materialId), record != nullptr, hit.subObjectId, shot.headshot, false), delay, tag);
      // A full path drops the exit entry, though its record has already been sent. One place is
      // kept free because the array ends at kBulletPathMax - 1.
      if (shot.count < kBulletPathMax - 1) {
        BulletPathEvent& e = shot.path[++shot.count];
        BulletPathEvent_SetKind(&e, kBulletPathEntityExit, exitPart);
        e.word = hit.ownerGuid;
        e.position = *exitPoint;
        e.direction = exitNormal;
      }
    }
  }
  // A silenced shot raises no stimulus for the AI.
  if (AiService* ai = AiService_Get(); ai && !s.silenced)
    ai->AIStimulus_Post(s.ownerId, hitPos, s.weaponClass == 0 ? 65539u : 3u, 10.0f);
  if (hit.worldHit) {
    ShotSendImpact(s, hitPos, dir, hit.normal, ricochet ? s.ricochetKey : s.hitKey, hit.materialId, hit.materialFlags,
               delay, tag);
    // The entry is reached by its tag because count may by now point at an exit entry.
    shot.path[tag].direction = hit.normal;
    if (exited) {
      ShotSendImpact(s, *exitPoint, Vec3_Scale(dir, -1.0f), exitHit.normal, s.exitKey, exitHit.materialId,
                 exitHit.materialFlags, delay, tag);
      if (shot.count < kBulletPathMax - 1) {
        BulletPathEvent& e = shot.path[++shot.count];
        BulletPathEvent_SetKind(&e, kBulletPathSurfaceExit, kBulletPathNoHitPart);
        e.word = exitHit.materialId;
        e.position = *exitPoint;
        e.direction = exitHit.normal;
      }
    }
  }
  *ricochetOut = ricochet;
  *paramsOut = p;
  // Other bullets pay nothing here; Bullet_Simulate ends them at their first hit instead.
  return s.playerControlled ? cost : 0.0f;
}

// An explosive round: one area request at once, one impact record held by
// the flight time; the bullet ends.
void ShotExplosiveHit(ShotFlight& fl, const RayHit& hit) {
  const BulletShooter& s = *fl.s;
  BulletShot& shot = *fl.shot;
  AreaDamageRequest a;
  // The explosion's own amount and impulse take the place of the bullet's. The owner is set to the
  // shooter, which ShotBase leaves empty.
  a.base = ShotBase(s, fl.shotId, s.explosion[0]);
  a.base.owner = s.ownerId;
  a.impulse = s.explosion[1];
  a.innerRadius = s.radialNear;
  a.outerRadius = s.radialFar;
  a.flag3 = 1;
  ShotSetVec(a.centre, shot.position);
  CombatTrace_RoundBurst(s.ownerGuid, s.itemKey, shot.position, s.radialNear, s.radialFar);
  ShotObserve(kDamageFamilyArea, &a, 0.0f, 0);
  if (s.reports) AreaDamage_Send(a, s.ownerId, 0.0f, 0);
  const float delay = s.muzzleVelocity > 0.0f ? shot.travelled / s.muzzleVelocity : 0.0f;
  ShotSendImpact(s, shot.position, shot.direction, hit.normal, s.hitKey, hit.materialId, hit.materialFlags, delay,
             shot.count);
  shot.hit = true;
  // Zero energy is what makes the loop in Bullet_Simulate stop after this hit.
  shot.energy = 0.0f;
}

}  // namespace

// Passing null puts the default object back, so the pointer stays valid. The installed object is
// merely borrowed and has to outlive its use.
void BulletTargets_Install(BulletTargets* targets) { g_bulletTargets = targets ? targets : &g_bulletNullTargets; }
BulletTargets* BulletTargets_Get() { return g_bulletTargets; }
void Bullet_SetRecordObserver(BulletRecordObserver observer) { g_bulletRecordObserver = observer; }

// The outputs double as defaults: an attribute that is missing keeps the caller's value, so every
// pointer passed must hold a set value. Null pointers are skipped, and a key without a blueprint
// changes nothing.
void SurfaceParams_Read(uint32_t key, float* cost, float* costPerUnit, float* energyFactor, float* minAngle,
                        float* maxAngle, float* scatter) {
  const AttribSet* b = key ? Blueprint_FindProperty(kSurfaceParamsClass, key) : nullptr;
  if (!b) return;
  if (cost) *cost = AttribSet_GetFloat(b, 0xD47D6827u, *cost);
  if (costPerUnit) *costPerUnit = AttribSet_GetFloat(b, 0x85137739u, *costPerUnit);
  if (energyFactor) *energyFactor = AttribSet_GetFloat(b, 0x0AA831F4u, *energyFactor);
  // The blueprint stores degrees and the code works in radians. The default is turned into degrees
  // for the lookup and the result back: 30 becomes about 0.5236.
  if (minAngle) *minAngle = AttribSet_GetFloat(b, 0xB17780DFu, *minAngle / kBulletDegToRad) * kBulletDegToRad;
  if (maxAngle) *maxAngle = AttribSet_GetFloat(b, 0x1B561D0Du, *maxAngle / kBulletDegToRad) * kBulletDegToRad;
  if (scatter) *scatter = AttribSet_GetFloat(b, 0xB7FB44E1u, *scatter);
}

uint32_t Bullet_SurfaceKey(uint32_t materialId) {
  if (materialId == 0) return 0;
  GameEntitiesContacts* s = GameEntitiesContacts_Get();
  // The first answer wins: the material's own value, then the world's default, then the material
  // id if a surface blueprint exists under it. Zero stands for no surface parameters.
  if (const uint32_t own = s->Material_PhysObjectValue(materialId)) return own;
  if (const uint32_t world = s->DefaultPhysObjectValue()) return world;
  return Blueprint_FindProperty(kSurfaceParamsClass, materialId) ? materialId : 0;
}

SurfaceParams SurfaceParams_Get(uint32_t key) {
  SurfaceParams p;
  SurfaceParams_Read(key, &p.cost, &p.costPerUnit, &p.energyFactor, &p.minAngle, &p.maxAngle, &p.scatter);
  return p;
}

// The angle is measured from the normal, so 0 is head-on. With limits of 45 and 75 degrees, c =
// -0.5 is 60 degrees and gives (60 - 45) / 30 = 0.5. A bullet moving away from the face gets 0.
float Bullet_RicochetChance(float c, float minAngle, float maxAngle) {
  if (!(c < 0.0f)) return 0.0f;
  // Rounding can push the cosine slightly past 1, where acos would give NaN, so it is clamped.
  const float angle = std::acos(c < -1.0f ? 1.0f : -c > 1.0f ? 1.0f : -c);
  if (angle > maxAngle) return 1.0f;
  if (!(angle > minAngle) || !(maxAngle > minAngle)) return 0.0f;
  return (angle - minAngle) / (maxAngle - minAngle);
}

// Tests the distance of a point from the line of the bullet. From a hit at the origin towards (1,
// 0, 0), the point (0.5, 0.1, 0) has t = 0.5 and lies 0.1 off the line.
bool Bullet_LinePassesWithin(const Vec3& hit, const Vec3& exit, const Vec3& point, float radius) {
  const Vec3 v = Vec3_Sub(point, hit);
  if (Vec3_Length(v) <= radius) return true;
  Vec3 d = Vec3_Sub(exit, hit);
  if (!(Vec3_Normalize(&d) > 0.0f)) return false;
  const float t = Vec3_Dot(v, d);
  // Points behind the hit are refused, but t has no upper limit, so a point beyond the exit can
  // still count.
  return t >= 0.0f && Vec3_Length(Vec3_Sub(v, Vec3_Scale(d, t))) <= radius;
}

// The factor runs in straight lines between the points, beginning at 1 for distance 0. If the
// first point is 100 with factor 1.5, a distance of 50 gives 1.25. Past the fifth point the last
// factor holds.
float BulletScore_DistanceFactor(const ScoringSettings& s, float distance) {
  float d0 = 0.0f, f0 = 1.0f;
  for (uint32_t i = 0; i < 5; ++i) {
    const float d1 = s.distancePoints[i], f1 = s.scoreFactors[i];
    // Two points at the same distance would divide by zero, so the later factor is taken directly.
    if (distance <= d1) return d1 > d0 ? f0 + (f1 - f0) * (distance - d0) / (d1 - d0) : f1;
    d0 = d1, f0 = f1;
  }
  return s.scoreFactors[4];
}

float BulletShot_Score(const BulletShooter& s, const BulletShot& shot, int32_t streak) {
  const ScoringSettings& ss = ScoringSettings_Get();
  const int32_t capped = streak < ss.streakCap ? streak : ss.streakCap;
  // The first kill adds nothing: with a factor of 0.5, three kills give 2 * 0.5 + 1 = 2.
  const float multiKill = shot.kills > 0 ? float(shot.kills - 1) * ss.multiKillFactor + 1.0f : 1.0f;
  return (float(capped) * ss.streakFactor + 1.0f) * shot.scoreSum * s.scoreMultiplier *
         Difficulty_GetScoreMultiplier() * multiKill;
}

void ShotSummary_Payload(const BulletShooter& s, const BulletShot& shot, float score, uint8_t out[kShotSummarySize]) {
  std::memset(out, 0, kShotSummarySize);
  // Lower-spine hits and a living victim's item hit are taken off the character kills. The
  // comparison on the next line keeps the unsigned difference from wrapping below zero.
  const uint32_t less = shot.spine01Hits + (shot.itemHitLiving ? 1u : 0u);
  const uint32_t counted = shot.characterKills > less ? shot.characterKills - less : 0;
  // The two zeros hold places: bytes 8 to 15 are then overwritten with the score and the distance
  // term, as raw float bits. The seven words end at byte 28, where the flags begin.
  const uint32_t words[7] = {shot.victim, s.shotTag & 0xFFFFu, 0, 0, shot.kills, counted, uint32_t(s.weaponKind)};
  std::memcpy(out, words, sizeof words);
  std::memcpy(out + 8, &score, 4);
  std::memcpy(out + 12, &shot.killDistanceTerm, 4);
  out[28] = s.scoped ? 1 : 0;
  out[29] = shot.headshot ? 1 : 0;
  out[30] = shot.bulletCamStarted ? 1 : 0;
  out[32] = shot.itemHit ? 1 : 0;
}

// The event hash and the value travel as eight bytes to the entity itself. When no message can be
// allocated, the event is dropped without notice.
void StatEvent_Post(uint32_t entity, uint32_t eventHash, int32_t value, float delay, uint32_t tag) {
  uint8_t payload[8];
  std::memcpy(payload, &eventHash, 4);
  std::memcpy(payload + 4, &value, 4);
  if (NetMessage* m = NetMessage_Alloc(kMsgStatEvent, sizeof payload, 0, payload)) {
    m->destination = entity;
    m->target = entity;
    DelayedMessages_Post(m, delay, tag);
  }
}

void BulletShot_Finish(const BulletShooter& s, const BulletShot& shot, WeaponHolder* holder) {
  if (s.playerControlled) {
    if (s.scoped) {
      Stats_Add(kStatsScopedShots, 1);
      const float flight = s.muzzleVelocity > 0.0f ? shot.travelled / s.muzzleVelocity : 0.0f;
      // Sent for every scoped shot, with the value 0 when no character was killed.
      StatEvent_Post(s.ownerId, kStatEventScopedShot, int32_t(shot.characterKills), flight, shot.count);
    }
    // A missed shot is one that met no entity; hitting a wall still counts as a miss.
    if (!shot.entityHit) EventRegistry_FireValue(kHookShotMissed, s.scoped ? 1 : 0);
  }
  // The owner character's auxiliary float (a turret's user's).
  WeaponHolder* owner = g_bulletTargets->HolderOf(s.ownerId);
  if (!owner) owner = holder;
  // A negative value means that nothing is to be added.
  if (owner && s.endOfShotValue >= 0.0f) owner->shotAuxiliary += s.endOfShotValue;
  if (!holder) return;
  // A miss ends the streak and a kill lengthens it; hitting an entity without killing leaves it as
  // it was.
  if (!shot.entityHit) holder->shotStreak = 0;
  else if (shot.kills > 0) ++holder->shotStreak;
}

// The result says whether the HUD was given the shot's score, not whether a camera started: false
// can be returned after the camera has been started. The shot's kills and key may be changed on
// the way.
bool BulletShot_DecideBulletCam(const BulletShooter& s, BulletShot* shot, float shotScore) {
  GameMultiplayerBulletCam* mp = GameMultiplayerBulletCam_Get();
  // Game type 1 shows the shot everywhere once the mode's kills are enough.
  if (GameType_Current() == 1 && GameMultiplayerScores_Get()->Mode_KillCountReached()) shot->bulletCamPriority = true;
  if (!shot->candidateKey || !GamePlayerManager_Get()->LocalPlayerManagerExists()) return false;
  const ScoringSettings& ss = ScoringSettings_Get();
  const float multiKill = shot->kills > 0 ? float(shot->kills - 1) * ss.multiKillFactor + 1.0f : 1.0f;
  // Unlike BulletShot_Score, this leaves out the streak and the difficulty and applies the
  // camera's ramp instead.
  float score = shot->scoreSum * s.scoreMultiplier * multiKill * mp->PlayerManager_BulletCamRamp();
  const AttribSet* rules = Blueprint_FindProperty(kBulletCamRuleClass, shot->candidateKey);
  const bool ignoreThreshold = rules && AttribSet_GetBool(rules, kBulletCamIgnoreScoreThreshold, false);
  const bool needsNearby = rules && AttribSet_GetBool(rules, kBulletCamNeedsNearbyKills, false);
  const float radius = rules ? AttribSet_GetFloat(rules, kBulletCamCheckRadius, 0.0f) : 0.0f;
  uint32_t nearbyKills = 0;
  // A positive radius implies that rules was found, so the lookup inside needs no test of its own.
  if (radius > 0.0f) {
    uint32_t characters = 0, vehicles = 0;
    float sum = 0.0f;
    g_bulletTargets->CountNearby(shot->candidatePosition, radius, shot->candidateGuid,
                                 AttribSet_GetBool(rules, kBulletCamAdmitTanks, false), &characters, &vehicles, &sum);
    // Nearby bodies count only if they bring a score. They raise shot->kills after the multi-kill
    // factor was computed, so that factor does not include them.
    if (sum > 0.0f) {
      nearbyKills = characters + vehicles;
      shot->kills += nearbyKills;
      score += sum;
    }
  }
  if (needsNearby && nearbyKills == 0) return false;
  if (!mp->PlayerManager_ShouldStartBulletCam(0, score, shot->firstKilled, ignoreThreshold)) return false;
  if (shot->scoredKills > 0) {
    const AttribSet* victim = g_bulletTargets->Blueprint(shot->firstKilled);
    // One, two, and three or more scored kills choose the first, second and third key of the first
    // victim's blueprint. A missing key leaves the candidate's own in place.
    const uint32_t which = shot->scoredKills == 1 ? 0 : shot->scoredKills == 2 ? 1 : 2;
    if (const uint32_t replaced = victim ? AttribSet_GetHash(victim, kBulletCamKillKeys[which], 0) : 0)
      shot->candidateKey = replaced;
  }
  if (s.localPlayer && GameMultiplayerServerSettings_Get()->ServerSettings_BulletCam())
    mp->PlayerManager_StartBulletCam(0, s.sourceBody, shot->path, shot->count, s.ownerId, s.shotTag,
                                     shot->candidateKey, score, shot->bulletCamPriority);
  if (!s.localPlayer || !(GameType_IsSinglePlayer() || GameType_Current() <= kGameTypeLastCoop)) return false;
  HudLastShot* hud = HudLastShot_Get();
  // Lower-spine hits are taken off, and the comparison keeps the unsigned result from going below
  // zero.
  hud->LastShot_SetKillCount(shot->characterKills > shot->spine01Hits ? shot->characterKills - shot->spine01Hits : 0);
  if (!mp->PlayerManager_BulletCamBelowLimit() || shot->kills == 0) return false;
  // The local shooter's player id is the local player manager's; the HUD
  // rounds the score to the step itself.
  hud->LastShot_SetShot(GamePlayerLocal_Get()->LocalPlayerEntityId(), s.shotTag, shotScore);
  return true;
}

void BulletItemHit_Payload(uint32_t slotId, uint32_t itemId, uint8_t out[8]) {
  std::memcpy(out, &slotId, 4);
  std::memcpy(out + 4, &itemId, 4);
}

BulletShot::BulletShot() {
  for (BulletPathEvent& e : path) BulletPathEvent_Construct(&e);
}
BulletShot::~BulletShot() { BulletShot_Release(this); }
void BulletShot_Release(BulletShot* shot) {
  for (BulletPathEvent& e : shot->path) BulletPathEvent_Destroy(&e);
}

// Flies one bullet to its end, a step or a hit at a time. Only the first path entry, the count and
// the motion state are set here; kills, flags and candidate keep what the shot already holds, so
// it should come in freshly constructed.
void Bullet_Simulate(const BulletShooter& s, const Vec3& muzzle, const Vec3& direction, BulletShot* shot) {
  ShotFlight fl{&s, shot, uint16_t(s.shotTag & 0xFFFFu)};
  BulletPathEvent_SetKind(&shot->path[0], kBulletPathMuzzle, kBulletPathNoHitPart);
  shot->path[0].position = muzzle;
  shot->path[0].direction = direction;
  shot->count = 1;
  shot->position = muzzle;
  shot->direction = direction;
  shot->speed = s.muzzleVelocity;
  shot->energy = s.penetration;
  shot->travelled = 0.0f;
  BulletFlightSource src;
  src.ownerGuid = s.ownerGuid;
  src.passGuid = s.passGuid;
  src.hasAmmoDefinition = s.hasAmmoDefinition;
  src.windFactor = s.windFactor;
  src.gravity = s.gravity;
  const BulletFlightRules rules = BulletFlight_CurrentRules();
  const float range = Firearm_GetMaxRange(uint32_t(s.weaponClass));
  // Bodies answer the casts where they will be when the bullet reaches them.
  const BodyRayLeadScope lead(muzzle, s.muzzleVelocity, s.ownerGuid);
  bool hitSomething = false;
  for (;;) {
    RayHit hit;
    const float step = BulletFlight_NextStep(shot->travelled, range, s.playerControlled);
    // The step moves position and direction in place and returns the length flown. Speed is
    // followed for a player's bullet alone.
    shot->travelled += Bullet_StepWithRules(src, rules, &shot->position, &shot->direction, step,
                                            s.playerControlled ? &shot->speed : nullptr, &hit);
    // Stored before the hit is handled, because the hit code reads its position from this entry.
    shot->path[shot->count].position = shot->position;
    hitSomething = ShotIsHit(hit);
    if (hit.worldHit) CombatTrace_WorldHit(s.ownerGuid, shot->position);
    if (hitSomething && s.explosive) {
      ShotExplosiveHit(fl, hit);
    } else if (hitSomething) {
      Vec3 exitPoint, outDir;
      bool ricochet = false;
      SurfaceParams p;
      const float cost = ShotSurfaceHit(fl, hit, &exitPoint, &outDir, &ricochet, &p);
      // The way through a body or wall counts as distance flown, so it affects range, delay and
      // score.
      shot->travelled += Vec3_Length(Vec3_Sub(exitPoint, shot->position));
      shot->position = exitPoint;
      shot->direction = outDir;
      if (cost > 0.0f) {
        if (p.scatter != 0.0f) {
          float r[3];
          Random_UnitVector(r, nullptr);
          Vec3 rv{r[0], r[1], r[2]};
          // The random vector is turned to the side the bullet leaves towards: the face's front
          // after a ricochet, the way ahead otherwise.
          if (Vec3_Dot(rv, ricochet ? hit.normal : outDir) < 0.0f) rv = Vec3_Scale(rv, -1.0f);
          if (rv.y < 0.0f) rv.y *= 0.1f;
          // The old direction is weighted by the energy before the cost. With energy 40, cost 10
          // and scatter 0.5, the random part weighs 5 against 40 and turns the bullet by about 7
          // degrees at most.
          Vec3 d = Vec3_Add(Vec3_Scale(shot->direction, shot->energy), Vec3_Scale(rv, p.scatter * cost));
          if (Vec3_Normalize(&d) > 0.0f) shot->direction = d;
        }
        // The speed is worked out from the energy before and after, so the energy itself is
        // replaced last.
        const float after = shot->energy - cost;
        shot->speed = BulletFlight_SpeedAfterPass(shot->speed, shot->energy, after);
        shot->energy = after;
      }
    }
    ++shot->count;
    // The count test keeps the next pass inside the path array. Otherwise the flight ends at the
    // first hit of a bullet not fired by a player, when the energy is spent, or at the weapon's
    // range.
    if (shot->count > kBulletPathMax - 1 || (!s.playerControlled && hitSomething) || shot->energy <= 0.0f ||
        shot->travelled >= range)
      break;
  }
}
