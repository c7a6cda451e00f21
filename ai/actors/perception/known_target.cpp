/*
 * Issues record serials, stores and restores records in a versioned byte stream and settles which
 * of three candidate records to act on. Serials come from one global counter, which reading a
 * record moves up to at least that record's serial. Write and Read depend on the same field order,
 * and Read fills in what an older stream lacks.
 */
#include "ai/actors/perception/known_target.h"

#include "foundation/ids/entity_ids.h"
#include "game/characters/character/character.h"

namespace {
uint32_t g_recordCounter = 0;

// The bytes of a record after its version word, by version.
uint64_t AIKnownTargetBodyBytes(uint32_t version) {
  // Each version adds its fields to the 60 bytes: version 3 has 60 + 4 + 1 = 65 and version 9 has
  // 97. This must stay in step with AIKnownTarget_Read, which checks the size before it reads the
  // body.
  uint64_t bytes = 60;  // serial .. distance and the timer's word
  if (version >= 2) bytes += 4;
  if (version >= 3) bytes += 1;
  if (version >= 4) bytes += 4;
  if (version >= 5) bytes += 4;
  if (version >= 6) bytes += 12;
  if (version >= 7) bytes += 4;
  if (version >= 8) bytes += 4;
  if (version >= 9) bytes += 4;
  return bytes;
}

// The answer of two records by preferred flag, then the smaller age, the
// first on a tie.
AIKnownTarget* PreferredThenYounger(AIKnownTarget* first, AIKnownTarget* second) {
  if (first->preferred != second->preferred) return first->preferred ? first : second;
  return second->age < first->age ? second : first;
}

bool CharacterNearSource(const AIKnownTarget* s) {
  if (s->entityClass != 32769) return false;
  Character* c = CharacterRegistry_Find(s->entityId);
  if (!c) return false;
  const Vec3 p = c->GetWorldPosition();
  // Compares the character's present position with sourcePos: at most 2 up or down and less than 4
  // across. Offsets of 3 and 2 give 13 < 16 and pass, while 4 and 0 give 16 and fail.
  const float dy = p.y - s->sourcePos.y;
  const float dx = p.x - s->sourcePos.x, dz = p.z - s->sourcePos.z;
  return dy <= 2.0f && dy >= -2.0f && dx * dx + dz * dz < 16.0f;
}
}  // namespace

uint32_t AIKnownTarget_NextSerial() { return ++g_recordCounter; }
uint32_t AIKnownTarget_Counter() { return g_recordCounter; }
void AIKnownTarget_SetCounter(uint32_t value) { g_recordCounter = value; }

void AIKnownTarget_Reset(AIKnownTarget* t) { *t = AIKnownTarget(); }

void AIKnownTarget_CopyKeepSerial(AIKnownTarget* dst, const AIKnownTarget* src) {
  const uint32_t serial = dst->serial;
  *dst = *src;
  dst->serial = serial;
}

void AIKnownTarget_Write(const AIKnownTarget* t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kAIKnownTargetVersion);
  ChunkWriter_WriteU32(w, t->serial);
  ChunkWriter_WriteU32(w, t->entityId);
  ChunkWriter_WriteU32(w, t->entityClass);
  ChunkWriter_WriteI32(w, t->sense);
  ChunkWriter_WriteU32(w, t->kind);
  ChunkWriter_WriteF32(w, t->age);
  ChunkWriter_WriteF32(w, t->score);
  ChunkWriter_WriteVec3(w, &t->knownPos.x);
  ChunkWriter_WriteVec3(w, &t->direction.x);
  ChunkWriter_WriteF32(w, t->distance);
  ChunkWriter_WriteF32(w, t->timer);
  ChunkWriter_WriteU32(w, t->state);
  ChunkWriter_WriteU8(w, t->preferred ? 1 : 0);
  ChunkWriter_WriteF32(w, t->sinceNoticed);
  ChunkWriter_WriteU32(w, t->reporterId);
  ChunkWriter_WriteVec3(w, &t->sourcePos.x);
  ChunkWriter_WriteU32(w, t->sequence);
  ChunkWriter_WriteU32(w, t->originId);
  ChunkWriter_WriteF32(w, t->sinceShared);
}

bool AIKnownTarget_Read(AIKnownTarget* t, ChunkReader* r) {
  uint32_t version = 0;
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadU32(r, &version);
  if (version > kAIKnownTargetVersion) return false;
  if (ChunkReader_BytesAvailable(r) < AIKnownTargetBodyBytes(version)) return false;
  // Read into a copy: a short stream leaves the record as it was.
  AIKnownTarget n = *t;
  ChunkReader_ReadU32(r, &n.serial);
  ChunkReader_ReadU32(r, &n.entityId);
  ChunkReader_ReadU32(r, &n.entityClass);
  ChunkReader_ReadI32(r, &n.sense);
  ChunkReader_ReadU32(r, &n.kind);
  ChunkReader_ReadF32(r, &n.age);
  ChunkReader_ReadF32(r, &n.score);
  ChunkReader_ReadVec3(r, &n.knownPos.x);
  ChunkReader_ReadVec3(r, &n.direction.x);
  ChunkReader_ReadF32(r, &n.distance);
  // In version 0 this word is read and dropped to keep the later fields aligned, and the timer
  // keeps the value the record already had.
  if (version == 0) {
    float dropped = 0.0f;
    ChunkReader_ReadF32(r, &dropped);
  } else {
    ChunkReader_ReadF32(r, &n.timer);
  }
  if (version >= 2) ChunkReader_ReadU32(r, &n.state);
  else n.state = n.kind;
  n.preferred = 0;
  if (version >= 3) {
    uint8_t preferred = 0;
    ChunkReader_ReadU8(r, &preferred);
    n.preferred = preferred ? 1 : 0;
  }
  n.sinceNoticed = 0.0f;
  if (version >= 4) ChunkReader_ReadF32(r, &n.sinceNoticed);
  n.reporterId = kEntityGuidNone;
  if (version >= 5) ChunkReader_ReadU32(r, &n.reporterId);
  // This default copies knownPos, as the one of originId copies entityId, so both must come after
  // those fields are read.
  n.sourcePos = n.knownPos;
  if (version >= 6) ChunkReader_ReadVec3(r, &n.sourcePos.x);
  n.sequence = 0;
  if (version >= 7) ChunkReader_ReadU32(r, &n.sequence);
  n.originId = n.entityId;
  if (version >= 8) ChunkReader_ReadU32(r, &n.originId);
  n.sinceShared = 0.0f;
  if (version >= 9) ChunkReader_ReadF32(r, &n.sinceShared);
  *t = n;
  if (t->serial > g_recordCounter) g_recordCounter = t->serial;
  return true;
}

AIKnownTarget* AIKnowledge_PickBetter(AIKnownTarget* s, AIKnownTarget* h, AIKnownTarget* t) {
  if (s && (s->state == kAIKnownUnconfirmed || s->state == kAIKnownDismissed)) s = nullptr;
  // t is passed first, so it wins a tie with h.
  AIKnownTarget* ht = h && t ? PreferredThenYounger(t, h) : h ? h : t;
  if (!s) return ht;
  if (!h || ht == t) {
    if (!t) return s;
    // An s of kind 3 yields to a t of any kind but 0, before preferred or age count. The dismissal
    // stays on the record, so the next call with it drops s at the top.
    if (s->kind == 3 && t->kind != 0) {
      s->state = kAIKnownDismissed;
      return t;
    }
    return PreferredThenYounger(s, t);
  }
  // Gunfire displaces a kind 3 s in the same way, even a preferred one; 65538 is 0x10002, the
  // hearing sensor's sniper kind.
  if (s->kind == 3 && (h->kind == 2 || h->kind == 65538)) {
    s->state = kAIKnownDismissed;
    return h;
  }
  if (s->preferred != h->preferred) return s->preferred ? s : h;
  // With equal flags a perceived s stands, and a ricochet h (3 or 65539) does not displace it. An
  // s no longer perceived still holds while its character is near sourcePos. Otherwise the younger
  // wins and a tie goes to s: ages 4 for s and 1 for h give h.
  if (s->state == kAIKnownPerceived || h->kind == 3 || h->kind == 65539) return s;
  if (CharacterNearSource(s)) return s;
  return h->age < s->age ? h : s;
}
