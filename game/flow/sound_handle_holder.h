// A holder of one object that lives as long as its owner: a cutscene
// character's X-ray state, say. The holder owns what it holds (freed by the
// destroy operation given with it) and can be made the current holder for
// a stretch of work: the owner pushes it while it steps its model, so that
// whatever that step starts can find who it belongs to, and pops it after.
// A holder pushed once stays on the list of holders until it is destroyed.
//
//   SoundHandleHolder h;
//   SoundHandleHolder_Hold(&h, probe, kType, &FreeProbe);
//   SoundHandleHolder_Push(&h); ... step ... SoundHandleHolder_Pop(&h);
//   SoundHandleHolder_Destroy(&h);   // frees the probe, leaves the list
//
// Main thread only.
#pragma once
#include <cstdint>

using SoundHandleHolderFree = void (*)(void* object);

struct SoundHandleHolder {
  SoundHandleHolder() = default;
  ~SoundHandleHolder();
  SoundHandleHolder(const SoundHandleHolder&) = delete;
  SoundHandleHolder& operator=(const SoundHandleHolder&) = delete;

  void* held = nullptr;  // owned
  uint32_t heldType = 0;
  SoundHandleHolderFree freeHeld = nullptr;
  // The two list links: the current-holder stack and the list of holders.
  SoundHandleHolder* stackNext = nullptr;
  SoundHandleHolder* listNext = nullptr;
  uint8_t pushedOnce = 0;
  uint8_t onStack = 0;
};

// Frees what the holder held and holds the object instead (null holds
// nothing; type 0 with it).
void SoundHandleHolder_Hold(SoundHandleHolder* holder, void* object, uint32_t type, SoundHandleHolderFree freeHeld);
// The held object when it is of the type; null otherwise.
void* SoundHandleHolder_Held(const SoundHandleHolder* holder, uint32_t type);
// Frees the held object and takes the holder off the stack and the list.
void SoundHandleHolder_Destroy(SoundHandleHolder* holder);

// The current-holder stack. Push puts the holder on top (and, the first
// time, on the list of holders); Pop takes it off again (false when it is
// not the top: the stack is left as it is).
void SoundHandleHolder_Push(SoundHandleHolder* holder);
bool SoundHandleHolder_Pop(SoundHandleHolder* holder);
SoundHandleHolder* SoundHandleHolder_Current();
// The first of the holders ever pushed and not yet destroyed (newest first;
// follow listNext).
SoundHandleHolder* SoundHandleHolder_First();
