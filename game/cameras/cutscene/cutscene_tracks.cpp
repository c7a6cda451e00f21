// The bone tracks of a cutscene's model actors: the base part and the kinds
// that hang a model, a level entity, a visibility record or a list of ids on
// a bone.
#include <cmath>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/model/object_lookup.h"
#include "animation/model/play_animation.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/containers/id_pool.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/cutscene/string_list.h"
#include "network/base/net_message.h"
#include "resources/services/entity_services.h"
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
  // The hook runs only on a real change, so a second Start of a running track does nothing here.
  // Overrides that build a model or look up an entity call this last, because the hook uses what
  // they prepared.
  if ((flags & kTrackActiveAtStart) && !active) {
    active = 1;
    OnActiveChanged();
  }
}

// active is cleared before the hook runs, since the overrides read it to tell switching off from
// switching on.
void CutsceneTrack::Stop() {
  if (!active) return;
  active = 0;
  OnActiveChanged();
}

// The version decides how much is stored: version 0 holds just the bone name, 1 adds the second
// name, id and flags, and 3 adds the offset. Fields an older chunk lacks keep their present
// values. Overrides call this first because their own data follows these fields.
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

// Builds the world placement from the bone within the model, then the track's offset, then the
// actor's own position and rotation. When it returns false, neither output has been written.
bool CutsceneTrack_GetBoneTransform(CutsceneTrack* t, Vec3* position, Matrix3* rotation) {
  ModelInstance* model = t->owner ? t->owner->GetModelInstance() : nullptr;
  if (!model || String_IsEmpty(&t->boneName)) return false;
  Vec3 p;
  Matrix3 m;
  if (!ModelInstance_FindBoneByHash(model, String_NameHash(&t->boneName), &p, &m, false, -1)) return false;
  if (t->flags & kTrackUseOffset) {
    // The offset is given in the bone's axes, so it must be turned by m before m takes in the
    // offset rotation. For an unrotated bone at (0, 2, 0) and an offset of (1, 0, 0), p becomes
    // (1, 2, 0).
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

// The offset is handed to the node instead of being worked into a transform, as
// CutsceneTrack_GetBoneTransform does for tracks that place things themselves.
bool CutsceneTrack_HangNode(CutsceneTrack* t, AttachNode* node) {
  ModelInstance* model = t->owner ? t->owner->GetModelInstance() : nullptr;
  if (!model || String_IsEmpty(&t->boneName)) return false;
  if (t->flags & kTrackUseOffset) {
    node->localOffset = t->offsetPosition;
    node->localRotation = t->offsetRotation;
    node->flags |= kAttachLocalOffset;
  }
  return node->Attach(model, String_NameHash(&t->boneName), false);
}

// Takes the address of the caller's pointer so that it ends up null; dropping twice, or dropping a
// node that was never hung, does nothing.
void CutsceneTrack_DropNode(AttachNode** node) {
  if (!*node) return;
  (*node)->Detach();
  delete *node;
  *node = nullptr;
}

// ---- 0: a model on the bone -------------------------------------------------------------

ModelTrack::~ModelTrack() {
  // The node goes first because it was built around this model.
  CutsceneTrack_DropNode(&attachment);
  delete model;
}

bool ModelTrack::Load(ChunkReader* r, const ChunkHeader& h) {
  if (!CutsceneTrack::Load(r, h)) return false;
  if (!CutsceneModels_Read(r, h.Version() >= 2, modelIndex, String_Text(&boneName))) return false;
  ChunkReader_ReadI32(r, &animIndex);
  return !CutsceneTrack_Failed(r);
}

void ModelTrack::Start() {
  CutscenePlayer* p = owner ? owner->player : nullptr;
  // A missing player or an unset index of -1 gives an empty name and skips the whole build, so p
  // is known to be non-null inside the block.
  const char* first = p ? StringList_Get(&p->modelNames, modelIndex[0]) : "";
  if (first[0]) {
    // A model left by an earlier Start is reused and only gets a new part 0.
    if (model) ModelInstance_SetModel(model, NameHash_Compute(first), 0);
    else model = ModelInstance_Construct(NameHash_Compute(first));
    for (uint32_t part = 1; model && part < 3; ++part) {
      const char* n = StringList_Get(&p->modelNames, modelIndex[part]);
      if (n[0]) ModelInstance_SetModel(model, NameHash_Compute(n), part);
    }
    const char* anim = StringList_Get(&p->animNames, animIndex);
    if (model && anim[0]) {
      if (AnimInstance* a = ModelInstance_PlayAnimation(model, 0x1000Du, 0u, NameHash_Compute(anim), new BlendLink(),
                                                        nullptr)) {
        a->HandleCommand(kAnimCmdPause, nullptr);
        animId = a->id;
      }
    }
  }
  // Comes last because activation calls OnActiveChanged, which hangs the model only if it already
  // exists.
  CutsceneTrack::Start();
}

// Once stopped, the track needs Start again before it can show a model, as OnActiveChanged does
// not build one.
void ModelTrack::Stop() {
  CutsceneTrack::Stop();
  CutsceneTrack_DropNode(&attachment);
  delete model;
  model = nullptr;
  animId = 0;
}

void ModelTrack::OnActiveChanged() {
  if (!active) {
    // The model itself is kept, so SetTrackActive can hang it again without another Start.
    CutsceneTrack_DropNode(&attachment);
    return;
  }
  if (!model || attachment) return;
  auto* node = new ChildInstanceAttach(model, false);
  if (CutsceneTrack_HangNode(this, node)) attachment = node;
  else delete node;
}

void ModelTrack::ReleaseResourceNames() {
  CutsceneModels_ReleaseNames(owner ? owner->player : nullptr, modelIndex, &animIndex);
}

// ---- 3: a level entity on the bone ------------------------------------------------------

bool EntityLinkTrack::Load(ChunkReader* r, const ChunkHeader& h) {
  if (!CutsceneTrack::Load(r, h)) return false;
  ChunkReader_ReadU32(r, &guid);
  return !CutsceneTrack_Failed(r);
}

// The class is looked up once per Start. An id that is not found gives class 0, which matches no
// case in OnActiveChanged or Place, so nothing is switched or moved.
void EntityLinkTrack::Start() {
  EntityServices* entities = EntityServices_Get();
  RuntimeObjectHandle* o = entities->ObjectTable_FindById(guid);
  entityClass = o ? uint16_t(entities->RuntimeObject_ClassId(o)) : 0;
  CutsceneTrack::Start();
}

void EntityLinkTrack::OnActiveChanged() {
  if (guid == kCutsceneNoGuid) return;
  const bool on = active != 0;
  EngineEntityService* engine = EngineEntityService_Get();
  switch (entityClass) {
    case kLinkSoundController: engine->SoundController_SetEnabled(guid, on); break;
    case kLinkEffectEntity: engine->PfxEffect_SetActive(guid, on); break;
    case kLinkDynamicLight:
      // Activate (3) or Deactivate (4) to the light's entity.
      if (NetMessage* m = NetMessage_Alloc(on ? 3u : 4u, 0, kLinkDynamicLight, nullptr)) {
        m->destination = guid;
        m->target = guid;
        NetMessage_Route(m, true, true);
      }
      break;
    default: break;
  }
  if (!on) return;
  // Forces the Place below to write the transform even if the bone has not moved since the track
  // was last on.
  placedOnce = 0;
  Place();
}

void EntityLinkTrack::Place() {
  Vec3 p;
  Matrix3 m;
  if (!active || guid == kCutsceneNoGuid || !CutsceneTrack_GetBoneTransform(this, &p, &m)) return;
  const Vec3 d = Vec3_Sub(p, lastPlaced);
  // The limit applies to the squared distance, so moves shorter than 0.001 units are not sent on.
  // lastPlaced then stays as it is, which lets slow drift add up until it passes the limit.
  if (placedOnce && d.x * d.x + d.y * d.y + d.z * d.z < 1e-6f) return;
  EngineEntityService* engine = EngineEntityService_Get();
  switch (entityClass) {
    case kLinkSoundController: engine->SoundController_Place(guid, p); break;
    // The last argument is true just for the first placement after the track is switched on.
    case kLinkEffectEntity: engine->PfxEffect_Place(guid, p, m, !placedOnce); break;
    case kLinkDynamicLight: engine->DynamicLight_Place(guid, p, m); break;
    default: break;
  }
  lastPlaced = p;
  placedOnce = 1;
}

// ---- 4: a visibility record on the bone --------------------------------------------------

constexpr uint32_t kVisTrackRecordFlag = 0x2;  // the track's flag word
constexpr uint32_t kVisTrackRecordMark = 0x8;  // always set

VisibilityTrack::~VisibilityTrack() { Remove(); }

bool VisibilityTrack::Load(ChunkReader* r, const ChunkHeader& h) {
  if (!CutsceneTrack::Load(r, h)) return false;
  for (float& v : values) ChunkReader_ReadF32(r, &v);
  ChunkReader_ReadU32(r, &recordFlag);
  ChunkReader_ReadI32(r, &textureIndex);
  if (CutsceneTrack_Failed(r)) return false;
  // An index of -1 means no texture and is passed through; OnActiveChanged then creates no record.
  textureId = textureIndex == -1 ? -1 : ChunkDispatcher_FileTextureId(uint32_t(textureIndex));
  return true;
}

// The node goes before the record whose id it was given. Resetting recordId makes a repeated call
// harmless, which matters because both switching off and the destructor come here.
void VisibilityTrack::Remove() {
  CutsceneTrack_DropNode(&attachment);
  if (recordId != -1) SceneService_Get()->VisibilityRemoveObject(&recordId);
  recordId = -1;
}

void VisibilityTrack::OnActiveChanged() {
  if (!active) {
    Remove();
    return;
  }
  if (recordId != -1 || textureId == -1 || !owner || !owner->GetModelInstance()) return;
  SceneService* scene = SceneService_Get();
  IdPool* pool = scene->VisRecordPool();
  recordId = pool ? IdPool_Allocate(pool) : -1;
  VisRecord* record = VisRecordPool_GetById(nullptr, recordId);
  // Without a record the id returns to -1, so Remove has nothing to release and a later activation
  // may try again.
  if (!record) {
    recordId = -1;
    return;
  }
  *record = VisRecord{};
  record->scale = values[3];
  record->textureSlot = textureId;
  for (int i = 0; i < 3; ++i) record->colour[i] = values[i];
  record->flags = kVisTrackRecordMark | (recordFlag ? kVisTrackRecordFlag : 0u);
  scene->VisRecordPool_MarkChanged();
  auto* node = new VisRecordAttach(recordId);
  // If hanging fails, recordId still names the record, so Remove gives it back later.
  if (CutsceneTrack_HangNode(this, node)) attachment = node;
  else delete node;
}

// ---- 7: a list of ids on the bone ---------------------------------------------------------

void IdListTrack::OnActiveChanged() {
  if (!active) {
    CutsceneTrack_DropNode(&attachment);
    return;
  }
  if (attachment || !owner || !owner->GetModelInstance()) return;
  IdList list;
  list.count = idCount;
  // Load keeps idCount between 1 and 8, the size of ids. A stored count of 0 therefore yields one
  // id of 0.
  for (uint32_t i = 0; i < idCount; ++i) list.ids[i] = ids[i];
  auto* node = new IdListAttachment;
  IdListAttachment_Construct(node, uint32_t(value), list, kCutsceneNoGuid);
  if (CutsceneTrack_HangNode(this, node)) attachment = node;
  else delete node;
}

// Only the first track with this id is switched. The hook may refuse: ActorLinkTrack clears active
// again when another link holds its target, so a later call with on set tries once more.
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

// The caller owns the result and gets null for type 1 or an unknown type. type and owner are
// filled in after construction, so a constructor cannot rely on them.
CutsceneTrack* CutsceneTrack_Create(uint32_t type, CutsceneActor* owner) {
  CutsceneTrack* t = nullptr;
  switch (type) {
    case 0: t = new ModelTrack(); break;
    case 2: t = new ActorLinkTrack(); break;
    case 3: t = new EntityLinkTrack(); break;
    case 4: t = new VisibilityTrack(); break;
    case 5: t = new EffectTrack(); break;
    case 6: t = new SoundTrack(); break;
    case 7: t = new IdListTrack(); break;
    default: return nullptr;
  }
  t->type = type;
  t->owner = owner;
  return t;
}
