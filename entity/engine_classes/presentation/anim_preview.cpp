/*
 * Keeps a looping animated model on show in a level and prints the name and time of its clip
 * beside it. Level bodies are read into an AnimPreviewData, which both the level entity and the
 * runtime object hold; the entity gives it back on saving, while the runtime object acts on it.
 * The first running update builds the model instance and starts the clip, and later ones place it,
 * advance it and draw the label. Runtime objects register in a shared hash set, which the search
 * for the nearest preview walks to choose the one that gets the label.
 */
#include "entity/engine_classes/presentation/anim_preview.h"

#include <cstdio>
#include <new>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/model/play_animation.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "app/console.h"
#include "entity/core/entity_globals.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/update_set.h"
#include "foundation/containers/hash_set.h"
#include "foundation/containers/string.h"
#include "foundation/math/screen_vector.h"
#include "foundation/streams/array_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/text_format.h"
#include "foundation/time/clock.h"
#include "resources/animation/animation.h"
#include "resources/models/skinned_model.h"
#include "resources/services/render_service.h"

namespace {
uint32_t AnimPreviewRuntimeKey(const void* item) { return static_cast<const AnimPreviewRuntime*>(item)->guid; }

// Pointer and count are cleared together, so a second call, such as the destructor's after a take,
// finds nothing to free.
void AnimPreviewFreeNames(AnimPreviewData* d) {
  delete[] d->animNames;
  d->animNames = nullptr;
  d->animCount = 0;
}

// Room for n names (the list is empty before); false on no memory.
bool AnimPreviewReserveNames(AnimPreviewData* d, uint32_t n) {
  // The count stays 0 here. Readers raise it as they fill entries, and the array is freed whole
  // whatever the count has reached.
  if (n == 0) return true;
  d->animNames = new (std::nothrow) String[n];
  return d->animNames != nullptr;
}

// Builds the three-slot list for bodies older than version 3, which store a single model hash.
// Slots 1 and 2 get 0. When the reserve fails the old list is already gone.
bool AnimPreviewSetModelHashes(AnimPreviewData* d, uint32_t slot0) {
  d->modelHashes.Release();
  if (!Array_ReserveInt(d->modelHashes, 3)) return false;
  Array_Append(d->modelHashes, int32_t(slot0));
  Array_Append(d->modelHashes, 0);
  Array_Append(d->modelHashes, 0);
  return true;
}

// Callers pass the address of a first component, so the n floats must lie next to each other in
// memory.
void AnimPreviewWriteF32s(ChunkWriter* w, const float* v, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) ChunkWriter_WriteF32(w, v[i]);
}

// The name of entry i, or null when it is out of range or has none.
const char* AnimPreviewName(const AnimPreviewData* d, uint32_t i) {
  // Callers must take null: playing then uses hash 0, and the label prints its placeholder.
  if (i >= d->animCount || String_IsEmpty(&d->animNames[i])) return nullptr;
  return String_Text(&d->animNames[i]);
}

// The point the distance to the camera is measured from: the centre of the
// slot-0 model's bounds placed by the object, or its position.
Vec3 AnimPreviewReferencePoint(const AnimPreviewRuntime* p) {
  const Vec3& pos = p->data.position;
  if (!p->modelInstance || p->data.modelHashes.count == 0) return pos;
  const SkinnedModel* model = SkinnedModels_FindByHash(uint32_t(p->data.modelHashes[0]));
  if (!model) return pos;
  const Aabb& b = model->bounds;
  // The bounds are in model space, so their centre is turned by the object's rotation before the
  // position is added. Bounds from y 0 to 2 on an unrotated object at y 5 give a point at y 6.
  const Vec3 centre{(b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f};
  return Vec3_Add(pos, Matrix3_MulVec3(p->data.rotation, centre));
}

bool AnimPreviewRunning(const AnimPreviewRuntime* p) {
  return !EntityCore_IsPending(p) && EntityCore_IsRunning(p);
}
}  // namespace

// ---- the shared data ---------------------------------------------------------

AnimPreviewData::AnimPreviewData() { AnimPreviewSetModelHashes(this, 0); }

AnimPreviewData::~AnimPreviewData() { AnimPreviewFreeNames(this); }

// The two must be different objects, because dst's names are freed before src's are taken over.
// Clearing src afterwards keeps its destructor from deleting the array dst now owns.
void AnimPreviewData_Take(AnimPreviewData* dst, AnimPreviewData* src) {
  AnimPreviewFreeNames(dst);
  dst->modelHashes = static_cast<IntArray&&>(src->modelHashes);
  dst->animNames = src->animNames;
  dst->animCount = src->animCount;
  dst->position = src->position;
  dst->rotation = src->rotation;
  src->animNames = nullptr;
  src->animCount = 0;
}

// Everything is read into a local object and moved across at the end, so a failure at any step
// leaves the caller's data alone. Versions 1 and 2 begin with one model hash; version 3 has none
// there and ends with a model array instead. Animations come as an array of ids in version 1 and
// as a block of names from version 2 on.
bool AnimPreviewData_Read(AnimPreviewData* data, uint32_t version, ChunkReader* r) {
  AnimPreviewData read;
  bool ok = true;
  if (version < 3) {
    uint32_t hash = 0;
    ok = ChunkReader_ReadChecked(r, &hash, 4) && AnimPreviewSetModelHashes(&read, hash);
  }
  // The first three floats are the position, the other nine the rotation row by row: row 1, column
  // 2 comes from index 3 + 3 + 2 = 8.
  float placement[12] = {};
  if (ok) ok = ChunkReader_ReadChecked(r, placement, sizeof(placement));
  if (ok) {
    read.position = Vec3{placement[0], placement[1], placement[2]};
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c) read.rotation.m[row][c] = placement[3 + row * 3 + c];
  }
  if (ok && version == 1) {
    IntArray hashes;
    // Room is made for the full count, but animCount grows only with the animations found, so the
    // names stay packed. Five ids with two not loaded give three names, and an index then no
    // longer matches the stored array.
    ok = IntArray_Read(hashes, r) && AnimPreviewReserveNames(&read, hashes.count);
    // Hashes of animations that are not loaded are passed over.
    for (uint32_t i = 0; ok && i < hashes.count; ++i)
      if (const Animation* a = Animations_FindById(uint32_t(hashes[i])))
        ok = String_Assign(&read.animNames[read.animCount++], String_Text(&a->name));
  }
  if (ok && version >= 2) {
    uint32_t blockVersion = 0;
    ok = ChunkReader_ReadChecked(r, &blockVersion, 4);
    // Another block version ends the block at its version word.
    if (ok && blockVersion == kAnimPreviewNameBlockVersion) {
      // The size test multiplies in 64 bits, since a count of 0x40000000 times 4 would wrap to 0
      // in 32 bits and pass. It comes before the reserve, so a damaged count does not cause a huge
      // allocation.
      uint32_t count = 0;
      ok = ChunkReader_ReadChecked(r, &count, 4);
      // Each stored name takes at least four bytes.
      if (ok && uint64_t(count) * 4 > ChunkReader_BytesAvailable(r)) {
        Console_PrintfNarrow("AnimPreviewObject: %u names do not fit the body; refused", count);
        ok = false;
      }
      if (ok) ok = AnimPreviewReserveNames(&read, count);
      for (uint32_t i = 0; ok && i < count; ++i) {
        ChunkReader_ReadStringOwned(r, &read.animNames[read.animCount++]);
        // The reader's state is tested after each name, so a body cut in the middle stops the loop
        // there.
        ok = r->state != kChunkFailed;
      }
    }
  }
  if (ok && version >= 3) {
    IntArray models;
    ok = IntArray_Read(models, r);
    // The stored array replaces the three-slot default and may have any length, even 0; the first
    // update copes with both.
    if (ok) read.modelHashes = static_cast<IntArray&&>(models);
  }
  if (!ok || r->state == kChunkFailed) {
    Console_PrintfNarrow("AnimPreviewObject: a damaged body of version %u; nothing taken", version);
    return false;
  }
  AnimPreviewData_Take(data, &read);
  return true;
}

// The order must match what the reader expects of version 3. The caller writes the version word
// and base block first.
void AnimPreviewData_Write(const AnimPreviewData* d, ChunkWriter* w) {
  AnimPreviewWriteF32s(w, &d->position.x, 3);
  for (int row = 0; row < 3; ++row) AnimPreviewWriteF32s(w, d->rotation.m[row], 3);
  ChunkWriter_WriteU32(w, kAnimPreviewNameBlockVersion);
  ChunkWriter_WriteU32(w, d->animCount);
  for (uint32_t i = 0; i < d->animCount; ++i) ChunkWriter_WriteString(w, &d->animNames[i]);
  IntArray_Write(d->modelHashes, w);
}

// ---- the level entity --------------------------------------------------------

ClassObjectTable* AnimPreviewObject_Table() {
  // The static initialiser runs the set-up once, on the first call, so the table is ready however
  // early an object is constructed.
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 32);
  (void)made;
  return &table;
}

HashSet* AnimPreviewRuntime_Table() {
  static HashSet table;
  static bool made = HashSet_Init(&table, 32, &AnimPreviewRuntimeKey);
  (void)made;
  return &table;
}

// The level entity has no work per frame, so it leaves the update set as soon as it is registered
// in its class table.
AnimPreviewObject::AnimPreviewObject(EntityGuid id) : Entity(kAnimPreviewClassId, id) {
  ClassObjectTable_Insert(AnimPreviewObject_Table(), this);
  EngineClass_LeaveUpdateSet(this);
}

AnimPreviewObject::~AnimPreviewObject() { ClassObjectTable_Remove(AnimPreviewObject_Table(), this); }

Entity* AnimPreviewObject_Create(EntityGuid guid) { return new (std::nothrow) AnimPreviewObject(guid); }

void AnimPreviewObject::Load(ChunkReader* reader) {
  uint32_t version = 0;
  // The version word stands before the base block, so it is read first and judged after. A body of
  // an unknown version therefore still gives the entity its base state.
  ChunkReader_ReadU32(reader, &version);
  Entity::Load(reader);
  if (version > kAnimPreviewVersion) {
    Console_PrintfNarrow("AnimPreviewObject %u: body version %u is not known; data left empty", guid, version);
    return;
  }
  AnimPreviewData_Read(&data, version, reader);
}

void AnimPreviewObject::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kAnimPreviewVersion);
  Entity::Save(writer);
  AnimPreviewData_Write(&data, writer);
}

// ---- the runtime object -------------------------------------------------------

AnimPreviewRuntime::AnimPreviewRuntime(EntityGuid id) : EntityCore(kAnimPreviewClassId, id), PlacedObject(id) {
  // The search for the nearest preview walks this set, so an object must be in it for its whole
  // life and be taken out by the destructor.
  HashSet_Add(AnimPreviewRuntime_Table(), this);
  // Updates are wanted from the start, because the model instance is made by an update and not by
  // loading.
  runtimeFlags |= kRuntimeWantsUpdates;
  EnableUpdates();
}

AnimPreviewRuntime::~AnimPreviewRuntime() {
  HashSet_Remove(AnimPreviewRuntime_Table(), this);
  delete modelInstance;
  modelInstance = nullptr;
}

// Null means no memory. A body that was refused still yields an object, with its default data.
RuntimeObject* AnimPreviewRuntime_CreateFromChunk(EntityGuid guid, ChunkReader* reader) {
  auto* preview = new (std::nothrow) AnimPreviewRuntime(guid);
  if (preview) preview->Load(reader);
  return preview;
}

void AnimPreviewRuntime::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // Of the base block the runtime keeps its own state; its first state is
  // announced again.
  EntityBaseRecord base;
  EntityCore_ReadBase(reader, &base);
  ownState = base.ownState;
  coreFlags &= ~kCoreFlagStateAnnounced;
  EntityBaseRecord_Free(&base);
  if (version > kAnimPreviewVersion) {
    Console_PrintfNarrow("AnimPreviewObject %u: body version %u is not known; data left empty", guid, version);
    return;
  }
  if (AnimPreviewData_Read(&data, version, reader)) {
    // The placed object's own placement follows the body. The update places the model from data,
    // so changing the inherited pair alone does not move it.
    position = data.position;
    rotation = data.rotation;
  }
}

void AnimPreviewRuntime::Update() {
  if (!EntityCore_IsRunning(this)) return;
  // The drawing follows the update, so the label shows the time just reached.
  AnimPreviewRuntime_Update(this);
  AnimPreviewRuntime_DebugDraw(this);
}

void AnimPreviewRuntime::SubmitForRender() {
  // A suppressed preview, one not yet built and one whose instance has no bound model slot are
  // left out of the scene.
  if (suppression != 0 || !modelInstance || modelInstance->boundSlotCount == 0) return;
  SceneService* scene = SceneService_Get();
  scene->SceneModelList_Add(modelInstance, kSceneModelKindPreview);
  if (scene->ShadowCasters_Collecting()) scene->ShadowCasterList_Add(modelInstance);
}

void AnimPreviewRuntime::UpdateTextureStreaming(float factor) {
  if (!modelInstance) return;
  modelInstance->UpdateTextureStreaming(factor);
  // Meshes attached to the instance's nodes get a factor of 0, whatever factor the model itself
  // was given.
  for (AttachNode* n = modelInstance->nodes; n; n = n->nextSibling)
    if (ObjectModel* child = n->ChildMesh()) child->UpdateTextureStreaming(0.0f);
}

void AnimPreviewRuntime::GetBounds(Aabb* out) {
  // Without an instance the caller's box is left as it was, so it must hold something sensible
  // beforehand.
  if (!modelInstance) return;
  ModelBounds_Update(modelInstance);
  ModelInstance_GetBounds(modelInstance, out);
}

void AnimPreview_Play(AnimPreviewRuntime* p, bool fade) {
  if (!p->modelInstance) return;
  const char* name = AnimPreviewName(&p->data, p->animIndex);
  // An entry that is out of range or unnamed still goes to the play call, with hash 0; what comes
  // back is tested below.
  const uint32_t hash = name ? NameHash_Compute(name) : 0u;
  BlendLink* link = nullptr;
  if (fade) {
    // A fade that plays its node while it fades in, to full weight.
    auto* in = new FadeLink();
    in->stageWord = 0x100100u | kFadePlayOnIn;
    in->fadeInTime = kAnimPreviewStepFade;
    in->fadeWeight = 0.0f;
    link = in;
  } else {
    link = new BlendLink();
  }
  AnimInstance* a = ModelInstance_PlayAnimation(p->modelInstance, kAnimPreviewPlayFlags, hash, hash, link, nullptr);
  // When nothing starts, the stored id stays that of the earlier instance, and the label goes on
  // looking for that one.
  if (!a) return;
  p->animInstanceId = a->id;
  // The preview loops whatever the clip's own mode.
  a->flags |= kNodeLoop;
}

void AnimPreview_NextAnim(AnimPreviewRuntime* p) {
  if (!p || p->data.animCount == 0) return;
  // With three entries, index 2 goes to (2 + 1) % 3 = 0. The test for an empty list above also
  // prevents a division by zero.
  p->animIndex = (p->animIndex + 1) % p->data.animCount;
  AnimPreview_Play(p, true);
}

void AnimPreview_PrevAnim(AnimPreviewRuntime* p) {
  if (!p || p->data.animCount == 0) return;
  // The index is unsigned, so 0 is handled apart: 0 - 1 would wrap to 4294967295. With three
  // entries, 0 goes to 2.
  p->animIndex = p->animIndex == 0 ? p->data.animCount - 1 : p->animIndex - 1;
  AnimPreview_Play(p, true);
}

void AnimPreviewRuntime_Update(AnimPreviewRuntime* p) {
  // The instance is built here on the first running update, and building is tried again on later
  // updates for as long as it yields null.
  if (!p->modelInstance) {
    const IntArray& models = p->data.modelHashes;
    p->modelInstance = ModelInstance_Construct(models.count ? uint32_t(models[0]) : 0u);
    if (!p->modelInstance) return;
    // Slot 0 was given to the constructor, so the loop starts at 1. Entries past the third are
    // ignored: a list of five uses entries 0, 1 and 2.
    for (uint32_t slot = 1; slot < models.count && slot < 3; ++slot)
      ModelInstance_SetModel(p->modelInstance, uint32_t(models[slot]), slot);
    AnimPreview_Play(p, false);
    // The new instance is not advanced in this update; the next one places it and gives it its
    // first step.
    return;
  }
  ModelInstance_SetTransform(p->modelInstance, p->data.position, p->data.rotation);
  // Pausing passes a step of 0 rather than skipping the call, so the instance is still updated at
  // its place.
  ModelInstance_Update(p->modelInstance, p->paused ? 0.0f : FrameClock_Get().gameDelta);
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (p->modelInstance->lastEventFrame != frame) {
    ModelInstance_ProcessAnimEvents(p->modelInstance);
    p->modelInstance->lastEventFrame = frame;
  }
}

void AnimPreviewRuntime_DebugDraw(AnimPreviewRuntime* p) {
  if (!p->modelInstance) return;
  // This comes before the test for the nearest preview, so those without a label have their pose
  // refreshed too.
  ModelInstance_RefreshPose(p->modelInstance, 0, reinterpret_cast<void*>(uintptr_t(0xFFFFFFFFu)));
  if (AnimPreview_FindNearest() != p) return;
  float height = 0.0f;
  if (const Skeleton* s = p->modelInstance->skeletons[0]) height = s->bounds.maxY - s->bounds.minY;
  // The offset is turned with the object, while the further 0.25 is taken straight off y. A
  // skeleton 2 high on an unrotated object at y 5 gives 5 - 2 - 0.25 = 2.75. Without a skeleton in
  // slot 0 the height counts as 0.
  Vec3 point = Vec3_Add(p->data.position, Matrix3_MulVec3(p->data.rotation, Vec3{0.0f, -height, 0.0f}));
  point.y -= 0.25f;
  if (!Camera_ProjectToScreen(&point, false)) return;
  // After projection x and y are fractions of the screen, so a point outside 0 to 1, or with a
  // depth not above 0, gets no label.
  if (point.z <= 0.0f || point.x < 0.0f || point.x > 1.0f || point.y < 0.0f || point.y > 1.0f) return;
  RenderService* render = RenderService_Get();
  const char* name = AnimPreviewName(&p->data, p->animIndex);
  char line[160];
  String_Format(line, "Anim: %s", sizeof(line), 1, name ? name : "*UNKNOWN*");
  render->DebugText_Print(point.x, point.y, 1.0f, kAnimPreviewLabelColour, kAnimPreviewLabelFlags, line);
  float lineHeight = 0.0f, scale = 1.0f, screenHeight = 0.0f;
  // The second line's offset is also a fraction of the screen height: a line height of 20 at scale
  // 1 on a screen of 1100 gives 1.1 * 20 / 1100 = 0.02. Without usable metrics it stays 0.
  float below = 0.0f;
  if (render->DebugFont_Metrics(&lineHeight, &scale, &screenHeight) && screenHeight > 0.0f)
    below = 1.1f * lineHeight * scale / screenHeight;
  // The instance is looked up by id because it may have ended since it was started; the timer then
  // shows 0.000.
  const AnimInstance* a = AnimSet_FindInstance(&p->modelInstance->animSet, p->animInstanceId);
  String_Format(line, "Timer: %.3f", sizeof(line), 1, a ? a->time : 0.0f);
  render->DebugText_Print(point.x, point.y + below, 1.0f, kAnimPreviewLabelColour, kAnimPreviewLabelFlags, line);
}

AnimPreviewRuntime* AnimPreview_FindNearest() {
  // No preview is picked while the level is being cleared, so callers must accept null even with
  // previews close by.
  if (EntityLevel_IsClearing()) return nullptr;
  const Vec3 camera = ScreenServices_Get().CameraPosition();
  AnimPreviewRuntime* best = nullptr;
  float bestSq = kAnimPreviewPickDistanceSq;
  HashSetWalk walk(AnimPreviewRuntime_Table());
  while (void* item = walk.Next()) {
    auto* p = static_cast<AnimPreviewRuntime*>(item);
    if (!AnimPreviewRunning(p)) continue;
    // Distances stay squared and are compared with a squared limit, which needs no square root. A
    // preview whose model is not built yet is measured from its position.
    const float d = Vec3_DistanceSq(AnimPreviewReferencePoint(p), camera);
    if (d < bestSq) {
      bestSq = d;
      best = p;
    }
  }
  return best;
}
