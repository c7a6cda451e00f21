// Object, model and character actors of a cutscene: their clocks along the
// transform tracks, the level entity they stand for, their model and
// animation resources and the model instance of a character.
#include "game/cameras/cutscene/cutscene_actor.h"

#include <cstdio>

#include "animation/assets/anim_asset.h"
#include "animation/face/face_anim_set.h"
#include "app/console.h"
#include "animation/model/model_instance.h"
#include "animation/model/play_animation.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "entity/objects/game_object.h"
#include "entity/objects/services/render_model.h"
#include "foundation/math/aabb.h"
#include "foundation/streams/chunk_stream.h"
#include "game/cameras/cutscene/cutscene_camera.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/cutscene/transform_track.h"
#include "game/cameras/view/camera.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "resources/animation/animation.h"
#include "resources/chunk_dispatcher.h"
#include "resources/models/skinned_model.h"
#include "resources/resource_load.h"

namespace {
// While this is null, LoadFile falls back to Resource_LoadFile. The hook is shared by the whole
// file, so a change affects the actors of every cutscene.
CutsceneResourceLoader g_loader = nullptr;
CutsceneEntityHider g_hider = nullptr;

// The loads in this file go through here, so an installed loader sees the stored paths as well as
// the guessed ones.
bool LoadFile(const char* path) { return g_loader ? g_loader(path) : Resource_LoadFile(path); }

// The level's game object of the GUID hides or shows (message 165).
bool HideGameObject(uint32_t guid, bool hide) {
  // False means that no object with this GUID exists right now. HideGameObjectOf relies on that
  // answer to decide whether to try again.
  GameObject* g = GameObject_FindByGuid(guid);
  if (!g) return false;
  g->SetSuppressionBit2(hide);
  return true;
}

// An empty name counts as unknown, without a lookup. Models are found by their text, animations by
// the hash of their name.
bool ModelKnown(const char* name) { return name[0] && SkinnedModels_FindByName(name) != nullptr; }
bool AnimationKnown(const char* name) { return name[0] && AnimAsset_FindById(NameHash_Compute(name)) != nullptr; }
}  // namespace

void CutsceneActor_SetResourceLoader(CutsceneResourceLoader loader) { g_loader = loader; }
// The hider replaces the GUID lookup entirely. It must return false when it finds no entity,
// otherwise the hide is not repeated.
void CutsceneActor_SetEntityHider(CutsceneEntityHider hider) { g_hider = hider; }

// The caller owns the new actor. An unknown type gives null, so the result needs a check before
// use.
CutsceneActor* CutsceneActor_Create(int32_t type) {
  if (type == kCutsceneActorCamera) return new CutsceneCameraActor();
  if (type == kCutsceneActorObject) return new CutsceneActor(kCutsceneActorObject);
  if (type == kCutsceneActorCharacter) return new CutsceneCharacterActor();
  return nullptr;
}

// ---- the base: object actors -----------------------------------------------------

CutsceneActor::CutsceneActor(int32_t t) : type(t) {}

CutsceneActor::~CutsceneActor() {
  DestroyPhysicsBody();
  SetTrackCount(0);
}

// Clearing the pointer lets this run repeatedly: Stop, the destructors and a failed shape
// attachment all call it.
void CutsceneActor::DestroyPhysicsBody() {
  if (physics) PhysicsHandle_Destroy(physics);
  physics = nullptr;
}

// Deletes the old tracks and leaves an array of null slots for the caller to fill, which is why
// users of a track test its pointer as well as the index. A count of 0 only frees.
void CutsceneActor::SetTrackCount(uint32_t count) {
  for (uint32_t i = 0; i < trackCount; ++i) delete tracks[i];
  delete[] tracks;
  tracks = nullptr;
  trackCount = 0;
  if (!count) return;
  tracks = new CutsceneTransformTrack*[count]();
  trackCount = count;
}

// The cast turns a negative index into a huge one, so a single comparison rejects both ends. The
// result can also be null for a slot that was never filled.
CutsceneTransformTrack* CutsceneActor::CurrentTrack() const {
  return uint32_t(trackIndex) < trackCount ? tracks[trackIndex] : nullptr;
}

// Null on the last track: with two tracks and index 1, the test is 2 < 2.
CutsceneTransformTrack* CutsceneActor::NextTrack() const {
  return uint32_t(trackIndex) + 1 < trackCount ? tracks[trackIndex + 1] : nullptr;
}

// The fields are read in file order and have no tags, so each version test must match what was
// written. A version 13 chunk, for instance, holds the face GUID and the flags but no linked GUID.
// Derived loaders carry on from where this one stops.
bool CutsceneActor::Load(ChunkReader* r, const ChunkHeader& header) {
  const uint32_t v = header.Version();
  ChunkReader_ReadStringOwned(r, &name);
  if (v >= 5) ChunkReader_ReadU32(r, &faceGuid);
  if (v >= 14) ChunkReader_ReadU32(r, &linkedGuid);
  if (v >= 12) ChunkReader_ReadU32(r, &flags);
  if (v >= 20) ChunkReader_SkipChecked(r, 4);
  return r->state != kChunkFailed;
}

// The actor stays at the far-off position until a track is sampled, and the level entity it stands
// for is hidden for the length of the play.
void CutsceneActor::Start() {
  localTime = 0.0f;
  trackIndex = 0;
  rotation = Matrix3_Identity();
  position = Vec3{kCutsceneActorNowhere, kCutsceneActorNowhere, kCutsceneActorNowhere};
  attached = 0;
  SetLinkedEntityHidden(true);
}

void CutsceneActor::Stop() {
  // Showing the entity also clears hidePending, so a hide that never found its object cannot take
  // effect after the stop.
  SetLinkedEntityHidden(false);
  DestroyPhysicsBody();
}

void CutsceneActor::StepClockAndPosition(float dt) {
  // The linked entity may not have existed at Start. The hide is repeated on each step until it is
  // found.
  if (hidePending) SetLinkedEntityHidden(true);
  if (!trackCount) return;
  // A frozen actor keeps its clock and track index, but its position is still sampled below.
  if (!(flags & kCutsceneActorFrozen)) {
    const float before = localTime;
    localTime += dt;
    // The search below only moves forward, so a clock that ran backwards restarts it at the first
    // track. With tracks starting at 0, 5 and 10, going from 12 back to 6 resets index 2 to 0, and
    // the loop then stops at 1.
    if (localTime < before) trackIndex = 0;
    // The null and key-count tests come before the start time is read, as a track without keys has
    // none. Several short tracks can be passed in one large step.
    while (uint32_t(trackIndex) + 1 < trackCount && tracks[trackIndex + 1] && tracks[trackIndex + 1]->keyCount &&
           CutsceneTransformTrack_StartTime(tracks[trackIndex + 1]) <= localTime)
      ++trackIndex;
  }
  // An attached actor's position is set from elsewhere, so the track must not overwrite it.
  if (!attached)
    if (const CutsceneTransformTrack* t = CurrentTrack())
      CutsceneTransformTrack_GetPosition(t, localTime, &position, NextTrack());
  if (!(flags & kCutsceneActorPhysicsBody)) return;
  // The body is created on the first step that needs it. If no shape can be attached, for example
  // because the model is not loaded yet, it is destroyed again and the next step makes a new
  // attempt.
  if (!physics) {
    physics = PhysicsHandle_Create(kPhysicsBodyKinematic);
    if (physics && !AttachPhysicsShape()) DestroyPhysicsBody();
  }
  if (physics) {
    PhysicsHandle_Teleport(physics, position);
    PhysicsHandle_SetOrientation(physics, rotation);
  }
}

void CutsceneActor::Update(float dt) { StepClockAndPosition(dt); }

void CutsceneActor::EvaluateRotation() {
  if (const CutsceneTransformTrack* t = CurrentTrack())
    CutsceneTransformTrack_GetRotation(t, localTime, &rotation, NextTrack());
}

// An animation that is already known succeeds without touching a file. Names and paths sit in two
// separate lists, hence the two indices. Otherwise the result is that of loading the stored path,
// and an empty path fails.
bool CutsceneActor::LoadAnimation(int32_t nameEntry, int32_t pathEntry) {
  if (!player) return false;
  const char* animName = StringList_Get(&player->animNames, nameEntry);
  if (!animName[0]) return false;
  if (AnimationKnown(animName)) return true;
  const char* path = StringList_Get(&player->animPaths, pathEntry);
  return path[0] && LoadFile(path);
}

void CutsceneActor::SetLinkedEntityHidden(bool hide) {
  // This must come before the call below, which may set the flag again.
  hidePending = 0;
  if (linkedGuid == kCutsceneNoGuid) return;
  HideGameObjectOf(linkedGuid, hide);
}

void CutsceneActor::HideGameObjectOf(uint32_t guid, bool hide) {
  const bool found = g_hider ? g_hider(guid, hide) : HideGameObject(guid, hide);
  // Only a failed hide is remembered. A failed show is dropped, since there is no object to bring
  // back.
  if (!found && hide) hidePending = 1;
}

// ---- model actors ------------------------------------------------------------------

CutsceneModelActor::~CutsceneModelActor() {
  for (uint32_t i = 0; i < boneTrackCount; ++i) delete boneTracks[i];
  delete[] boneTracks;
  delete model;
  DestroyPhysicsBody();  // before the shape it points at
  delete shape;
}

// Prefers the volume that belongs to the model, and otherwise builds a box from the model's
// bounds. That box is kept in shape and reused by later bodies, so shape must outlive any body
// that points at it.
bool CutsceneModelActor::AttachPhysicsShape() {
  const SkinnedModel* m = physics ? SkinnedModels_FindByName(BodyModelName()) : nullptr;
  if (!m) return false;
  BoxVolume* use = (m->boundsFlags & kModelBoundsVolume) ? m->boundsVolume : nullptr;
  if (!use) {
    if (!shape) {
      shape = new BoxVolume();
      BoxVolume_Construct(shape, m->bounds);
    }
    use = shape;
  }
  PhysicsHandle_SetShape(physics, use);
  return true;
}

// Slot 0 of the model list is the body. Without a player the name is empty, so a non-empty result
// also proves that player is set; CutsceneCharacterActor::Start depends on this.
const char* CutsceneModelActor::BodyModelName() const {
  return player ? StringList_Get(&player->modelNames, modelIndex[0]) : "";
}

bool CutsceneModelActor::Load(ChunkReader* r, const ChunkHeader& header) {
  if (!CutsceneActor::Load(r, header)) return false;
  const uint32_t v = header.Version();
  if (!CutsceneModels_Read(r, v >= 19, modelIndex, String_Text(&name))) return false;
  ChunkReader_ReadI32(r, &baseAnimIndex);
  ChunkReader_ReadU32(r, &modelFlags);
  ChunkReader_ReadU32(r, &reserved);
  uint32_t bones = 0;
  ChunkReader_ReadU32(r, &bones);
  // Each bone track is a chunk of its own (20 header bytes at least) later
  // in the file.
  const uint64_t avail = r->Length() == kChunkUnknownLength ? uint64_t(1) << 32 : r->Length() - r->Tell();
  // Rejects a corrupt count before it sizes an allocation. The product is 64 bits wide so that it
  // cannot wrap: 1000 tracks need 20000 bytes. For a stream of unknown length the limit is 2^32
  // bytes, about 214 million tracks.
  if (uint64_t(bones) * 20u > avail) {
    Console_PrintfNarrow("Cutscene: actor '%s' has a bone-track count (%u) its file cannot hold", String_Text(&name),
                         bones);
    return false;
  }
  ChunkReader_ReadU32(r, &renderFlags);
  // Before version 26 bit 0 implied bit 5, so a stored 0x01 becomes 0x21.
  // CutsceneModelActor_PoseFlags reads the two bits separately.
  if (v < 26 && (renderFlags & 1u)) renderFlags |= 0x20u;
  if (v >= 11 && v <= 24) ChunkReader_SkipChecked(r, 4);
  if (v >= 18) ChunkReader_ReadU32(r, &bodySetHash);
  if (v >= 21) ChunkReader_ReadU32(r, &faceSetHash);
  if (r->state == kChunkFailed) return false;
  // The array is allocated only after the reads are known to have succeeded. Its slots start null,
  // and the loops over bone tracks skip the ones that stay so.
  if (bones) {
    boneTracks = new CutsceneTrack*[bones]();
    boneTrackCount = bones;
  }
  return true;
}

// The uncounted form holds one index and leaves the other two slots as they were. The counted form
// checks its count against the bytes left in the chunk before the loop starts.
bool CutsceneModels_Read(ChunkReader* r, bool counted, int32_t models[3], const char* owner) {
  if (!counted) {
    ChunkReader_ReadI32(r, &models[0]);
    return r->state != kChunkFailed;
  }
  uint32_t c = 0;
  ChunkReader_ReadU32(r, &c);
  if (r->state == kChunkFailed || uint64_t(c) * 4u > ChunkReader_BytesLeft(r)) {
    Console_PrintfNarrow("Cutscene: '%s' lists %u models, more than its chunk holds", owner, c);
    return false;
  }
  // Every index is read even though three are kept, so that the reader ends behind the list: a
  // count of 5 consumes 20 bytes and drops the last two values.
  for (uint32_t i = 0; i < c; ++i) {
    int32_t index = -1;
    ChunkReader_ReadI32(r, &index);
    if (i < 3) models[i] = index;
  }
  return r->state != kChunkFailed;
}

// A name and its path share one index, so both lists are freed at the same entry. The indices
// become -1 afterwards, which keeps LoadResources from using a released entry.
void CutsceneModels_ReleaseNames(CutscenePlayer* player, int32_t models[3], int32_t* anim) {
  if (!player) return;
  for (int32_t i = 0; i < 3; ++i) {
    StringList_Free(&player->modelNames, models[i]);
    StringList_Free(&player->modelPaths, models[i]);
    models[i] = -1;
  }
  StringList_Free(&player->animNames, *anim);
  StringList_Free(&player->animPaths, *anim);
  *anim = -1;
}

void CutsceneModelActor::ReleaseResourceNames() {
  CutsceneModels_ReleaseNames(player, modelIndex, &baseAnimIndex);
  for (uint32_t i = 0; i < boneTrackCount; ++i)
    if (boneTracks[i]) boneTracks[i]->ReleaseResourceNames();
}

void CutsceneModelActor::LoadResources() {
  if (!player) return;
  const char* folder = String_Text(&player->resourceFolder);
  char path[512];
  for (int32_t index : modelIndex) {
    if (index == -1) continue;
    const char* model = StringList_Get(&player->modelNames, index);
    // Models that are already loaded are skipped, so running this again costs only the lookups.
    if (!model[0] || ModelKnown(model)) continue;
    const char* stored = StringList_Get(&player->modelPaths, index);
    // A stored path is final: if it fails to load, the guessed places below are not tried.
    if (stored[0]) {
      LoadFile(stored);
      continue;
    }
    // The places a model is looked for, in order, up to the first that loads.
    bool loaded = false;
    std::snprintf(path, sizeof path, "Characters\\%s\\%s.ovx", model, model);
    loaded = LoadFile(path);
    if (!loaded) {
      std::snprintf(path, sizeof path, "Characters\\%s\\%s.skin", model, model);
      loaded = LoadFile(path);
    }
    if (!loaded && folder[0]) {
      std::snprintf(path, sizeof path, "%s\\%s.ovx", folder, model);
      LoadFile(path);
    }
    // The path that worked is written back to the list, so the next load goes straight to it. At
    // this point the buffer holds the last path tried. The cast rejects a negative index.
    if (ModelKnown(model) && uint32_t(index) < player->modelPaths.capacity)
      String_Assign(&player->modelPaths.items[index], path);
  }
  LoadAnimation(baseAnimIndex, baseAnimIndex);
}

// Unlike the model search, this goes on to the guessed places when a stored path fails, and then
// replaces that path with the one that worked. The folder comes from the body model's name.
bool CutsceneModelActor::LoadAnimation(int32_t nameEntry, int32_t pathEntry) {
  if (CutsceneActor::LoadAnimation(nameEntry, pathEntry)) return true;
  if (!player) return false;
  const char* a = StringList_Get(&player->animNames, nameEntry);
  if (!a[0]) return false;
  const char* m = BodyModelName();
  const char* folder = String_Text(&player->resourceFolder);
  char path[512];
  std::snprintf(path, sizeof path, "Characters\\%s\\Anims\\%s.ovx", m, a);
  bool loaded = LoadFile(path);
  if (!loaded) {
    std::snprintf(path, sizeof path, "Characters\\%s\\Anims\\%s.anim", m, a);
    loaded = LoadFile(path);
  }
  if (!loaded && folder[0]) {
    std::snprintf(path, sizeof path, "%s\\%s.ovx", folder, a);
    LoadFile(path);
  }
  // The answer depends on whether the animation is now registered, not on whether some file
  // loaded.
  if (!AnimationKnown(a)) return false;
  if (pathEntry >= 0 && uint32_t(pathEntry) < player->animPaths.capacity)
    String_Assign(&player->animPaths.items[pathEntry], path);
  return true;
}

void CutsceneModelActor::Start() {
  CutsceneActor::Start();
  // Replaces the far-off position set by the base, so the actor stands at the beginning of its
  // path before the first Update.
  if (trackCount && tracks[0]) {
    CutsceneTransformTrack_GetPosition(tracks[0], 0.0f, &position, nullptr);
    CutsceneTransformTrack_GetRotation(tracks[0], 0.0f, &rotation, nullptr);
  }
  animationFrozen = 0;
  matchSpeed = 1;
  // The hidden bit is rebuilt from the start-hidden bit, so a change made during an earlier play
  // does not carry over.
  renderFlags = (renderFlags & ~kRenderHidden) | ((renderFlags & kRenderHiddenAtStart) ? kRenderHidden : 0u);
}

void CutsceneModelActor::PostStart() {
  // Separate from Start because a character creates its model only after CutsceneModelActor::Start
  // has returned. Bone tracks started there would run before the model exists.
  for (uint32_t i = 0; i < boneTrackCount; ++i)
    if (boneTracks[i]) boneTracks[i]->Start();
}

void CutsceneModelActor::Stop() {
  // The bone tracks stop while the model is still alive; a character deletes it only after this
  // method returns.
  CutsceneActor::Stop();
  for (uint32_t i = 0; i < boneTrackCount; ++i)
    if (boneTracks[i]) boneTracks[i]->Stop();
}

// The base animation's rate follows the path's speed while it moves.
void CutsceneModelActor::MatchPathSpeed() {
  // The model is used below without a check, so callers must have tested it.
  if (!matchSpeed || !baseAnimId) return;
  const CutsceneTransformTrack* t = CurrentTrack();
  const float speed = t ? CutsceneTransformTrack_GetSpeed(t, localTime) : 0.0f;
  // On a path that stands still the rate is left alone, and ApplyRootMotion moves the actor
  // instead.
  if (!(speed > 0.0f)) return;
  if (AnimInstance* a = AnimSet_FindInstance(&model->animSet, baseAnimId))
    AnimInstance_MatchSpeed(a, SkinnedModels_FindByName(BodyModelName()), speed);
}

void CutsceneModelActor::AdvanceAnimation() {
  if (!trackCount || !model || !player) return;
  const float now = player->time;
  // Makes a second call at the same player time do nothing, so Update can call this twice without
  // stepping the animation double.
  if (now == lastModelUpdate) return;
  // The rate is set before the step so that this step already runs at the path's current speed.
  MatchPathSpeed();
  const float step = now - lastModelUpdate;
  ModelInstance_Update(model, step);
  // A jump of more than a second (a seek) fires none of the skipped span's
  // animation events.
  if (step > 1.0f || step < -1.0f) bigJump = 1;
  else ModelInstance_ProcessAnimEvents(model);
  // FrameStep measures its own step from this time and so adds only what has not been played yet.
  lastModelUpdate = now;
}

// Where the path stands still the animation's root motion moves the actor:
// its offset in the actor's frame, its turn after the actor's rotation.
void CutsceneModelActor::ApplyRootMotion() {
  const CutsceneTransformTrack* t = CurrentTrack();
  // The exact comparison with zero keeps the two sources of movement apart: on a moving path the
  // track alone gives the position.
  if (!t || CutsceneTransformTrack_GetSpeed(t, localTime) != 0.0f) return;
  Vec3 offset;
  Quat turn;
  if (!ModelInstance_GetRootDisplacement(model, &offset, &turn)) return;
  // The offset is turned by the rotation from before the animation's turn, so the position must be
  // updated first. For an unattached actor both values were just sampled from the track, so the
  // displacement is added to the track's pose and does not pile up from update to update.
  position = Vec3_Add(position, Matrix3_MulVec3(rotation, offset));
  Matrix3 local, r;
  Quat_ToMatrix3(turn, &local);
  // The product goes to a separate matrix because rotation is also an input.
  Matrix3_Mul(rotation, &r, local);
  rotation = r;
}

void CutsceneModelActor::Update(float dt) {
  if (!trackCount) return;
  // The order matters: the track gives the pose, root motion adjusts it, the bone tracks update,
  // and only then does the model receive its transform.
  StepClockAndPosition(dt);
  if (!attached) EvaluateRotation();
  if (model) {
    if (!animationFrozen) {
      AdvanceAnimation();
      AnimSet_SyncPlayer(&model->animSet, model);
      ApplyRootMotion();
    }
    for (uint32_t i = 0; i < boneTrackCount; ++i)
      if (boneTracks[i]) boneTracks[i]->Update();
    // For an unfrozen actor the time was already used above and this returns at once. A frozen
    // actor skipped that call, so here its model still advances for the bone tracks.
    if (boneTrackCount) AdvanceAnimation();
    // The camera offset goes into a copy. Added to position itself, it would also reach the
    // physics body and the reported position.
    Vec3 p = position;
    if (player && (player->cutsceneFlags & kCutsceneOffsetFromCamera))
      p = Vec3_Add(p, Camera_Current()->position);
    ModelInstance_SetTransform(model, p, rotation);
  }
  // These steps run without a model too, so the clocks of the bone tracks keep pace with the
  // actor.
  for (uint32_t i = 0; i < boneTrackCount; ++i)
    if (boneTracks[i]) boneTracks[i]->Step(dt);
}

void CutsceneModelActor::FrameStep() {
  if (attached || !trackCount || !model || !player) return;
  Vec3 p = position;
  if (player->cutsceneFlags & kCutsceneOffsetFromCamera) p = Vec3_Add(p, Camera_Current()->position);
  ModelInstance_SetTransform(model, p, rotation);
  MatchPathSpeed();
  // Usually zero after Update. It is the remaining time for an actor whose animation was not
  // advanced there.
  const float step = player->time - lastModelUpdate;
  if (step != 0.0f) ModelInstance_Update(model, step);
  // The bounds must be current before the visibility test. The pose is refreshed only when the box
  // is visible.
  ModelBounds_Update(model);
  Aabb box;
  ModelInstance_GetBounds(model, &box);
  if (Camera_IsBoxVisibleCached(&nextVisibilityFrame, box))
    ModelInstance_RefreshPose(model, CutsceneModelActor_PoseFlags(renderFlags), nullptr);
  // A jump noted by AdvanceAnimation suppresses the events here as well. The flag is then cleared,
  // so it holds for one frame: a seek from 10 to 14 seconds fires nothing, and the next normal
  // step fires again.
  if (!bigJump) ModelInstance_ProcessAnimEvents(model);
  bigJump = 0;
  lastModelUpdate = player->time;
  for (uint32_t i = 0; i < boneTrackCount; ++i)
    if (boneTracks[i]) boneTracks[i]->FrameStep();
}

void CutsceneModelActor::SubmitModels() {
  // A hidden body returns before the loop, so the models of its bone tracks are not drawn either.
  if (attached || !model || (renderFlags & (kRenderNeverDrawn | kRenderHidden))) return;
  RenderModel_Submit(model, 0);
  for (uint32_t i = 0; i < boneTrackCount; ++i)
    if (boneTracks[i]) boneTracks[i]->SubmitModels();
}

// The hidden bits are not tested, so a body that is hidden for now still requests its textures.
void CutsceneModelActor::StreamTextures() {
  // The model's texture requests at full priority (no distance scaling).
  if (model) model->UpdateTextureStreaming(1.0f);
  for (uint32_t i = 0; i < boneTrackCount; ++i)
    if (boneTracks[i]) boneTracks[i]->StreamTextures();
}

// Without a model the box has no size and lies at the actor's position; the result is true either
// way.
bool CutsceneModelActor::GetBounds(Aabb* out) {
  if (model) ModelInstance_GetBounds(model, out);
  else *out = Aabb_FromMinMax(position, position);
  return true;
}

// Moves single bits to their places in the pose flags: bit 2 goes to 26, bit 5 to 29 and bit 0 to
// 30. Bit 24 is always set, and bit 25 is added for a hidden actor. A visible actor with 0x21 gets
// 0x61000000.
uint32_t CutsceneModelActor_PoseFlags(uint32_t r) {
  return (((r >> 2) << 26) & 0x7FFFFFFu) | ((r & kRenderHidden) ? 0x3000000u : 0x1000000u) |
         (((r >> 5) << 29) & 0x3FFFFFFFu) | ((r << 30) & 0x7FFFFFFFu);
}

// ---- character actors -----------------------------------------------------------------

// The speed passes to the models hung on the actor's model too.
void CutsceneCharacterActor::SetAnimSpeed(float speed) {
  if (!model) return;
  model->clock.speed = speed;
  // Only the nodes in the model's own list are visited. The type is checked before the cast, since
  // a node may carry another kind of model or none.
  for (AttachNode* n = model->nodes; n; n = n->nextSibling) {
    ObjectModel* m = n->ChildMesh();
    if (m && m->ModelTypeId() == ModelInstance::kModelInstanceTypeId) static_cast<ModelInstance*>(m)->clock.speed = speed;
  }
}

float CutsceneCharacterActor::GetAnimSpeed() { return model ? model->clock.speed : 1.0f; }

void CutsceneCharacterActor::Start() {
  CutsceneModelActor::Start();
  const char* body = BodyModelName();
  // Without a body name the defaults from CutsceneModelActor::Start stay in force. Past this line
  // player is known to be set.
  if (!body[0]) return;
  // A body model that never loaded leaves the actor without a model.
  if (!model && CreateModelInstance(NameHash_Compute(body))) {
    // Slots 1 and 2 are optional parts placed on the body; an empty name leaves that part alone.
    for (uint32_t part = 1; part < 3; ++part) {
      const char* n = StringList_Get(&player->modelNames, modelIndex[part]);
      if (model && n[0]) ModelInstance_SetModel(model, NameHash_Compute(n), part);
    }
  }
  if (model && faceSetHash && !face) {
    face = new CutsceneFaceAnimSet(faceSetHash, model);
    // The face is kept only if its GUID was free. After a failure it is null, and the actor plays
    // on without face animation.
    if (!FaceAnimSet_Register(faceGuid, face)) {
      Console_PrintfNarrow("Cutscene: actor '%s' cannot register its face under %u (taken)", String_Text(&name),
                           faceGuid);
      delete face;
      face = nullptr;
    }
  }
  faceHash = 0;
  faceTime = 0.0f;
  // The model's clock starts at zero, so the first advance steps by the player's whole time.
  lastModelUpdate = 0.0f;
  bigJump = 0;
  baseAnimId = 0;
  const char* base = StringList_Get(&player->animNames, baseAnimIndex);
  if (model && base[0]) {
    if (AnimInstance* a = ModelInstance_PlayAnimation(model, 0x1000Du, 0x8000u, NameHash_Compute(base),
                                                      new BlendLink(), nullptr)) {
      a->HandleCommand(kAnimCmdPause, nullptr);
      baseAnimId = a->id;
    }
  }
  // These two flags override the defaults set by CutsceneModelActor::Start.
  animationFrozen = (modelFlags & kModelFlagFrozen) ? 1 : 0;
  matchSpeed = (modelFlags & kModelFlagNoSpeedMatch) ? 0 : 1;
}

void CutsceneCharacterActor::Stop() {
  CutsceneModelActor::Stop();  // the body goes before its shape
  delete shape;
  shape = nullptr;
  if (face) {
    // The GUID is released only if this actor's own face is registered under it, so another
    // actor's set stays in place.
    if (FaceAnimSet_FindById(faceGuid) == face) FaceAnimSet_Unregister(faceGuid);
    delete face;
    face = nullptr;
  }
  delete model;
  model = nullptr;
}

void CutsceneCharacterActor::GetPosition(Vec3* out) { *out = position; }

// The face follows the cutscene's clock, written before its update.
void CutsceneCharacterActor::Update(float dt) {
  CutsceneModelActor::Update(dt);
  if (face && player) face->cutsceneTime = player->time;
  // Counts the time since the look mode last changed; SetLook resets it.
  lookTimer += dt;
}

// The head bone, else the neck, else the root bone; the actor's position
// without a model or a pose.
void CutsceneCharacterActor::GetHeadPosition(Vec3* out) {
  *out = position;
  if (!model) return;
  for (uint32_t bone : {0x06343CC7u, 0x002FBC62u})
    if (ModelInstance_FindBoneByHash(model, bone, out, nullptr, true, -1)) return;
  // Index 0 is the root bone. The position is written again so that the fallback does not depend
  // on what the failed lookups left in out.
  if (!ModelInstance_GetBoneTransformByIndex(model, 0, out, nullptr, true)) *out = position;
}

uint32_t CutsceneCharacterActor::GetAnimFlags() { return model ? AnimSet_CollectMarkers(&model->animSet) : 0u; }

// The checks come first, so a failure leaves the old model in place.
bool CutsceneCharacterActor::CreateModelInstance(uint32_t modelHash) {
  if (!Skeleton_FindByHash(modelHash)) return false;
  ModelInstance* m = ModelInstance_Construct(modelHash);
  if (!m) return false;
  // The face must let go of the old model's rig while that model still exists, hence before the
  // delete.
  if (face) {
    FaceAnimSet_ReleaseRig(face, model);
    face->model = m;
  }
  delete model;
  model = m;
  // The id belonged to an instance of the deleted model and means nothing in the new one.
  baseAnimId = 0;
  return true;
}

namespace {
// A new instance is held paused at t seconds from now: a positive t waits,
// a negative one starts that far into the clip.
void CutscenePauseAnimAt(AnimInstance* a, float t) {
  a->HandleCommand(kAnimCmdPause, nullptr);
  AnimInstance_SetTime(a, t);
}

BlendLink* CutscenePlayLink(float blend) {
  // Without a positive blend time the link is a plain one, and FadeOutAnimation later removes such
  // an animation at once.
  if (!(blend > 0.0f)) return new BlendLink();
  FadeLink* link = new FadeLink();
  BlendLink_SetFadeTimes(link, blend, blend);
  return link;
}

BlendLink* CutsceneLayerLink(float weight, float blendIn, float blendOut) {
  // A layer gets a fading link even when both times are zero, because the link carries its weight.
  // Negative times become zero.
  ScaledFadeLink* link = new ScaledFadeLink();
  link->weightScale = weight;
  BlendLink_SetFadeTimes(link, blendIn > 0.0f ? blendIn : 0.0f, blendOut > 0.0f ? blendOut : 0.0f);
  return link;
}
}  // namespace

uint32_t CutsceneCharacterActor::PlayAnimationByHash(uint32_t hash, float time, uint32_t playFlags, float blend) {
  if (!model) return 0;
  const uint32_t clip = hash ? hash : kDefaultAnimationHash;
  AnimInstance* a = ModelInstance_PlayAnimation(model, playFlags | 0x100000Du, 0x8000u, clip, CutscenePlayLink(blend),
                                                nullptr);
  if (!a) return 0;
  // The time is converted from the cutscene's clock to the model's. With the model at 10 seconds,
  // a start time of 12 waits two seconds, and 8 begins two seconds into the clip.
  CutscenePauseAnimAt(a, time - lastModelUpdate);
  baseAnimId = a->id;
  // A clip with this flag also drives the face, started with the same cutscene time.
  if (face && a->clip && (a->clip->flags & kAnimFlag8)) PlayFaceAnimation(clip, time, 0);
  return a->id;
}

uint32_t CutsceneCharacterActor::PlayAnimationByIndex(int32_t index, float time, uint32_t playFlags, float blend,
                                                      float offset) {
  if (!model || !player) return 0;
  const char* n = StringList_Get(&player->animNames, index);
  // An empty name passes hash 0, which plays the default animation.
  return PlayAnimationByHash(n[0] ? NameHash_Compute(n) : 0u, time + offset, playFlags, blend);
}

// The shared body of the ranged and layered plays.
uint32_t CutsceneCharacterActor::PlayRange(int32_t index, float time, float start, float end, uint32_t playFlags,
                                           BlendLink* link, bool layer, float offset) {
  const char* n = player ? StringList_Get(&player->animNames, index) : "";
  const uint32_t clip = n[0] ? NameHash_Compute(n) : kDefaultAnimationHash;
  // A range given backwards is mirrored so that its bounds rise: 0.75 to 0.25 becomes 0.25 to
  // 0.75, with 0x20000 added to the flags.
  if (start > end) {
    playFlags |= 0x20000u;
    start = 1.0f - start;
    end = 1.0f - end;
  }
  AnimInstance* a = ModelInstance_PlayAnimation(model, playFlags, layer ? 0u : 0x8000u, clip, link, nullptr);
  if (!a) return 0;
  // A layer without a clip is removed again at once, while a base animation without one is kept.
  if (layer && !a->clip) {
    AnimSet_RemoveById(&model->animSet, a->id);
    return 0;
  }
  // A start outside 0 to 1 leaves the instance's own start as it is.
  if (start >= 0.0f && start <= 1.0f) {
    a->time = start;
    AnimInstance_UpdatePhase(a, false);
  }
  // With 0x10000 set the end is ignored, as it is for PlayLayer. An end before the window's start
  // is ignored too, so the window cannot turn inside out.
  if (!(playFlags & 0x10000u) && end >= a->windowStart) a->windowEnd = end;
  CutscenePauseAnimAt(a, time + offset - lastModelUpdate);
  // A layer leaves baseAnimId alone, so speed matching keeps acting on the animation beneath it.
  if (!layer) baseAnimId = a->id;
  return a->id;
}

uint32_t CutsceneCharacterActor::PlayAnimationRange(int32_t index, float time, float start, float end,
                                                    uint32_t playFlags, float blend, float offset) {
  if (!model) return 0;
  return PlayRange(index, time, start, end, playFlags | 0x100000Du, CutscenePlayLink(blend), false, offset);
}

uint32_t CutsceneCharacterActor::PlayLayer(int32_t index, float time, uint32_t playFlags, float weight, float blendIn,
                                           float blendOut, bool extra, float offset) {
  // A layer covers the whole clip: a range of 0 to 1 that loops as asked.
  return PlayLayerRange(index, time, 0.0f, 1.0f, playFlags | 0x10000u, weight, blendIn, blendOut, extra, offset);
}

uint32_t CutsceneCharacterActor::PlayLayerRange(int32_t index, float time, float start, float end,
                                                uint32_t playFlags, float weight, float blendIn, float blendOut,
                                                bool extra, float offset) {
  // PlayRange uses the model unchecked, so the test has to be made here.
  if (!model) return 0;
  return PlayRange(index, time, start, end, playFlags | (extra ? 0xEu : 0xCu),
                   CutsceneLayerLink(weight, blendIn, blendOut), true, offset);
}

// The play methods return id 0 on failure, so a caller can pass their result back here without
// checking it.
void CutsceneCharacterActor::StopAnimation(uint32_t id) {
  if (model && id) AnimSet_RemoveById(&model->animSet, id);
}

void CutsceneCharacterActor::FadeOutAnimation(uint32_t id, float time) {
  if (!model || !id) return;
  AnimInstance* a = AnimSet_FindInstance(&model->animSet, id);
  if (!a) return;
  BlendLink* link = a->inLink;
  if (link && link->IsFadeLink()) {
    FadeLink* fade = static_cast<FadeLink*>(link);
    // A time of zero or less keeps the fade-out time the link already has.
    fade->fadeOutTime = time > 0.0f ? time : fade->fadeOutTime;
    fade->SetPendingStage(kFadeStageOut);
    return;
  }
  // The link cannot fade, so the animation is cut off at once.
  AnimSet_RemoveById(&model->animSet, id);
}

void CutsceneCharacterActor::SetLook(int32_t mode, float value, uint32_t lookFlags) {
  // Bit 0 applies the mode and bit 1 the value, independently. Setting the same mode again does
  // not restart the timer.
  if ((lookFlags & 1u) && mode != lookMode) {
    lookMode = mode;
    lookTimer = 0.0f;
  }
  if (lookFlags & 2u) lookValue = value;
}

bool CutsceneCharacterActor::PlayFaceAnimation(uint32_t hash, float time, uint32_t /*faceFlags*/) {
  if (!face) return false;
  // The hash and time are recorded only once the clip has started, so after a failure they still
  // describe the previous one.
  if (!CutsceneFaceAnimSet_StartClip(face, hash, false, time)) return false;
  faceHash = hash;
  faceTime = time;
  return true;
}
