// The sight sensor: what an actor sees through the vision cones of its
// alert state. Each targeting update scores every running character of
// another team (or without health) by the cones that contain it, its
// posture, movement and, for the player, the light on it; a score at the
// threshold starts the detection timer (the record is "noticing"), which
// runs down by how far the score exceeds the threshold until the character
// is seen; a seen character is lost when the score drops or a ray is
// blocked, and seen again after the detection time. The player learns he
// was noticed by the "Spotted" message (140).
//
//   AISightSensor* sight = new AISightSensor(targeting, character);
//   sight->Update(0.3f);
//   AIKnownTarget* best = sight->BestTarget();
#pragma once
#include <cstdint>

#include "ai/actors/perception/ai_sense_settings.h"
#include "ai/actors/perception/perception_sensor.h"
#include "foundation/ids/entity_ids.h"

class AIActorTargeting;
class Character;

constexpr uint16_t kAIMessageSpotted = 140;

// AISightCandidate::flags.
enum AISightCandidateFlags : uint32_t {
  kSightInCover = 0x1,
  kSightCrouched = 0x2,
  kSightProne = 0x4,
  kSightDead = 0x8,
  kSightNotScored = 0x10,
  kSightCurrentTarget = 0x20,
  kSightPlayer = 0x40,
  kSightReduced = 0x80,  // the character's flag bit 22: scores x 0.66
};

// One watched character as one pass sees it.
struct AISightCandidate {
  uint32_t entityId = kEntityGuidNone;
  uint32_t bodyId = kEntityGuidNone;
  uint16_t entityClass = 0;
  Vec3 position{0, 0, 0};   // the body's
  Vec3 aimPoint{0, 0, 0};   // the `Eyes` bone, else 1 m above the position
  Vec3 direction{0, 0, 0};  // eye to aimPoint, unit
  float distance = 0.0f;
  Vec3 velocity{0, 0, 0};
  uint32_t team = 0;
  float lightLevel = 0.0f;  // the player's only
  uint32_t flags = 0;
};

void AISightCandidate_Fill(AISightCandidate* candidate, Character* character, const Vec3& eyePos);

// What the sight passes sent to the workers since start-up (main thread
// only): the passes, their rays, and the rays a worker could not answer
// read-only (left to the main thread).
struct AISightRayCounts {
  uint64_t passes = 0;
  uint64_t rays = 0;
  uint64_t leftToMain = 0;
  // Over every pass: the characters of another team (or dead) it looked
  // at, and those of them passed over as beyond every cone's reach.
  uint64_t looked = 0;
  uint64_t beyondReach = 0;
};
const AISightRayCounts& AISight_RayCounts();

// The sight sensors' base: the current cone and the id-keyed records.
// Stream version 1: the cone's five floats, the count and the records
// (version 0: the cone score only).
class AISightSensorBase : public AIKnownTargetTable {
 public:
  using AIKnownTargetTable::AIKnownTargetTable;
  bool Load(ChunkReader* r) override;
  void Save(ChunkWriter* w) override;
  // A point in the eye frame (axes: horizontal, across, the eye's
  // direction) inside the current cone.
  virtual bool InCone(const Vec3& eyePoint);

  float coneRange = 0.0f;
  float coneTanHorizontal = 1.0f;
  float coneTanUp = 1.0f;
  float coneTanDown = 1.0f;
  float coneScore = 1.0f;
};

class AISightSensor : public AISightSensorBase {
 public:
  AISightSensor(AIActorTargeting* targeting, Character* self);
  // The current cone from the first cone of the settings.
  void Configure() override;
  // A version word (0), then the base's stream.
  bool Load(ChunkReader* r) override;
  void Save(ChunkWriter* w) override;
  void Update(float dt) override;  // AISightSensor_Update
  // 32777 and 32778 of sense 0 (16 bytes at least, from this machine).
  bool HandleMessage(NetMessage* message) override;
  void Refresh(float dt) override;  // AISightSensor_Refresh
  void RefreshPreferred() override;
  AIKnownTarget* BestTarget() override;
  // The entity's record; none for a body while bodies are passed over.
  AIKnownTarget* Find(uint32_t entityId) override;
  virtual void CreateFromCandidate(const AISightCandidate& candidate, AIKnownTarget* record);
  // One ray, cast whole. A pass of Update casts the rays it may ask for in
  // two halves instead (the static ones of all its candidates first; when
  // there are many, both halves on the workers, the entity half read-only,
  // a ray it could not answer finished on the main thread) with the
  // answers of this one.
  virtual bool IsOccluded(const AISightCandidate& candidate);

  AIActorTargeting* targeting;
  Character* self;
  AISightValues values{};  // of the current pass
  // The eye frame's axes for `eyeDir` as it stood at the last score: every
  // candidate of a pass and of a refresh is scored in the same frame.
  Vec3 frameDir{0, 0, 0};
  Vec3 frameAxes[3]{};
  bool frameKept = false;
};

void AISightSensor_Update(AISightSensor* s, float dt);
void AISightSensor_Refresh(AISightSensor* s);
float AISightSensor_Score(AISightSensor* s, const AISightCandidate& candidate);
bool AISightSensor_IsOccluded(AISightSensor* s, const AISightCandidate& candidate);
AIKnownTarget* AISightSensor_BestTarget(AISightSensor* s);
AIKnownTarget* AISightSensor_Find(AISightSensor* s, uint32_t entityId);
bool AISightSensor_HandleMessage(AISightSensor* s, NetMessage* message);
// Takes over a record from outside (a checkpoint): over the entity's
// record (which keeps its serial), else inserted as a remembered sighting
// with a new serial. The record that holds it; null when none could.
AIKnownTarget* AISightSensor_Merge(AISightSensor* s, AIKnownTarget* record);
