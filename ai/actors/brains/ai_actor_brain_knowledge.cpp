// What the actor brain learns outside its own senses' passes: the nearest
// hostile revealed to an alerted soldier, the touches the character
// reports, and the count of recent sniper shots the trees ask for.
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/brains/ai_player_list.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/hearing_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/vehicle_service.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"
#include "game/characters/actor/actor.h"

namespace {

constexpr uint32_t kRevealCharacterClass = 32769;
constexpr uint32_t kHeardFootsteps = 0x10000u;
constexpr uint32_t kHeardGunfire = 2;
// Compared as a whole value in CountRecentShots, so ordinary gunfire (2) does not count as a
// sniper shot.
constexpr uint32_t kSniperGunfire = 65538;
constexpr uint32_t kRecentShotsWindowKey = 0x40a73d9du;
constexpr float kRecentShotsWindow = 32.0f;
// The vertical axis points down: a head 1.7 m and a chest 1.2 m above the
// position are that much less.
constexpr float kRevealHeardHeight = 1.7f;
constexpr float kRevealSeenHeight = 1.2f;

// The body flags of a soldier aware of player 1000 and of player 1001.
constexpr uint32_t kAwareOfPlayer[2] = {1u << 20, 1u << 21};
// Paired by index with kAwareOfPlayer: player 1000 sets bit 20, player 1001 bit 21.
constexpr uint32_t kCoopPlayerIds[2] = {1000, 1001};

bool ActiveRecord(const AIKnownTarget* k) {
  return k && k->state != kAIKnownUnconfirmed && k->state != kAIKnownDismissed;
}

}  // namespace

// Rebuilds both bits from nothing on each call, so a player whose record is gone or dismissed
// loses its bit without a separate clearing step. A brain without targeting clears both.
void AIActorBrain::UpdatePlayerAwareness() {
  if (!actor || !Actor_IsAIBody(actor) || !AIAwareness_DecidedHere()) return;
  uint32_t bits = 0;
  if (targeting) {
    for (const AIPlayerEntry& e : AIPlayerList_Current())
      for (uint32_t p = 0; p < 2; ++p)
        if (e.player == kCoopPlayerIds[p] && ActiveRecord(AIKnowledge_FindTarget(targeting, e.characterId, false)))
          bits |= kAwareOfPlayer[p];
  }
  // Replaces just these two bits; the body's other flags belong to other code and must survive.
  actor->flags = (actor->flags & ~(kAwareOfPlayer[0] | kAwareOfPlayer[1])) | bits;
}

// Mode 0 looks for player-controlled characters, any other mode for AI-controlled ones.
bool AIActorBrain::PassesRevealTest(Character* other, uint32_t mode) {
  return mode == 0 ? other->IsPlayerControlled() : other->IsAiControlled();
}

// Turns the alert state into knowledge of one hostile: state 1 makes a footsteps record, state 2 a
// gunfire record and state 3 a sight record. An existing record of that sort is refreshed in
// place, otherwise one is taken from the pool.
void AIActorBrain::RevealNearestHostile(uint32_t mode) {
  if (!targeting || alertState == 0) return;
  // Cleared directly, so the squad gets no calmed report as it would through the blackboard key,
  // and cleared even when the checks below end the call.
  justAlerted = 0;
  if (!character || alertState < 1 || alertState > 3) return;
  const Vec3 from = GetActorPosition(0);
  const uint32_t team = Character_GetTeam(character);
  Character* nearest = nullptr;
  float best = 0.0f;
  EntitySetBucketWalk walk(CharacterRegistry(), true);
  while (void* entry = walk.Next()) {
    Character* other = static_cast<Character*>(static_cast<Entity*>(entry));
    if (other == character || !EntityCore_IsRunning(other) || !other->IsAlive()) continue;
    if (Character_GetTeam(other) == team || !PassesRevealTest(other, mode)) continue;
    const float d = Vec3_DistanceSq(other->GetWorldPosition(), from);
    // The first candidate is taken whatever best holds; after that a tie keeps the earlier one.
    if (!nearest || d < best) {
      nearest = other;
      best = d;
    }
  }
  if (nearest) {
    const Vec3 at = nearest->GetWorldPosition();
    const bool seen = alertState == 3;
    AIKnownTarget* r = nullptr;
    bool fresh = false;
    // Sight is looked up by entity alone, hearing by entity and kind, so footsteps and gunfire of
    // one character are separate records.
    if (seen) r = targeting->sight ? targeting->sight->FindByEntity(nearest->guid) : nullptr;
    else if (targeting->hearing)
      r = targeting->hearing->Find(nearest->guid, alertState == 1 ? kHeardFootsteps : kHeardGunfire);
    AIKnownTargetTable* sight = seen ? targeting->sight : nullptr;
    AIKnownTargetList* hearing = seen ? nullptr : targeting->hearing;
    if (!r && (sight || hearing)) {
      r = AIKnowledgePool_Alloc();
      fresh = r != nullptr;
      if (r) {
        r->serial = AIKnownTarget_NextSerial();
        r->kind = seen ? 1 : (alertState == 1 ? kHeardFootsteps : kHeardGunfire);
      }
    }
    if (r) {
      r->entityId = nearest->guid;
      r->entityClass = kRevealCharacterClass;
      r->sense = seen ? kAISenseSight : kAISenseHearing;
      if (!seen) r->kind = alertState == 1 ? kHeardFootsteps : kHeardGunfire;
      r->state = seen ? kAIKnownRemembered : kAIKnownPerceived;
      // The believed position is raised by state while sourcePos keeps the raw one. For y = 10,
      // state 1 gives 8.3, state 2 stays at 10 and state 3 gives 8.8.
      r->knownPos = at;
      if (alertState == 1) r->knownPos.y -= kRevealHeardHeight;
      if (seen) r->knownPos.y -= kRevealSeenHeight;
      r->sourcePos = at;
      r->age = r->sinceNoticed = r->score = 0.0f;
      r->sinceShared = r->timer = kAIKnownNoTimer;
      Vec3 d = Vec3_Sub(at, from);
      // Normalizing returns the length and turns d into the unit direction, so the direction must
      // be stored after this line.
      r->distance = Vec3_Normalize(&d);
      r->direction = d;
      r->preferred = AITargetFilter_Matches(targeting, nearest->guid) ? 1 : 0;
      // A reused record is already in its table and must not be inserted twice. A fresh one that
      // is refused goes back to the pool, and r is cleared so that it is not shared afterwards.
      const bool placed = !fresh || (seen ? sight->Insert(r) : hearing->PushFront(r));
      if (!placed) {
        AIKnowledgePool_Free(r);
        r = nullptr;
      }
    }
    // Footsteps (state 1) stay this soldier's own knowledge; gunfire and sight are passed to the
    // squad.
    if (r && alertState >= 2) {
      if (SquadRecord* squad = Character_GetSquad(character))
        GameEntitiesSquads_Get()->Squad_ShareKnowledge(squad, r, character->guid);
    }
  }
  // Runs even if no hostile was found, with zero elapsed time, so the new record is taken in
  // without ageing the others.
  targeting->Update(0.0f);
}

void AIActorBrain::ReportTouch(uint32_t entityId, uint32_t word, uint32_t kind) {
  if (entityId == kEntityGuidNone || !targeting || !targeting->touch) return;
  VehicleService* vehicles = VehicleService_Get();
  // Touching a turret counts as touching whoever mans it. An unmanned one yields no entity, which
  // is why the id is tested again below.
  if (TurretBody* turret = vehicles->TurretBodyRegistry_Find(entityId)) entityId = vehicles->Turret_UserId(turret);
  uint32_t entityClass = 0;
  Vec3 at{0, 0, 0}, aim{0, 0, 0}, direction{0, 0, 0};
  float distance = 0.0f;
  if (entityId == kEntityGuidNone ||
      !AITargeting_LocateEntity(targeting, entityId, &entityClass, &at, &aim, &direction, &distance))
    return;
  targeting->touch->ReportIfEnabled(entityId, entityClass, word, at, direction, kind, distance);
}

int32_t AIActorBrain::CountRecentShots(float window) {
  AIKnownTargetList* hearing = targeting ? targeting->hearing : nullptr;
  if (!hearing) return 0;
  // A negative window asks for the hearing profile's own value, with 32 as the fallback. A window
  // of 0 is taken literally.
  if (window < 0.0f) window = AttribSet_GetFloat(targeting->senses.hearing, kRecentShotsWindowKey, kRecentShotsWindow);
  int32_t count = 0;
  for (AIKnownTargetNode* n = hearing->head; n; n = n->next) {
    const AIKnownTarget* r = n->record;
    // The limit is exclusive: with a window of 32, an age of 31.9 counts and 32 does not.
    if (r->kind == kSniperGunfire && r->state != kAIKnownDismissed && r->age < window) ++count;
  }
  return count;
}
