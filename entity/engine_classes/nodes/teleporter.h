// Teleporter (class 68): when triggered it broadcasts message 185 with the
// positions and orientations of up to two teleport destinations (one for
// each local player) and the screen fade; every machine's player-teleport
// handler moves its players. Message 83 moves one game object to the first
// destination. Activate and Deactivate switch only its enabled bit.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/core/class_object_table.h"

constexpr uint16_t kTeleporterClassId = 68;
constexpr uint32_t kTeleporterVersion = 1;
constexpr uint32_t kTeleporterEnabled = 0x1u;
constexpr uint32_t kTeleporterFade = 0x2u;
constexpr uint16_t kPlayerTeleportMessage = 185;
constexpr uint32_t kPlayerTeleportWords = 18;

class Teleporter : public Entity {
 public:
  explicit Teleporter(EntityGuid guid);
  ~Teleporter() override;

  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsReplicated() override { return false; }
  // Writes the enabled bit; true when it changed.
  virtual bool SetEnabled(bool enabled);

  uint32_t flags = kTeleporterFade;
  float extraFadeTime = 0.25f;
  float fadeTime = 0.25f;
  uint32_t fadeColour = 0xFF000000u;
  EntityGuid destinations[2] = {kEntityGuidNone, kEntityGuidNone};
};

Entity* Teleporter_Create(EntityGuid guid);
ClassObjectTable* Teleporter_Table();
bool Teleporter_HandleMessage(Teleporter* teleporter, NetMessage* message);
// The 18 words of message 185 from the live destinations.
void Teleporter_FillPayload(const Teleporter* teleporter, uint32_t* words);
// Message 185 to every machine and the local system handler; false when
// the pool had no message.
bool Teleporter_Broadcast(Teleporter* teleporter);
