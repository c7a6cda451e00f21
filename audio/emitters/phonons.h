// Phonons: the sound emitters placed in a level. Each is a sound definition
// at a position with a spherical or box-shaped audible region, optional
// trigger regions and a repeat interval. The level's "SDPH" chunk fills
// them (through AudioSoundData::ApplyPhonon), the sound controllers switch,
// move and trigger them (AudioWorld::Phonon_FindByGuid), and the sound
// frame updates each once: a phonon starts its voice when the listener is
// in its region (or its trigger region) and stops it when the listener
// leaves. The voice it holds is not range-managed by the voice table.
//
//   PhononRecord* p = Phonon_Create(Phonon_Table(), 999);  // a new GUID
//   ...fill the placed fields, p->definition = SoundDef_Find(id)...
//   each sound frame: Phonon_UpdateAll();
//   Phonon_ResetAll();                                      // level change
#pragma once
#include <cstdint>

#include "foundation/containers/avl_map.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

struct PhononRecord;

constexpr uint32_t kPhononFirstLowGuid = 100000;
constexpr uint32_t kPhononFirstHighGuid = 200000;

struct PhononTable {
  AvlMap map;                  // GUID -> PhononRecord* (owned)
  bool walking = false;
  bool frozen = false;
  uint32_t* pending = nullptr; // GUIDs removed while walking
  uint32_t pendingCount = 0, pendingCapacity = 0;
  uint32_t nextLowId = kPhononFirstLowGuid;
  uint32_t nextHighId = kPhononFirstHighGuid;
};

PhononTable* Phonon_Table();

// A new phonon of the GUID (999: the lowest free GUID from the low counter
// up), null when the GUID exists or the table is walking or frozen. Its
// zone is empty, trigger pending 1, armed 0, voice -1, active 0, last start
// -1e30; all other fields 0.
PhononRecord* Phonon_Create(PhononTable* table, uint32_t guid);
uint32_t Phonon_AllocId(PhononTable* table);
PhononRecord* Phonon_Find(PhononTable* table, uint32_t guid);
// Removes (deferred while walking) and frees a phonon.
void PhononTable_Remove(PhononTable* table, uint32_t guid);
void PhononTable_ApplyRemovals(PhononTable* table);
// Stops every voice and frees every phonon.
void PhononTable_Clear(PhononTable* table);
// Sound reset: the global table cleared, the counters back to their starts.
void Phonon_ResetAll();

// The per-frame step of one phonon, and of the whole table (with the
// walking flag set, removals applied afterwards).
void Phonon_Update(uint32_t guid, PhononRecord* phonon);
void Phonon_UpdateAll();

// Listener tests (false without a listener): strictly inside the sphere;
// within the box of half extents h about c (rotated by the inverse of q
// when given); within an axis-aligned box, edges included.
bool Sound_IsListenerInSphere(const Vec3& center, float radius);
bool Sound_IsListenerInBox(const Vec3& center, const Vec3& halfExtents, const Quat* orientation);
bool Sound_IsListenerInAabb(const float box6[6]);
