// The game's lift (entity class 21): the engine lift's logic part (the
// movement along lift nodes and splines, its messages, saved block and
// full state) held beside the game entity, and its in-world body, a game
// entity body made on every machine from the lift's first full state
// (message 152) that keeps the lift's sound voice with it.
//
//   CorvaneLift* lift = CorvaneLiftRegistry_Find(guid);
//   if (lift && (lift->liftFlags & kLiftMoving)) ...
//   LiftBody* body = LiftBodyRegistry_Find(guid);   // the body on this machine
//
// Messages reach the engine lift first (68 to 71 and 82 go no further),
// then the game entity. The lift's messages, its state (152) and its sounds
// (191) are taken only from the host; a refusal is printed.
#pragma once
#include <cstdint>

#include "entity/objects/lifts/lift.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"

class ChunkReader;
struct NetMessage;

class CorvaneLift : public GameEntity, public LiftPart {
 public:
  explicit CorvaneLift(EntityGuid guid);
  ~CorvaneLift() override;

  bool IsA(uint32_t id) override;
  void InitialiseState() override;  // the engine lift's enable step only
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HasRuntimeClass() override { return false; }  // the body comes from 152
  void NetUpdate() override;                          // the engine lift's full state

  Vec3 tracedAt{0, 0, 0};  // where the trace last printed the lift
};

class LiftBody : public GameEntityBody {
 public:
  LiftBody();
  ~LiftBody() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;  // LiftBody_Step

  bool inRegistry = false;
  Vec3 tracedAt{0, 0, 0};
};

// The lifts' registries (16 buckets each): null for 999, unknown or pending
// objects and while the level is cleared. The entities are the engine
// lift registry's members of the game's class.
CorvaneLift* CorvaneLiftRegistry_Find(EntityGuid guid);
EntitySet* LiftBodyRegistry();
LiftBody* LiftBodyRegistry_Find(EntityGuid guid);
void LiftBodyRegistry_Clear();

// The lift's steps as the class's operations run them.
bool CorvaneLift_HandleMessage(CorvaneLift* lift, NetMessage* message);
void CorvaneLift_Update(CorvaneLift* lift);
// u32 0, the engine lift's block, the game entity's record.
void CorvaneLift_Save(CorvaneLift* lift, ChunkWriter* writer);
// The leading word is read and not checked; false when the engine block or
// the game entity record is refused.
bool CorvaneLift_Load(CorvaneLift* lift, ChunkReader* reader);
bool LiftBody_HandleMessage(LiftBody* body, NetMessage* message);
// Moves a set sound voice to the lift; nothing else.
void LiftBody_Step(LiftBody* body);

// The class table's callbacks of class 21. Both answer null when a live
// object already holds the GUID (the new one is destroyed).
Entity* CorvaneLift_Create(EntityGuid guid);
RuntimeObject* LiftBody_Create(NetMessage* message);
void Lifts_RegisterClasses();
// "Corvane.TraceLifts": the lift's starts, stops and moves of a unit or
// more, and its body's, are printed.
bool* Lifts_TraceSwitch();
