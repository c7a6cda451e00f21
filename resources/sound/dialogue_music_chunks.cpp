/*
 * Parses dialogue and music chunks into heap records and hands them to the dialogue and music
 * services, which keep the ones they accept. The version, from the chunk header or from the music
 * state itself, decides which fields are stored, and fields no longer used are still read so that
 * the stream stays in step. Single reads mostly go unchecked; ChunkBody_Ok is asked before a
 * dialogue record is handed over. Music logic graphs are kept here in a hash table by id, which
 * the installer creates and a graph chunk empties and refills.
 */
#include "resources/sound/dialogue_music_chunks.h"

#include <cstring>

#include "foundation/memory/allocator.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_util.h"
#include "resources/chunk_body.h"
#include "resources/services/audio_service.h"

namespace {

constexpr uint32_t kDialogueStringBytes = 128;
constexpr uint32_t kDialogueMusicSound = 0x5C13D641u;

MusicGraphTable g_musicGraphs;

bool DialogueFlag(ChunkReader* r) { return ChunkBody_U8(r) != 0; }

// The name must have room for kDialogueStringBytes. The text stays in it after the call, until the
// next read into the same buffer.
uint32_t DialogueNameHash(ChunkReader* r, char* name) {
  ChunkReader_ReadString(r, name, kDialogueStringBytes);
  return NameHash_Compute(name);
}

// Owns a record until a service takes it.
template <class T>
struct DialogueOwned {
  T* p;
  // After Release the pointer is null and the delete does nothing, so the record is freed on each
  // early return but not once a service holds it.
  ~DialogueOwned() { delete p; }
  T* Release() {
    T* t = p;
    p = nullptr;
    return t;
  }
};

// The value and the byte are stored in all versions, with dropped fields around them. Version 5
// drops three words and a string, version 7 one word and the string, version 8 and later just the
// string.
bool DialogueReadLineRef(ChunkReader* r, uint32_t v, DialogueLineRef* ref) {
  ref->lineId = ChunkBody_U32(r);
  if (v < 8) ChunkBody_U32(r);
  ChunkReader_ReadF32(r, &ref->value);
  ref->byte = ChunkBody_U8(r);
  if (v >= 1 && v <= 6) ChunkBody_U32(r);
  if (v >= 2 && v <= 6) ChunkBody_U32(r);
  if (v >= 3) ChunkReader_SkipString(r);
  return ChunkBody_Ok(r);
}

// Music names of "DYMU" and "DYMC": three slots; names past them are read
// and dropped.
bool MusicReadNames(ChunkReader* r) {
  uint32_t count = 0;
  // The 4 is the least number of bytes one name can take, so a count that the chunk cannot hold is
  // refused before the loop starts. The other counts are bounded in the same way.
  if (!ChunkBody_ReadCount(r, 4, &count, "music name count larger than the chunk; refused")) return false;
  MusicService* music = MusicService_Get();
  for (uint32_t i = 0; i < count; ++i) {
    char name[kDialogueStringBytes];
    ChunkReader_ReadString(r, name, sizeof name);
    if (i < kMusicSlots) music->SetMusicName(i, name);
  }
  return ChunkBody_Ok(r);
}

// States come first in the stream, then cues. When a later record fails, the states already added
// stay with the service.
bool MusicReadStatesAndCues(ChunkReader* r) {
  MusicService* music = MusicService_Get();
  uint32_t states = 0;
  if (!ChunkBody_ReadCount(r, 24, &states, "music state count larger than the chunk; refused")) return false;
  for (uint32_t i = 0; i < states; ++i) {
    MusicStateRecord* s = new MusicStateRecord;
    if (!MusicState_Read(s, r)) {
      delete s;
      return false;
    }
    // A refused state is dropped and loading goes on, because the stream already stands at the
    // next record.
    if (!music->AddState(s)) delete s;
  }
  uint32_t cues = 0;
  if (!ChunkBody_ReadCount(r, 4, &cues, "music cue count larger than the chunk; refused")) return false;
  // The service parses the cue from the stream itself, so a failure leaves the position unknown
  // and ends the load.
  for (uint32_t i = 0; i < cues; ++i)
    if (!music->ReadCue(r)) return false;
  return ChunkBody_Ok(r);
}

}  // namespace

// ---- dialogue ---------------------------------------------------------------------

bool DialogueEventChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  // Reads one event. The name comes first, so a repeated one is refused before anything is
  // allocated, and the record reaches the service only when it was read whole.
  const uint32_t v = header.Version();
  if (v > 9) return false;
  DialogueService* dialogue = DialogueService_Get();
  char name[kDialogueStringBytes];
  const uint32_t hash = DialogueNameHash(r, name);
  if (dialogue->EventExists(hash)) return false;
  DialogueOwned<DialogueEventRecord> e{new DialogueEventRecord};
  e.p->nameHash = hash;
  e.p->kind = ChunkBody_U32(r);
  e.p->word2 = ChunkBody_U32(r);
  e.p->byte1 = ChunkBody_U8(r);
  e.p->byte2 = ChunkBody_U8(r);
  e.p->flag = DialogueFlag(r);
  // Versions 1 to 6 store scripts here, each a word, a string and a body. Nothing is kept, but all
  // of it must be passed to reach the line count.
  if (v >= 1 && v <= 6) {
    uint32_t n = 0;
    if (!ChunkBody_ReadCount(r, 8, &n, "script count larger than the chunk; refused")) return false;
    for (uint32_t i = 0; i < n; ++i) {
      ChunkBody_U32(r);
      ChunkReader_SkipString(r);
      // The message scripts are in the entity framework's format.
      if (!dialogue->SkipMessageScript(r)) return false;
    }
    ChunkBody_U32(r);
    if (v >= 4) ChunkBody_U32(r);
  }
  uint32_t lines = 0;
  // Nine bytes is the smallest line reference: id, float and byte.
  if (!ChunkBody_ReadCount(r, 9, &lines, "line count larger than the chunk; refused")) return false;
  if (!DialogueEventLines_Alloc(e.p, lines)) return false;
  for (uint32_t i = 0; i < lines; ++i)
    if (!DialogueReadLineRef(r, v, &e.p->lines[i])) return false;
  ChunkReader_SkipString(r);
  if (v >= 6) {
    e.p->soundId = ChunkBody_U32(r);
  } else if (lines > 0) {
    // Before version 6 the event stores no sound and takes that of its first line. The line must
    // already be known to the service; otherwise soundId keeps its initial value.
    uint32_t sound = 0;
    if (dialogue->LineSoundId(e.p->lines[0].lineId, &sound)) e.p->soundId = sound;
  }
  if (v == 9) {
    e.p->word3 = ChunkBody_U32(r);
    e.p->word4 = ChunkBody_U32(r);
  }
  // Events of kind 3 run through their lines by a random sequence of that length. An event without
  // lines gets none, so the sequence never starts with a length of zero.
  if (e.p->kind == 3 && lines > 0) {
    e.p->shuffled = true;
    e.p->sequence.n = int32_t(lines);
    RandomSequence_Begin(&e.p->sequence);
  }
  // The order matters: a record cut short by the end of the chunk must not reach AddEvent, and
  // Release must follow acceptance, or the owner would delete a record the service holds.
  if (!ChunkBody_Ok(r) || !dialogue->AddEvent(e.p)) return false;
  e.Release();
  return true;
}

// Reads a settings record. The words are numbered from 1: version 2 stores words 1 to 10, versions
// 0 and 1 store 1 to 7, and the rest keep their initial values.
bool DialogueSettingsChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  if (v > 2) return false;
  DialogueService* dialogue = DialogueService_Get();
  char name[kDialogueStringBytes];
  const uint32_t hash = DialogueNameHash(r, name);
  if (dialogue->SettingsExists(hash)) return false;
  DialogueOwned<DialogueSettingsRecord> s{new DialogueSettingsRecord};
  s.p->nameHash = hash;
  // The buffer is reused for the second name; the first is needed only as the hash kept above.
  s.p->secondNameHash = DialogueNameHash(r, name);
  const uint32_t last = v == 2 ? 10 : 7;
  for (uint32_t w = 1; w <= last; ++w) s.p->words[w] = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r) || !dialogue->AddSettings(s.p)) return false;
  s.Release();
  return true;
}

// Reads the older settings layout. From version 8 it holds just the flags record; versions 0 to 7
// hold settings and flags mixed together, which are split into two records under the same name
// hash.
bool DialogueSettingsLegacyChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  if (v > 9) return false;
  DialogueService* dialogue = DialogueService_Get();
  char name[kDialogueStringBytes];
  const uint32_t hash = DialogueNameHash(r, name);
  DialogueOwned<DialogueSettingsFlagsRecord> f{new DialogueSettingsFlagsRecord};
  f.p->nameHash = hash;
  if (v >= 8) {
    if (dialogue->SettingsFlagsExists(hash)) return false;
    f.p->first = DialogueFlag(r);
    ChunkBody_Skip(r, 6);
    if (v == 9) f.p->second = DialogueFlag(r);
    if (!ChunkBody_Ok(r) || !dialogue->AddSettingsFlags(f.p)) return false;
    f.Release();
    return true;
  }
  // Both records are made from this chunk, so the name must be free in both places before either
  // is read.
  if (dialogue->SettingsExists(hash) || dialogue->SettingsFlagsExists(hash)) return false;
  DialogueOwned<DialogueSettingsRecord> s{new DialogueSettingsRecord};
  s.p->nameHash = hash;
  s.p->secondNameHash = DialogueNameHash(r, name);
  // Version 7 stores words 1 to 6 in a row, then the flag between two skipped words, then word 7.
  if (v == 7) {
    for (uint32_t w = 1; w <= 6; ++w) s.p->words[w] = ChunkBody_U32(r);
    ChunkBody_Skip(r, 4);
    f.p->first = DialogueFlag(r);
    ChunkBody_Skip(r, 4);
    s.p->words[7] = ChunkBody_U32(r);
    ChunkBody_Skip(r, 2);
  } else {
    for (uint32_t w = 1; w <= 4; ++w) s.p->words[w] = ChunkBody_U32(r);
    uint32_t bits = 0;
    // Three bytes are folded into bits 0 to 2 of word 5. With the bytes 1, 0, 1 the bits are 5,
    // and with 0x38 added the word is 0x3D. Version 0 stores two bytes, so bit 2 stays clear
    // there.
    if (DialogueFlag(r)) bits |= 1u;
    if (DialogueFlag(r)) bits |= 2u;
    if (v >= 1 && DialogueFlag(r)) bits |= 4u;
    s.p->words[5] = bits | 0x38u;  // the other flag bits keep their default
    if (v >= 3) s.p->words[6] = ChunkBody_U32(r);
    ChunkBody_Skip(r, 4);
    if (v >= 2) f.p->first = DialogueFlag(r);
    if (v >= 4) ChunkBody_Skip(r, 4);
    // Word 7 is stored from version 5 on and set to 0 before that, whatever the record started
    // with.
    s.p->words[7] = v >= 5 ? ChunkBody_U32(r) : 0;
    if (v == 6) ChunkBody_Skip(r, 2);
  }
  if (!ChunkBody_Ok(r) || !dialogue->AddSettings(s.p)) return false;
  s.Release();
  // The settings are already with the service here, so the chunk counts as loaded even if the
  // flags are refused; their owner then deletes them.
  if (dialogue->AddSettingsFlags(f.p)) f.Release();
  return true;
}

bool DialogueLineChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  if (v > 4) return false;
  DialogueService* dialogue = DialogueService_Get();
  char name[kDialogueStringBytes];
  const uint32_t hash = DialogueNameHash(r, name);
  if (dialogue->LineExists(hash)) return false;
  DialogueOwned<DialogueLineRecord> l{new DialogueLineRecord};
  l.p->nameHash = hash;
  l.p->soundId = kDialogueMusicSound;
  char wave[kDialogueStringBytes + 40];
  String_CopyN(wave, "sounds/dialogue/english/", sizeof wave);
  String_AppendN(wave, name, sizeof wave);
  String_AppendN(wave, ".wav", sizeof wave);
  l.p->waveId = NameHash_Compute(wave);
  l.p->word1 = ChunkBody_U32(r);
  l.p->soundId = ChunkBody_U32(r);
  l.p->waveId = ChunkBody_U32(r);
  // This byte is stored in version 4 alone and comes before the words, although it was added after
  // them.
  if (v == 4) l.p->flag = DialogueFlag(r);
  if (v >= 3) l.p->word3 = ChunkBody_U32(r);
  if (v >= 1) l.p->word4 = ChunkBody_U32(r);
  if (v >= 2) l.p->word5 = ChunkBody_U32(r);
  uint32_t n = 0;
  // The length counts 16-bit characters, not bytes, hence 2 as the smallest element size.
  if (!ChunkBody_ReadCount(r, 2, &n, "subtitle length larger than the chunk; refused")) return false;
  // Stored without a terminator; readers of the text expect one.
  l.p->subtitle = new char16_t[uint64_t(n) + 1];
  // A length of zero skips the read and gives an empty, terminated text. If the read fails, the
  // owner deletes the record.
  if (n && !ChunkReader_ReadChecked(r, l.p->subtitle, n * 2)) return false;
  l.p->subtitle[n] = 0;
  l.p->subtitleLength = n;
  if (!ChunkBody_Ok(r) || !dialogue->AddLine(l.p)) return false;
  l.Release();
  return true;
}

// ---- music ------------------------------------------------------------------------

bool MusicState_Read(MusicStateRecord* s, ChunkReader* r) {
  // The record starts with its own version word, and all the choices below go by it, not by the
  // chunk header. On failure the state is partly filled and still belongs to the caller.
  const uint32_t a = ChunkBody_U32(r);
  s->version = a;
  ChunkReader_ReadString(r, s->name, sizeof s->name);
  uint32_t layers = 0;
  if (!ChunkBody_ReadCount(r, 4, &layers, "layer count larger than the chunk; refused")) return false;
  for (uint32_t i = 0; i < layers; ++i) {
    char layer[kDialogueStringBytes];
    ChunkReader_ReadString(r, layer, sizeof layer);
    if (i < kMusicSlots) String_CopyN(s->layers[i], layer, sizeof s->layers[i]);
  }
  // The kept count is limited to the slots, while the local count stays as stored because the
  // volumes at the end need it.
  s->layerCount = layers < kMusicSlots ? layers : kMusicSlots;
  s->words[1] = ChunkBody_U32(r);
  s->words[2] = ChunkBody_U32(r);
  s->words[5] = ChunkBody_U32(r);
  if (a <= 8) {
    ChunkBody_Skip(r, 4);
  } else {
    s->words[6] = ChunkBody_U32(r);
  }
  s->words[7] = ChunkBody_U32(r);
  if (a >= 2 && a <= 7) ChunkBody_U8(r);
  // The values set here last only below version 6, where no modes are stored; from version 6 on
  // the loop further down replaces them.
  if (a >= 3 && a <= 5) {
    ChunkBody_U8(r);
    s->modes[3] = s->modes[4] = 0;
  } else {
    s->modes[3] = s->modes[4] = 2;
  }
  if (a >= 4) ChunkReader_SkipNamedBlock(r);
  if (a >= 5) {
    s->words[3] = ChunkBody_U32(r);
    s->words[4] = ChunkBody_U32(r);
  }
  if (a == 5) {
    ChunkBody_U8(r);
    s->modes[1] = s->modes[2] = 0;
  } else {
    s->modes[1] = s->modes[2] = 2;
  }
  if (a >= 6) {
    // The modes are stored in the order 3, 4, 1, 2. A value above 2 becomes 0, so a stored 7 is
    // kept as 0.
    static const uint32_t kOrder[4] = {3, 4, 1, 2};
    for (uint32_t m : kOrder) {
      const uint32_t value = ChunkBody_U32(r);
      s->modes[m] = value > 2 ? 0 : value;
    }
  }
  s->flag = a >= 7 ? DialogueFlag(r) : true;
  s->nameHashWord = a >= 10 ? ChunkBody_U32(r) : 0xB39A6962u;
  // All slots start at full volume, which covers records before version 11 and slots without a
  // stored layer.
  for (uint32_t i = 0; i < kMusicSlots; ++i) s->layerVolumes[i] = 1.0f;
  if (a >= 11) {
    // The count was checked against the size of the layer names. The volumes are a second array
    // further on, so it is checked again here.
    if (!ChunkBody_CountFits(r, layers, 4, "layer volumes larger than the chunk; refused")) return false;
    // Runs over the stored count, not layerCount: with five layers, five volumes must be read even
    // though three are kept, or the next record would start at the wrong place.
    for (uint32_t i = 0; i < layers; ++i) {
      float f = 0.0f;
      ChunkReader_ReadF32(r, &f);
      if (i < kMusicSlots) s->layerVolumes[i] = f;
    }
  }
  return ChunkBody_Ok(r);
}

bool MusicChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  // Names are stored up to version 1; from version 2 on the chunk starts directly with the states.
  if (v <= 1 && !MusicReadNames(r)) return false;
  return MusicReadStatesAndCues(r);
}

bool MusicGraphChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  if (!MusicReadNames(r) || !MusicReadStatesAndCues(r)) return false;
  // Graphs are stored from version 2 on. An earlier chunk ends here and leaves the table as it is,
  // while a later one replaces all its graphs.
  if (v < 2) return true;
  MusicService* music = MusicService_Get();
  MusicGraphs_Clear();
  uint32_t graphs = 0;
  if (!ChunkBody_ReadCount(r, 8, &graphs, "graph count larger than the chunk; refused")) return false;
  for (uint32_t i = 0; i < graphs; ++i) {
    const uint32_t id = ChunkBody_U32(r);
    void* graph = music->CreateGraph();
    if (!graph) return false;
    const uint32_t w = ChunkBody_U32(r);
    // With a nonzero word no graph body is read, and the new graph is entered under its id as it
    // was created. The string is there to skip only after a loaded body.
    if (w == 0 && music->LoadGraph(graph, r)) ChunkReader_SkipString(r);
    if (!ChunkBody_Ok(r)) {
      music->DestroyGraph(graph);
      return false;
    }
    // The graph belongs to this loop until it is inserted. For a repeated id the first graph stays
    // and the new one is destroyed.
    if (!MusicGraphTable_Insert(id, graph)) music->DestroyGraph(graph);
  }
  return ChunkBody_Ok(r);
}

// ---- the music graph table ------------------------------------------------------------

bool MusicGraphs_Init(uint32_t size) {
  // An existing table is taken down first, with its graphs, so a second call starts empty and
  // loses no memory.
  MusicGraphs_Shutdown();
  // Doubles up to the first power of two that is large enough, at most 2^20: 100 gives 128, 64
  // stays 64 and 0 gives 1. The lookups mask the id with size - 1, which works only for powers of
  // two.
  uint32_t n = 1;
  while (n < size && n < (1u << 20)) n <<= 1;
  g_musicGraphs.buckets =
      static_cast<MusicGraphNode**>(Allocator_AllocArray(g_musicGraphs.allocator, sizeof(MusicGraphNode*), n));
  if (!g_musicGraphs.buckets) return false;
  // Lookups and clearing walk each chain until null, so all heads must be null from the start.
  std::memset(g_musicGraphs.buckets, 0, sizeof(MusicGraphNode*) * n);
  g_musicGraphs.size = n;
  g_musicGraphs.count = 0;
  return true;
}

void MusicGraphs_Clear() {
  MusicGraphTable& t = g_musicGraphs;
  // Without a table the size is 0 and nothing is visited.
  for (uint32_t b = 0; b < t.size; ++b) {
    MusicGraphNode* n = t.buckets[b];
    while (n) {
      // Taken before the node is freed, since it cannot be read afterwards.
      MusicGraphNode* next = n->next;
      MusicService_Get()->DestroyGraph(n->graph);
      Allocator_FreeNode(t.allocator, n);
      n = next;
    }
    t.buckets[b] = nullptr;
  }
  t.count = 0;
}

void MusicGraphs_Shutdown() {
  if (!g_musicGraphs.buckets) return;
  // The nodes are reached through the buckets, so they must go before the bucket array does.
  MusicGraphs_Clear();
  Allocator_FreeArray(g_musicGraphs.allocator, g_musicGraphs.buckets);
  g_musicGraphs.buckets = nullptr;
  g_musicGraphs.size = 0;
}

MusicGraphTable* MusicGraphs_Table() { return &g_musicGraphs; }

// Makes a node that is not yet linked into the table. Null when the allocation fails; the graph
// then still belongs to the caller.
MusicGraphNode* MusicGraphNode_Alloc(uint32_t id, void* graph) {
  MusicGraphNode* n = static_cast<MusicGraphNode*>(Allocator_AllocNode(g_musicGraphs.allocator, sizeof(MusicGraphNode)));
  if (!n) return nullptr;
  n->next = nullptr;
  n->id = id;
  n->graph = graph;
  return n;
}

bool MusicGraphTable_Insert(uint32_t id, void* graph) {
  MusicGraphTable& t = g_musicGraphs;
  if (!t.buckets) return false;
  // The low bits of the id choose the bucket: with 64 buckets, id 130 goes to 130 & 63 = 2. On
  // false the caller keeps the graph and must destroy it.
  MusicGraphNode** bucket = &t.buckets[id & (t.size - 1)];
  for (MusicGraphNode* n = *bucket; n; n = n->next)
    if (n->id == id) return false;
  MusicGraphNode* n = MusicGraphNode_Alloc(id, graph);
  if (!n) return false;
  // The new node goes to the front of its chain; the order is free because ids are unique.
  n->next = *bucket;
  *bucket = n;
  ++t.count;
  return true;
}

void* MusicGraphTable_Find(uint32_t id) {
  const MusicGraphTable& t = g_musicGraphs;
  if (!t.buckets) return nullptr;
  for (MusicGraphNode* n = t.buckets[id & (t.size - 1)]; n; n = n->next)
    if (n->id == id) return n->graph;
  return nullptr;
}

void DialogueMusicChunks_InstallChunkHandlers() {
  // The handlers are static because the dispatcher is given their addresses, which must stay valid
  // after this call.
  static ChunkFunctionHandler event(&DialogueEventChunk_Load);
  static ChunkFunctionHandler settings(&DialogueSettingsChunk_Load);
  static ChunkFunctionHandler legacy(&DialogueSettingsLegacyChunk_Load);
  static ChunkFunctionHandler line(&DialogueLineChunk_Load);
  static ChunkFunctionHandler music(&MusicChunk_Load);
  static ChunkFunctionHandler graphs(&MusicGraphChunk_Load);
  ChunkDispatcher_Install(ChunkTag("DLEV"), &event);
  ChunkDispatcher_Install(ChunkTag("DLET"), &settings);
  ChunkDispatcher_Install(ChunkTag("DLLT"), &legacy);
  ChunkDispatcher_Install(ChunkTag("DLLN"), &line);
  ChunkDispatcher_Install(ChunkTag("DYMU"), &music);
  ChunkDispatcher_Install(ChunkTag("DYMC"), &graphs);
  // Created only when there is none, so calling this again does not throw away graphs already
  // loaded.
  if (!MusicGraphs_Table()->buckets) MusicGraphs_Init(64);
}
