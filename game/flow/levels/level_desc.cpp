/*
 * Turns encrypted level records into descriptors, keeps them in one list and answers questions
 * about levels from it. A descriptor itself holds only keys; names, game mode and flags are
 * fetched from its blueprint's property set on each call, so the answers depend on that blueprint
 * being available. A record is decrypted, checked and loaded, and then registered, which either
 * lists the descriptor or destroys it. The list and the pending descriptor are shared state,
 * touched under the loader tables lock. Lookups return bare pointers that stay valid only until
 * the descriptor is destroyed.
 */
#include "game/flow/levels/level_desc.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/console.h"
#include "app/files.h"
#include "foundation/containers/string.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/block_cipher.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_desc_check.h"
#include "resources/async_loader.h"
#include "resources/blueprint.h"

namespace {

// Must match the key the records were written with, so a different key has to be set before any
// descriptor chunk is read.
TeaKey g_levelDescKey = LevelDesc_KeyFromText(kLevelDescDefaultKeyText);
std::vector<LevelDesc*> g_levelDescs;
// The first flagged descriptor loaded, until it is destroyed. While it is set
// LevelDescList_Register refuses every descriptor, the flagged one included; destroying that one
// clears it, and registration works again.
LevelDesc* g_levelDescPending = nullptr;

const AttribSet* LevelDesc_Settings(const LevelDesc* d) {
  return d ? Blueprint_FindProperty(d->blueprintKey, d->levelKey) : nullptr;
}

void LevelDesc_GetStringProp(const LevelDesc* d, uint32_t key, String* out) {
  const AttribSet* set = LevelDesc_Settings(d);
  // Emptied before the lookups, so a missing blueprint, a missing property or one that is not a
  // string leaves an empty string and never the caller's old text.
  String_Free(out);
  if (!set) return;
  const AttribEntry* e = AttribSet_FindEntry(set, key, true);
  if (!e || e->value.type != kAttribType_String) return;
  AttribSet_GetString(set, out, key, nullptr);
}

bool LevelDesc_GetBoolProp(const LevelDesc* d, uint32_t key) {
  const AttribSet* set = LevelDesc_Settings(d);
  return set ? AttribSet_GetBool(set, key, false) : false;
}

}  // namespace

LevelDesc::~LevelDesc() = default;
bool LevelDesc::ReadChunk(ChunkReader* stream) { return LevelDescChunk_Read(this, stream); }
void LevelDesc::Load(ChunkReader* stream) { LevelDesc_Load(this, stream); }

void ChunkLevelDesc::Load(ChunkReader* stream) {
  uint32_t ignored = 0;
  // These records carry one extra word ahead of the version; without this read each later field
  // would be taken from the word before its own.
  ChunkReader_ReadU32(stream, &ignored);
  LevelDesc_Load(this, stream);
}

// Packs up to 16 characters into four words, lowest byte first: text starting "ABCD" gives
// 0x44434241 as the first word. Shorter text is padded with zero bytes and characters past the
// sixteenth are ignored.
TeaKey LevelDesc_KeyFromText(const char* text16) {
  TeaKey key{};
  uint8_t bytes[16] = {};
  if (text16) {
    for (uint32_t i = 0; i < 16 && text16[i]; ++i) bytes[i] = uint8_t(text16[i]);
  }
  for (uint32_t w = 0; w < 4; ++w) {
    key.k[w] = uint32_t(bytes[4 * w]) | (uint32_t(bytes[4 * w + 1]) << 8) | (uint32_t(bytes[4 * w + 2]) << 16) |
               (uint32_t(bytes[4 * w + 3]) << 24);
  }
  return key;
}

void LevelDesc_SetKey(const TeaKey& key) { g_levelDescKey = key; }
const TeaKey& LevelDesc_Key() { return g_levelDescKey; }

bool LevelDescChunk_Read(LevelDesc* desc, ChunkReader* stream) {
  uint16_t check = 0;
  uint32_t length = 0;
  ChunkReader_ReadU16(stream, &check);
  ChunkReader_ReadU32(stream, &length);
  const char* file = Loader_CurrentBaseName();
  // Tested before the allocation, so a damaged length cannot ask for a huge buffer.
  if (uint64_t(length) > ChunkReader_BytesAvailable(stream)) {
    Console_PrintfNarrow("Level descriptor (%s, \"dlcl\"): record of %u bytes is longer than its chunk",
                         file ? file : "?", length);
    return false;
  }
  // malloc(0) may return null, so an empty record asks for one byte and null always means that
  // memory ran out.
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  if (!buffer) {
    Console_PrintfNarrow("Level descriptor (%s, \"dlcl\"): no memory for %u bytes", file ? file : "?", length);
    return false;
  }
  if (length && stream->Read(length, buffer) != length) {
    std::free(buffer);
    Console_PrintfNarrow("Level descriptor (%s, \"dlcl\"): record cut short", file ? file : "?");
    return false;
  }
  // The keyed form: the cipher's global key belongs to the main thread.
  Tea_DecryptWithKey(g_levelDescKey, buffer, length);
  // The check covers the decrypted bytes, so a wrong key is caught here just like damaged data,
  // before any field of the descriptor is written.
  if (LevelDesc_ComputeCheck(buffer, length) != check) {
    std::free(buffer);
    Console_PrintfNarrow("Level descriptor (%s, \"dlcl\"): check does not match", file ? file : "?");
    return false;
  }
  {
    // The inner scope ends the stream before the buffer it reads from is freed. Loading copies
    // plain values into the descriptor, so nothing points into the buffer afterwards.
    MemReadStream mem(buffer, length);
    desc->Load(&mem);
  }
  std::free(buffer);
  return true;
}

void LevelDesc_Load(LevelDesc* desc, ChunkReader* stream) {
  uint32_t version = 0;
  ChunkReader_ReadU32(stream, &version);
  ChunkReader_ReadU32(stream, &desc->textKey);
  ChunkReader_ReadU32(stream, &desc->textTable);
  ChunkReader_ReadU32(stream, &desc->blueprintKey);
  ChunkReader_ReadU32(stream, &desc->levelKey);
  // Records below version 2 have no flag byte, so the default is set first and the read is skipped
  // for them.
  desc->flagged = false;
  if (version >= 2) ChunkReader_ReadBool(stream, &desc->flagged);
  LoaderTablesScope lock;
  if (!g_levelDescPending && desc->flagged) g_levelDescPending = desc;
}

// Takes the descriptor out of the list and the pending slot under the lock before deleting it, so
// later lookups cannot return it.
void LevelDesc_Destroy(LevelDesc* desc) {
  if (!desc) return;
  {
    LoaderTablesScope lock;
    for (size_t i = 0; i < g_levelDescs.size(); ++i) {
      if (g_levelDescs[i] == desc) {
        // One removal is enough, since registration never lists two descriptors with the same
        // textKey.
        g_levelDescs.erase(g_levelDescs.begin() + long(i));
        break;
      }
    }
    if (g_levelDescPending == desc) g_levelDescPending = nullptr;
  }
  delete desc;
}

// Takes ownership whatever the result: after false a non-null descriptor has already been deleted.
// With two descriptors of the same textKey the one listed first stays and the newcomer goes.
bool LevelDescList_Register(LevelDesc* desc) {
  if (!desc) return false;
  bool refuse = false;
  {
    LoaderTablesScope lock;
    for (LevelDesc* d : g_levelDescs) {
      if (d->textKey == desc->textKey) refuse = true;
    }
    if (g_levelDescPending) refuse = true;
    if (!refuse) g_levelDescs.push_back(desc);
  }
  // Runs once the lock's scope has ended, because LevelDesc_Destroy takes the lock itself.
  if (refuse) LevelDesc_Destroy(desc);
  return !refuse;
}

LevelDesc* LevelDescList_FindByLevelId(uint32_t levelId) {
  LoaderTablesScope lock;
  for (LevelDesc* d : g_levelDescs) {
    // The id is the hash of the mission name, fetched and hashed again for each descriptor on the
    // way, so this costs far more than comparing stored keys as LevelDescList_FindByLevelKey does.
    if (LevelDesc_GetNameHash(d) == levelId) return d;
  }
  return nullptr;
}

LevelDesc* LevelDescList_FindByLevelKey(uint32_t levelKey) {
  LoaderTablesScope lock;
  for (LevelDesc* d : g_levelDescs) {
    if (d->levelKey == levelKey) return d;
  }
  return nullptr;
}

uint32_t LevelDescList_Count() {
  LoaderTablesScope lock;
  return uint32_t(g_levelDescs.size());
}

LevelDesc* LevelDescList_At(uint32_t index) {
  LoaderTablesScope lock;
  // The lock is released between a count and this call, and removals shift later entries down, so
  // a loop over indexes must expect null.
  return index < g_levelDescs.size() ? g_levelDescs[index] : nullptr;
}

// Forgets the pointers without deleting the descriptors and leaves the pending one set, unlike
// LevelDescList_DestroyAll.
void LevelDescList_Clear() {
  LoaderTablesScope lock;
  g_levelDescs.clear();
}

void LevelDescList_DestroyAll() {
  std::vector<LevelDesc*> all;
  {
    LoaderTablesScope lock;
    // Swapping the list out empties it at once for other threads, and the deletes can then run
    // without holding the lock.
    all.swap(g_levelDescs);
    g_levelDescPending = nullptr;
  }
  for (LevelDesc* d : all) delete d;
}

void LevelDesc_GetMission(const LevelDesc* desc, String* out) { LevelDesc_GetStringProp(desc, kLevelPropMission, out); }

void LevelDesc_GetEnvironment(const LevelDesc* desc, String* out) {
  LevelDesc_GetStringProp(desc, kLevelPropEnvironment, out);
}

uint32_t LevelDesc_GetNameHash(const LevelDesc* desc) {
  String mission;
  LevelDesc_GetMission(desc, &mission);
  return String_NameHash(&mission);
}

uint32_t LevelDesc_GetGameMode(const LevelDesc* desc) {
  const AttribSet* set = LevelDesc_Settings(desc);
  if (!set) return 0;
  const AttribEntry* e = AttribSet_FindEntry(set, kLevelPropGameMode, true);
  if (!e) return 0;
  // The property may hold a mode name hash or the code itself. A hash equal to kGameModeHashes[4]
  // gives 4 and an unlisted one 16, while a plain number is returned unchanged. A missing property
  // gives 0, the same as the co-op campaign.
  if (e->value.type == kAttribType_Hash) return GameType_FromModeHash(e->value.hash);
  return uint32_t(e->value.i);
}

bool LevelDesc_IsChallenge(const LevelDesc* desc) { return LevelDesc_GetBoolProp(desc, kLevelPropChallenge); }
bool LevelDesc_IsDemo(const LevelDesc* desc) { return LevelDesc_GetBoolProp(desc, kLevelPropDemo); }

bool LevelDesc_FileExists(const LevelDesc* desc) {
  String env, mission;
  LevelDesc_GetEnvironment(desc, &env);
  LevelDesc_GetMission(desc, &mission);
  // With environment "harbor" and mission "dock" this tests "Envs/harbor/dock.pc";
  // LevelPath_FromLevelId gives the same level as "envs\harbor\dock.pc".
  String path("Envs/");
  String_Append(&path, String_Text(&env));
  String_Append(&path, "/");
  String_Append(&path, String_Text(&mission));
  String_Append(&path, ".pc");
  return GameData_FileExists(String_Text(&path));
}

bool GameData_FileExists(const char* dataPath) {
  if (!dataPath || !dataPath[0]) return false;
  DiskFile f(dataPath);
  // Existence is judged by opening, so a file that is there but cannot be opened for reading
  // counts as absent.
  if (!f.Open(kDiskFileRead)) return false;
  f.Close();
  return true;
}

bool LevelPath_FromLevelId(uint32_t levelId, String* out) {
  const LevelDesc* d = levelId ? LevelDescList_FindByLevelId(levelId) : nullptr;
  // `out` is left untouched on failure; an id of 0 fails without searching the list.
  if (!d) return false;
  String env, mission;
  LevelDesc_GetEnvironment(d, &env);
  LevelDesc_GetMission(d, &mission);
  String path("envs\\");
  String_Append(&path, String_Text(&env));
  String_Append(&path, "\\");
  String_Append(&path, String_Text(&mission));
  String_Append(&path, ".pc");
  String_Assign(out, String_Text(&path));
  return true;
}

bool LevelDesc_FindGameMode(uint32_t levelId, uint32_t* mode) {
  const LevelDesc* d = levelId ? LevelDescList_FindByLevelId(levelId) : nullptr;
  if (!d) return false;
  // `mode` may be null when only the level's presence matters. The return value separates an
  // unknown level from a known one whose mode is 0, which LevelDesc_GetGameMode alone cannot do.
  if (mode) *mode = LevelDesc_GetGameMode(d);
  return true;
}
