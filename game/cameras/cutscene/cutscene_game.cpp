// The game's cutscene player, character actor and event kinds.
#include "game/cameras/cutscene/cutscene_game.h"

#include "foundation/streams/chunk_stream.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"

namespace {
// 1000: the level entity the target stands for is shown or hidden again.
class LinkedEntityEvent : public CutsceneEvent {
 public:
  uint8_t show = 1;
  bool Load(ChunkReader* r, const ChunkHeader& h) override {
    uint32_t lead = 0;
    ChunkReader_ReadU32(r, &lead);
    if (r->state == kChunkFailed) return false;
    if (lead) return true;
    if (!LoadCommon(r, h)) return false;
    ChunkReader_ReadU8(r, &show);
    return r->state != kChunkFailed;
  }
  void Fire(CutscenePlayer* p) override {
    CutsceneEvent::Fire(p);
    if (target) target->SetLinkedEntityHidden(!show);
  }
};
}  // namespace

// ---- the player ----------------------------------------------------------------------

void GameCutscenePlayer_Start(CutscenePlayer* p, bool fromController) {
  if (!p->playing && !(p->cutsceneFlags & kCutsceneIgnoreCameras) && CutscenePlayer_CountCameras(p) > 0)
    AudioService_Get()->Dialogue_ResetPlayback();
  p->CutscenePlayer::Start(fromController);
}

void GameCutscenePlayer::Start(bool fromController) { GameCutscenePlayer_Start(this, fromController); }

// ---- the character actor -----------------------------------------------------------------

GameCutsceneCharacterActor::~GameCutsceneCharacterActor() { linkedActor = nullptr; }

void GameCutsceneCharacterActor::Start() {
  CutsceneCharacterActor::Start();
  startModel = model;
}

// ---- the factories ------------------------------------------------------------------------

CutsceneActor* GameCutscene_CreateActor(int32_t type, CutscenePlayer* /*player*/) {
  return type == kCutsceneActorCharacter ? new GameCutsceneCharacterActor() : nullptr;
}

CutsceneEvent* GameCutscene_CreateEvent(uint32_t type, CutscenePlayer* /*player*/) {
  if (type == 1000) return new LinkedEntityEvent();
  return nullptr;
}
