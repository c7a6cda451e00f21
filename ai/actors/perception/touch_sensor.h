// The touch sensor: the known-target table of the characters that touched
// an actor. Only characters of another team (a turret counts as its user)
// are remembered; the records age, are forgotten after the touch memory
// time unless the actor's squad holds its members' knowledge (or there is
// no squad while the sensor has an owner), and own records are offered to
// the squad after the actor's share delay. Its stream is the table's behind
// a version word (0).
//
//   AITouchSensor touch(targeting, character);
//   touch.ReportIfEnabled(id, 32769, 0, at, dir, 0, 1.5f);
//   touch.Update(0.3f);
#pragma once
#include <cstdint>

#include "ai/actors/perception/perception_sensor.h"

class Character;
struct AttribSet;

class AITouchSensor : public AIKnownTargetTable {
 public:
  AITouchSensor(void* owner, Character* self) : AIKnownTargetTable(owner), self(self) {}
  bool Load(ChunkReader* r) override;
  void Save(ChunkWriter* w) override;
  void Update(float dt) override;  // AITouchSensor_Update
  void* GetOwner() override { return owner; }
  // IsIgnoredSource: every source while deaf; else all but characters (or
  // a turret's user) of another team than the actor's.
  bool IsDisabled(uint32_t entityId) override;

  Character* self;
  // The actor's current AI.Touch settings block (null: none).
  const AttribSet* settings = nullptr;
};

// The touch memory time of the last update of any touch sensor.
float AITouchSensor_MemoryTime();
// The actor's share delay: how long an own record waits before it is
// offered to the squad (3 s without a value).
float AIPerception_ShareDelay(Character* self);
