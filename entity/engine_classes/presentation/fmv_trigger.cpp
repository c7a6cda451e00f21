/*
 * Asks every machine to play a full-screen movie and then fires the trigger's event links. The
 * request is a fixed-size payload built from the trigger's fields, and the name in it must pass a
 * data-path check before it is sent. Update takes the same path once for an autoplay trigger, and
 * Save and Load carry the flag that stops a second run.
 */
#include "entity/engine_classes/presentation/fmv_trigger.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/engine_classes/core/update_set.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/presentation/presentation_net.h"
#include "entity/manager/entity_manager.h"
#include "foundation/streams/chunk_stream.h"
#include "network/base/net_message.h"
#include "resources/chunk_dispatcher.h"

FMVTrigger::FMVTrigger(EntityGuid id) : PolledTrigger(kFMVTriggerClassId, id) {}

Entity* FMVTrigger_Create(EntityGuid guid) { return new (std::nothrow) FMVTrigger(guid); }

void FMVTrigger_EncodeMovie(const FMVTrigger* t, uint8_t out[kFullScreenMovieBytes]) {
  std::memset(out, 0, kFullScreenMovieBytes);
  const char* name = String_Text(&t->movieName);
  size_t n = std::strlen(name);
  // A 70-character name is cut to 63, so byte 63 keeps its zero from the memset and the name stays
  // terminated. The memset also leaves the unused byte 67 at zero.
  if (n > kFullScreenMovieNameBytes - 1) n = kFullScreenMovieNameBytes - 1;
  std::memcpy(out, name, n);
  out[64] = uint8_t(t->scaling);
  out[65] = t->skip;
  out[66] = t->loop;
  std::memcpy(out + 68, &t->playerOption, 4);
  std::memcpy(out + 72, &t->mixSnapshot, 4);
}

void FMVTrigger::OnTrigger() {
  if (!String_IsEmpty(&movieName)) {
    // Every machine opens the named file: a name that could leave the data
    // folder is never sent.
    char confined[kFullScreenMovieNameBytes];
    uint8_t payload[kFullScreenMovieBytes];
    FMVTrigger_EncodeMovie(this, payload);
    // The check reads the encoded, possibly shortened name, because that is the one the other
    // machines receive. Only the verdict is used here; confined is scratch space.
    if (Resource_ConfineDataPath(reinterpret_cast<const char*>(payload), confined, sizeof confined)) {
      EngineClass_SendSystemMessage(this, kFullScreenMovieMessage, kNetDestEveryone, payload, kFullScreenMovieBytes);
    } else {
      Console_PrintfNarrow("FMVTrigger %u: movie name \"%s\" is not a data path; not played", guid,
                           reinterpret_cast<const char*>(payload));
    }
  }
  // The links fire even when the name is empty or refused, so whatever is chained to the trigger
  // does not depend on the movie.
  EngineClass_FireEventLinks(this, kTriggerKeyTriggered);
}

void FMVTrigger::Update() {
  // Apart from Load, only this branch sets played, so a trigger fired by other means first can
  // still autoplay here.
  if (EntityCore_IsRunning(this) && autoPlay && !played) {
    OnTrigger();
    played = true;
    EngineClass_LeaveUpdateSet(this);
  }
  PolledTrigger_Update(this);
}

void FMVTrigger::Save(ChunkWriter* writer) {
  PolledTrigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, kFMVTriggerVersion);
  ChunkWriter_WriteString(writer, &movieName);
  ChunkWriter_WriteU32(writer, scaling);
  ChunkWriter_WriteU8(writer, skip);
  ChunkWriter_WriteBool(writer, autoPlay);
  ChunkWriter_WriteBool(writer, played);
  ChunkWriter_WriteU8(writer, loop);
  ChunkWriter_WriteU32(writer, playerOption);
  ChunkWriter_WriteU32(writer, mixSnapshot);
}

void FMVTrigger::Load(ChunkReader* reader) {
  PolledTrigger_Load(this, reader);
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  uint8_t byte = 0;
  // Version 0 has its own layout: a flag word whose bit 8 is autoPlay, then the name. The
  // remaining fields keep the values they had.
  if (version == 0) {
    uint32_t legacy = 0;
    ChunkReader_ReadU32(reader, &legacy);
    autoPlay = (legacy & 0x100u) != 0;
    ChunkReader_ReadStringOwned(reader, &movieName);
  } else if (version <= kFMVTriggerVersion) {
    ChunkReader_ReadStringOwned(reader, &movieName);
    ChunkReader_ReadU32(reader, &scaling);
    ChunkReader_ReadU8(reader, &skip);
    ChunkReader_ReadU8(reader, &byte);
    autoPlay = byte != 0;
    // Version 1 has no played byte, and versions 1 and 2 both end after loop.
    if (version >= 2) {
      byte = 0;
      ChunkReader_ReadU8(reader, &byte);
      played = byte != 0;
    }
    ChunkReader_ReadU8(reader, &loop);
    if (version == 3) {
      ChunkReader_ReadU32(reader, &playerOption);
      ChunkReader_ReadU32(reader, &mixSnapshot);
    }
  }
  // Autoplay happens in Update, so updates must be running for it.
  if (autoPlay) Entity_SuspendUpdates(this, false);
}
