// The level's wind (class 32786): one WindAffector entity simulates the wind
// speed from its blueprint's settings (random blends between the minimum
// and maximum speed, holds between them, and gusts up to the gust maximum)
// and sends the wind vector; one WindField on every machine receives it and
// publishes it to bullets and the HUD (WindField_Current) and, as a wind
// source with the box of every vector the wind can take, to particles.
//
//   Vec3 wind;
//   if (WindField_Current(&wind)) drift += wind * dt;
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/math/vec.h"

struct AttribSet;
struct NetMessage;

constexpr uint16_t kWindAffectorClassId = 32786;
constexpr const char* kWindAffectorClassName = "CORVANE_ENTITYCLASS_AFFECTOR_WIND";
constexpr uint32_t kWindAffectorVersion = 2;
// The blueprint category of the wind settings and their difficulty variants.
constexpr uint32_t kWindBlueprintCategory = 0x0037B008u;
constexpr uint32_t kWindUpdateBytes = 12;  // message 152: the vector
constexpr uint32_t kWindStateBytes = 20;   // message 153: gust maximum, vector, blueprint key

// Blueprint keys of the settings (float, default 0) and of the variants
// read at difficulty 1, 2 and 3.
constexpr uint32_t kWindKeyBaseSpeed = 0x6F74298Eu;
constexpr uint32_t kWindKeyVariation = 0x04429818u;
constexpr uint32_t kWindKeyGustMaximum = 0xE5121CF4u;
constexpr uint32_t kWindKeyGustInterval = 0x32FF3D94u;
constexpr uint32_t kWindKeyGustChance = 0xB6135906u;
constexpr uint32_t kWindKeyGustHoldMin = 0xFCF461B5u;
constexpr uint32_t kWindKeyGustHoldMax = 0x3F2455C7u;
constexpr uint32_t kWindDifficultyVariants[3] = {0x1B22820Eu, 0x717BF336u, 0xEFB720D4u};

// The settings shared by the class (one set for the level).
struct WindSettings {
  float baseSpeed = 0;
  float maxSpeed = 0;  // base + variation
  float minSpeed = 0;  // base - variation
  float gustMaximum = 0;
  float gustInterval = 0;
  float gustChance = 0;
  float gustHoldMin = 0;
  float gustHoldMax = 0;
};
WindSettings& WindAffector_Settings();

class WindAffector : public Entity {
 public:
  explicit WindAffector(EntityGuid guid);
  ~WindAffector() override;
  void InitialiseState() override;
  void Update() override;
  bool IsA(uint32_t classId) override { return classId == kWindAffectorClassId; }
  void ApplyBlueprint(const AttribSet* blueprint) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsReplicated() override { return true; }
  bool HasRuntimeClass() override { return true; }
  void SendInitialState(uint8_t state) override;
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  void NetUpdate() override;

  float speed = 0;
  float lastGustCheck = 0;
  float targetSpeed = 0;
  float startSpeed = 0;
  float blendDuration = 0;
  float blendRemaining = 0;
  float hold = 0;
  bool gust = false;
  Vec3 windVector{0, 0, 0};
  Vec3 baseDirection{0, 0, 0};
};

// The one affector: a later wind chunk of the level loads into it.
Entity* WindAffector_Create(EntityGuid guid);
WindAffector* WindAffector_Get();
// The game's difficulty index (0 to 3).
int32_t WindAffector_DifficultyIndex();
// The set the settings come from: the difficulty's variant in the wind
// category when it exists, else `own`.
const AttribSet* WindAffector_SettingsSet(const AttribSet* own);
void WindAffector_ApplyBlueprint(const AttribSet* set);
void WindAffector_Reset(WindAffector* a);
// One frame of dt seconds at game-clock time `now`.
void WindAffector_Update(WindAffector* a, float dt, float now);
void WindAffector_Load(WindAffector* a, ChunkReader* r);
void WindAffector_Save(WindAffector* a, ChunkWriter* w);
bool WindAffector_SendState(WindAffector* a, uint32_t playerId, bool reliable);
bool WindAffector_SendStateUpdate(WindAffector* a);
bool WindAffector_BuildNetDescriptor(uint32_t messageType, uint32_t classId);

class WindField : public RuntimeObject {
 public:
  explicit WindField(EntityGuid guid);
  ~WindField() override;
  bool HandleMessage(NetMessage* message) override;

  Vec3 windVector{0, 0, 0};
  float lastTime = -1e30f;
  float gustMaximum = 0;
  int32_t source = -1;  // the engine wind source, -1 without one
};

WindField* WindField_Get();
// A new field that handles the message at once; null for another message
// than 153 or when a field exists.
RuntimeObject* WindField_CreateOnState(NetMessage* message);
bool WindField_HandleMessage(WindField* f, NetMessage* m);
void WindField_UpdateSourceRange(WindField* f);
// The current wind vector of the field; false when there is none.
bool WindField_Current(Vec3* wind);
// The "Entities.TraceWind" switch: the field prints its speed as it changes.
bool* WindField_TraceFlag();
