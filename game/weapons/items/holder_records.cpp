// The holder's checkpoint and network-state records. A reader first takes
// the whole record off the stream, checking every version, count and size
// on the way; only a record read to its end is applied, from that copy, so a
// refused record changes nothing and leaves the stream where the record
// ended or failed.
#include <cstring>
#include <vector>

#include "animation/services/game_weapons_records.h"
#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/items/weapon_holder.h"

namespace {
// Reads from a stream into a copy (or nowhere), failing at the first short
// read, unknown version or count beyond what is left.
struct RecordCapture {
  ChunkReader* r;
  // A null out checks the bytes and drops them. Otherwise each byte taken is appended in stream
  // order, so the copy can later be read with the same layout as the stream.
  std::vector<uint8_t>* out;
  bool ok = true;
  const char* why = nullptr;

  // Only the first reason is kept, so a caller may call Fail again after a short read without
  // hiding what really stopped the record.
  bool Fail(const char* reason) {
    if (ok) why = reason;
    ok = false;
    return false;
  }
  // Once ok is false this reads nothing more, which leaves the stream at the point of failure. A
  // null dst reads into the 64-byte buffer, so n may exceed 64 only when dst is given.
  bool Take(void* dst, uint32_t n) {
    if (!ok) return false;
    if (ChunkReader_BytesAvailable(r) < n) return Fail("cut short");
    uint8_t buffer[64];
    uint8_t* to = dst ? static_cast<uint8_t*>(dst) : buffer;
    if (n > sizeof(buffer) && !dst) return Fail("cut short");
    if (r->Read(n, to) != n) return Fail("cut short");
    if (out) out->insert(out->end(), to, to + n);
    return true;
  }
  void Bytes(uint64_t n) {
    uint8_t buffer[64];
    // Goes in steps of at most 64 bytes: 150 bytes are taken as 64, 64 and 22. A failed step
    // clears ok and ends the loop.
    while (ok && n > 0) {
      const uint32_t step = n > sizeof(buffer) ? uint32_t(sizeof(buffer)) : uint32_t(n);
      Take(buffer, step);
      n -= step;
    }
  }
  // Gives 0 once the capture has failed, so test ok before drawing a conclusion from the value.
  uint32_t U32() {
    uint32_t v = 0;
    Take(&v, 4);
    return v;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Take(&v, 1);
    return v;
  }
  // Each of count entries takes at least minBytes.
  bool Fits(uint32_t count, uint64_t minBytes) {
    // The product is formed in 64 bits, so a huge count cannot wrap round and pass. With 13 bytes
    // per entry, a count of 5 needs 65 bytes left.
    if (ok && uint64_t(count) * minBytes > ChunkReader_BytesAvailable(r)) return Fail("a count beyond the bytes left");
    return ok;
  }
};

// A checkpoint has one more word ahead of the count. A holder without a definition table saves
// both words as zero, which this reads as an empty list.
void CaptureDefinitions(RecordCapture& c, bool checkpoint) {
  if (checkpoint) c.U32();
  const uint32_t count = c.U32();
  if (!c.Fits(count, checkpoint ? 13 : 9)) return;
  for (uint32_t i = 0; i < count && c.ok; ++i) {
    if (!checkpoint) {
      c.Bytes(9);
      continue;
    }
    const int64_t bytes = WeaponDef_CheckpointRecordBytes(c.U32());
    // Tested before the size, so a version word that was cut short is reported as such and not as
    // an unknown version.
    if (!c.ok) return;
    if (bytes < 0) {
      c.Fail("a definition record of a version not known");
      return;
    }
    c.Bytes(uint64_t(bytes));
  }
}

// The slot's kind comes from the entry around the record, because it decides whether an item's
// kind can mean a firearm and so how long its record is.
void CaptureSlot(RecordCapture& c, bool checkpoint, uint32_t slotKind) {
  if (checkpoint && c.U32() != kWeaponSlotVersion) {
    c.Fail(c.ok ? "a slot record of a version not known" : "cut short");
    return;
  }
  const uint32_t count = c.U32();
  c.U32();
  c.U32();
  // A checkpoint item has at least its kind, one more word and a version, 12 bytes in all; a
  // network item has the first two words and then a state of fixed size.
  if (!c.Fits(count, checkpoint ? 12 : 8 + kWeaponItemStateBytes)) return;
  for (uint32_t i = 0; i < count && c.ok; ++i) {
    const uint32_t kind = c.U32();
    c.U32();
    // Items of the weapon slot's kinds 0, 1 and 5 are firearms, whose
    // records wrap the item's.
    const bool firearm = slotKind == 0 && WeaponSlot_KindIsFirearm(kind, checkpoint);
    if (!checkpoint) {
      c.Bytes(firearm ? kFirearmStateBytes : kWeaponItemStateBytes);
      continue;
    }
    if (firearm) {
      // The version is read in a statement of its own, because the size needs it together with the
      // word that follows it.
      const uint32_t version = c.U32();
      const int64_t bytes = Firearm_CheckpointRecordBytes(version, c.U32());
      if (!c.ok) return;
      if (bytes < 0) {
        c.Fail("a firearm record of a version not known");
        return;
      }
      c.Bytes(uint64_t(bytes));
      continue;
    }
    const int64_t bytes = WeaponItem_CheckpointRecordBytes(c.U32());
    if (!c.ok) return;
    if (bytes < 0) {
      c.Fail("an item record of a version not known");
      return;
    }
    c.Bytes(uint64_t(bytes));
  }
}

void CaptureSlots(RecordCapture& c, bool checkpoint) {
  const uint32_t count = c.U32();
  // Even a transient slot takes one byte, its flag, so that is the least an entry can need.
  if (!c.Fits(count, 1)) return;
  for (uint32_t i = 0; i < count && c.ok; ++i) {
    // A nonzero flag is the whole entry: WriteSlots puts nothing after it.
    if (c.U8() != 0) continue;
    c.U32();
    const uint32_t kind = c.U32();
    CaptureSlot(c, checkpoint, kind);
  }
}

// The whole record; false (with the reason) when it cannot be read to its end.
bool CaptureHolder(ChunkReader* r, bool checkpoint, std::vector<uint8_t>* out, const char** why) {
  RecordCapture c{r, out};
  if (checkpoint) {
    // Version 0 is the version word alone, 1 adds the definitions, 2 the slots, and 3 a word
    // between those two. The order of these tests is therefore the order of the bytes.
    const uint32_t version = c.U32();
    if (c.ok && version > kWeaponHolderVersion) c.Fail("a holder record of a version not known");
    if (c.ok && version >= 1) CaptureDefinitions(c, true);
    if (c.ok && version >= 3) c.U32();
    if (c.ok && version >= 2) CaptureSlots(c, true);
  } else {
    CaptureDefinitions(c, false);
    CaptureSlots(c, false);
  }
  *why = c.why;
  return c.ok;
}

// Moves past a slot that has no place in the holder, so that the next entry starts at its own
// first byte.
void SkipSlotRecord(ChunkReader* r, bool checkpoint, uint32_t kind) {
  RecordCapture c{r, nullptr};
  CaptureSlot(c, checkpoint, kind);
}

void WriteSlots(WeaponHolder* h, ChunkWriter* w, bool checkpoint) {
  ChunkWriter_WriteU32(w, uint32_t(h->slots.count));
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &h->slots);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    WeaponSlot* s = static_cast<WeaponSlot*>(n->value);
    // A null or transient slot still writes its flag, which keeps the number of entries equal to
    // the count written before them.
    const uint8_t transient = (!s || (s->flags & kSlotTransient)) ? 1 : 0;
    ChunkWriter_WriteU8(w, transient);
    if (transient) continue;
    ChunkWriter_WriteU32(w, s->slotId);
    ChunkWriter_WriteU32(w, s->kind);
    if (checkpoint) s->WriteCheckpoint(w);
    else WeaponSlot_WriteState(s, w);
  }
  AvlMapSnapshot_Release(&snap);
}

// The slot an entry reads into: the existing one of its id, else a new one
// by kind (kind 1 is always the "Item" slot); null for a kind not known.
WeaponSlot* SlotForEntry(WeaponHolder* h, uint32_t id, uint32_t kind) {
  // Replaced before the lookup, so the id stored for a kind 1 slot has no effect.
  if (kind == 1) id = kWeaponGroupItem;
  if (WeaponSlot* s = WeaponHolder_FindSlot(h, id)) {
    // The record replaces the slot's contents; without this, items missing from the record would
    // stay beside those it brings.
    WeaponSlot_DeleteAllItems(s);
    return s;
  }
  if (kind > 1) return nullptr;
  WeaponSlot* s = WeaponSlot_Create(h, id, kind, kind == 0);
  // A new slot that did not get into the holder has no other owner here, so it is deleted and its
  // entry skipped.
  if (s && !s->inHolder) {
    delete s;
    return nullptr;
  }
  return s;
}

void ApplySlots(WeaponHolder* h, ChunkReader* r, bool checkpoint) {
  // This reader and the slot's own reader share one stream position, so each slot must consume
  // exactly its record.
  RecordReader in{r};
  const uint32_t count = in.U32();
  for (uint32_t i = 0; i < count && in.ok; ++i) {
    if (in.U8() != 0) continue;
    const uint32_t id = in.U32();
    const uint32_t kind = in.U32();
    if (!in.ok) return;
    WeaponSlot* s = SlotForEntry(h, id, kind);
    if (!s) SkipSlotRecord(r, checkpoint, kind);
    else if (checkpoint) s->ReadCheckpoint(r);
    else WeaponSlot_ReadState(s, r);
  }
}

bool Refuse(const WeaponHolder* h, const char* what, const char* why) {
  Console_PrintfNarrow("Weapon holder of entity %u: %s record refused (%s); the holder keeps what it had", h->ownerId,
                       what, why ? why : "cut short");
  return false;
}
}  // namespace

// The order of the writes here must match CaptureHolder and WeaponHolder_Load.
void WeaponHolder_Save(WeaponHolder* h, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kWeaponHolderVersion);
  if (h->definitions) WeaponDefTable_WriteCheckpoint(h->definitions, w);
  else ChunkWriter_WriteU32(ChunkWriter_WriteU32(w, 0), 0);
  ChunkWriter_WriteU32(w, h->checkpointWord);
  WriteSlots(h, w, true);
}

bool WeaponHolder_Load(WeaponHolder* h, ChunkReader* r) {
  std::vector<uint8_t> bytes;
  const char* why = nullptr;
  // The holder is not touched before this test passes.
  if (!CaptureHolder(r, true, &bytes, &why)) return Refuse(h, "checkpoint", why);
  MemReadStream copy(bytes.data(), uint32_t(bytes.size()));
  WeaponHolder_ComputeAuthority(h);
  RecordReader in{&copy};
  const uint32_t version = in.U32();
  if (version == 0) return true;
  if (h->definitions) {
    WeaponDefTable_ReadCheckpoint(h->definitions, &copy);
  } else {
    // Without a table the definitions are still stepped over, since the checkpoint word and the
    // slots come after them in the copy.
    RecordCapture skip{&copy, nullptr};
    CaptureDefinitions(skip, true);
  }
  if (version == 1) return true;
  // An older record leaves the word as it was.
  if (version >= 3) h->checkpointWord = in.U32();
  ApplySlots(h, &copy, true);
  return true;
}

void WeaponHolder_WriteState(WeaponHolder* h, ChunkWriter* w) {
  if (h->definitions) WeaponDefTable_WriteState(h->definitions, w);
  else ChunkWriter_WriteU32(w, 0);
  WriteSlots(h, w, false);
}

bool WeaponHolder_ReadState(WeaponHolder* h, ChunkReader* r) {
  std::vector<uint8_t> bytes;
  const char* why = nullptr;
  if (!CaptureHolder(r, false, &bytes, &why)) return Refuse(h, "network state", why);
  MemReadStream copy(bytes.data(), uint32_t(bytes.size()));
  WeaponHolder_ComputeAuthority(h);
  if (h->definitions) {
    WeaponDefTable_ReadState(h->definitions, &copy);
  } else {
    RecordCapture skip{&copy, nullptr};
    CaptureDefinitions(skip, false);
  }
  ApplySlots(h, &copy, false);
  return true;
}
