// What a fired bullet does at the surfaces and bodies it meets: explosive
// rounds, ricochets, pass-through and penetration, the impact, exit, area
// and damage records of every hit (held by the flight time to the hit and
// tagged with the hit's path index), damage with its scales, instant kills
// and kills, the shot's score and its trace and trail.
//
//   BulletShooter s = BulletShooter_FromFirearm(firearm);   // or built by hand
//   BulletShot shot;
//   Bullet_Simulate(s, muzzle, direction, &shot);           // to rest
//   use(shot.path, shot.count);
//   BulletShot_Release(&shot);                               // frees the hit details
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"
#include "game/flow/game_message_kinds.h"
#include "game/weapons/damage/bullet_path.h"

class Firearm;
struct AttribSet;
struct HitPartRecord;
struct ScoringSettings;
struct WeaponHolder;

// Surface-parameter blueprints (class) and their properties.
constexpr uint32_t kSurfaceParamsClass = 0xAC705D67u;
constexpr uint32_t kAmmoTypeIsExplosive = 0xE2AF55FBu;
constexpr uint32_t kDamageTypeScoped = 0x9C83BF41u;
constexpr uint32_t kImpactBody = 0x002E39A2u;      // "body"
constexpr uint32_t kImpactHeadshot = 0xBD8CB8DAu;  // "headshot"
constexpr uint32_t kImpactFatal = 0x05CB3504u;     // "Fatal"
constexpr uint32_t kImpactOther = 0x062FAB07u;
constexpr uint32_t kMsgItemHit = kGameMsgItemEmptied;
constexpr uint32_t kStatEventGrenadeShot = 0x8E1F9148u;  // "GrenadeShot"
// Weak spots and tanks: the damage types of a weak-spot hit (scoped or
// not), the tank's statistic event, its hatch part, its bullet-camera key
// and its score in the tank's blueprint.
constexpr uint32_t kDamageTypeWeakSpotScoped = 0x6B9A27BAu;
constexpr uint32_t kDamageTypeWeakSpot = 0x3B20F7B1u;
constexpr uint32_t kStatEventTankWeakSpot = 0x1ABE3CFEu;
constexpr uint32_t kTankHatchPart = 0x5841BB6Bu;
constexpr uint32_t kTankBulletCamKey = 0x05400FEEu;
constexpr uint32_t kTankScore = 0x2788F062u;
// The statistics of a scoped player kill: a moving victim, a tagged victim
// (its entry's flag clear, or set in game type 3), a headshot after a
// ricochet and a kill by an owner with status bit 0.
constexpr int32_t kStatsMovingKills = 24;
constexpr int32_t kStatsTaggedKills = 33;
constexpr int32_t kStatsTaggedKillsFlagged = 25;
constexpr uint32_t kStatEventRicochetHeadshot = 0x9D869B15u;
constexpr uint32_t kStatEventStatusKill = 0xA9A20669u;
constexpr uint32_t kStatEventItemShot = 0x664C29C9u;
constexpr float kInstantKillDamage = 1023.0f;

struct SurfaceParams {
  float cost = 20.0f;
  float costPerUnit = 100.0f;
  float energyFactor = 1.0f;
  float minAngle = 0.5f;  // radians
  float maxAngle = 1.0f;
  float scatter = 0.3f;
};
// Each output (may be null) is written only when the surface blueprint of
// the key has the property; angles are read in degrees.
void SurfaceParams_Read(uint32_t key, float* cost, float* costPerUnit, float* energyFactor, float* minAngle,
                        float* maxAngle, float* scatter);
SurfaceParams SurfaceParams_Get(uint32_t key);
// The surface-parameter key of a struck material (0: none, so the defaults
// and the body or other impact type): the material's contact-effect table,
// else the world's default table; without the game's answers, a surface
// blueprint filed under the material's id.
uint32_t Bullet_SurfaceKey(uint32_t materialId);

// Everything the simulation needs of the firearm and its owner.
struct BulletShooter {
  Firearm* firearm = nullptr;  // may be null (tests)
  uint32_t ownerGuid = kEntityGuidNone;    // the ray ignores it
  uint32_t ownerId = kEntityGuidNone;      // the records' instigator (a turret's user)
  uint32_t passGuid = kEntityGuidNone;     // the ray passes it too (a turret's gunner)
  bool playerControlled = false;
  bool scoped = false;  // the local player fired a rifle through the scope
  bool silenced = false;
  int32_t weaponClass = 2;
  int32_t weaponKind = 1;
  uint32_t itemKey = 0;
  uint32_t damageType = 0;
  bool explosive = false;
  float penetration = 0.0f;
  float muzzleVelocity = 300.0f;
  float damage = 50.0f;
  float damageFactor = 1.0f;
  // The ammunition's push at a hit (its definition's impulse strength).
  float impulse = 0.0f;
  float maxHeadshotRange = 0.0f;
  // The radii of the instant-kill areas around the upper and lower spine.
  float spine02Radius = 0.15f, spine01Radius = 0.15f;
  float explosion[2] = {};
  float radialNear = 0.0f, radialFar = 0.0f;
  uint32_t hitKey = 0, ricochetKey = 0, exitKey = 0;
  bool hasAmmoDefinition = false;
  float windFactor = 0.0f, gravity = 10.0f;
  uint32_t trailEffect = 0, trailEffect2 = 0;
  float scoreMultiplier = 1.0f;
  // The firearm's end-of-shot value (below 0: none to add).
  float endOfShotValue = -1.0f;
  // Near-miss radii: other characters, and those answering their second
  // control query (B).
  float nearMissRadius = 3.0f, nearMissRadiusB = 3.0f;
  // The shot id's full tag (the delayed queue's) and the 16 bits the
  // records carry; 0 for shots that are not player-owned.
  uint32_t shotTag = 0;
  // The bullet camera: "Corvane.Weapon.EnableBulletCam", the shooter is the
  // local player with a character, and the body whose player camera the
  // director takes its settings from.
  bool bulletCamEnabled = false;
  bool localPlayer = false;
  uint32_t sourceBody = kEntityGuidNone;
  // The shot's records (damage, impacts, exits, area damage, the trace) go
  // to the other machines: not from a network client for a shooter it does
  // not own (the host's copy of that shot reports it; the host would
  // refuse or repeat this one).
  bool reports = true;
};
// From the firearm, its holder and its ammunition definition; a player-
// owned shot draws its tag from the delayed queue.
BulletShooter BulletShooter_FromFirearm(Firearm* firearm);

struct BulletShot {
  BulletPathEvent path[kBulletPathMax];
  uint32_t count = 0;
  float travelled = 0.0f;
  float energy = 0.0f;
  float speed = 0.0f;
  Vec3 position{0, 0, 0};
  Vec3 direction{0, 0, 0};
  bool hit = false;
  bool ricocheted = false;
  uint32_t kills = 0;
  uint32_t characterKills = 0;
  float scoreSum = 0.0f;
  float killDistanceTerm = 0.0f;
  uint32_t firstKilled = 0, lastKilled = 0;
  bool headshot = false;
  bool spine02Hit = false, spine01Hit = false;  // the instant-kill areas
  uint32_t spine01Hits = 0;
  bool itemHit = false;
  bool itemHitLiving = false;  // the item hung on a living victim
  bool entityHit = false;  // some body was hit
  uint32_t victim = 0;  // the character hit before any character was killed
  // The bullet-camera candidate: the best distance so far, where and which
  // body, its rule key (0: none pending), the priority flag (shown on other
  // machines too) and the kills scored while a key was pending.
  float candidateBest = 1e30f;
  Vec3 candidatePosition{0, 0, 0};
  uint32_t candidateGuid = 0;
  uint32_t candidateKey = 0;
  bool bulletCamPriority = false;
  uint32_t scoredKills = 0;
  bool bulletCamStarted = false;  // the summary's byte
  BulletShot();
  ~BulletShot();
  BulletShot(const BulletShot&) = delete;
  BulletShot& operator=(const BulletShot&) = delete;
};
void BulletShot_Release(BulletShot* shot);

// Flies the bullet from the muzzle along the unit direction until it
// rests, sending every record of its hits.
void Bullet_Simulate(const BulletShooter& shooter, const Vec3& muzzle, const Vec3& direction, BulletShot* shot);

// The world a bullet meets beyond the collision it is cast against: the
// hit-part record a character's ray test filled this frame, health,
// teams, kills and motion. The null default knows no bodies.
class BulletTargets {
 public:
  virtual ~BulletTargets() = default;
  virtual const HitPartRecord* HitPartRecordOf(uint32_t /*guid*/) { return nullptr; }
  virtual float Health(uint32_t /*guid*/) { return 0.0f; }
  virtual bool IsEnemy(uint32_t /*shooter*/, uint32_t /*guid*/) { return true; }
  // Kills the character; false when it could not be killed.
  virtual bool Kill(uint32_t /*guid*/) { return false; }
  virtual float Score(uint32_t /*guid*/) { return 0.0f; }
  virtual Vec3 Velocity(uint32_t /*guid*/) { return Vec3{0, 0, 0}; }
  virtual WeaponHolder* HolderOf(uint32_t /*guid*/) { return nullptr; }
  // A bone's world position on the body; false without it.
  virtual bool BonePosition(uint32_t /*guid*/, uint32_t /*bone*/, Vec3* /*out*/) { return false; }
  // The character's blueprint value that allows the lower-spine kill
  // (above 0.001 allows it).
  virtual float LowerSpineTuning(uint32_t /*guid*/) { return 100.0f; }
  // The characters a finished shot may have passed (the shooter left out):
  // GUID, eyes and the second control query; the number written.
  struct NearMissCandidate {
    uint32_t guid;
    Vec3 eyes;
    bool controlQueryB;
  };
  virtual uint32_t NearMissCandidates(uint32_t /*ownerGuid*/, NearMissCandidate* /*out*/, uint32_t /*max*/) {
    return 0;
  }
  // ---- the bullet camera's questions of a body hit: its bullet-camera
  // rule key (its own, else its blueprint's `BulletCamBlueprint`; 0 none),
  // its blueprint's attribute set, its position, the last point its ray
  // test hit (false: none recorded) and whether its collision box swept
  // from a point with its transform reports a hit.
  // ---- what a hit's damage, kill and statistics ask of the body: the
  // scale of its armour class for a damage type (1 by default), whether
  // the model part of a sub-part is weak (its weak-spot query), whether it
  // is a tank and a tank not yet destroyed, the victim's movement level and
  // the owner character's status bit 0.
  virtual float ArmourScale(uint32_t /*guid*/, uint32_t /*damageType*/) { return 1.0f; }
  virtual bool WeakSpot(uint32_t /*guid*/, int32_t /*subPart*/) { return false; }
  virtual bool IsTank(uint32_t /*guid*/) { return false; }
  // A vehicle body (the vehicles' registry holds it).
  virtual bool IsVehicle(uint32_t /*guid*/) { return false; }
  virtual bool TankIntact(uint32_t /*guid*/) { return false; }
  virtual int32_t MovementLevel(uint32_t /*guid*/) { return 0; }
  virtual bool OwnerStatusBit0(uint32_t /*ownerId*/) { return false; }
  // The character's player id (999 none), its second control query, and
  // a container's block under a sub-part with the damage that breaks it
  // (false: no such container block).
  virtual uint32_t PlayerId(uint32_t /*guid*/) { return 999; }
  virtual bool ControlQueryB(uint32_t /*guid*/) { return false; }
  // The body answers its kill-count query (its kills raise the mode's count).
  virtual bool CountsForMode(uint32_t /*guid*/) { return false; }
  virtual bool ContainerBlockThreshold(uint32_t /*guid*/, int32_t /*subPart*/, float* /*threshold*/) { return false; }
  virtual uint32_t BulletCamKey(uint32_t /*guid*/) { return 0; }
  virtual const AttribSet* Blueprint(uint32_t /*guid*/) { return nullptr; }
  virtual bool Position(uint32_t /*guid*/, Vec3* /*out*/) { return false; }
  virtual bool LastRayHit(uint32_t /*guid*/, Vec3* /*out*/) { return false; }
  virtual bool SweepHits(uint32_t /*guid*/, const Vec3& /*from*/) { return false; }
  // The live characters and vehicles around a point whose blueprint
  // scores add up (the candidate left out; tanks when admitted): their
  // counts and score sum.
  virtual void CountNearby(const Vec3& /*centre*/, float /*radius*/, uint32_t /*ignore*/, bool /*admitTanks*/,
                           uint32_t* /*characters*/, uint32_t* /*vehicles*/, float* /*scoreSum*/) {}
};
void BulletTargets_Install(BulletTargets* targets);  // null: the default
BulletTargets* BulletTargets_Get();

// Sees every record a bullet sends (the damage family's kind, the record,
// its delay and tag) before it is posted; tests and tools. Null: none.
using BulletRecordObserver = void (*)(uint32_t kind, const void* record, float delay, uint32_t tag);
void Bullet_SetRecordObserver(BulletRecordObserver observer);

// The bones of the instant-kill areas.
constexpr uint32_t kBoneSpine02 = 0x888689A5u;
constexpr uint32_t kBoneSpine01 = 0x888689A4u;
// Whether the bullet line from the hit toward the exit point passes within
// the radius of a point: the point is not behind the hit and lies within
// the radius of the line, or lies within it of the hit.
bool Bullet_LinePassesWithin(const Vec3& hit, const Vec3& exit, const Vec3& point, float radius);

// The score factor of a distance: linear through (0, 1), (d0, f0) ..
// (d4, f4), f4 beyond.
float BulletScore_DistanceFactor(const ScoringSettings& s, float distance);
// The probability of a ricochet at the angle between the reversed
// direction and the normal for c = dot(normal, direction): 0 unless c < 0,
// 1 above the maximum, linear between the limits. The dot is clamped into
// [-1, 1] before its arc cosine.
float Bullet_RicochetChance(float c, float minAngle, float maxAngle);

// A statistic event for the entity's player: message 140 with {event hash,
// value} posted through the delayed queue (delay and tag as the hit's).
constexpr uint32_t kMsgStatEvent = 140;
void StatEvent_Post(uint32_t entity, uint32_t eventHash, int32_t value, float delay, uint32_t tag);
// The shot-end hooks of the game's event table: fire (with the weapon kind)
// and miss (with the scoped flag), and the statistic event of a scoped shot.
constexpr uint32_t kHookUseWeapon = 0x1D110663u;
constexpr uint32_t kHookShotMissed = 0xF2FAF815u;
constexpr uint32_t kStatEventScopedShot = 0xB4D1595Du;
constexpr int32_t kStatsScopedShots = 3;
// The end of a shot for its owner: statistics of a scoped player shot, the
// miss hook when no entity was hit, and the holder's streak (up after a
// kill, 0 after a shot that hit no entity).
void BulletShot_Finish(const BulletShooter& s, const BulletShot& shot, WeaponHolder* holder);

// The bullet camera's rule blueprint (class "BulletCam") and the rule
// properties the firing code reads.
constexpr uint32_t kBulletCamRuleClass = 0x4B4DE38Du;
constexpr uint32_t kBulletCamShotMinDistance = 0x6512250Du;
constexpr uint32_t kBulletCamPriorityRule = 0xB93A8DA4u;
constexpr uint32_t kBulletCamIgnoreScoreThreshold = 0x73D1506Bu;
constexpr uint32_t kBulletCamNeedsNearbyKills = 0x9F584690u;
constexpr uint32_t kBulletCamCheckRadius = 0x61A46B9Au;
constexpr uint32_t kBulletCamAdmitTanks = 0xB5E576D6u;
// The victim blueprint's replacement rule keys for one, two and more kills.
constexpr uint32_t kBulletCamKillKeys[3] = {0x3713292Bu, 0x38C801CAu, 0xA8031C76u};
// The end of a shot's bullet-camera decision: the candidate's rules, the
// bodies scoring around it, the player manager's verdict, the key replaced
// by the first killed victim's for the kill count, and the start; then the
// HUD's last-shot values (the shot's score shown rounded to the score
// step). True when the shot counts as bullet camera started (the
// summary's byte).
bool BulletShot_DecideBulletCam(const BulletShooter& s, BulletShot* shot, float shotScore);

// The 8-byte payload of message 32854 telling a victim's holder that its
// item was shot: {slot id, item id}.
void BulletItemHit_Payload(uint32_t slotId, uint32_t itemId, uint8_t out[8]);

// The shot's score: (min(streak, cap) x streak factor + 1) x score sum x
// the firearm's and the difficulty's multipliers x the multi-kill term.
float BulletShot_Score(const BulletShooter& s, const BulletShot& shot, int32_t streak);
// Message 32893 to the owner: the 36-byte summary of a player's shot.
constexpr uint32_t kMsgShotSummary = kGameMsgShotSummary;
constexpr uint32_t kShotSummarySize = 36;
void ShotSummary_Payload(const BulletShooter& s, const BulletShot& shot, float score, uint8_t out[kShotSummarySize]);

// Near misses: the point of the path closest to a character's eyes. Walks
// the segments until one ends in an entity entry of this character or lies
// wholly behind the eyes; for a character answering its second control
// query the point takes the eyes' height and, within 0.5 of them across,
// is moved 2 units along the segment toward its middle. False when the
// last segment looked at hits the character or the best distance is not
// below the radius.
constexpr uint32_t kMsgNearMiss = kGameMsgNearMiss;
constexpr uint32_t kNearMissPayloadSize = 32;
bool Bullet_NearMissPoint(const Vec3& eyes, uint32_t guid, bool controlQueryB, const BulletPathEvent* path,
                          uint32_t count, float radius, Vec3* point);
// Sends 32874 to the character (the shooter as target, reliable) when the
// path passed close: {sound, 1, the point, volume 1.0, owner id, kind
// 65539 for rifles or 3}. True when sent or when the pool had none.
bool Firearm_NotifyNearMiss(const BulletShooter& s, uint32_t guid, const Vec3& eyes, bool controlQueryB,
                            const BulletPathEvent* path, uint32_t count, uint32_t sound);
void NearMiss_Payload(uint32_t sound, const Vec3& point, uint32_t ownerId, int32_t weaponClass,
                      uint8_t out[kNearMissPayloadSize]);
