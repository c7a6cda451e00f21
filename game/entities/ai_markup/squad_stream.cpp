// The squad's record: version 5, the Entity block, the member records, the
// flags, the threat records, the limits, faction, countdown and the
// alternate set. Counts come from the stream and are bounded by what is
// left; a record the pools cannot take is read into a scratch record and
// dropped, so the stream stays aligned.
#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/ai_markup/squad_entity.h"
#include "game/entities/ai_markup/squad_markup_trace.h"

namespace {

// The smallest member and threat records of any version.
constexpr uint32_t kSquadMemberMinBytes = 36;
constexpr uint32_t kSquadThreatMinBytes = 36;

// Reads a record count and passes it on only if that many of the smallest records fit in the bytes
// left, so a damaged count cannot drive a long loop. A negative count fails, and *count is then
// left as it was. The product is taken in 64 bits: 119304648 records of 36 bytes would wrap to 32
// in 32 bits and pass.
bool SquadStreamCount(Squad* s, ChunkReader* r, uint32_t minBytes, const char* what, uint32_t* count) {
  int32_t n = 0;
  ChunkReader_ReadI32(r, &n);
  if (n >= 0 && uint64_t(n) * minBytes <= ChunkReader_BytesAvailable(r)) {
    *count = uint32_t(n);
    return true;
  }
  Console_PrintfNarrow("Squad %u: %d %s past the end of its data; the rest of the record dropped", s->guid, n, what);
  return false;
}

// Skips the bytes left, for use once the place of the next field is no longer known.
void SquadStreamDrop(ChunkReader* r) {
  ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
}

}  // namespace

// The field order is the one Load follows for the current version, so a change here needs a new
// version and a matching branch there.
void Squad::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kSquadVersion);
  Entity::Save(w);
  ChunkWriter_WriteU32(w, memberCount);
  for (uint32_t i = 0; i < memberCount; ++i) SquadMember_Save(members[i], w);
  ChunkWriter_WriteU32(w, flags);
  ChunkWriter_WriteU32(w, threatCount);
  for (uint32_t i = 0; i < threatCount; ++i) SquadThreat_Save(threats[i], w);
  // The count of limits goes first because Load, from version 2 on, reads as many as it says.
  ChunkWriter_WriteU32(w, 5);
  for (int32_t limit : limits) ChunkWriter_WriteI32(w, limit);
  ChunkWriter_WriteU32(w, faction);
  ChunkWriter_WriteF32(w, countdown);
  ChunkWriter_WriteU8(w, useAlternateSet);
  ChunkWriter_WriteI32(w, alternateCloseLimit);
  ChunkWriter_WriteI32(w, alternateFarLimit);
}

// A bad count or a cut record ends the load early: the records read so far stay, and the fields
// after that point keep the values they had.
void Squad::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version > kSquadVersion) {
    Console_PrintfNarrow("Squad %u: record version %u is newer than %u; not loaded", guid, version, kSquadVersion);
    SquadStreamDrop(r);
    return;
  }
  Entity::Load(r);
  SquadsAndAnchors_TraceLoad("squad", guid, "CORVANE_ENTITYCLASS_SQUAD_INFANTRY", classId);
  // Emptying both lists first keeps a repeated load from appending to the old records.
  Squad_RemoveAllMembers(this);
  Squad_RemoveAllThreats(this);
  uint32_t count = 0;
  if (!SquadStreamCount(this, r, kSquadMemberMinBytes, "members", &count)) return SquadStreamDrop(r);
  uint32_t dropped = 0;
  for (uint32_t i = 0; i < count; ++i) {
    SquadMember scratch;
    // Room in the array is secured before a block is taken, so a block in hand has a slot waiting.
    SquadMember* m = memberCount < memberCapacity || Squad_Grow(this, true) ? AllocateMember() : nullptr;
    if (!SquadMember_Load(m ? m : &scratch, r)) {
      FreeMember(m);
      Console_PrintfNarrow("Squad %u: member record %u cut short; the rest of the record dropped", guid, i);
      return SquadStreamDrop(r);
    }
    if (m) members[memberCount++] = m;
    else ++dropped;
  }
  ChunkReader_ReadU32(r, &flags);
  if (!SquadStreamCount(this, r, kSquadThreatMinBytes, "threats", &count)) return SquadStreamDrop(r);
  uint32_t droppedThreats = 0;
  for (uint32_t i = 0; i < count; ++i) {
    SquadThreat scratch;
    SquadThreat* t = threatCount < threatCapacity || Squad_Grow(this, false) ? AllocateThreat() : nullptr;
    if (!SquadThreat_Load(t ? t : &scratch, r)) {
      FreeThreat(t);
      Console_PrintfNarrow("Squad %u: threat record %u cut short; the rest of the record dropped", guid, i);
      return SquadStreamDrop(r);
    }
    if (t) threats[threatCount++] = t;
    else ++droppedThreats;
  }
  if (dropped || droppedThreats)
    Console_PrintfNarrow("Squad %u: the squad pools are full; %u members and %u threats dropped", guid, dropped,
                         droppedThreats);
  if (version <= 1) {
    // Versions 0 and 1 hold a word that is read past and a single limit; the other limits keep
    // their values.
    uint32_t word = 0;
    ChunkReader_ReadU32(r, &word);
    ChunkReader_ReadI32(r, &limits[0]);
  } else {
    uint32_t n = 0;
    ChunkReader_ReadU32(r, &n);
    if (uint64_t(n) * 4 > ChunkReader_BytesAvailable(r)) {
      Console_PrintfNarrow("Squad %u: %u limits past the end of its data; the rest of the record dropped", guid, n);
      return SquadStreamDrop(r);
    }
    // With n = 7 the first five limits are kept and two are read and dropped, to reach the
    // faction; with n = 3 the last two stay as they were.
    for (uint32_t i = 0; i < n; ++i) {
      int32_t limit = 0;
      ChunkReader_ReadI32(r, &limit);
      if (i < 5) limits[i] = limit;
    }
  }
  if (version >= 1) ChunkReader_ReadU32(r, &faction);
  // Zeroed before the version check, so a record older than version 3 leaves zero and not the
  // value of an earlier load.
  countdown = 0.0f;
  if (version >= 3) ChunkReader_ReadF32(r, &countdown);
  if (version >= 4) {
    ChunkReader_ReadU8(r, &useAlternateSet);
    ChunkReader_ReadI32(r, &alternateCloseLimit);
    ChunkReader_ReadI32(r, &alternateFarLimit);
  }
}
