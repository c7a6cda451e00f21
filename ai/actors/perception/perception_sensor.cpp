#include "ai/actors/perception/perception_sensor.h"

#include <cstring>
#include <new>

#include "ai/actors/brains/ai_module.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_player_info.h"
#include "app/console.h"
#include "network/base/net_message.h"

namespace {

constexpr uint32_t kSensorStreamVersion = 1;
// The smallest record: its version word.
constexpr uint32_t kRecordMinBytes = 4;

uint32_t RecordKey(const void* item) { return static_cast<const AIKnownTarget*>(item)->entityId; }

// Gains and the record count of a list or table stream; false when the
// stream is newer or the count cannot fit in what is left.
bool ReadSensorHeader(AIPerceptionSensor* s, ChunkReader* r, uint32_t* count) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version > kSensorStreamVersion) return false;
  if (version >= 1) ChunkReader_ReadF32(r, &s->gainA);
  ChunkReader_ReadF32(r, &s->gainB);
  ChunkReader_ReadU32(r, count);
  if (uint64_t(*count) * kRecordMinBytes > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("Known targets: %u records do not fit in the stream", *count);
    return false;
  }
  return true;
}

void WriteSensorHeader(const AIPerceptionSensor* s, ChunkWriter* w, uint32_t count) {
  ChunkWriter_WriteU32(w, kSensorStreamVersion);
  ChunkWriter_WriteF32(w, s->gainA);
  ChunkWriter_WriteF32(w, s->gainB);
  ChunkWriter_WriteU32(w, count);
}

// One record from the stream into a pool record; null (and the record
// back) when it cannot be read.
AIKnownTarget* ReadPooledRecord(ChunkReader* r, bool* stop) {
  AIKnownTarget* t = AIKnowledgePool_Alloc();
  AIKnownTarget scratch;
  if (!AIKnownTarget_Read(t ? t : &scratch, r)) {
    // A record of a newer version or a short one: what follows is of an
    // unknown layout, so the sensor's stream ends here.
    AIKnowledgePool_Free(t);
    *stop = true;
    return nullptr;
  }
  return t;  // null with an exhausted pool: the record is passed over
}

}  // namespace

// ---- the list --------------------------------------------------------------------

AIKnownTargetList::~AIKnownTargetList() { Clear(); }

bool AIKnownTargetList::Append(AIKnownTarget* record) {
  AIKnownTargetNode* n = new (std::nothrow) AIKnownTargetNode{record, tail, nullptr};
  if (!n) return false;
  if (tail) tail->next = n;
  else head = n;
  tail = n;
  ++count;
  return true;
}

bool AIKnownTargetList::PushFront(AIKnownTarget* record) {
  AIKnownTargetNode* n = new (std::nothrow) AIKnownTargetNode{record, nullptr, head};
  if (!n) return false;
  if (head) head->prev = n;
  else tail = n;
  head = n;
  ++count;
  return true;
}

AIKnownTargetNode* AIKnownTargetList::RemoveNode(AIKnownTargetNode* n) {
  AIKnownTargetNode* next = n->next;
  if (n->prev) n->prev->next = n->next;
  else head = n->next;
  if (n->next) n->next->prev = n->prev;
  else tail = n->prev;
  AIKnowledgePool_Free(n->record);
  delete n;
  --count;
  return next;
}

void AIKnownTargetList::ClearExcept(AIKnownTarget* keep) {
  for (AIKnownTargetNode* n = head; n;) n = n->record != keep ? RemoveNode(n) : n->next;
}

void AIKnownTargetList::Clear() { ClearExcept(nullptr); }

AIKnownTarget* AIKnownTargetList::Find(uint32_t entityId, uint32_t kind) {
  for (AIKnownTargetNode* n = head; n; n = n->next)
    if (n->record->entityId == entityId && (kind == 0 || n->record->kind == kind)) return n->record;
  return nullptr;
}

AIKnownTarget* AIKnownTargetList::FindById(uint32_t serial) {
  for (AIKnownTargetNode* n = head; n; n = n->next)
    if (n->record->serial == serial) return n->record;
  return nullptr;
}

bool AIKnownTargetList::Load(ChunkReader* r) {
  uint32_t n = 0;
  if (!ReadSensorHeader(this, r, &n)) return false;
  bool stop = false;
  for (uint32_t i = 0; i < n && !stop; ++i)
    if (AIKnownTarget* t = ReadPooledRecord(r, &stop))
      if (!Append(t)) AIKnowledgePool_Free(t);
  return !stop;
}

void AIKnownTargetList::Save(ChunkWriter* w) {
  WriteSensorHeader(this, w, count);
  for (AIKnownTargetNode* n = head; n; n = n->next) AIKnownTarget_Write(n->record, w);
}

// ---- the table ---------------------------------------------------------------------

AIKnownTargetTable::AIKnownTargetTable(void* owner) : AIPerceptionSensor(owner) {
  HashSet_Init(&records, 16, &RecordKey);
}

AIKnownTargetTable::~AIKnownTargetTable() {
  Clear();
  HashSet_Destroy(&records);
}

bool AIKnownTargetTable::Insert(AIKnownTarget* record) { return HashSet_Add(&records, record); }

void AIKnownTargetTable::Clear() {
  {
    HashSetWalk walk(&records);
    while (void* item = walk.Next()) Remove(static_cast<AIKnownTarget*>(item));
  }
}

void AIKnownTargetTable::Remove(AIKnownTarget* record) {
  if (HashSet_Remove(&records, record)) AIKnowledgePool_Free(record);
}

AIKnownTarget* AIKnownTargetTable::FindBySerial(uint32_t serial) {
  HashSetWalk walk(&records);
  while (void* item = walk.Next())
    if (static_cast<AIKnownTarget*>(item)->serial == serial) return static_cast<AIKnownTarget*>(item);
  return nullptr;
}

AIKnownTarget* AIKnownTargetTable::FindByEntity(uint32_t entityId) {
  return static_cast<AIKnownTarget*>(HashSet_Find(&records, entityId));
}

bool AIKnownTargetTable::HasLiveRecord(uint32_t entityId) {
  AIKnownTarget* t = FindByEntity(entityId);
  return t && t->age < kAIKnownNoTimer;
}

void AIKnownTargetTable::ReportIfEnabled(uint32_t entityId, uint32_t entityClass, uint32_t unused,
                                         const Vec3& knownPos, const Vec3& direction, uint32_t kind,
                                         float distance) {
  if (IsDisabled(entityId)) return;
  Report(entityId, entityClass, unused, knownPos, direction, kind, distance);
}

void AIKnownTargetTable::Report(uint32_t entityId, uint32_t entityClass, uint32_t /*unused*/, const Vec3& knownPos,
                                const Vec3& direction, uint32_t kind, float distance) {
  AIKnownTarget* t = FindByEntity(entityId);
  if (!t) {
    t = AIKnowledgePool_Alloc();
    if (!t) return;
    t->serial = AIKnownTarget_NextSerial();
    t->entityId = entityId;
    t->entityClass = entityClass;
    t->sense = kAISenseTouch;
    if (!Insert(t)) {
      AIKnowledgePool_Free(t);
      return;
    }
  }
  t->kind = kind;
  t->age = 0.0f;
  t->sinceNoticed = 0.0f;
  t->knownPos = knownPos;
  t->sourcePos = knownPos;
  t->direction = direction;
  t->distance = distance;
}

bool AIKnownTargetTable::Load(ChunkReader* r) {
  uint32_t n = 0;
  if (!ReadSensorHeader(this, r, &n)) return false;
  bool stop = false;
  for (uint32_t i = 0; i < n && !stop; ++i)
    if (AIKnownTarget* t = ReadPooledRecord(r, &stop))
      if (!Insert(t)) AIKnowledgePool_Free(t);
  return !stop;
}

void AIKnownTargetTable::Save(ChunkWriter* w) {
  WriteSensorHeader(this, w, uint32_t(records.elementCount));
  HashSetWalk walk(&records);
  while (void* item = walk.Next()) AIKnownTarget_Write(static_cast<AIKnownTarget*>(item), w);
}

AIKnownTarget* AITouchSensor_BestTarget(AIKnownTargetTable* table, const Vec3& from) {
  AIKnownTarget* best = nullptr;
  float bestDistance = 0.0f;
  HashSetWalk walk(&table->records);
  while (void* item = walk.Next()) {
    AIKnownTarget* t = static_cast<AIKnownTarget*>(item);
    const float dx = t->knownPos.x - from.x, dy = t->knownPos.y - from.y, dz = t->knownPos.z - from.z;
    const float d = dx * dx + dy * dy + dz * dz;
    const bool better = !best || (best->kind == 0 && t->kind != 0) || (best->kind == t->kind && d < bestDistance);
    if (better) {
      best = t;
      bestDistance = d;
    }
  }
  return best;
}

bool AIPerception_ReadMessageWords(const NetMessage* m, const char* sensor, uint32_t words[4]) {
  if (m->sender != kNetMachineLocal) {
    Console_PrintfNarrow("%s message %u from machine %u refused", sensor, uint32_t(m->type), m->sender);
    return false;
  }
  if (!m->payload || m->payloadLength < 16) {
    Console_PrintfNarrow("%s message %u dropped: %u payload bytes, 16 needed", sensor, uint32_t(m->type),
                         uint32_t(m->payloadLength));
    return false;
  }
  std::memcpy(words, m->payload, 16);
  return true;
}

uint32_t AIPerception_ResolvePlayerInfo(uint32_t id) {
  if (id != 1000 && id != 1001) return id;
  uint32_t infoId = kEntityGuidNone, bodyId = kEntityGuidNone;
  return GameEntitiesPlayerInfo_Get()->PlayerInfo_FindByEntityOrBody(id, &infoId, &bodyId) ? bodyId : id;
}
