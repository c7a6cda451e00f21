// The game's guard zone (class 32772) and cover point (class 32773) on the
// engine's GuardZone and CoverpointNode: the guard zone adds a saved value
// after the engine block and a leading word of 1000; the cover point adds a
// version word, clears its reserved bit on load and answers its orientation
// turned half a turn about y and its low-cover bit.
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/coverpoint_node.h"
#include "entity/engine_classes/nodes/guard_zone.h"

struct EntitySet;

constexpr uint16_t kCorvaneGuardZoneClassId = 32772;
constexpr const char* kCorvaneGuardZoneClassName = "CORVANE_ENTITYCLASS_GUARDZONE";
constexpr uint32_t kCorvaneGuardZoneVersion = 1000;

class CorvaneGuardZone : public GuardZone {
 public:
  explicit CorvaneGuardZone(EntityGuid guid);
  ~CorvaneGuardZone() override;
  void Load(ChunkReader* reader) override;  // CorvaneGuardZone_Load
  void Save(ChunkWriter* writer) override;  // CorvaneGuardZone_Save

  uint32_t extraValue = 0;
  bool registered = false;
};

Entity* CorvaneGuardZone_Create(EntityGuid guid);
// The game's guard zones (4 buckets); the AI finds them through the Node table.
EntitySet* CorvaneGuardZoneRegistry();
