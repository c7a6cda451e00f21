/*
 * Implements the game object: an entity with a model, an optional controller, a child table and
 * animation component made on demand, and sound handles. Its place comes from the model while
 * attached, else from a controller that drives it, else from the stored transform, and the getters
 * make that choice for the rendering, bounds and ray code. GameObject_Update runs the controller,
 * children, animation and model in that order, so the model is placed from what the controller has
 * just done. Teardown has two stages, the destroy notice and the destructor, which overlap and
 * therefore null the pointers they free.
 */
#include "entity/objects/game_object.h"

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "entity/placed/transform_history.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_read_only.h"
#include "resources/services/audio_events.h"
#include "resources/services/audio_voices.h"

namespace {
int32_t GameObjFrame() { return int32_t(FrameClock_Get().frameCounter); }
}  // namespace

EntitySet* EntitySets_GameObjects() {
  static EntitySet set;
  // The comma expression runs the set's initialisation while this static is being initialised, so
  // it happens once, on the first call, and is finished before a caller gets the set.
  static bool made = (EntitySet_InitRuntime(&set, 8), true);
  (void)made;
  return &set;
}

EntitySet* EntitySets_RenderModelOwners() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 8), true);
  (void)made;
  return &set;
}

// GameObject_Destruct takes an object out of this set only when kGameObjInTintedSet is on, so the
// flag has to match the membership.
EntitySet* EntitySets_TintedCopies() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 6), true);
  (void)made;
  return &set;
}

GameObject::GameObject(EntityGuid id) : PlacedObject(id) { GameObject_Construct(this); }
GameObject::~GameObject() { GameObject_Destruct(this); }

void GameObject_Construct(GameObject* o) {
  o->renderModel = RenderModel{};
  EntitySet_InsertRuntimeUnique(EntitySets_GameObjects(), o);
  EntitySet_InsertRuntimeUnique(EntitySets_RenderModelOwners(), o);
  // The flag mirrors membership of the update set and guards against inserting the object twice;
  // code that changes one has to change the other.
  if (!(o->runtimeFlags & kRuntimeInUpdateSet)) {
    EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), o);
    o->runtimeFlags |= kRuntimeInUpdateSet;
  }
  o->placedFlags |= kPlacedQueryVisible;
}

// Some of these pointers may already have been freed by the destroy notice, which leaves them
// null. The child table has to go before the render model, because children detach from that model
// and mask children write to it.
void GameObject_Destruct(GameObject* o) {
  delete o->controller;
  o->controller = nullptr;
  if (o->animComponent) o->DestroyAnimComponent(o->animComponent);
  o->animComponent = nullptr;
  delete o->childTable;
  o->childTable = nullptr;
  if (o->objectFlags & kGameObjInTintedSet) EntitySet_RemoveRuntimeBoth(EntitySets_TintedCopies(), o);
  o->objectFlags &= ~kGameObjInTintedSet;
  AudioVoices* audio = AudioVoices_Get();
  if (o->soundEvent != -1) {
    AudioEvents_Get()->StopEvent(o->soundEvent);
    o->soundEvent = -1;
  }
  if (o->voice != -1) audio->StopVoice(&o->voice, -1.0f, 1);
  delete o->attachment;
  o->attachment = nullptr;
  EntitySet_RemoveRuntimeBoth(EntitySets_GameObjects(), o);
  EntitySet_RemoveRuntimeBoth(EntitySets_RenderModelOwners(), o);
  if (o->runtimeFlags & kRuntimeInUpdateSet) {
    EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), o);
    o->runtimeFlags &= ~kRuntimeInUpdateSet;
  }
  RenderModel_Destruct(&o->renderModel);
}

GameObject* GameObject_FindByGuid(EntityGuid guid) {
  // The downcast holds because GameObject_Construct is what puts objects into this set; a GUID
  // that is not found stays null through both casts.
  return static_cast<GameObject*>(
      static_cast<PlacedObject*>(EntitySet_FindRuntimeByGuid(EntitySets_GameObjects(), guid)));
}

// Makes the table on the first request, and the object owns it. The per-frame code tests
// childTable directly instead, so an object without children does not get a table just by being
// updated.
ChildObjectTable* GameObject_GetChildTable(GameObject* o) {
  if (!o->childTable) o->childTable = new ChildObjectTable(o);
  return o->childTable;
}
ChildObjectTable* GameObject::GetChildTable() { return GameObject_GetChildTable(this); }

void GameObject_EnableUpdates(GameObject* o) {
  PlacedObject_EnableUpdates(o);
  o->placedFlags |= kPlacedQueryVisible;
}
void GameObject::EnableUpdates() { GameObject_EnableUpdates(this); }

// ---- transform queries -------------------------------------------------------------

const Vec3& GameObject::GetPosition() {
  // While attached, the model's place is the true one. The answer is a reference to a cache that a
  // later call overwrites, so a caller that needs the value for longer should copy it.
  if (IsAttached() && renderModel.modelInstance) {
    positionCache_ = renderModel.modelInstance->position;
    return positionCache_;
  }
  // Position and orientation are asked for separately, so a controller that drives only the
  // orientation leaves the position to the stored transform.
  if (controller && controller->DrivesPosition()) return controller->position;
  return PlacedObject::GetPosition();
}

const Matrix3& GameObject::GetOrientation() {
  if (IsAttached() && renderModel.modelInstance) {
    orientationCache_ = renderModel.modelInstance->rotation;
    return orientationCache_;
  }
  if (controller && controller->DrivesOrientation()) {
    // The controller holds a quaternion, so the matrix needs storage that outlives this call.
    Quat_ToMatrix3(controller->orientation, &orientationCache_);
    return orientationCache_;
  }
  return PlacedObject::GetOrientation();
}

void GameObject::GetVelocity(Vec3* out) {
  if (controller && controller->DrivesPosition()) {
    *out = controller->velocity;
    return;
  }
  PlacedObject::GetVelocity(out);
}

void GameObject::SetTransform(const Vec3& p, const Matrix3& r) {
  PlacedObject::SetTransform(p, r);
  // The moving flag is still clear at this point, so OnMovingChanged only sets it and leaves
  // placing the model to the calls below.
  if (!(placedFlags & kPlacedMoving)) OnMovingChanged(true);
  ObjectModel_SetTransform(renderModel.modelInstance, p, r);
  ObjectModel_UpdateNodes(renderModel.modelInstance);
}

void GameObject::OnSuppressionChanged() {
  const bool hidden = suppression != 0;
  if (attachment) attachment->SetHidden(hidden);
  ObjectModel_SetNodesHidden(renderModel.modelInstance, hidden);
}

void GameObject::OnMovingChanged(bool moving) {
  // Tests the old state, before the flag changes below. An object that was moving gets its model
  // put at its latest place, so one that stops is not left at an earlier one; an object that was
  // still keeps its model where it is.
  if ((placedFlags & kPlacedMoving) && renderModel.modelInstance) {
    if (history) {
      Vec3 p, v;
      TransformHistory_SamplePosition(history, &p, &v);
      Matrix3 r = Matrix3_Identity();
      // An empty history has no rotation to sample, so the identity set above stays.
      if (history->newest != kTransformHistoryEmpty) Quat_ToMatrix3(TransformHistory_SampleRotation(history), &r);
      ObjectModel_SetTransform(renderModel.modelInstance, p, r);
    } else {
      ObjectModel_SetTransform(renderModel.modelInstance, position, rotation);
    }
  }
  if (moving)
    placedFlags |= kPlacedMoving;
  else
    placedFlags &= ~kPlacedMoving;
}

// ---- rendering ---------------------------------------------------------------------

void GameObject::SyncModel() {
  if (objectFlags & kGameObjInTintedSet) return;
  if (!IsAttached()) {
    // The model of an unattached object that is not moving is left where it was last put.
    if (placedFlags & kPlacedMoving) {
      const Vec3 p = GetPosition();
      ObjectModel_SetTransform(renderModel.modelInstance, p, GetOrientation());
    }
    if (suppression == 0) RenderModel_ApplySettings(&renderModel, -1);
  } else if (renderModel.modelInstance) {
    // Here the direction turns round and the attached model places the object. Copies are needed
    // because SetTransform writes to this same model, and references into it could change during
    // the call.
    const Vec3 p = renderModel.modelInstance->position;
    const Matrix3 r = renderModel.modelInstance->rotation;
    SetTransform(p, r);
  }
  if (controller) controller->OnTransform();
}

void GameObject::SubmitForRender() {
  if (IsAttached() || suppression != 0) return;
  const uint32_t f = renderModel.flags;
  if ((f & kRenderOptionOnly) && !SceneRenderService_Get()->ShowsOptionObjects()) return;
  // One of the two flags alone is passed on as its submit flag; both together mean no submit at
  // all.
  if ((f & kRenderFlag2) && (f & kRenderFlag4)) return;
  uint32_t submit = 0;
  if (f & kRenderFlag2) submit |= kRenderSubmitFlag2;
  if (f & kRenderFlag4) submit |= kRenderSubmitFlag4;
  RenderModel_Submit(renderModel.modelInstance, submit);
}

// Applies the tests of SubmitForRender except the option one, so an object with kRenderOptionOnly
// can count as visible here and still not be submitted.
bool GameObject::IsVisible() {
  if (IsAttached() || suppression != 0) return false;
  return !((renderModel.flags & kRenderFlag2) && (renderModel.flags & kRenderFlag4));
}

void GameObject::UpdateTextureStreaming(float factor) {
  ObjectModel* mesh = renderModel.modelInstance;
  if (!mesh) return;
  mesh->UpdateTextureStreaming(factor);
  // Meshes carried by the nodes get 0 instead of the object's factor, and the loop visits only
  // nodes listed on this mesh, not nodes on the carried meshes.
  for (AttachNode* n = mesh->nodes; n; n = n->nextSibling)
    if (ObjectModel* child = n->ChildMesh()) child->UpdateTextureStreaming(0.0f);
}

void GameObject::GetBounds(Aabb* out) {
  ObjectModel* mesh = renderModel.modelInstance;
  if (!mesh) {
    *out = renderModel.bounds;
    return;
  }
  // The bounds come from the model, so an unattached one is first brought to the object's present
  // place; an attached one stays where its parent put it.
  if (!IsAttached()) {
    const Vec3 p = GetPosition();
    ObjectModel_SetTransform(mesh, p, GetOrientation());
  }
  mesh->GetBounds(out);
}

bool GameObject::TestQuery(const RayQuery& query, RayHit* hit) {
  if (suppression != 0 || !(placedFlags & kPlacedQueryVisible) || !hit) return false;
  if (query.ignoreGuid == guid) return false;
  // A read-only cast may not call the place getters (they cache what they
  // read): it takes the place its batch took for the object.
  Vec3 p;
  Matrix3 r;
  if (RayReadOnly_Active()) {
    if (!RayReadOnly_Place(guid, &p, &r)) return false;
  } else {
    p = GetPosition();
    r = GetOrientation();
  }
  if (!RenderModel_RayTest(&renderModel, p, r, query, hit)) return false;
  // Filled in only after a hit, because the model test is not told which object it works for.
  hit->ownerGuid = guid;
  return true;
}

// Routes a one-byte message addressed to the object's own GUID, then applies the change here. The
// local change happens even when no message could be allocated.
void GameObject::SetSuppressionBit2(bool on) {
  const uint8_t value = on ? 1 : 0;
  if (NetMessage* m = NetMessage_Alloc(165, 1, 0, &value)) {
    m->destination = guid;
    m->target = guid;
    NetMessage_Route(m, true, true);
  }
  PlacedObject_SetSuppressed(this, 2, on);
}

// ---- health --------------------------------------------------------------------------

void GameObject_SetHealthAt(GameObject* o, float value, float time) {
  // Reports older than the last accepted one are dropped, so a late arrival cannot undo newer
  // health; an equal time still passes. After a report at 12.0, one stamped 11.0 is ignored.
  if (time < o->healthTime) return;
  o->healthTime = time;
  if (value == o->health) return;
  // The kill is reported on the step from above zero to zero or below. Both callbacks run before
  // the new health is stored: going from 40 to -5, OnKilled receives -5 while health still reads
  // 40, and then 0 is stored, not -5.
  if (o->health > 0.0f && value <= 0.0f) {
    o->OnKilled(value, time);
    o->health = 0.0f;
  } else {
    o->OnHealthChanged(value, time);
    o->health = value;
  }
}

// ---- per-frame work ------------------------------------------------------------------

void GameObject::Update() { GameObject_Update(this); }

void GameObject_Update(GameObject* o) {
  // Goes first because the position and orientation getters used by the later steps may read the
  // controller.
  if (o->controller) o->controller->Update();
  if (o->childTable) ChildObjectTable_TickAll(o->childTable);
  o->UpdateAnimComponent();
  o->UpdateModel();
  o->UpdateSoundEvent();
  // -1 means no voice. A playing voice follows the object; one that has ended is let go.
  if (o->voice != -1) {
    AudioVoices* audio = AudioVoices_Get();
    if (audio->VoicePlaying(o->voice))
      audio->SetVoicePosition(o->voice, o->GetPosition());
    else
      audio->DetachVoice(&o->voice);
  }
}

void GameObject::UpdateModel() {
  ObjectModel* mesh = renderModel.modelInstance;
  if (!mesh) return;
  const Vec3 p = GetPosition();
  ObjectModel_SetTransform(mesh, p, GetOrientation());
  ObjectModel_Update(mesh, -1.0f);
  const int32_t frame = GameObjFrame();
  // The frame stamp on the mesh lets its animation events run once per frame, even when
  // UpdateModel is called again in the same frame.
  if (mesh->eventFrame != frame) {
    mesh->eventFrame = frame;
    // Listens for this one call; leaving the block puts the previous listener back.
    GameObjectModelEvents hear(this, mesh);
    mesh->ProcessAnimEvents();
  }
}

// Saves the model's current listener so that its destructor can restore it. Listeners may
// therefore nest, provided they end in reverse order of creation, as they do when each is a local
// variable. A null model makes both ends do nothing.
GameObjectModelEvents::GameObjectModelEvents(GameObject* object, ObjectModel* model)
    : object_(object), model_(model), previous_(model ? model->eventListener : nullptr) {
  if (model_) model_->eventListener = this;
}

GameObjectModelEvents::~GameObjectModelEvents() {
  if (model_) model_->eventListener = previous_;
}

void GameObject::UpdateSoundEvent() {
  if (soundEvent == -1) return;
  AudioEvents* audio = AudioEvents_Get();
  if (audio->EventAlive(soundEvent))
    audio->SetEventPosition(soundEvent, GetPosition());
  else
    audio->ReleaseEvent(&soundEvent);
}

bool GameObject_IsPlayingSoundEvent(GameObject* o, uint32_t eventHash) {
  AudioEvents* audio = AudioEvents_Get();
  // Without an event handle the question goes to Sound_IsPlaying by GUID, and eventHash plays no
  // part in the answer.
  if (o->soundEvent == -1) return Sound_IsPlaying(o->guid);
  if (!audio->EventAlive(o->soundEvent)) return false;
  if (eventHash == 0) return true;
  // A handle below kSoundEventFirstFull never matches a particular hash; it answers true only to
  // hash 0, handled above.
  return o->soundEvent >= kSoundEventFirstFull && audio->EventHash(o->soundEvent) == eventHash;
}

// ---- animation sequences -------------------------------------------------------------

AnimComponentBase* GameObject::CreateAnimComponent() { return AnimationService_Get()->NewAnimComponent(); }
void GameObject::DestroyAnimComponent(AnimComponentBase* component) { delete component; }

void GameObject::PlayAnimSequence(const AnimSequenceRequest& request) {
  // A start time of -1e30f is a marker: such a request creates no component but is still passed to
  // one that already exists.
  if (request.startTime != -1e30f && !animComponent) {
    animComponent = CreateAnimComponent();
    if (animComponent) {
      // The owner and model are set before Start below is called on the new component.
      animComponent->owner = this;
      animComponent->model = renderModel.modelInstance;
    }
  }
  if (!animComponent) return;
  AnimLayerList layers;
  AnimLayerList_Default(&layers);
  FillAnimLayers(&layers);
  animComponent->Start(layers, request);
  // An object outside the update set is put in for the length of the animation. The extra flag
  // records that, so UpdateAnimComponent takes it out again at the end and leaves alone an object
  // that was being updated anyway.
  if (!(runtimeFlags & kRuntimeInUpdateSet)) {
    EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), this);
    runtimeFlags |= kRuntimeInUpdateSet;
    objectFlags |= kGameObjUpdateForAnim;
  }
}

void GameObject::UpdateAnimComponent() {
  if (!animComponent) return;
  // The layers are built afresh for each update, from the defaults and then FillAnimLayers, so
  // they follow the object's current state.
  AnimLayerList layers;
  AnimLayerList_Default(&layers);
  FillAnimLayers(&layers);
  animComponent->Update(layers);
  if (!animComponent->IsFinished()) return;
  // A finished component is freed in the same update, and the next PlayAnimSequence makes a new
  // one.
  DestroyAnimComponent(animComponent);
  animComponent = nullptr;
  if (objectFlags & kGameObjUpdateForAnim) {
    objectFlags &= ~kGameObjUpdateForAnim;
    if (runtimeFlags & kRuntimeInUpdateSet) {
      EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), this);
      runtimeFlags &= ~kRuntimeInUpdateSet;
    }
  }
}

// ---- destruction ---------------------------------------------------------------------

void GameObject::OnDestroyNotice() { GameObject_OnDestroyNotice(this); }

void GameObject_OnDestroyNotice(GameObject* o) {
  // The controller is told of the release but kept; GameObject_Destruct deletes it.
  if (o->controller) o->controller->OnRelease();
  // Detaches only while the parent can still be found as a game object or a container; when the
  // parent is already gone the step is skipped.
  if (o->IsAttached() && (GameObject_FindByGuid(o->parentGuid) || Container_FindAnyByGuid(o->parentGuid)))
    o->Detach(kGameObjReleaseTime);
  delete o->attachment;
  o->attachment = nullptr;
  if (o->animComponent) o->DestroyAnimComponent(o->animComponent);
  o->animComponent = nullptr;
  // The children go while the object's model still exists, since they have to detach from it.
  delete o->childTable;
  o->childTable = nullptr;
  o->coreFlags |= kCoreFlagDestroyNoticeDone;
}

bool GameObject_GetBoneTransform(GameObject* o, uint32_t boneHash, Vec3* outPosition, Matrix3* outRotation,
                                 bool world) {
  // A null object, hash 0 or a missing model answers false without touching the outputs. The
  // lookup below takes the rotation before the position, the reverse of this function's own order.
  ObjectModel* mesh = o && boneHash != 0 ? o->GetModelInstance() : nullptr;
  return mesh && ObjectModel_FindBoneByHash(mesh, boneHash, outRotation, outPosition, world ? 1u : 0u, -1);
}
