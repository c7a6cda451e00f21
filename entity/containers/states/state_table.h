// State vectors and state tables of containers. Every runtime component
// holds a state vector: up to eight channels, each the name hash of a state.
// A group definition carries a state table: per named state, which state
// each child takes on which channel, and which state replaces it as the
// group's health falls.
//
//   const StateRecord* resolved[8];
//   StateTable_Resolve(&group->states, &vector, healthPercent, resolved);
//   StateVector child;
//   StateMap_ChildState(resolved, vector.count, childId, &child);
//
// Stream forms (little-endian words):
//   table:  u32 version (0, 1), u32 record count, version 1: u32 channel
//           count, then the records
//   record: u32 version (0..2), u32 state, u32 mapping count, per mapping
//           child id, child state, version 2: child channel; versions 1, 2:
//           u32 threshold count, per threshold target state, f32 percent
//   vector: u32 count, count values (only the first eight are kept)
// Writers write tables as version 1 and records as version 2.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
class BlockDefinition;

constexpr uint32_t kStateOff = 109935;  // the word "off": the rest state
constexpr uint32_t kStateOn = 3551;     // the word "on": forces a channel on
constexpr uint32_t kStateChannels = 8;

struct StateVector {
  uint32_t count = 1;
  uint32_t values[kStateChannels] = {kStateOff, 0, 0, 0, 0, 0, 0, 0};
};
// {1, off} and {1, on}.
StateVector StateVector_Rest();
StateVector StateVector_Active();
// A channel is at rest when it holds StateOff or 0.
inline bool State_IsRest(uint32_t state) { return state == kStateOff || state == 0; }
// Every channel of the vector (its count, at most kStateChannels) at rest.
inline bool StateVector_AtRest(const StateVector& v) {
  for (uint32_t i = 0; i < v.count && i < kStateChannels; ++i)
    if (!State_IsRest(v.values[i])) return false;
  return true;
}

struct StateMapping {
  uint32_t childId;
  uint32_t childState;
  uint32_t childChannel;  // 0..7
};
struct StateThreshold {
  uint32_t targetState;
  float percent;
};
struct StateRecord {
  uint32_t state;
  uint32_t mappingCount;
  StateMapping* mappings;
  uint32_t thresholdCount;
  StateThreshold* thresholds;
};
// Every field 0 / frees both arrays and zeroes their counts.
void StateRecord_Init(StateRecord* r);
void StateRecord_Free(StateRecord* r);
// The built-in records {on} and {off}: no mappings, no thresholds.
const StateRecord* StateRecord_On();
const StateRecord* StateRecord_Off();

struct StateTable {
  uint32_t recordCount = 0;
  StateRecord* records = nullptr;
  uint32_t channelCount = 1;

  StateTable() = default;
  StateTable(const StateTable&) = delete;
  StateTable& operator=(const StateTable&) = delete;
  ~StateTable();
};

// Destroys the records (the channel count stays).
void StateTable_Clear(StateTable* t);
// Replaces the table by a stream record. A version above 1 leaves it empty
// after the version word (true). False when the data ends early or a count
// does not fit in what is left (printed; the table is then empty).
bool StateTable_Load(StateTable* t, ChunkReader* r);
bool StateTable_Save(const StateTable* t, ChunkWriter* w);
// A version above 2 leaves the record empty after the version word (true).
bool StateRecord_Load(StateRecord* rec, ChunkReader* r);
bool StateRecord_Save(const StateRecord* rec, ChunkWriter* w);

// StateOff and StateOn give the built-in records; otherwise the first record
// of that state; none gives the off record. A null table acts as empty.
const StateRecord* StateTable_Find(const StateTable* t, uint32_t state);
// The record's state at health h (percent) after threshold substitution.
uint32_t StateRecord_HealthState(const StateRecord* rec, float h);
// Per channel of the vector, the record in force at health h.
void StateTable_Resolve(const StateTable* t, const StateVector* v, float h, const StateRecord* out[kStateChannels]);
// The state in force on one channel; 0 when the channel does not exist.
uint32_t StateTable_EffectiveState(const StateTable* t, const StateVector* v, float h, uint32_t channel);
bool StateRecord_HealthCrossing(const StateRecord* rec, float from, float to);
bool StateTable_HealthCrossing(const StateTable* t, const StateVector* v, float from, float to);
// The vector a child of definition `childId` takes from its group's
// resolved records (resolvedCount of them, nulls skipped).
void StateMap_ChildState(const StateRecord* const* resolved, uint32_t resolvedCount, uint32_t childId,
                         StateVector* out);

// Lock mask: bit k lock A of channel k (k < 15), bit 16 + k lock B, bit 31
// the wide marker (lock B counts only with it).
constexpr uint32_t kStateLockWide = 0x80000000u;
bool StateVector_Merge(StateVector* current, uint32_t* mask, const StateVector* incoming);
bool StateLock_Apply(StateVector* current, uint32_t* mask, const StateVector* incoming, uint32_t incomingMask);

// The count word is clamped to 1..8; every stored value is consumed. False
// when the data ends early (the vector is then left as it was).
bool StateVector_Read(StateVector* v, ChunkReader* r);
bool StateVector_Write(const StateVector* v, ChunkWriter* w);

// Network form: 0 off, 1 on, k + 2 record k of the root group's table.
void StateVector_Encode(uint8_t out[kStateChannels], const StateVector* v, const StateTable* t);
// `root` is the container's root definition (a group maps indices through
// its table; anything else gives every channel off); channelCount is the
// container's channel count (clamped to 1..8).
void StateVector_Decode(const uint8_t in[kStateChannels], const BlockDefinition* root, uint32_t channelCount,
                        StateVector* out);
