// Message 152: the replicated object state, its writer, and the tinted-copy
// render set whose membership the state controls.
#include "entity/objects/game_object_net_state.h"

#include <cmath>
#include <cstring>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/game_object.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "foundation/math/quat.h"
#include "foundation/time/clock.h"
#include "resources/blueprint.h"

namespace {
uint32_t NetStateU32(const uint8_t* r, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, r + offset, 4);
  return v;
}
float NetStateF32(const uint8_t* r, uint32_t offset) {
  float v;
  std::memcpy(&v, r + offset, 4);
  return v;
}
void NetStatePutU32(uint8_t* r, uint32_t offset, uint32_t v) { std::memcpy(r + offset, &v, 4); }
void NetStatePutF32(uint8_t* r, uint32_t offset, float v) { std::memcpy(r + offset, &v, 4); }

// Every float a peer sends must be finite and the rotation must not be the
// zero quaternion: either would poison the transform history and the mesh.
bool NetStateIsSound(const uint8_t* r) {
  // Byte offsets, not indices: quaternion, position and health up to 28, then elapsed and
  // animation end at 52 and 56. The words from 32 to 48 are ids and flags, where any bit pattern
  // is a legal integer. A new float field must be added here too.
  static const uint32_t kFloats[] = {0, 4, 8, 12, 16, 20, 24, 28, 52, 56};
  for (uint32_t offset : kFloats)
    if (!std::isfinite(NetStateF32(r, offset))) return false;
  const Quat q{NetStateF32(r, 0), NetStateF32(r, 4), NetStateF32(r, 8), NetStateF32(r, 12)};
  return Quat_Dot(q, q) > 0.0f;
}

void NetStateSetRender(RenderModel* model, uint32_t flag, bool on) {
  if (on)
    model->flags |= flag;
  else
    model->flags &= ~flag;
}
}  // namespace

// Guards the length that GameObject_ApplyNetState can't check, since it receives no size and reads
// fixed offsets. A longer record is accepted and its tail ignored. True means the record was long
// enough and handed on, not that its state took effect.
bool GameObject_ApplyNetStateChecked(GameObject* o, const void* record, uint32_t length, float time) {
  if (!record || length < kGameObjNetStateBytes) {
    Console_PrintfNarrow("Object state for %u dropped: %u bytes, %u needed", o->guid, length, kGameObjNetStateBytes);
    return false;
  }
  GameObject_ApplyNetState(o, record, time);
  return true;
}

void GameObject_ApplyNetState(GameObject* o, const void* data, float time) {
  if (!data) return;
  const uint8_t* r = static_cast<const uint8_t*>(data);
  // The floats are judged before anything is written, so a bad one leaves the object exactly as it
  // was.
  if (!NetStateIsSound(r)) {
    Console_PrintfNarrow("Object state for %u dropped: bad transform or value", o->guid);
    return;
  }
  // The class's own descriptor comes first, under the message number in the high half and the
  // class id in the low half: class 5 gives 0x00980005. Classes without one share the default key,
  // whose low half is zero. The descriptor then decides, group by group, what stays untouched.
  const NetStateDescriptor* d = NetDescriptors_Find((152u << 16) | o->classId);
  if (!d) d = NetDescriptors_Find(kNetStateDescriptorDefault);
  const uint32_t flags = NetStateU32(r, kNetStateFlags);
  ObjectModel* mesh = o->renderModel.modelInstance;

  if (!NetStateDescriptor_Skips(d, kNetStateHealth)) GameObject_SetHealthAt(o, NetStateF32(r, kNetStateHealth), time);

  const uint32_t blueprint = NetStateU32(r, kNetStateBlueprint);
  if (blueprint != o->blueprintEntry && !NetStateDescriptor_Skips(d, kNetStateBlueprint)) {
    o->blueprintEntry = blueprint;
    if (const AttribSet* set = Blueprint_FindProperty(o->blueprintKey, blueprint)) o->ApplyBlueprint(set);
  }

  if (!(o->objectFlags & kGameObjIgnoreNetRender)) {
    if (!(flags & kNetStateKeepAnim)) {
      // Animation has its own clock: a record older than the last one applied is skipped, while
      // one of the same time is taken again. The models offset stands for the whole group, so
      // skipping it also holds back the animation id, flags and elapsed time.
      if (!NetStateDescriptor_Skips(d, kNetStateModels) && !(o->animTime > time)) {
        o->animTime = time;
        RenderModel_SetNetAnim(&o->renderModel, NetStateU32(r, kNetStateModels), NetStateU32(r, kNetStateAnimId),
                               NetStateU32(r, kNetStateAnimFlags), NetStateF32(r, kNetStateElapsed));
        ObjectModel_SetModel(mesh, NetStateU32(r, kNetStateModels + 4), 1);
        ObjectModel_SetModel(mesh, NetStateU32(r, kNetStateModels + 8), 2);
      }
      if (!NetStateDescriptor_Skips(d, kNetStateAnimEnd)) {
        const float end = NetStateF32(r, kNetStateAnimEnd);
        const RenderAnimState playing = RenderModel_PlayingAnim(&o->renderModel);
        const float current = playing.playing ? playing.end : 0.0f;
        if (end != current && mesh) {
          // A difference of whole units leaves the end alone unless the playing flags have
          // 0x10000. With 1.0 playing, an end of 3.0 differs by 2 and is ignored, while 2.5
          // differs by 1.5, which is 0.5 from the nearest integer, and is set.
          const float diff = end - current;
          if ((playing.flags & 0x10000u) || std::fabs(diff - std::nearbyint(diff)) > 0.001f)
            RenderModel_SetAnimEnd(&o->renderModel, end);
        }
      }
      if (mesh) mesh->ownerGuid = o->guid;
    }
    RenderModel* model = &o->renderModel;
    NetStateSetRender(model, kRenderFlag2, flags & kNetStateRender2);
    NetStateSetRender(model, kRenderFlag4, flags & kNetStateRender4);
    NetStateSetRender(model, kRenderGreyTint, flags & kNetStateRender80);
    NetStateSetRender(model, kRenderFlag200, flags & kNetStateRender200);
    NetStateSetRender(model, kRenderFlag1000, flags & kNetStateRender1000);
    NetStateSetRender(model, kRenderOptionOnly, flags & kNetStateRender2000);
  }

  const bool tinted = (flags & kNetStateTinted) != 0;
  // kGameObjInTintedSet mirrors membership of the set, so the set is touched on a change only.
  // Code that changes one must change the other.
  if (tinted != ((o->objectFlags & kGameObjInTintedSet) != 0)) {
    if (tinted) {
      o->objectFlags |= kGameObjInTintedSet;
      EntitySet_InsertRuntimeUnique(EntitySets_TintedCopies(), o);
    } else {
      o->objectFlags &= ~kGameObjInTintedSet;
      EntitySet_RemoveRuntimeBoth(EntitySets_TintedCopies(), o);
    }
  }
  if ((o->objectFlags & kGameObjInTintedSet) || (flags & kNetStateNoQuery))
    o->placedFlags &= ~kPlacedQueryVisible;
  else
    o->placedFlags |= kPlacedQueryVisible;

  // This sees the attachment as it stood before the record, because the parent change comes last:
  // a record that detaches the object doesn't also place it.
  if (!NetStateDescriptor_Skips(d, kNetStatePosition) && !o->IsAttached()) {
    const Quat q{NetStateF32(r, 0), NetStateF32(r, 4), NetStateF32(r, 8), NetStateF32(r, 12)};
    const Vec3 p{NetStateF32(r, 16), NetStateF32(r, 20), NetStateF32(r, 24)};
    // Without the authoritative flag each record adds a transform sample. With it, the transform
    // is taken once, straight into the mesh as well, and later records just clear the moving flag
    // until kGameObjApplyNextTransform asks for one more.
    if (!(flags & kNetStateAuthoritative)) {
      PlacedObject_SetTransformSample(o, p, q, time);
    } else if (!(o->objectFlags & kGameObjNetTransformApplied) || (o->objectFlags & kGameObjApplyNextTransform)) {
      PlacedObject_SetTransformSample(o, p, q, time);
      Matrix3 m;
      Quat_ToMatrix3(q, &m);
      ObjectModel_SetTransform(mesh, p, m);
      o->objectFlags |= kGameObjNetTransformApplied;
      o->objectFlags &= ~kGameObjApplyNextTransform;
    } else {
      o->placedFlags &= ~kPlacedMoving;
    }
  }

  PlacedObject_SetQuerySuppressed(o, (flags & kNetStateHidden) != 0);

  if (!NetStateDescriptor_Skips(d, kNetStateTexSpeed) && mesh) {
    uint16_t speed;
    std::memcpy(&speed, r + kNetStateTexSpeed, 2);
    // The speed travels in hundredths: 150 becomes 1.5.
    mesh->texAnimSpeed = float(speed) * 0.01f;
    const int32_t index = r[kNetStateTexIndex];
    // The clock restarts on a change of index only; otherwise each repeated record would throw the
    // animation back to its start.
    if (index != mesh->texAnimIndex) {
      mesh->texAnimIndex = index;
      mesh->texAnimClock = 0.0f;
    }
  }

  if (!NetStateDescriptor_Skips(d, kNetStateParent) && time > o->attachTime) {
    const EntityGuid parent = NetStateU32(r, kNetStateParent);
    if (parent == o->parentGuid) return;
    if (parent == kEntityGuidNone)
      o->Detach(time);
    else
      o->AttachToBone(parent, NetStateU32(r, kNetStateParentBone), time, (flags & kNetStateAttachFlag) ? 1 : 0);
  }
}

// Fills the offsets that GameObject_ApplyNetState reads, so a change of layout must be made on
// both sides. A non-finite float from the source makes the receiver drop the entire record.
void GameObjectNetState_Write(uint8_t record[80], NetStateSource* source) {
  Quat q;
  Matrix3_ToQuat(&q, source->SourceOrientation());
  const Vec3 p = source->SourcePosition();
  const NetReplicatedBlock& b = source->SourceBlock();
  NetStatePutF32(record, 0, q.x);
  NetStatePutF32(record, 4, q.y);
  NetStatePutF32(record, 8, q.z);
  NetStatePutF32(record, 12, q.w);
  NetStatePutF32(record, 16, p.x);
  NetStatePutF32(record, 20, p.y);
  NetStatePutF32(record, 24, p.z);
  NetStatePutF32(record, kNetStateHealth, source->SourceHealth());
  for (uint32_t i = 0; i < 3; ++i) NetStatePutU32(record, kNetStateModels + 4 * i, b.models[i]);
  NetStatePutU32(record, kNetStateAnimId, b.animId);
  NetStatePutU32(record, kNetStateAnimFlags, b.animId ? b.animFlags : 0);
  NetStatePutF32(record, kNetStateElapsed, b.elapsed);
  NetStatePutF32(record, kNetStateAnimEnd, b.animEnd);
  NetStatePutU32(record, kNetStateFlags, b.stateFlags);
  NetStatePutU32(record, kNetStateParent, b.parent);
  NetStatePutU32(record, kNetStateParentBone, b.parentBone);
  NetStatePutU32(record, kNetStateBlueprint, source->SourceBlueprintKey());
  std::memcpy(record + kNetStateTexSpeed, &b.texSpeedPercent, 2);
  record[kNetStateTexIndex] = b.texIndex;
}

void GameObject_RenderTintedCopy(GameObject* o, const Vec3& offset, bool updateMesh) {
  if (o->suppression != 0) return;
  RenderModel* model = &o->renderModel;
  model->flags |= kRenderTint | kRenderFlag2 | kRenderFlag4;
  model->flags &= ~kRenderNoTintColour;
  SceneRenderService* renderer = SceneRenderService_Get();
  uint32_t c[3];
  renderer->TintComponents(c);
  // Each component is halved and packed below a top byte of 0xFF, with c[2] highest. Components
  // 255, 128 and 64 become 0x7F, 0x40 and 0x20 and give 0xFF20407F.
  model->tintColour = 0xFF000000u | (((c[2] / 2) & 0xFFu) << 16) | (((c[1] / 2) & 0xFFu) << 8) | ((c[0] / 2) & 0xFFu);
  if (ObjectModel* mesh = model->modelInstance) {
    const Vec3 p = Vec3_Add(o->GetPosition(), offset);
    ObjectModel_SetTransform(mesh, p, o->GetOrientation());
    if (updateMesh) {
      ObjectModel_Update(mesh, -1.0f);
      const int32_t frame = int32_t(FrameClock_Get().frameCounter);
      // The stored frame number keeps animation events to one run per frame, even if the copy is
      // drawn several times in it.
      if (mesh->eventFrame != frame) {
        mesh->eventFrame = frame;
        mesh->ProcessAnimEvents();
      }
    }
  }
  RenderModel_ApplySettings(model, renderer->CurrentSetting());
}

void SceneRenderer_DrawTintedCopies(const Vec3& offset, bool updateMesh) {
  EntitySetListWalk walk(EntitySets_TintedCopies(), true);
  // The walk yields untyped pointers to the RuntimeObject base. Casting down one class at a time
  // lets the compiler adjust the address, which a direct cast from void would not do.
  while (void* member = walk.Next())
    GameObject_RenderTintedCopy(static_cast<GameObject*>(static_cast<PlacedObject*>(static_cast<RuntimeObject*>(member))),
                                offset, updateMesh);
}
