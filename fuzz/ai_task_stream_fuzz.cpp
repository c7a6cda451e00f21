// Feeds arbitrary bytes to the AI move library's stored records: a move
// request of one of the twelve kinds and the parameter block of the
// parameter moves; what was read is written back, read again and, for a
// block, evaluated into a fresh record.
// Input: a selector byte (0 request: the next byte picks the kind; 1
// parameter block; exactly 2 the wheeled vehicles' drive task, 3 the
// tank's; 4 the soldier's move task, read, written and read again; 5 the
// vehicle targeting's stream, 6 the vehicle gun task's, each read, written
// and read again), then the stream.
#include <cstddef>
#include <cstdint>

#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_move_library.h"
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/movement/tank_move_task.h"
#include "ai/actors/movement/vehicle_move_task.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/actors/movement/ai_move_kinds.h"
#include "ai/actors/movement/character_move_task.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "ai/actors/tasks/vehicle_gun_tasks.h"
#include "ai/actors/system/ai_actors_base.h"
#include "ai/actors/system/ai_system.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"

namespace {
const char* const kMoves[] = {"Corvane_GenericMove_With_Pos_And_Ori", "Corvane_Move_ShotReaction",
                              "Corvane_Move_LookAround", "Corvane_Move_SuspiciousReaction",
                              "Corvane_Move_ReturnToPassive", "Corvane_Move_PointForward",
                              "Corvane_Move_AICover_Enter", "Corvane_Move_AICover_In",
                              "Corvane_Move_AICover_Return", "Corvane_Move_AICover_EnterHigh",
                              "Corvane_Move_AICover_InHigh", "Corvane_Move_AICover_ReturnHigh"};

template <typename Task>
void DriveTaskFuzz(AIVehicleBrain* brain, const uint8_t* body, uint32_t size) {
  Task task(brain, 5, brain);
  MemReadStream s(body, size);
  ChunkReader_EnterBody(&s, size);
  MemReadStream* out = MemReadStream_Create(4096, true);
  if (task.Load(&s)) task.Save(out);
  task.Update(0.1f);
  delete out;
}

// Reads the stream into a fresh object, writes it back and reads that again.
template <typename Object>
void RoundTrip(Object* first, Object* second, const uint8_t* body, uint32_t size) {
  MemReadStream s(body, size);
  ChunkReader_EnterBody(&s, size);
  if (!first->Load(&s)) return;
  MemReadStream* out = MemReadStream_Create(4096, true);
  first->Save(out);
  MemReadStream again(out->data, out->position);
  ChunkReader_EnterBody(&again, out->position);
  second->Load(&again);
  delete out;
}

// ---- selectors 5 and 6: the vehicle targeting (with its sight and touch
// sensors) and the main gun task.
void VehicleTargetingFuzz(bool gun, const uint8_t* body, uint32_t size) {
  BTOwner owner;
  AIVehicleBrain brain(&owner);
  if (gun) {
    BTVehicleGunNode a(&brain, kVehicleMainGunTask, &brain), b(&brain, kVehicleMainGunTask, &brain);
    RoundTrip(&a, &b, body, size);
    return;
  }
  AIVehicleTargeting a(&brain), b(&brain);
  a.CreateSensors();
  b.CreateSensors();
  RoundTrip(&a, &b, body, size);
}

void VehicleDriveFuzz(bool tank, const uint8_t* body, uint32_t size) {
  BTOwner owner;
  AIVehicleBrain brain(&owner);
  if (tank) DriveTaskFuzz<TankMoveTask>(&brain, body, size);
  else DriveTaskFuzz<VehicleMoveTask>(&brain, body, size);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static AIMoveLibrary* library = [] {
    AIActorsBase_InstallServices();
    AIActors_Install();
    AISystem_InitStep();
    return static_cast<AIMoveLibrary*>(AISystem_Get()->world);
  }();
  if (!library) return 0;
  // ---- selector 2: the vehicles' drive task stream, saved back and run.
  if (data[0] == 2 || data[0] == 3) {
    VehicleDriveFuzz(data[0] == 3, data + 1, uint32_t(size - 1));
    return 0;
  }
  if (data[0] == 5 || data[0] == 6) {
    VehicleTargetingFuzz(data[0] == 6, data + 1, uint32_t(size - 1));
    return 0;
  }
  const uint8_t* body = data + 1;
  uint32_t bodySize = uint32_t(size - 1);
  if (data[0] == 4) {
    static AIActorBrain* brain = new AIActorBrain(nullptr);
    MemReadStream s(body, bodySize);
    ChunkReader_EnterBody(&s, bodySize);
    CharacterMoveTask task(brain, 5);
    if (task.Load(&s)) {
      MemReadStream* out = MemReadStream_Create(4096, true);
      task.Save(out);
      MemReadStream again(out->data, out->position);
      CharacterMoveTask back(brain, 5);
      back.Load(&again);
      delete out;
    }
    return 0;
  }
  uint8_t pick = 0;
  if ((data[0] & 1) == 0 && bodySize > 0) {
    pick = body[0];
    ++body;
    --bodySize;
  }
  AIMoveKind* kind = static_cast<AIMoveKind*>(
      MoveLibrary_Find(library, NameHash_Compute(kMoves[pick % (sizeof kMoves / sizeof kMoves[0])])));
  if (!kind) return 0;
  MemReadStream s(body, bodySize);
  ChunkReader_EnterBody(&s, bodySize);
  MemReadStream* out = MemReadStream_Create(4096, true);
  if ((data[0] & 1) == 0) {
    void* record = kind->CreateRequest();
    if (record && kind->Read(record, &s)) {
      kind->Write(record, out);
      MemReadStream again(out->data, out->position);
      kind->Read(record, &again);
    }
    kind->Destroy(record);
  } else {
    AIMoveParams params;
    if (AIMoveParams_Load(&params, &s)) {
      AIMoveParams_Save(&params, out);
      AIMoveParams reloaded;
      MemReadStream again(out->data, out->position);
      AIMoveParams_Load(&reloaded, &again);
      uint8_t record[kAIMoveParamRecordSize] = {};
      AIMoveParams_Evaluate(&reloaded, nullptr, record);
    }
  }
  delete out;
  return 0;
}
