// What the characters need of the AI actors: the brain a Character is given
// behind its agent, the brain's flags and messages, and the squads. The
// null default makes no brain (a Character keeps only its agent) and knows
// no squad. Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

class BTInstance;
class PhysicalObjectBTOwner;
struct NetMessage;
// A squad record of the AI (its registry and the teams' default squads).
struct SquadRecord;

// Bits of the brain's flag word (BTInstance::flags).
constexpr uint32_t kBrainFlagBusy = 0x2u;     // bit 1
constexpr uint32_t kBrainFlagRunning = 0x4u;  // bit 2

// The brain's part of a Character's creation record (AiService below).
struct BrainRecordPart {
  uint32_t alert = 0;        // the alert word: the alert state 0..3
  uint8_t alertBit = 0;      // the alert bit (bit 0: just alerted)
  uint32_t target = kEntityGuidNone;     // the current target
  int32_t tracked = -1;      // the tracked id
  float weight1000 = 1.0f;   // awareness weights of players 1000 and 1001
  float weight1001 = 1.0f;
  bool knows1000 = false;    // the knowledge holds an active entry for them
  bool knows1001 = false;
};

class AiService {
 public:
  virtual ~AiService() = default;
  // The actor brain driving the agent; null when none can be made.
  virtual BTInstance* AIActorBrain_Construct(PhysicalObjectBTOwner* /*agent*/) { return nullptr; }
  virtual void AIActorBrain_PassValue(BTInstance* /*brain*/, int32_t /*a*/, float /*b*/, int32_t /*c*/) {}
  virtual void AIActorBrain_ValidateTurret(BTInstance* /*brain*/) {}
  virtual void AIActorBrain_ResetLocomotion(BTInstance* /*brain*/, const Vec3& /*position*/) {}
  // The default squad of a team (null when the game keeps none), the
  // squad of an id, and a squad's id.
  virtual SquadRecord* Squad_DefaultForTeam(uint32_t /*team*/) { return nullptr; }
  virtual SquadRecord* SquadRegistry_Find(uint32_t /*squadId*/) { return nullptr; }
  virtual uint32_t Squad_Id(SquadRecord* /*squad*/) { return 999; }
  // What the live AI actors with active, living brains know of a player's
  // body: *seen when one of them sees it now; else true with the last
  // known position of the most recent loss of sight (where the body stood:
  // the remembered eye point less the body's eye height now); false when
  // none has lost it.
  virtual bool AIKnowledge_LastLossOfSight(uint32_t /*bodyId*/, bool* seen, Vec3* /*lastKnown*/) {
    *seen = false;
    return false;
  }
  // The brain's events and trees: a message handed to the brain, its start
  // tree, its start, and the tree stack emptied down to one tree.
  virtual void BTInstance_PostEvent(BTInstance* /*brain*/, NetMessage* /*message*/) {}
  virtual void BTInstance_SetStartTree(BTInstance* /*brain*/, uint32_t /*tree*/) {}
  virtual void BTInstance_Start(BTInstance* /*brain*/) {}
  virtual void BTInstance_ResetToTree(BTInstance* /*brain*/, uint32_t /*tree*/) {}
  // The brain mans a turret: its manned-turret id, assigned byte 1, state 0.
  virtual void AIActorBrain_SetMannedTurret(BTInstance* /*brain*/, uint32_t /*turretId*/) {}
  // A stimulus the AI hears or sees, from an entity at a point.
  virtual void AIStimulus_Post(uint32_t /*sourceId*/, const Vec3& /*position*/, uint32_t /*kind*/, float /*value*/) {}
  // ---- the current stimuli aimed at an entity: their number and the kind
  // and strength of one (false past the end).
  virtual uint32_t AIStimuli_CountFor(uint32_t /*targetId*/) { return 0; }
  virtual bool AIStimuli_At(uint32_t /*targetId*/, uint32_t /*index*/, uint32_t* /*kind*/, float* /*strength*/) {
    return false;
  }
  // ---- the brain's part of a Character's creation record (message 152);
  // false while the brain has no targeting and knowledge: the record is
  // then sent as for a Character without a brain.
  virtual bool AIActorBrain_CreateRecordPart(BTInstance* /*brain*/, uint32_t /*characterId*/,
                                             BrainRecordPart* /*out*/) {
    return false;
  }
  // ---- explosions: whether the AI record of a listed entity (its flag bit
  // 1 set) refuses the blast (false: no record refuses).
  virtual bool AreaDamage_RecordRefuses(uint32_t /*entityId*/) { return false; }
  // ---- the game's AI module: its level-start reset (timer statistics,
  // budgets, tuning), and the current target of a brain (999: none).
  virtual void AIModule_Reset() {}
  virtual uint32_t AIActorBrain_GetTargetId(BTInstance* /*brain*/) { return 999; }
  // ---- AI shot placement: the unit direction of the brain's next shot
  // from the muzzle (a hit at the target's eyes or a miss beside it);
  // false when no brain decides (the shot keeps the gun's aim).
  virtual bool AIActorBrain_GetShotDirection(BTInstance* /*brain*/, const Vec3& /*muzzle*/, Vec3* /*out*/) {
    return false;
  }
};

AiService* AiService_Get();
void AiService_Install(AiService* service);
