// TimedMessageBlock (type 15): after a delay, and then every repeat
// interval, sends the area damage its settings key names as a message 201
// to the server, centred on the block. Without a repeat interval it hides
// itself after the first. Its timer starts only on the machine that decides
// (the host, or a game without network); a hidden block ignores its timer.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"

struct ExplosionDefinition;

constexpr uint32_t kEventTimedMessage = 0x08A547FEu;
constexpr uint16_t kAreaEffectMessage = 201;
constexpr uint16_t kAreaEffectContainerSubtype = 83;
constexpr uint32_t kTimedMessagePayloadBytes = 24;

// Option bits of the timed message and damage volume definitions.
constexpr uint32_t kDamageRestoreHidden = 0x1;
constexpr uint32_t kDamageHitsOthers = 0x2;
constexpr uint32_t kDamageHitsOwnContainer = 0x4;

class TimedMessageBlock : public ContainerBlock {
 public:
  using ContainerBlock::ContainerBlock;
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  void OnEvent(uint32_t eventId) override;
};

ContainerBlock* TimedMessageBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
// The payload of the message: block position, area-damage key, the entity
// excluded (the own container unless it may be hit) and the one entity
// restricted to (the own container unless others may be hit; 999 none).
void TimedMessageBlock_FillPayload(const TimedMessageBlock* block, uint8_t out[kTimedMessagePayloadBytes]);

// Timed damage acts where the game is decided: a network game must be set
// up, and this machine must be its host or play without network.
bool ContainerBlocks_Authoritative();
// Area damage from data may carry radii that are negative or not numbers:
// false, with a console line naming the block kind and the key.
bool AreaDamageInfo_RadiiUsable(const ExplosionDefinition& info, const char* kind);
// After an event: re-armed after the repeat interval, or hidden for good.
void TimedBlock_RepeatOrHide(ContainerBlock* block, float repeatInterval, uint32_t eventId);
