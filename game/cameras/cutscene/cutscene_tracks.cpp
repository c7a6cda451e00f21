// The bone tracks of a cutscene's model actors: the base part and the kinds
// that tie another actor, a sound or a list of ids to a bone.
#include <cmath>

#include "animation/model/model_instance.h"
#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "game/cameras/cutscene/cutscene_tracks.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/view/camera.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"


// ---- the base --------------------------------------------------------------------------

void CutsceneTrack::Start() {
  if ((flags & kTrackActiveAtStart) && !active) {
    active = 1;
    OnActiveChanged();
  }
}

void CutsceneTrack::Stop() {
  if (!active) return;
  active = 0;
  OnActiveChanged();
}

bool CutsceneTrack::Load(ChunkReader* r, const ChunkHeader& header) {
  const uint32_t v = header.Version();
  ChunkReader_ReadStringOwned(r, &boneName);
  if (v >= 1) {
    ChunkReader_ReadStringOwned(r, &secondName);
    ChunkReader_ReadI32(r, &id);
    ChunkReader_ReadU32(r, &flags);
  }
  if (v >= 3) {
    ChunkReader_ReadF32(r, &offsetRotation.x);
    ChunkReader_ReadF32(r, &offsetRotation.y);
    ChunkReader_ReadF32(r, &offsetRotation.z);
    ChunkReader_ReadF32(r, &offsetRotation.w);
    ChunkReader_ReadF32(r, &offsetPosition.x);
    ChunkReader_ReadF32(r, &offsetPosition.y);
    ChunkReader_ReadF32(r, &offsetPosition.z);
  }
  return !CutsceneTrack_Failed(r);
}

bool CutsceneTrack_GetBoneTransform(CutsceneTrack* t, Vec3* position, Matrix3* rotation) {
  ModelInstance* model = t->owner ? t->owner->GetModelInstance() : nullptr;
  if (!model || String_IsEmpty(&t->boneName)) return false;
  Vec3 p;
  Matrix3 m;
  if (!ModelInstance_FindBoneByHash(model, String_NameHash(&t->boneName), &p, &m, false, -1)) return false;
  if (t->flags & kTrackUseOffset) {
    p = Vec3_Add(p, Matrix3_MulVec3(m, t->offsetPosition));
    Matrix3 o, out;
    Quat_ToMatrix3(t->offsetRotation, &o);
    m = *Matrix3_Mul(m, &out, o);
  }
  const CutsceneActor* a = t->owner;
  *position = Vec3_Add(Matrix3_MulVec3(a->rotation, p), a->position);
  Matrix3 world;
  *rotation = *Matrix3_Mul(a->rotation, &world, m);
  return true;
}

void CutsceneModelActor::SetTrackActive(int32_t trackId, bool on) {
  for (uint32_t i = 0; i < boneTrackCount; ++i) {
    CutsceneTrack* t = boneTracks[i];
    if (!t || t->id != trackId) continue;
    if ((t->active != 0) != on) {
      t->active = on ? 1 : 0;
      t->OnActiveChanged();
    }
    return;
  }
}

CutsceneTrack* CutsceneTrack_Create(uint32_t type, CutsceneActor* owner) {
  CutsceneTrack* t = nullptr;
  switch (type) {
    case 2: t = new ActorLinkTrack(); break;
    case 5: t = new EffectTrack(); break;
    case 6: t = new SoundTrack(); break;
    case 7: t = new IdListTrack(); break;
    default: return nullptr;
  }
  t->type = type;
  t->owner = owner;
  return t;
}
