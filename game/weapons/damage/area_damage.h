// Area damage: an explosion's request damages everything within its outer
// radius. Impact records go out for the surfaces around the centre; each
// character, listed body (up to 64) and trap in range gets one damage
// record, full up to the inner radius, falling linearly to nothing at the
// outer one, halved behind cover and scaled by difficulty for players.
//
//   AreaDamageRequest r;                 // damage_records.h
//   r.centre[0] = ...; r.innerRadius = 2; r.outerRadius = 8; r.base.amount = 100;
//   bool hurt = AreaDamage_Apply(r);     // a character or body took damage
//
// Everything the explosion asks of the world (rays, characters, bodies in
// a box, traps, the targets' spheres and body rays, the damage hand-over)
// goes through AreaDamageWorld; the default answers from the engine, tests
// install recording doubles.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"

struct AreaDamageRequest;
struct DamageRecord;
struct ExplosionDefinition;
struct ImpactRecord;
struct RayQuery;
struct RayHit;

// The most bodies one explosion lists; further ones are not damaged.
constexpr uint32_t kAreaDamageMaxCandidates = 64;
// Engine explosions: the property naming their impact definition, the
// achievement event of a non-explosive last hit and its system message.
constexpr uint32_t kAreaDamageImpactDefProperty = 0x00018075u;
constexpr uint32_t kAreaDamageNonExplosiveEvent = 0x664C29C9u;
constexpr uint16_t kAreaDamageEventMessage = 140;
// Difficulty scales of a player character's damage: from AI owners (AI
// difficulty) and from players (weapon difficulty).
constexpr uint32_t kAreaDamageAiScale = 0xFA77F999u;
constexpr uint32_t kAreaDamageWeaponScale = 0x45B49973u;

// A body listed in the explosion's box: its owner, the block key it stands
// for (-1: the owning entity itself), its position and radius.
struct AreaDamageCandidate {
  uint32_t entityId = kEntityGuidNone;
  int32_t blockKey = -1;
  Vec3 position{0, 0, 0};
  float radius = 1.0f;
};

// A body found in the box, before the candidate tests.
struct AreaDamageBody {
  uint32_t owner = kEntityGuidNone;
  int32_t bodyId = -1;
  Vec3 position{0, 0, 0};
  float radius = 1.0f;  // the largest half extent of its shape (1 without one)
};

// A character walked by the explosion: its id and how many times its two
// independent tests ask for the damage (0, 1 or 2).
struct AreaDamageCharacter {
  uint32_t id = kEntityGuidNone;
  uint32_t applications = 0;
};

// The walks write at most max entries and answer the count written; with
// max 0 (out may be null) they answer how many there are.
class AreaDamageWorld {
 public:
  virtual ~AreaDamageWorld() = default;
  virtual bool MessagePoolExists();
  // The static world, then the instanced scenery; true when either hit.
  virtual bool ImpactRay(const RayQuery& query, RayHit* hit);
  virtual void SendImpact(const ImpactRecord& record, uint32_t targetWord);
  // The running, active characters other than `excluded` (walked with
  // removals deferred).
  virtual uint32_t Characters(uint32_t excluded, AreaDamageCharacter* out, uint32_t max);
  // The bodies whose boxes meet the box (static, kinematic, keyframed and
  // dynamic).
  virtual uint32_t BodiesInBox(const Aabb& box, AreaDamageBody* out, uint32_t max);
  // Whether a listed body names a target: a live game entity that takes
  // area damage (block key -1) or a live container with a block that
  // accepts the body (its key). False skips it.
  virtual bool BodyTarget(const AreaDamageBody& body, int32_t* blockKey);
  // The traps and trip mines whose boxes meet the box (inclusive), alive
  // and not removed.
  virtual uint32_t TrapsInBox(const Aabb& box, uint32_t* ids, uint32_t max);
  // ---- a target entity
  virtual bool GameEntityExists(uint32_t id);
  virtual bool ContainerExists(uint32_t id);
  virtual bool BoundingSphere(uint32_t id, Vec3* centre, float* radius);
  virtual bool HasRuntimeBody(uint32_t id);
  virtual bool IsCharacter(uint32_t id);
  virtual bool BodyTargetPosition(uint32_t id, Vec3* out);
  virtual bool EyesPosition(uint32_t id, Vec3* out);
  // The entity's own ray test (its body); true when the ray meets it.
  virtual bool RayAgainstEntity(uint32_t id, const RayQuery& query, RayHit* hit);
  // A container's block ray test: true with the block key met.
  virtual bool RayAgainstContainer(uint32_t id, const RayQuery& query, RayHit* hit, int32_t* blockKey);
  // The line-of-sight ray: static world and solid objects.
  virtual void SightRay(const RayQuery& query, RayHit* hit);
  // Whether the target is player-controlled, and whether an entity is a
  // player's (the owner credited).
  virtual bool IsPlayerTarget(uint32_t id);
  virtual bool IsPlayerEntity(uint32_t id);
  // The difficulty scales (1 without a blueprint).
  virtual float AiDifficultyScale();
  virtual float WeaponDifficultyScale();
  // The record handed to the game entity with the target id, else to the
  // container entity with it.
  virtual void TakeDamage(const DamageRecord& record);
};

// Installs the world (null: the engine's).
void AreaDamage_SetWorld(AreaDamageWorld* world);
AreaDamageWorld* AreaDamage_World();

// The explosion. False (nothing done) without a message pool or when
// outerRadius < innerRadius; else whether a character or a listed body
// took damage. A target exploding at once runs its own explosion with a
// candidate table of its own; this one goes on with its own list.
bool AreaDamage_Apply(const AreaDamageRequest& request);
// One entity's share: false when it has no sphere or lies at or beyond the
// outer radius, else the record is applied (true).
bool AreaDamage_ApplyToEntity(const AreaDamageRequest& request, uint32_t entityId);
// One container block's share, by the candidate's sphere and the block's
// own ray (no difficulty scaling).
bool AreaDamage_ApplyToBlock(const AreaDamageRequest& request, uint32_t containerId,
                             const AreaDamageCandidate& candidate);
// The engine's area-damage call as the game answers it: the request built
// from the engine's explosion (credit to a source container's last
// attacker, its impact definition from the explosion's blueprint), after
// the achievement event of a non-explosive last hit on that container.
bool AreaDamage_EngineHook(const ExplosionDefinition& definition, const Vec3& centre, uint32_t sourceId,
                           uint32_t excludedId);
// Puts the hook in the engine's place (Weapons_Install).
void AreaDamage_InstallEngineHook();

// The explosion module's 32-bucket set, made at start-up and emptied at
// shutdown (engine steps of Weapons_Install); nothing fills it.
struct HashSet;
void AreaDamageSet_Init();
void AreaDamageSet_Clear();
const HashSet* AreaDamageSet_Get();
