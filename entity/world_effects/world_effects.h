// Four small engine entity classes that carry level data into global engine
// state rather than objects of their own:
// - Affector (class 65): a spherical push source; its record lives in the
//   local affector pool, which the instanced scenery queries.
// - Affector_Wind (66): a wind source in the wind pool; the active winds sum
//   to the global wind strength and advance the wind phase.
// - EnvTextureAnimControl (43): the frame index and speed of a named texture
//   animation, sent to every machine with message 176.
// - AttractorController (73): switches a list of attractors on or off with
//   message 190 when it is activated or deactivated.
// The system-message side of 176, 190 and 206 (an attractor record's id
// list; WorldEffects_HandleSystemMessage) checks the sender and the length
// before anything changes; 190 and 206 reach the level's attractor records.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"

struct Aabb;
struct EntitySet;

constexpr uint16_t kAffectorClassId = 65;
constexpr uint16_t kAffectorWindClassId = 66;
constexpr uint16_t kEnvTextureAnimControlClassId = 43;
constexpr uint16_t kAttractorControllerClassId = 73;
constexpr uint16_t kTextureAnimControlMessage = 176;
constexpr uint16_t kAttractorSwitchMessage = 190;
constexpr uint16_t kAttractorListMessage = 206;
constexpr uint16_t kTextureAnimSetMessage = 26;
// Message 190 carries 12 + 4 x count bytes in a 16-bit length.
constexpr uint32_t kAttractorControllerMaxIds = (65535u - 12u) / 4u;

class Affector : public Entity {
 public:
  explicit Affector(EntityGuid guid);
  ~Affector() override;
  void EnableUpdates() override;
  void DisableUpdates() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  int32_t recordId = -1;
};

class Affector_Wind : public Entity {
 public:
  explicit Affector_Wind(EntityGuid guid);
  ~Affector_Wind() override;
  void EnableUpdates() override;
  void DisableUpdates() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  int32_t recordId = -1;
};

class EnvTextureAnimControl : public Entity {
 public:
  explicit EnvTextureAnimControl(EntityGuid guid);
  void InitialiseState() override;
  bool HandleMessage(NetMessage* message) override;
  void NetUpdate() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  uint32_t textureAnim = 0;
  uint32_t frameIndex = 0;
  float speed = 1.0f;
};

class AttractorController : public Entity {
 public:
  explicit AttractorController(EntityGuid guid);
  ~AttractorController() override;
  void OnActivated() override;
  void OnDeactivated() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // Sends message 190 with the list (nothing without ids).
  void PostState(bool active);
  uint32_t attractorCount = 0;
  uint32_t* attractors = nullptr;  // heap
  uint32_t setting = 0;
};

void EnvTextureAnimControl_InitialiseState(EnvTextureAnimControl* control);
bool EnvTextureAnimControl_HandleMessage(EnvTextureAnimControl* control, NetMessage* message);
void EnvTextureAnimControl_NetUpdate(EnvTextureAnimControl* control);

// The push the active affectors give an instance of the scenery at
// `position` inside `instanceBox`: for each affector whose sphere reaches
// the box grown by 1 unit (at most 16), (1 - d / (radius + 1)) x strength
// along the direction from the affector's centre to the position, where d
// is the distance and only d <= radius + 1 counts; no direction at d = 0.
void WorldAffectors_PushAt(const Aabb& instanceBox, const float* position, float* outPush3);

// The class tables of affectors and winds (4 buckets each).
EntitySet* Affectors_ClassTable();
EntitySet* Winds_ClassTable();

// The speed word of message 176: speed x 100, truncated and held to 0..65535.
uint16_t EnvTextureAnim_SpeedWord(float speed);

// Sets the flags of attractor `id` to (mask AND value) OR (NOT mask AND
// flags). Installed by the AI's attractor set; null: nothing changes.
using AttractorFlagsHook = void (*)(uint32_t id, uint32_t mask, uint32_t value);
void AttractorFlagsHook_Install(AttractorFlagsHook hook);

// The system handler's part for messages 176, 190 and 206: true when the message
// was one of them and was applied; a message from a machine other than the
// host and the entity's owner, or one shorter than its fields, is dropped
// with a console message.
bool WorldEffects_HandleSystemMessage(const NetMessage* message);

// The create callbacks of the class registry (null without memory).
Entity* Affector_Create(EntityGuid guid);
Entity* Affector_Wind_Create(EntityGuid guid);
Entity* EnvTextureAnimControl_Create(EntityGuid guid);
Entity* AttractorController_Create(EntityGuid guid);

// Registers the creators of the four classes with the entity class registry.
void WorldEffects_RegisterClasses();
