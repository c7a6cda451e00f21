/*
 * Sends a switch message with the sound's id when the entity is activated or deactivated, and only
 * then passes the event on to Entity. The id is the one field this class adds to the saved body.
 */
#include "entity/engine_classes/presentation/streaming_background_sound_controller.h"

#include <new>

#include "entity/engine_classes/presentation/presentation_net.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"

namespace {
// Message 192: u32 mask 1 (the sound's on bit), u32 value, u32 sound id.
void BackgroundSoundSwitch(StreamingBackgroundSoundController* c, bool on) {
  // Three u32 values make up the 12 bytes; for sound id 7 they are 1, 1, 7 to switch on and 1, 0,
  // 7 to switch off.
  const uint32_t payload[3] = {1u, on ? 1u : 0u, c->soundId};
  EngineClass_SendSystemMessage(c, kBackgroundSoundMessage, kNetDestEveryone, payload, 12);
}
}  // namespace

StreamingBackgroundSoundController::StreamingBackgroundSoundController(EntityGuid id)
    : Entity(kStreamingBackgroundSoundClassId, id) {}

Entity* StreamingBackgroundSoundController_Create(EntityGuid guid) {
  return new (std::nothrow) StreamingBackgroundSoundController(guid);
}

void StreamingBackgroundSoundController::OnActivated() {
  BackgroundSoundSwitch(this, true);
  Entity::OnActivated();
}

void StreamingBackgroundSoundController::OnDeactivated() {
  BackgroundSoundSwitch(this, false);
  Entity::OnDeactivated();
}

void StreamingBackgroundSoundController::Save(ChunkWriter* writer) {
  // The version stands before the entity's part, so Load must read it before calling Entity::Load;
  // its value is not examined there.
  ChunkWriter_WriteU32(writer, 0);
  Entity::Save(writer);
  ChunkWriter_WriteU32(writer, soundId);
}

void StreamingBackgroundSoundController::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  Entity::Load(reader);
  ChunkReader_ReadU32(reader, &soundId);
}
