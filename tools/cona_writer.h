// Writes "CONA" chunks of block definitions for tests, fuzz seeds and the
// sample data, independently of the engine's readers. A chunk is the 16-byte
// header (version word = revision << 16), the u32 type id and the stored
// form, which callers build with the ChunkBuilder and the helpers below.
//
//   ChunkBuilder b;
//   ConaWriter_Begin(b, 2, 12);                // revision 2, health
//   b.U32(1).F32(80).F32(100).F32(1);          // version 1, three floats
//   ConaWriter_Base(b, 7001, 0).End();
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tools/chunk_builder.h"

// Opens the chunk (the caller closes it with End).
ChunkBuilder& ConaWriter_Begin(ChunkBuilder& b, uint16_t revision, uint32_t type, uint16_t formatVersion = 0);
// The base record, version 1: id, settings key.
ChunkBuilder& ConaWriter_Base(ChunkBuilder& b, uint32_t id, uint32_t settingsKey);
// An id array record: version 1, count, ids.
ChunkBuilder& ConaWriter_Ids(ChunkBuilder& b, std::initializer_list<uint32_t> ids);
// An empty event binding list (version 1, no bindings).
ChunkBuilder& ConaWriter_NoBindings(ChunkBuilder& b);
// A state table of version 1 with records of version 2 (no mappings or
// thresholds beyond the one given): {state, mapping child, child state,
// channel, threshold target, percent}; a zero child or target leaves that
// list empty.
struct ConaStateRecord {
  uint32_t state;
  uint32_t childId, childState, childChannel;
  uint32_t thresholdTarget;
  float thresholdPercent;
};
ChunkBuilder& ConaWriter_StateTable(ChunkBuilder& b, uint32_t channelCount,
                                    std::initializer_list<ConaStateRecord> records);

// Whole chunks in the newest forms.
// Body version 6 with the given keys, body flags and display flags (other
// fields default; the default display flags keep the body's model out of
// the render and model lists).
ChunkBuilder& ConaWriter_Body(ChunkBuilder& b, uint16_t revision, uint32_t id, uint32_t modelKey,
                              uint32_t bodyFlags, uint32_t displayFlags = 0x60000000u);
// Group version 4 with the children and a table without records.
ChunkBuilder& ConaWriter_Group(ChunkBuilder& b, uint16_t revision, uint32_t id,
                               std::initializer_list<uint32_t> children);
// Health version 1.
ChunkBuilder& ConaWriter_Health(ChunkBuilder& b, uint16_t revision, uint32_t id, float initial, float maximum);

// The sample level's container definitions: a group of two bodies, a
// health block and a sound (ids 7000..7004).
void ConaWriter_SampleChunks(ChunkBuilder& b);
// Seeds of the "CONA" fuzz target (one chunk each, every engine type) and of
// the state table target (byte 0 picks the table (0) or the vector (1)
// reader, the rest is the stream).
std::vector<std::vector<uint8_t>> ConaWriter_FuzzSeeds();
std::vector<std::vector<uint8_t>> ConaWriter_StateFuzzSeeds();
