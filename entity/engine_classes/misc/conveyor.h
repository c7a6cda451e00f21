// ForceField_Conveyor (class 72): an oriented volume that carries physics
// bodies along like a belt. Each of its boxes becomes a push volume of the
// physics step (a force field) that moves the bodies overlapping it by the
// conveyor's velocity; triggering switches all of them on, untriggering off.
// The fields are rebuilt after every Load, active when the entity runs.
//
//   Entity* e = ForceField_Conveyor_Create(7851);
//   e->Load(reader);                  // boxes -> force fields, registered
//   Send(e, 5);                       // Trigger: the fields carry bodies
#pragma once
#include <cstdint>

#include "entity/engine_classes/misc/oriented_volume.h"
#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"

class ConveyorForceField;
class PushVolume;

constexpr uint16_t kConveyorClassId = 72;
constexpr uint32_t kConveyorVersion = 1;

struct ConveyorBox {
  Aabb bounds;  // relative to the entity's position
  Quat orientation{0, 0, 0, 1};
};

class ForceField_Conveyor : public OrientedVolume {
 public:
  explicit ForceField_Conveyor(EntityGuid guid);
  ~ForceField_Conveyor() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnTrigger() override;
  void OnUntrigger() override;

  Vec3 velocity{0, 0, 0};  // world units per second
  Vec3 angles{0, 0, 0};    // the conveyor direction's Euler angles (editing)
  uint32_t boxCount = 0;
  ConveyorBox* boxes = nullptr;                 // owned, boxCount entries
  ConveyorForceField** forceFields = nullptr;   // owned, boxCount entries (null: none made)
};

Entity* ForceField_Conveyor_Create(EntityGuid guid);
// Destroys the fields of an earlier build and makes one per box: half
// extents and centre from the box (the centre moved by the entity's
// position, no rotation applied), rows from the box quaternion, the
// entity's velocity, active when the entity runs.
void ForceField_Conveyor_BuildFields(ForceField_Conveyor* conveyor);
// Sets or clears the active bit of every field.
void ForceField_Conveyor_SetActive(ForceField_Conveyor* conveyor, bool active);
// The field of box i (null when none was made or the physics step dropped it).
const PushVolume* ForceField_Conveyor_Field(const ForceField_Conveyor* conveyor, uint32_t i);
