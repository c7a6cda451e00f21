// "DLIG": the self-releasing dialogue players and sound-event instances.
#include <new>

#include "app/console.h"
#include "audio/events/sound_events.h"
#include "foundation/streams/chunk_stream.h"

namespace {
// A restored speaker map claiming more pairs than this makes the whole record broken, before its
// pair array is allocated.
constexpr uint32_t kMaxSpeakerPairs = 64;

// Reads that remember a short read.
struct Reads {
  ChunkReader* r;
  bool ok = true;
  // Once one read fails, ok stays false and the later calls return zero without touching the
  // reader. A caller can therefore read a run of fields and test ok once at the end.
  uint32_t U32() {
    uint32_t v = 0;
    ok = ok && ChunkReader_ReadChecked(r, &v, 4);
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  float F32() {
    float v = 0.0f;
    ok = ok && ChunkReader_ReadChecked(r, &v, 4);
    return v;
  }
  uint8_t U8() {
    uint8_t v = 0;
    ok = ok && ChunkReader_ReadChecked(r, &v, 1);
    return v;
  }
};

void WritePosition(ChunkWriter* w, const Vec3& p) {
  ChunkWriter_WriteF32(w, p.x);
  ChunkWriter_WriteF32(w, p.y);
  ChunkWriter_WriteF32(w, p.z);
}

// Order and widths must match ReadPlayer, which demands the leading zero. The playback state, the
// voices and the subtitle timer are not written, so a restored line starts over.
void WritePlayer(ChunkWriter* w, const DialoguePlayer& p) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, uint32_t(p.id));
  ChunkWriter_WriteU32(w, p.lineId);
  ChunkWriter_WriteU32(w, p.speaker);
  ChunkWriter_WriteU32(w, p.lineTypeId);
  WritePosition(w, p.position);
  ChunkWriter_WriteU8(w, p.hasPosition);
  ChunkWriter_WriteU8(w, p.selfReleasing);
  ChunkWriter_WriteU32(w, p.replyGuid);
  ChunkWriter_WriteU32(w, p.replyValue);
  ChunkWriter_WriteU8(w, uint8_t(p.priority));
}

// An instance's player carries the instance's id; a slot's player an id
// below 50.
bool ReadPlayer(Reads& in, DialoguePlayer* p, bool ofInstance) {
  // A failed read can also yield 0, so the value alone does not prove that the word was there.
  if (in.U32() != 0 || !in.ok) return false;
  const uint32_t id = in.U32();
  p->lineId = in.U32();
  p->speaker = in.U32();
  p->lineTypeId = in.U32();
  p->position.x = in.F32();
  p->position.y = in.F32();
  p->position.z = in.F32();
  p->hasPosition = in.U8() != 0;
  p->selfReleasing = in.U8() != 0;
  p->replyGuid = in.U32();
  p->replyValue = in.U32();
  p->priority = in.U8();
  // UpdatePlayer takes this state as the order to play the intro again.
  p->state = kPlayerRestored;
  if (!in.ok) return false;
  // The id is compared unsigned, so a saved -1 arrives as 4294967295 and is refused too. An
  // instance's player skips the test because its id is replaced by the instance's.
  if (id >= 50 && !ofInstance) {
    Console_PrintfNarrow("Dialogue: a saved player's id %u is no player id; refused", id);
    return false;
  }
  p->id = int32_t(id);
  return true;
}
}  // namespace

// An entry whose handle is still held answers false, as does an empty slot.
bool DialogueSaved_Active(bool instance, uint32_t slot) {
  if (instance) {
    const SoundEventInstance* in = SoundEventInstance_Slot(slot);
    return in && in->selfReleasing;
  }
  const DialoguePlayer* p = DialoguePlayer_Slot(slot);
  return p && p->selfReleasing;
}

// An empty slot writes nothing, not even a version word, so the output itself does not show that a
// record is absent.
void DialogueSaved_Write(bool instance, uint32_t slot, ChunkWriter* w) {
  if (!instance) {
    if (const DialoguePlayer* p = DialoguePlayer_Slot(slot)) WritePlayer(w, *p);
    return;
  }
  const SoundEventInstance* in = SoundEventInstance_Slot(slot);
  if (!in) return;
  ChunkWriter_WriteU32(w, 0);
  // Between two lines an instance has no player; the 0 written then makes the restore skip the
  // player block.
  ChunkWriter_WriteU8(w, in->player != nullptr);
  if (in->player) WritePlayer(w, *in->player);
  ChunkWriter_WriteU32(w, in->eventId);
  ChunkWriter_WriteU32(w, uint32_t(in->variant));
  ChunkWriter_WriteF32(w, in->timer);
  ChunkWriter_WriteU32(w, in->speaker);
  ChunkWriter_WriteU8(w, in->map != nullptr);
  if (in->map) {
    ChunkWriter_WriteU32(w, 0);
    ChunkWriter_WriteU32(w, in->map->count);
    for (uint32_t k = 0; k < in->map->count; ++k) {
      ChunkWriter_WriteU32(w, in->map->pairs[k].speakerId);
      ChunkWriter_WriteU32(w, in->map->pairs[k].guid);
    }
  }
  WritePosition(w, in->position);
  ChunkWriter_WriteU8(w, in->hasPosition);
  ChunkWriter_WriteU8(w, in->selfReleasing);
  ChunkWriter_WriteU32(w, in->state);
  ChunkWriter_WriteU32(w, uint32_t(in->id));
}

// The object is built apart from the slot tables and handed over only when complete. Ownership
// passes when the place call answers true; until then every failure deletes it here and leaves the
// slot as it was.
bool DialogueSaved_Restore(bool instance, uint32_t slot, ChunkReader* r) {
  Reads in{r};
  if (!instance) {
    DialoguePlayer* p = new (std::nothrow) DialoguePlayer;
    if (!p) return false;
    if (!ReadPlayer(in, p, false) || !DialoguePlayer_Place(slot, p)) {
      delete p;
      return false;
    }
    return true;
  }
  SoundEventInstance* s = new (std::nothrow) SoundEventInstance;
  if (!s) return false;
  bool ok = in.U32() == 0 && in.ok;
  if (ok && in.U8() != 0) {
    s->player = new (std::nothrow) DialoguePlayer;
    ok = s->player && ReadPlayer(in, s->player, true);
  }
  if (ok) {
    s->eventId = in.U32();
    s->variant = in.I32();
    s->timer = in.F32();
    s->speaker = in.U32();
    if (in.U8() != 0) {
      const uint32_t version = in.U32();
      const uint32_t count = in.U32();
      // A pair takes 8 bytes, so with 40 bytes left a count of 6 is refused before memory is asked
      // for.
      ok = in.ok && version == 0 && count <= kMaxSpeakerPairs && count <= ChunkReader_BytesLeft(r) / 8;
      if (ok) {
        s->map = new (std::nothrow) SpeakerMap;
        ok = s->map != nullptr;
        if (ok && count) {
          s->map->pairs = new (std::nothrow) SpeakerPair[count];
          ok = s->map->pairs != nullptr;
          for (uint32_t k = 0; ok && k < count; ++k) {
            s->map->pairs[k].speakerId = in.U32();
            s->map->pairs[k].guid = in.U32();
          }
          // The count is set last, once each pair is filled. The map's destructor frees the array
          // whatever the count says.
          if (ok) s->map->count = count;
        }
      }
    }
  }
  if (ok) {
    s->position.x = in.F32();
    s->position.y = in.F32();
    s->position.z = in.F32();
    s->hasPosition = in.U8() != 0;
    s->selfReleasing = in.U8() != 0;
    s->state = in.U32();
    s->id = in.I32();
    // A variant of -1 means that no line has started yet. Ids from 50 up keep instances apart from
    // slot players.
    ok = in.ok && s->state <= kInstanceDone && s->id >= 50 && s->variant >= -1;
    // A playing instance without its player has nothing to play.
    if (ok && s->state == kInstancePlaying && !s->player) s->state = kInstanceDone;
    if (s->player) s->player->id = s->id;
  }
  if (!ok || !SoundEventInstance_Place(slot, s)) {
    // Only a broken record is reported; a slot that is already taken fails silently.
    if (!ok) Console_PrintfNarrow("Dialogue: a saved sound event record is broken; refused");
    delete s->player;
    delete s->map;
    delete s;
    return false;
  }
  return true;
}

// Frees the slot and stops its sounds without telling the asker that the line ended.
void DialogueSaved_Release(bool instance, uint32_t slot) {
  if (instance) SoundEventInstance_Free(slot);
  else DialoguePlayer_Free(slot);
}
