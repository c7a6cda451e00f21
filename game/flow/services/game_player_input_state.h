// The local controller's input bindings and its saved input state ("inpt"):
// binding sets loaded and applied, one binding read, the chunk body written
// and read. The player library answers it; the null default has no
// controller, so nothing is written and a read is refused.
//
//   GamePlayerInputState_Get()->WriteInputStateBody(writer);
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;

// One binding of an input binding group: its kind (4 has a value and two
// axis values that point at their own slots when unbound).
struct InputBindingRecord {
  int32_t kind = 0;
  float value0 = 0.0f;
  float axis[2] = {};
  float* axisTarget[2] = {};
};

class GamePlayerInputState {
 public:
  virtual ~GamePlayerInputState() = default;
  // The player controller's input binding groups (1..4): the primary
  // (slot flag 0) and alternate (slot flag 1, made when missing) binding
  // sets loaded by name hash, then applied; binding i (0..9) of group 1.
  virtual void BindingSet_Load(void* /*controller*/, uint32_t /*group*/, uint32_t /*slotFlag*/, uint32_t /*setHash*/) {}
  virtual void Bindings_Apply(void* /*controller*/) {}
  virtual InputBindingRecord* Binding_Get(void* /*controller*/, uint32_t /*group*/, uint32_t /*index*/) {
    return nullptr;
  }
  // The end of a bullet-camera shot: the local controller's input bindings
  // reloaded when they changed while the shot ran (nothing otherwise).
  virtual void LocalController_RefreshBindingsIfChanged() {}
  // The local controller's saved input state ("inpt"): writes the body of
  // the chunk (nothing without a controller) and reads it back (false when
  // refused or without a controller).
  virtual void WriteInputStateBody(ChunkWriter* /*writer*/) {}
  virtual bool ReadInputStateBody(ChunkReader* /*reader*/) { return false; }
};

GamePlayerInputState* GamePlayerInputState_Get();
void GamePlayerInputState_Install(GamePlayerInputState* service);
