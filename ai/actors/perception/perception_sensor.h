// The bases of the perception sensors: the common sensor (eye and gains),
// the known-target list (records in insertion order, the hearing sensor's
// base) and the known-target table (records in an id-keyed set, the touch
// sensor's base), with their checkpoint streams. Records come from and go
// back to the AI module's knowledge pool.
//
//   AIKnownTargetTable touch(owner);
//   touch.Report(id, 32769, 0, at, dir, 0, 2.5f);   // made or refreshed
//   touch.Save(w);  ...  other.Load(r);
#pragma once
#include <cstdint>

#include "ai/actors/perception/known_target.h"
#include "foundation/containers/hash_set.h"

struct NetMessage;

class AIPerceptionSensor {
 public:
  explicit AIPerceptionSensor(void* owner) : owner(owner) {}
  virtual ~AIPerceptionSensor() = default;
  virtual void Configure() {}
  virtual bool Load(ChunkReader* r) = 0;
  virtual void Save(ChunkWriter* w) = 0;
  virtual void Update(float /*dt*/) {}
  virtual bool HandleMessage(NetMessage* /*message*/) { return false; }
  virtual void Refresh(float /*dt*/) {}
  virtual void RefreshPreferred() {}
  // The record target choice takes from this sense (null: none).
  virtual AIKnownTarget* BestTarget() { return nullptr; }

  bool Deaf() const { return gainA * gainB == 0.0f; }

  void* owner;  // the targeting object
  Vec3 eyePos{0, 0, 0};
  Vec3 eyeDir{0, 0, 0};
  float gainA = 1.0f;
  float gainB = 1.0f;
};

struct AIKnownTargetNode {
  AIKnownTarget* record;
  AIKnownTargetNode* prev;
  AIKnownTargetNode* next;
};

class AIKnownTargetList : public AIPerceptionSensor {
 public:
  using AIPerceptionSensor::AIPerceptionSensor;
  ~AIKnownTargetList() override;
  // Version 1: gains A and B, the count and the records (version 0: gain B
  // only). Records read are appended; a record the stream cannot give (a
  // newer version, a short one) ends the stream there: false.
  bool Load(ChunkReader* r) override;
  void Save(ChunkWriter* w) override;
  // The first record of the entity with the kind (any kind for 0).
  virtual AIKnownTarget* Find(uint32_t entityId, uint32_t kind);
  virtual bool IsKindIgnored(uint32_t kind) { return kind == 0; }

  bool Append(AIKnownTarget* record);
  // Links the record in front of the first (false: no node could be made).
  bool PushFront(AIKnownTarget* record);
  void Clear();
  void ClearExcept(AIKnownTarget* keep);
  // Unlinks the node, its record back to the pool; the next node.
  AIKnownTargetNode* RemoveNode(AIKnownTargetNode* node);
  AIKnownTarget* FindById(uint32_t serial);

  AIKnownTargetNode* head = nullptr;
  AIKnownTargetNode* tail = nullptr;
  uint32_t count = 0;
};

class AIKnownTargetTable : public AIPerceptionSensor {
 public:
  explicit AIKnownTargetTable(void* owner);
  ~AIKnownTargetTable() override;
  // The list's layout; records read are inserted into the set.
  bool Load(ChunkReader* r) override;
  void Save(ChunkWriter* w) override;
  virtual bool IsDisabled(uint32_t /*entityId*/) { return Deaf(); }
  virtual void* GetOwner() { return nullptr; }
  void ReportIfEnabled(uint32_t entityId, uint32_t entityClass, uint32_t unused, const Vec3& knownPos,
                       const Vec3& direction, uint32_t kind, float distance);
  // Refreshes the entity's record, or makes one (sense 2) from the pool.
  virtual void Report(uint32_t entityId, uint32_t entityClass, uint32_t unused, const Vec3& knownPos,
                      const Vec3& direction, uint32_t kind, float distance);

  bool Insert(AIKnownTarget* record);
  // The entity's record as target choice sees it (the sight sensor passes
  // over bodies when told to).
  virtual AIKnownTarget* Find(uint32_t entityId) { return FindByEntity(entityId); }
  AIKnownTarget* FindBySerial(uint32_t serial);
  bool HasLiveRecord(uint32_t entityId);
  AIKnownTarget* FindByEntity(uint32_t entityId);
  // Flags the node while the set is walked, else unlinks it; the record
  // goes back to the pool.
  void Remove(AIKnownTarget* record);
  void Clear();

  HashSet records;
};

// The touch table's best record: a record of a non-zero kind over one of
// kind 0, else between equal kinds the nearer to `from` (strictly).
AIKnownTarget* AITouchSensor_BestTarget(AIKnownTargetTable* table, const Vec3& from);

// The four words of a sensor message (32777, 32778: sense, kind, entity,
// score): false, with a line naming the sensor, for one from another
// machine (the AI runs on the host) or shorter than 16 bytes.
bool AIPerception_ReadMessageWords(const NetMessage* message, const char* sensor, uint32_t words[4]);
// Ids 1000 and 1001 are player infos and stand for their characters.
uint32_t AIPerception_ResolvePlayerInfo(uint32_t id);
