/*
 * Lays out the delayed message, dialogue, music and sound mix chunks, while the installed services
 * supply the contents. Counts are written ahead of their records, so a reader can check them
 * before it touches a slot. Dialogue is also restored here; the other chunks are read back by the
 * restore walk.
 */
#include "resources/saves/saved_state_chunks.h"

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/saves/saved_state_services.h"

void DelayedMessages_Save(ChunkWriter* writer) {
  SavedStateServices* s = SavedStateServices_Get();
  uint32_t lower = s->DelayedMessageLowerCount();
  uint32_t upper = s->DelayedMessageUpperCount();
  // The two lists share the 100 slots; a store that reports more is cut to
  // what the slots can hold, so no slot is written twice.
  if (lower > kDelayedMessageSlots) lower = kDelayedMessageSlots;
  // With 100 slots, 70 lower and 50 reported upper messages, upper becomes 30: slots 0 to 69 and
  // 99 down to 70 are written, each once.
  if (upper > kDelayedMessageSlots - lower) upper = kDelayedMessageSlots - lower;
  if (lower == 0 && upper == 0) return;
  ChunkWriter_BeginChunk(writer, ChunkTag("SMGM"), 2, 0);
  ChunkWriter_WriteU32(writer, lower + upper);
  for (uint32_t i = 0; i < lower; ++i) s->WriteDelayedMessage(i, writer);
  for (uint32_t i = 0; i < upper; ++i) s->WriteDelayedMessage(kDelayedMessageSlots - 1 - i, writer);
  ChunkWriter_EndChunk(writer);
}

void DialogueState_Save(ChunkWriter* writer) {
  SavedStateServices* s = SavedStateServices_Get();
  ChunkWriter_BeginChunk(writer, ChunkTag("DLIG"), 2, 0);
  uint32_t lines = 0;
  // Counting and writing are separate passes because the count comes first; a line's active state
  // must not change between them, or the count would not match the records.
  for (uint32_t i = 0; i < kDialogueLineSlots; ++i) lines += s->DialogueLineActive(i) ? 1 : 0;
  ChunkWriter_WriteU32(writer, lines);
  for (uint32_t i = 0; i < kDialogueLineSlots; ++i)
    if (s->DialogueLineActive(i)) s->WriteDialogueLine(i, writer);
  uint32_t dialogues = 0;
  for (uint32_t i = 0; i < kDialogueSlots; ++i) dialogues += s->DialogueActive(i) ? 1 : 0;
  ChunkWriter_WriteU32(writer, dialogues);
  for (uint32_t i = 0; i < kDialogueSlots; ++i)
    if (s->DialogueActive(i)) s->WriteDialogue(i, writer);
  ChunkWriter_EndChunk(writer);
}

// A false answer makes the caller mark the refusal and skip the rest of the chunk; records
// restored before it stay in place.
bool DialogueState_Restore(const ChunkHeader& header, ChunkReader* reader) {
  if (header.Version() != 2) {
    Console_PrintfNarrow("Saved state: dialogue chunk version %u is not supported", header.Version());
    return false;
  }
  SavedStateServices* s = SavedStateServices_Get();
  for (int list = 0; list < 2; ++list) {
    const uint32_t slots = list == 0 ? kDialogueLineSlots : kDialogueSlots;
    uint32_t count = 0;
    if (!ChunkReader_ReadChecked(reader, &count, 4)) return false;
    if (count > slots) {
      Console_PrintfNarrow("Saved state: %u dialogue %s for %u slots; refused", count, list == 0 ? "lines" : "instances",
                           slots);
      return false;
    }
    // The first record read lands in slot count - 1, the last in slot 0.
    for (uint32_t k = count; k >= 1; --k) {
      bool ok;
      if (list == 0) {
        // The slot is released first, so the record does not land on a line still held there.
        s->ReleaseDialogueLine(k - 1);
        ok = s->RestoreDialogueLine(k - 1, reader);
      } else {
        s->ReleaseDialogue(k - 1);
        ok = s->RestoreDialogue(k - 1, reader);
      }
      if (!ok) {
        Console_PrintfNarrow("Saved state: dialogue record for slot %u refused", k - 1);
        return false;
      }
    }
  }
  return true;
}

void MusicState_Save(MemoryStream* stream) {
  MemoryStreamWriter writer(stream);
  ChunkWriter_BeginChunk(&writer, ChunkTag("DYMG"), 0, 0);
  SavedStateServices_Get()->WriteMusicState(&writer);
  ChunkWriter_EndChunk(&writer);
}

void SoundMixState_Save(ChunkWriter* writer) {
  SavedStateServices* s = SavedStateServices_Get();
  ChunkWriter_BeginChunk(writer, ChunkTag("SMXG"), 0, 0);
  // Empty entries are written too, because the reader takes the whole stack as one block of fixed
  // size.
  for (uint32_t i = 0; i < kSoundMixStackSize; ++i) ChunkWriter_WriteU32(writer, s->SoundMixStackEntry(i));
  ChunkWriter_EndChunk(writer);
}
