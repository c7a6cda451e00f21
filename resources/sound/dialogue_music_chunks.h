// Dialogue and adaptive music chunks: dialogue events ("DLEV"), dialogue
// settings ("DLET" and the older "DLLT"), dialogue lines ("DLLN"), music
// states and cues ("DYMU") and music states, cues and logic graphs
// ("DYMC"). Records go to the dialogue and music services
// (resources/services/audio_service.h); names already loaded are refused.
#pragma once
#include <cstdint>

class Allocator;
class ChunkReader;
struct ChunkHeader;
struct DialogueEventRecord;
struct MusicStateRecord;

bool DialogueEventChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool DialogueSettingsChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool DialogueSettingsLegacyChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool DialogueLineChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool MusicChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool MusicGraphChunk_Load(const ChunkHeader& header, ChunkReader* r);

// A music state record with its own version word. Layers past three are
// read and dropped.
bool MusicState_Read(MusicStateRecord* state, ChunkReader* r);

// The music logic graphs by id: buckets of a power-of-two count holding
// nodes {next, id, graph}.
struct MusicGraphNode {
  MusicGraphNode* next;
  uint32_t id;
  void* graph;
};
struct MusicGraphTable {
  MusicGraphNode** buckets = nullptr;
  uint32_t size = 0;  // a power of two
  uint32_t count = 0;
  Allocator* allocator = nullptr;  // null: the aligned heap
};
// Creates the table with `size` buckets (rounded up to a power of two).
bool MusicGraphs_Init(uint32_t size);
// Destroys the graphs (through the music service) and frees the table.
void MusicGraphs_Shutdown();
// Destroys every graph and node; the table stays.
void MusicGraphs_Clear();
MusicGraphTable* MusicGraphs_Table();
MusicGraphNode* MusicGraphNode_Alloc(uint32_t id, void* graph);
// False (nothing inserted) without a table and for an id already present.
bool MusicGraphTable_Insert(uint32_t id, void* graph);
void* MusicGraphTable_Find(uint32_t id);

void DialogueMusicChunks_InstallChunkHandlers();
