/*
 * Turns a block's per-channel state values into state records, and those into the states of its
 * children. A table is loaded from a chunk stream and owns its records with their mapping and
 * threshold arrays. StateTable_Resolve looks up each channel's value and lets health thresholds
 * swap the record; StateMap_ChildState takes such resolved records through their mappings to one
 * child. StateLock_Apply and StateVector_Merge share a vector and its lock mask: the first sets
 * locks, the second honours them. Vectors are also stored as words in streams or packed into one
 * byte per channel.
 */
#include "entity/containers/states/state_table.h"

#include <new>

#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"

namespace {

const StateRecord kOnRecord = {kStateOn, 0, nullptr, 0, nullptr};
const StateRecord kOffRecord = {kStateOff, 0, nullptr, 0, nullptr};

// A count of 0 is treated as 1, so channel 0 always exists, and a count above kStateChannels is
// cut to it, which keeps indexes inside the fixed arrays.
uint32_t ClampCount(uint32_t n) { return n < 1 ? 1 : (n > kStateChannels ? kStateChannels : n); }

bool IsBuiltin(const StateRecord* r) { return r == &kOnRecord || r == &kOffRecord; }

}  // namespace

StateVector StateVector_Rest() { return StateVector{}; }

StateVector StateVector_Active() {
  StateVector v;
  v.values[0] = kStateOn;
  return v;
}

void StateRecord_Init(StateRecord* r) { *r = StateRecord{0, 0, nullptr, 0, nullptr}; }

// Leaves the state id alone and nulls what it deletes, so a second call does nothing.
void StateRecord_Free(StateRecord* r) {
  delete[] r->mappings;
  delete[] r->thresholds;
  r->mappings = nullptr;
  r->thresholds = nullptr;
  r->mappingCount = 0;
  r->thresholdCount = 0;
}

const StateRecord* StateRecord_On() { return &kOnRecord; }
const StateRecord* StateRecord_Off() { return &kOffRecord; }

StateTable::~StateTable() { StateTable_Clear(this); }

void StateTable_Clear(StateTable* t) {
  for (uint32_t i = 0; i < t->recordCount; ++i) StateRecord_Free(&t->records[i]);
  delete[] t->records;
  t->records = nullptr;
  t->recordCount = 0;
}

// The version sets the layout: 0 has 8-byte mappings only, 1 adds the thresholds, 2 widens a
// mapping to 12 bytes with the child's channel, which is 0 for older ones. The record must be
// initialised beforehand, since loading begins by freeing the arrays it holds.
bool StateRecord_Load(StateRecord* rec, ChunkReader* r) {
  StateRecord_Free(rec);
  rec->state = 0;
  const uint32_t version = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;
  if (version > 2) return true;
  rec->state = ChunkBody_U32(r);
  uint32_t mappings = 0;
  const uint32_t mappingBytes = version == 2 ? 12 : 8;
  if (!ChunkBody_ReadCount(r, mappingBytes, &mappings, "state mappings")) return false;
  if (mappings != 0) {
    rec->mappings = new (std::nothrow) StateMapping[mappings];
    if (!rec->mappings) return false;
    rec->mappingCount = mappings;
    for (uint32_t i = 0; i < mappings; ++i) {
      StateMapping& m = rec->mappings[i];
      m.childId = ChunkBody_U32(r);
      m.childState = ChunkBody_U32(r);
      m.childChannel = version == 2 ? ChunkBody_U32(r) : 0;
    }
  }
  if (version >= 1) {
    uint32_t thresholds = 0;
    if (!ChunkBody_ReadCount(r, 8, &thresholds, "state thresholds")) return false;
    if (thresholds != 0) {
      rec->thresholds = new (std::nothrow) StateThreshold[thresholds];
      if (!rec->thresholds) return false;
      rec->thresholdCount = thresholds;
      for (uint32_t i = 0; i < thresholds; ++i) {
        rec->thresholds[i].targetState = ChunkBody_U32(r);
        rec->thresholds[i].percent = ChunkBody_F32(r);
      }
    }
  }
  return ChunkBody_Ok(r);
}

bool StateRecord_Save(const StateRecord* rec, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  ChunkWriter_WriteU32(w, rec->state);
  ChunkWriter_WriteU32(w, rec->mappingCount);
  for (uint32_t i = 0; i < rec->mappingCount; ++i) {
    ChunkWriter_WriteU32(w, rec->mappings[i].childId);
    ChunkWriter_WriteU32(w, rec->mappings[i].childState);
    ChunkWriter_WriteU32(w, rec->mappings[i].childChannel);
  }
  ChunkWriter_WriteU32(w, rec->thresholdCount);
  for (uint32_t i = 0; i < rec->thresholdCount; ++i) {
    ChunkWriter_WriteU32(w, rec->thresholds[i].targetState);
    ChunkWriter_WriteF32(w, rec->thresholds[i].percent);
  }
  return w->state != kChunkFailed;
}

bool StateTable_Load(StateTable* t, ChunkReader* r) {
  StateTable_Clear(t);
  const uint32_t version = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;
  if (version > 1) return true;
  uint32_t count = 0;
  // Each record holds at least its version word.
  if (!ChunkBody_ReadCount(r, 4, &count, "state records")) return false;
  if (version == 1) t->channelCount = ChunkBody_U32(r);
  if (count == 0) return ChunkBody_Ok(r);
  t->records = new (std::nothrow) StateRecord[count];
  if (!t->records) return false;
  // StateRecord_Load frees the arrays it finds, and after a failure StateTable_Clear runs over the
  // whole count, so all records need null pointers before the first one is loaded.
  for (uint32_t i = 0; i < count; ++i) StateRecord_Init(&t->records[i]);
  t->recordCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    if (!StateRecord_Load(&t->records[i], r)) {
      StateTable_Clear(t);
      return false;
    }
  }
  return true;
}

bool StateTable_Save(const StateTable* t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, t->recordCount);
  ChunkWriter_WriteU32(w, t->channelCount);
  bool ok = true;
  for (uint32_t i = 0; i < t->recordCount; ++i) ok = StateRecord_Save(&t->records[i], w) && ok;
  return ok && w->state != kChunkFailed;
}

// Never returns null: an unknown state falls back to the Off record. On and Off are answered
// before the search, so a table record under either id is not found; among duplicates the first
// wins.
const StateRecord* StateTable_Find(const StateTable* t, uint32_t state) {
  if (state == kStateOff) return &kOffRecord;
  if (state == kStateOn) return &kOnRecord;
  if (t) {
    for (uint32_t i = 0; i < t->recordCount; ++i) {
      if (t->records[i].state == state) return &t->records[i];
    }
  }
  return &kOffRecord;
}

// The first threshold at or above h wins, so the stored order matters. With 25 leading to state A
// and then 50 to state B, health 20 gives A, 40 gives B and 60 the record's own state; stored the
// other way round, 20 would give B. From 100 up no threshold applies.
uint32_t StateRecord_HealthState(const StateRecord* rec, float h) {
  if (rec->state == kStateOn || rec->state == kStateOff || rec->thresholdCount == 0 || h >= 100.0f) {
    return rec->state;
  }
  for (uint32_t i = 0; i < rec->thresholdCount; ++i) {
    if (h <= rec->thresholds[i].percent) return rec->thresholds[i].targetState;
  }
  return rec->state;
}

void StateTable_Resolve(const StateTable* t, const StateVector* v, float h, const StateRecord* out[kStateChannels]) {
  const uint32_t n = ClampCount(v->count);
  for (uint32_t k = 0; k < kStateChannels; ++k) out[k] = nullptr;
  for (uint32_t k = 0; k < n; ++k) {
    const StateRecord* rec = StateTable_Find(t, v->values[k]);
    const uint32_t s = StateRecord_HealthState(rec, h);
    // One step only: the thresholds of the target record are not looked at. Entries past the
    // vector's count stay null.
    out[k] = s != v->values[k] ? StateTable_Find(t, s) : rec;
  }
}

uint32_t StateTable_EffectiveState(const StateTable* t, const StateVector* v, float h, uint32_t channel) {
  if (channel >= ClampCount(v->count)) return 0;
  const StateRecord* out[kStateChannels];
  StateTable_Resolve(t, v, h, out);
  return out[channel]->state;
}

bool StateRecord_HealthCrossing(const StateRecord* rec, float from, float to) {
  if (IsBuiltin(rec) || rec->thresholdCount == 0) return false;
  // Compares the resulting states, not the thresholds passed: with a single one at 50, going from
  // 60 to 40 crosses and from 40 to 30 does not.
  return StateRecord_HealthState(rec, from) != StateRecord_HealthState(rec, to);
}

bool StateTable_HealthCrossing(const StateTable* t, const StateVector* v, float from, float to) {
  const uint32_t n = ClampCount(v->count);
  for (uint32_t k = 0; k < n; ++k) {
    if (StateRecord_HealthCrossing(StateTable_Find(t, v->values[k]), from, to)) return true;
  }
  return false;
}

// Combines the parent's channels into one vector for the child. On passes straight to each child
// channel, while a state other than On and Off needs a mapping for this child and channel or
// contributes nothing. An unknown child gets the rest vector.
void StateMap_ChildState(const StateRecord* const* resolved, uint32_t resolvedCount, uint32_t childId,
                         StateVector* out) {
  *out = StateVector_Rest();
  const BlockDefinition* child = BlockDefinitionTable_Find(childId);
  if (!child) return;
  const uint32_t n = ClampCount(child->GetChannelCount());
  out->count = n;
  for (uint32_t j = 0; j < n; ++j) out->values[j] = kStateOff;
  for (uint32_t i = 0; i < resolvedCount && i < kStateChannels; ++i) {
    const StateRecord* r = resolved[i];
    if (!r) continue;
    for (uint32_t j = 0; j < n; ++j) {
      uint32_t c = r->state;
      if (c != kStateOn && c != kStateOff) {
        const StateMapping* found = nullptr;
        for (uint32_t m = 0; m < r->mappingCount && !found; ++m) {
          if (r->mappings[m].childId == childId && r->mappings[m].childChannel == j) found = &r->mappings[m];
        }
        if (!found) continue;
        c = found->childState;
      }
      if (c == kStateOff) continue;
      // On is final; among other states the later parent channel wins. Channels mapping to 7 and
      // then 8 give 8, but On followed by 8 stays On.
      if (out->values[j] != kStateOn) out->values[j] = c;
    }
  }
}

// The low 15 bits hold channels in each merge; the high half counts only in the one merge that
// finds kStateLockWide set and clears it. With mask 0x00020000 channel 1 takes the incoming value,
// but with the flag also set it is held once.
bool StateVector_Merge(StateVector* current, uint32_t* mask, const StateVector* incoming) {
  uint32_t locks = *mask & 0x7FFFu;
  if (*mask & kStateLockWide) {
    *mask &= ~kStateLockWide;
    locks = *mask & 0x7FFF7FFFu;
  }
  const uint32_t n = ClampCount(incoming->count);
  bool changed = false;
  if (locks == 0) {
    changed = current->count != n;
    for (uint32_t k = 0; k < n; ++k) changed = changed || current->values[k] != incoming->values[k];
    current->count = n;
    for (uint32_t k = 0; k < kStateChannels; ++k) current->values[k] = incoming->values[k];
    return changed;
  }
  if (current->count != n) {
    current->count = n;
    changed = true;
  }
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t bits = (1u << k) | (k < 15 ? (1u << (16 + k)) : 0u);
    if (k < 15 && (locks & bits) != 0) continue;
    if (current->values[k] != incoming->values[k]) {
      current->values[k] = incoming->values[k];
      changed = true;
    }
  }
  return changed;
}

bool StateLock_Apply(StateVector* current, uint32_t* mask, const StateVector* incoming, uint32_t incomingMask) {
  bool changed = false;
  const uint32_t n = ClampCount(current->count) < ClampCount(incoming->count) ? ClampCount(current->count)
                                                                                : ClampCount(incoming->count);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t value = incoming->values[k];
    const uint32_t a = 1u << k, b = 1u << (16 + k);
    const bool wantA = (incomingMask & a) != 0;
    if (value == 0 || (!wantA && (incomingMask & b) == 0)) continue;
    // A channel carries one kind of lock at a time, and the low bit is preferred: for channel 2,
    // an incoming mask of 0x00040004 sets 0x4 and clears 0x40000.
    const uint32_t set = wantA ? a : b, other = wantA ? b : a;
    if (current->values[k] == value && (*mask & set) != 0) continue;
    *mask = (*mask | set) & ~other;
    current->values[k] = value;
    changed = true;
  }
  if (incomingMask & kStateLockWide) *mask |= kStateLockWide;
  return changed;
}

bool StateVector_Read(StateVector* v, ChunkReader* r) {
  const uint32_t stored = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r) || !ChunkBody_CountFits(r, stored, 4, "state vector")) return false;
  StateVector read;
  read.count = ClampCount(stored);
  // Stored values beyond the last channel are read and dropped, so the stream ends up behind the
  // vector. A stored count of 0 reads nothing and yields one channel.
  for (uint32_t k = 0; k < stored; ++k) {
    const uint32_t value = ChunkBody_U32(r);
    if (k < kStateChannels) read.values[k] = value;
  }
  if (!ChunkBody_Ok(r)) return false;
  *v = read;
  return true;
}

bool StateVector_Write(const StateVector* v, ChunkWriter* w) {
  const uint32_t n = ClampCount(v->count);
  ChunkWriter_WriteU32(w, n);
  for (uint32_t k = 0; k < n; ++k) ChunkWriter_WriteU32(w, v->values[k]);
  return w->state != kChunkFailed;
}

// Byte 0 is rest, 1 is On and i + 2 names record i: index 3 becomes 5, and 253 is the last that
// fits. The bytes only make sense with a table whose records stand in the same order. Without a
// table all stay 0, even for On.
void StateVector_Encode(uint8_t out[kStateChannels], const StateVector* v, const StateTable* t) {
  for (uint32_t k = 0; k < kStateChannels; ++k) out[k] = 0;
  if (!t) return;
  const uint32_t n = ClampCount(v->count);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t s = v->values[k];
    if (s == kStateOn) {
      out[k] = 1;
    } else if (!State_IsRest(s)) {
      // A record beyond what a byte can name stays at rest rather than
      // wrapping onto another record.
      for (uint32_t i = 0; i < t->recordCount && i + 2 <= 255; ++i) {
        if (t->records[i].state == s) {
          out[k] = uint8_t(i + 2);
          break;
        }
      }
    }
  }
}

void StateVector_Decode(const uint8_t in[kStateChannels], const BlockDefinition* root, uint32_t channelCount,
                        StateVector* out) {
  *out = StateVector_Rest();
  out->count = ClampCount(channelCount);
  const StateTable* t = nullptr;
  // The table is taken from a group definition only. For other roots, and for a byte past the
  // table's records, the channel becomes Off.
  if (root && root->typeId == kBlockType_Group) t = &static_cast<const GroupDefinition*>(root)->states;
  for (uint32_t k = 0; k < out->count; ++k) {
    uint32_t s = kStateOff;
    if (t) {
      if (in[k] == 1) {
        s = kStateOn;
      } else if (in[k] >= 2 && uint32_t(in[k] - 2) < t->recordCount) {
        s = t->records[in[k] - 2].state;
      }
    }
    out->values[k] = s;
  }
}
