/*
 * Writes a level's state as a series of chunks into a memory stream and walks such a series to put
 * it back. Saving calls the writers in a fixed order through the installed services, then checks
 * that nothing was dropped. Restoring checks the file header, resets the level and applies chunk
 * after chunk, with the restoring flag raised before the reset and a second flag remembering
 * refusals. A refused chunk usually lets the walk go on, while an unknown tag or a broken stream
 * ends it.
 */
#include "resources/saves/saved_state.h"

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/text_util.h"
#include "resources/chunk_dispatcher.h"
#include "resources/entities/entity_chunk.h"
#include "resources/saves/saved_state_chunks.h"
#include "resources/saves/saved_state_services.h"

namespace {

// Used while no services are installed, so the pointer below is never null and its users need no
// test.
SavedStateServices g_absentSavedStateServices;
SavedStateServices* g_savedStateServices = &g_absentSavedStateServices;
bool g_savedStateRestoring = false;
// Set when a chunk of the walk was refused by its reader; the walk goes on
// (what follows is independent state) but the restore reports failure.
bool g_savedStateChunkRefused = false;

void SavedStateRefuse(uint32_t tag, const char* why) {
  // The tag's lowest byte is its first character: 0x4D474D53 prints as "SMGM". Unprintable bytes
  // become "?" so that damaged data cannot garble the console line.
  char t[5] = {char(tag), char(tag >> 8), char(tag >> 16), char(tag >> 24), 0};
  for (char& c : t)
    if (c && (c < 0x20 || c > 0x7E)) c = '?';
  Console_PrintfNarrow("Saved state: chunk \"%s\" %s", t, why);
  g_savedStateChunkRefused = true;
}

bool SavedStateVersionIs(const ChunkHeader& h, uint32_t version) {
  if (h.Version() == version) return true;
  SavedStateRefuse(h.Tag(), "has a version this reader does not know; skipped");
  return false;
}

void SavedStateReadMessages(const ChunkHeader& h, ChunkReader* r, SavedStateServices* s) {
  if (!SavedStateVersionIs(h, 2)) return;
  uint32_t count = 0;
  if (!ChunkReader_ReadChecked(r, &count, 4)) return;
  // Each message takes at least its two 16-bit fields.
  if (count > kDelayedMessageSlots || count > ChunkReader_BytesLeft(r) / 4) {
    SavedStateRefuse(h.Tag(), "holds more messages than the store or the chunk; skipped");
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // The index is the record's place in the chunk, not the slot it was saved from: with 3 lower
    // and 2 upper messages, index 3 is the one written from the last slot.
    if (!s->ReadDelayedMessage(i, r)) {
      SavedStateRefuse(h.Tag(), "holds a message its store refused; rest skipped");
      return;
    }
  }
}

void SavedStateReadSoundZones(const ChunkHeader& h, ChunkReader* r, SavedStateServices* s) {
  if (!SavedStateVersionIs(h, 0)) return;
  uint32_t count = 0;
  if (!ChunkReader_ReadChecked(r, &count, 4)) return;
  // A state saved for another set of zones is ignored.
  if (count != s->SoundZoneCount() || count > ChunkReader_BytesLeft(r) / 4) return;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t state = 0;
    if (!ChunkReader_ReadChecked(r, &state, 4)) return;
    s->SetSoundZoneState(i, state);
  }
}

void SavedStateReadSoundMix(const ChunkHeader& h, ChunkReader* r, SavedStateServices* s) {
  if (!SavedStateVersionIs(h, 0)) return;
  uint32_t keys[kSoundMixStackSize];
  // The whole stack is read before the reset, so a chunk that is too short leaves the current mix
  // alone.
  if (!ChunkReader_ReadChecked(r, keys, sizeof keys)) return;
  s->SoundMixReset();
  for (uint32_t key : keys)
    if (key != 0 && key != kSoundMixNoSound) s->SoundMixActivate(key, -1.0f);
}

}  // namespace

void SavedStateServices::LoadEntity(const ChunkHeader& header, ChunkReader* reader) {
  EntityChunk_Load(header, reader);
}

void SavedStateServices_Install(SavedStateServices* services) {
  g_savedStateServices = services ? services : &g_absentSavedStateServices;
}

SavedStateServices* SavedStateServices_Get() { return g_savedStateServices; }

bool SavedState_IsRestoring() { return g_savedStateRestoring; }

void SavedState_ClearRestoring() { g_savedStateRestoring = false; }

bool SavedState_Write(MemoryStream* stream) {
  if (!stream) return false;
  SavedStateServices* s = g_savedStateServices;
  stream->BeginWrite(true);
  MemoryStreamWriter writer(stream);
  s->WriteProgress(&writer);
  DelayedMessages_Save(&writer);
  s->SaveEntities(&writer);
  // Music goes through a writer of its own, so writer.state below says nothing about it; the
  // overflow flag belongs to the stream that both writers share.
  MusicState_Save(stream);
  s->WriteSoundZoneState(&writer);
  DialogueState_Save(&writer);
  SoundMixState_Save(&writer);
  s->WriteRegionState(&writer);
  if (!s->WriteFinal(stream)) {
    Console_PrintfNarrow("Saved state: the game's final chunks could not be written");
    return false;
  }
  const bool ended = stream->WriteEndMarker();
  // Writes that did not fit were dropped: the stream holds a partial state.
  if (!ended || stream->overflowed || writer.state == kChunkFailed) {
    Console_PrintfNarrow("Saved state: %u bytes of room were not enough; checkpoint not taken", stream->capacity);
    return false;
  }
  return true;
}

// Runs after the file header is accepted and before the first chunk, so the chunks are applied
// over a cleared level.
void SavedState_ResetBeforeRestore() {
  SavedStateServices* s = g_savedStateServices;
  s->ResetEntityManagerLevel();
  s->ClearMessageScripts();
  s->DropDecalLevelObject();
  s->ResetInstancedSceneryAnims();
  s->ResetEffects();
  s->ResetRenderModelQueues();
  s->StopAllDialogue();
  s->StopAllSoundEvents();
  s->StopAllMusic();
  s->SoundMixReset();
  s->ClearScreenEffectMixes();
  s->ResetWorldStateModule();
  s->ResetAISystem();
  s->StopAllCameraShakes();
  s->StopAllCameraShakes();
  // Defaults come after the resets, which would otherwise clear what they set.
  s->RestoreEffectLevelDefaults();
  s->RestoreGameLevelDefaults();
}

// Reads one tag, hands the chunk to its reader and skips what the reader left, so the next call
// starts at the next tag. True means that the walk can go on, not that the chunk was accepted.
bool SavedState_RestoreChunk(ChunkReader* stream) {
  if (!stream || stream->state == kChunkFailed) return false;
  stream->chunkBytes = 0;
  if (!ChunkReader_ReadTag(stream)) {
    if (stream->state != kChunkEnd) Console_PrintfNarrow("Saved state: the data ends without its end marker");
    return false;
  }
  SavedStateServices* s = g_savedStateServices;
  const uint32_t tag = stream->lastTag;
  ChunkHeader h{};
  h.words[0] = tag;
  h.headerSize = tag == ChunkTag("ENTI") ? 24 : kChunkDefaultHeaderSize;

  // This chunk goes to the game before its header is read: h carries just the tag and header size
  // at this point.
  if (tag == ChunkTag("cpnf")) {
    if (!s->ReadProgress(&h, stream)) {
      SavedStateRefuse(tag, "was refused by the game; restore stopped");
      g_savedStateRestoring = false;
      return false;
    }
  } else {
    // The tag is vetted before the header is read, so an unknown chunk is never parsed with an
    // assumed header size. The second switch then does the dispatch.
    switch (tag) {
      case ChunkTag("SMGM"):
      case ChunkTag("ENTI"):
      case ChunkTag("DYMG"):
      case ChunkTag("SBIG"):
      case ChunkTag("DLIG"):
      case ChunkTag("SMXG"):
      case ChunkTag("ATIG"):
      case ChunkTag("inpt"):
      case ChunkTag("rwrd"):
        break;
      default:
        SavedStateRefuse(tag, "is not part of a saved state; restore stopped");
        g_savedStateRestoring = false;
        return false;
    }
    if (!ChunkReader_ReadHeader(stream, h.words, h.headerSize)) {
      SavedStateRefuse(tag, "has a broken header; restore stopped");
      return false;
    }
    switch (tag) {
      case ChunkTag("SMGM"):
        SavedStateReadMessages(h, stream, s);
        break;
      case ChunkTag("ENTI"):
        s->LoadEntity(h, stream);
        break;
      case ChunkTag("DYMG"):
        if (SavedStateVersionIs(h, 0)) s->ReadMusicState(stream);
        break;
      case ChunkTag("SBIG"):
        SavedStateReadSoundZones(h, stream, s);
        break;
      case ChunkTag("DLIG"):
        if (!DialogueState_Restore(h, stream)) SavedStateRefuse(tag, "was refused; skipped");
        break;
      case ChunkTag("SMXG"):
        SavedStateReadSoundMix(h, stream, s);
        break;
      case ChunkTag("ATIG"):
        s->RestoreRegionState(h, stream);
        break;
      case ChunkTag("inpt"):
        // Without player input state the chunk is left unread, and the skip at the end passes over
        // it.
        if (SavedStateVersionIs(h, 0) && s->HasPlayerInputState()) s->ReadPlayerInput(stream);
        break;
      case ChunkTag("rwrd"):
        if (SavedStateVersionIs(h, 0)) s->ReadRewards(stream);
        break;
    }
  }

  // Covers a chunk whose header is still unread, as when the "cpnf" reader did not enter it; the
  // skip below needs to be inside a chunk to find its end.
  if (stream->state != kChunkInside && stream->state != kChunkFailed) {
    uint32_t header[4];
    if (!ChunkReader_ReadHeader(stream, header, kChunkDefaultHeaderSize)) {
      SavedStateRefuse(tag, "has a broken header; restore stopped");
      return false;
    }
  }
  if (stream->state == kChunkFailed || !ChunkReader_SkipToEnd(stream)) {
    SavedStateRefuse(tag, "runs past its end or the data; restore stopped");
    // Marking the stream failed makes a further call return at once and keeps SavedState_Restore
    // from reporting success.
    stream->state = kChunkFailed;
    return false;
  }
  return true;
}

bool SavedState_Restore(MemoryStream* stream) {
  if (!stream) return false;
  g_savedStateRestoring = true;
  g_savedStateChunkRefused = false;
  stream->BeginRead();
  MemoryStreamReader reader(stream);
  char header[kChunkFileHeaderSize] = {};
  const uint32_t got = reader.Read(kChunkFileHeaderSize, header);
  bool headerOk = got == kChunkFileHeaderSize;
  // A short read skips the comparison, and the first mismatch ends it.
  for (uint32_t i = 0; headerOk && i < 5; ++i) {
    headerOk = Char_ToLowerAscii(header[i]) == "orvex"[i];
  }
  if (!headerOk) {
    Console_PrintfNarrow("Saved state: the data does not start with a file header; nothing restored");
    g_savedStateRestoring = false;
    return false;
  }
  SavedState_ResetBeforeRestore();
  while (SavedState_RestoreChunk(&reader)) {
  }
  // Both tests are needed: the walk can reach the end marker after a chunk was refused, and data
  // that stops without the marker need not have refused any.
  const bool complete = reader.state == kChunkEnd && !g_savedStateChunkRefused;
  g_savedStateRestoring = false;
  return complete;
}
