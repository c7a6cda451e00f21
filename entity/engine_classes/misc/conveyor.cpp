/*
 * Turns the boxes of a conveyor into push volumes registered with the physics step, and keeps the
 * two sides from outliving each other. Load drops the old fields, reads the boxes and builds new
 * fields; trigger and untrigger then just flip a flag on the fields that exist. Conveyor and field
 * point at each other through owner and index, so whichever goes first has to cut that tie. The
 * field array has boxCount slots, so it must be gone before boxCount changes.
 */
#include "entity/engine_classes/misc/conveyor.h"

#include <initializer_list>
#include <new>

#include "app/console.h"
#include "entity/engine_classes/engine_classes.h"
#include "foundation/math/matrix3.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "physics/listeners/push_volume.h"

// A conveyor's push volume. The physics world may destroy its listeners
// (a world reset) before the conveyor goes; the field then tells its owner,
// so neither frees it twice.
class ConveyorForceField : public PushVolume {
 public:
  void Destroy() override {
    // Empties the conveyor's slot before the base destroys the field, while owner and index can
    // still be read.
    if (owner) owner->forceFields[index] = nullptr;
    owner = nullptr;
    PushVolume::Destroy();
  }
  // Null once the tie is cut; Destroy then leaves the conveyor alone.
  ForceField_Conveyor* owner = nullptr;
  uint32_t index = 0;
};

namespace {
ClassObjectTable* ConveyorTable() {
  static ClassObjectTable table;
  // The static initialiser runs the table's set-up once, on the first call; made has no other use.
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}

void ConveyorDestroyFields(ForceField_Conveyor* c) {
  if (!c->forceFields) return;
  for (uint32_t i = 0; i < c->boxCount; ++i) {
    ConveyorForceField* f = c->forceFields[i];
    if (!f) continue;
    // With owner cleared, Destroy does not reach back into the array being emptied here.
    f->owner = nullptr;
    c->forceFields[i] = nullptr;
    f->Destroy();
  }
  Heap_Free(c->forceFields);
  c->forceFields = nullptr;
}

// Makes and registers the field of one box, or returns null with nothing left behind. A box from x
// 2 to 6 on a conveyor at x 10 gets half extent 2 and centre 4 + 10 = 14.
ConveyorForceField* ConveyorMakeField(ForceField_Conveyor* c, uint32_t i, bool active) {
  const ConveyorBox& box = c->boxes[i];
  ConveyorForceField* f = new (std::nothrow) ConveyorForceField;
  if (!f) return nullptr;
  f->halfExtents = Vec4{(box.bounds.maxX - box.bounds.minX) * 0.5f, (box.bounds.maxY - box.bounds.minY) * 0.5f,
                        (box.bounds.maxZ - box.bounds.minZ) * 0.5f, 0.0f};
  // Only the entity's position moves the box: neither its rotation nor the
  // box's own orientation is applied to the centre.
  const Vec3 centre = Aabb_Centre(box.bounds);
  f->centre = Vec4{centre.x + c->position[0], centre.y + c->position[1], centre.z + c->position[2], 0.0f};
  float rows[12];
  Quat_ToMatrix3Rows(box.orientation, rows);
  // The quaternion gives three rows of four floats; the fourth of each is replaced by 0.
  for (int k = 0; k < 3; ++k) f->rows[k] = Vec4{rows[4 * k], rows[4 * k + 1], rows[4 * k + 2], 0.0f};
  f->velocity = Vec4_FromVec3(c->velocity);
  f->id = StepListeners_TakeId();
  f->flags = active ? kStepListenerRuns : 0u;
  f->owner = c;
  f->index = i;
  // Registered last, when the field is completely filled in. A refused field was not taken over by
  // the physics step, so it is deleted here directly.
  if (!StepListener_Register(f)) {
    delete f;
    return nullptr;
  }
  return f;
}

void ConveyorReadBoxes(ForceField_Conveyor* c, ChunkReader* r) {
  uint32_t count = 0;
  ChunkReader_ReadU32(r, &count);
  // Forty bytes a box: a count the body cannot hold keeps no boxes.
  if (uint64_t(count) * 40 > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("ForceField_Conveyor %u: %u boxes past the end of its data dropped", c->guid, count);
    // Skips what is left of the data, so the reader still ends up at the end of the body.
    ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
    count = 0;
  }
  // An equal count reuses the array and overwrites it in place. Otherwise boxCount drops to 0
  // first and is set again only when the new array exists, so it does not promise boxes that are
  // not there.
  if (count != c->boxCount) {
    Heap_Free(c->boxes);
    c->boxes = nullptr;
    c->boxCount = 0;
    if (count) {
      c->boxes = static_cast<ConveyorBox*>(Heap_AllocArray(sizeof(ConveyorBox), count));
      if (!c->boxes) {
        Console_PrintfNarrow("ForceField_Conveyor %u: no memory for %u boxes", c->guid, count);
        // Steps over the boxes that cannot be kept, 40 bytes each.
        ChunkReader_SkipChecked(r, count * 40u);
        return;
      }
      c->boxCount = count;
    }
  }
  for (uint32_t i = 0; i < c->boxCount; ++i) {
    ConveyorBox& b = c->boxes[i];
    ChunkReader_ReadWords6(r, &b.bounds);
    ChunkReader_ReadF32(r, &b.orientation.x);
    ChunkReader_ReadF32(r, &b.orientation.y);
    ChunkReader_ReadF32(r, &b.orientation.z);
    ChunkReader_ReadF32(r, &b.orientation.w);
  }
}
}  // namespace

ForceField_Conveyor::ForceField_Conveyor(EntityGuid id) : OrientedVolume(kConveyorClassId, id) {
  ClassObjectTable_Insert(ConveyorTable(), this);
}

ForceField_Conveyor::~ForceField_Conveyor() {
  ClassObjectTable_Remove(ConveyorTable(), this);
  // Needs boxCount to walk the slots, so it comes before the count is cleared.
  ConveyorDestroyFields(this);
  Heap_Free(boxes);
  boxes = nullptr;
  boxCount = 0;
}

Entity* ForceField_Conveyor_Create(EntityGuid guid) { return new (std::nothrow) ForceField_Conveyor(guid); }

void ForceField_Conveyor_BuildFields(ForceField_Conveyor* c) {
  ConveyorDestroyFields(c);
  if (c->boxCount == 0) return;
  c->forceFields = static_cast<ConveyorForceField**>(Heap_AllocArray(sizeof(ConveyorForceField*), c->boxCount));
  if (!c->forceFields) return;
  const bool running = EntityCore_IsRunning(c);
  // Each slot is emptied before the first field is made, because null is how the other functions
  // recognise a missing field.
  for (uint32_t i = 0; i < c->boxCount; ++i) c->forceFields[i] = nullptr;
  uint32_t made = 0;
  for (uint32_t i = 0; i < c->boxCount; ++i) made += (c->forceFields[i] = ConveyorMakeField(c, i, running)) != nullptr;
  if (EngineClasses_Tracing())
    Console_PrintfNarrow("EngineClasses.Trace: conveyor %u made %u of %u force fields (%s)", c->guid, made, c->boxCount,
                         running ? "running" : "stopped");
}

// The choice lives only in the fields' flags: a later rebuild goes by whether the entity runs, not
// by the last call made here.
void ForceField_Conveyor_SetActive(ForceField_Conveyor* c, bool active) {
  if (!c->forceFields) return;
  for (uint32_t i = 0; i < c->boxCount; ++i) {
    ConveyorForceField* f = c->forceFields[i];
    if (!f) continue;
    if (active) f->flags |= kStepListenerRuns;
    else f->flags &= ~kStepListenerRuns;
  }
}

const PushVolume* ForceField_Conveyor_Field(const ForceField_Conveyor* c, uint32_t i) {
  return c->forceFields && i < c->boxCount ? c->forceFields[i] : nullptr;
}

void ForceField_Conveyor::OnTrigger() { ForceField_Conveyor_SetActive(this, true); }
void ForceField_Conveyor::OnUntrigger() { ForceField_Conveyor_SetActive(this, false); }

// A version newer than kConveyorVersion has just its volume block read. Velocity, angles and boxes
// keep their values, and the fields are rebuilt from them at the loaded position.
void ForceField_Conveyor::Load(ChunkReader* r) {
  // The fields go before the boxes they were made from change.
  ConveyorDestroyFields(this);
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  OrientedVolume_LoadBlock(this, r);
  if (version <= kConveyorVersion) {
    ChunkReader_ReadVec3(r, &velocity.x);
    ChunkReader_ReadVec3(r, &angles.x);
    if (version == 0) {
      // Old data kept no angles of their own: those of the velocity's frame.
      Matrix3 frame;
      Matrix3_FromDirection(&frame, velocity);
      angles = Matrix3_ToEuler(frame);
    }
    ConveyorReadBoxes(this, r);
  }
  ForceField_Conveyor_BuildFields(this);
}

void ForceField_Conveyor::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kConveyorVersion);
  OrientedVolume_SaveBlock(this, w);
  ChunkWriter_WriteVec3(w, &velocity.x);
  ChunkWriter_WriteVec3(w, &angles.x);
  ChunkWriter_WriteU32(w, boxCount);
  for (uint32_t i = 0; i < boxCount; ++i) {
    const ConveyorBox& b = boxes[i];
    // Minimum and maximum alternate axis by axis. The loader fills bounds with six words in a row,
    // so this order has to match the order of the Aabb's fields.
    for (float f : {b.bounds.minX, b.bounds.maxX, b.bounds.minY, b.bounds.maxY, b.bounds.minZ, b.bounds.maxZ})
      ChunkWriter_WriteF32(w, f);
    for (float f : {b.orientation.x, b.orientation.y, b.orientation.z, b.orientation.w}) ChunkWriter_WriteF32(w, f);
  }
}
