/*
 * Plays a requested animation asset on an object's model: a main clip chosen by elapsed time, plus
 * rows that draw clips from variation sets after random delays. A request is stored first and
 * becomes active in the update that reaches its start time. Each update selects clips, then starts
 * and fades instances, then calls OnUpdated. The justStarted, clipChanged and rowChanged flags
 * carry the selection's decisions to playback and last for one update. The main clip plays on the
 * component's blend node or, if the request asks for it, through a move of the owner.
 */
#include "animation/assets/object_anim_component.h"

#include <cstring>
#include <new>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "animation/moves/move_request.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "entity/objects/game_object.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"

namespace {
float ObjAnimNow() { return GameClock_Time(); }
float ObjAnimStep() { return GameClock_Step(); }
float ObjAnimRandom01() { return Random_ToFloat01(Random_Next()); }

float ObjAnimClipDuration(uint32_t hash) {
  const Animation* a = hash ? Animations_FindById(hash) : nullptr;
  return a ? a->timeValue : 0.0f;
}

// The four arrays run in parallel with rowCount as their common length, so they are freed and
// reset together; a repeated call then does nothing.
void ObjAnimFreeRows(ObjectAnimComponent* c) {
  delete[] c->rowChanged;
  delete[] c->rows;
  delete[] c->rowQueries;
  delete[] c->rowInstanceIds;
  c->rowChanged = nullptr;
  c->rows = nullptr;
  c->rowQueries = nullptr;
  c->rowInstanceIds = nullptr;
  c->rowCount = 0;
}

bool ObjAnimSizeRows(ObjectAnimComponent* c, uint32_t n) {
  ObjAnimFreeRows(c);
  if (n == 0) return true;
  c->rowChanged = new (std::nothrow) uint8_t[n]();
  c->rows = new (std::nothrow) AnimRowState[n];
  c->rowQueries = new (std::nothrow) AssetQueryCache[n];
  c->rowInstanceIds = new (std::nothrow) uint32_t[n]();
  // Either all four arrays exist or none does. rowCount is set last, so row loops cannot reach a
  // partly allocated set.
  if (!c->rowChanged || !c->rows || !c->rowQueries || !c->rowInstanceIds) {
    ObjAnimFreeRows(c);
    return false;
  }
  c->rowCount = n;
  return true;
}

uint32_t ObjAnimOwnerKey(const ObjectAnimComponent* c) { return c->ownerObject ? c->ownerObject->guid : 999u; }

// Uniform between the two limits: with 2 and 6 and a random value of 0.25 the delay is 3. The cast
// relies on ObjAnimInitRow, which stores an asset in a row only if it is a variation set.
void ObjAnimDrawDelay(AnimRowState& row) {
  const auto* set = static_cast<const AnimAssetVariationSet*>(row.asset);
  row.delay = set->delayMin + ObjAnimRandom01() * (set->delayMax - set->delayMin);
}

void ObjAnimInitRow(ObjectAnimComponent* c, uint32_t i, const AnimTagQuery& tags) {
  AnimRowState& row = c->rows[i];
  // The row is emptied before the lookup, so a failed one leaves it without an asset and
  // ObjAnimUpdateRow tries again in the next update.
  row = AnimRowState{};
  const uint32_t id =
      AnimAsset_ResolveRowAsset(c->asset, &c->rowQueries[i], &c->asset->rows[i], tags, ObjAnimOwnerKey(c));
  const AnimAsset* a = AnimAsset_FindById(id);
  if (!a || a->kind != kAnimAssetVariationSet) return;
  row.asset = a;
  const auto* set = static_cast<const AnimAssetVariationSet*>(a);
  // A permutation set needs its sequence begun over the clip count before the first clip is drawn.
  if (set->selectMode == kVariationPermutation) {
    row.selection.sequence.n = int32_t(a->clips.count);
    RandomSequence_Begin(&row.selection.sequence);
    row.selection.hasSequence = true;
  }
  row.remaining = 0.0f;
  ObjAnimDrawDelay(row);
}

const AnimAsset* ObjAnimResolveRow(ObjectAnimComponent* c, uint32_t i, const AnimTagQuery& tags) {
  return AnimAsset_FindById(
      AnimAsset_ResolveRowAsset(c->asset, &c->rowQueries[i], &c->asset->rows[i], tags, ObjAnimOwnerKey(c)));
}

// Works through the row in a fixed order: find an asset, let a running clip finish, check that the
// tags still give the same asset, check the camera distance, count down the delay, and only then
// draw a clip. Most updates leave at one of these steps.
void ObjAnimUpdateRow(ObjectAnimComponent* c, uint32_t i, const AnimTagQuery& tags) {
  AnimRowState& row = c->rows[i];
  const float dt = ObjAnimStep();
  if (!row.asset) {
    const AnimAsset* a = ObjAnimResolveRow(c, i, tags);
    if (a) ObjAnimInitRow(c, i, tags);
    return;
  }
  if (row.remaining > 0.0f) {
    row.remaining -= dt;
    if (row.remaining <= 0.0f) {
      // The fade must come before the clip is cleared, because the fade time of -1 makes
      // ObjectAnimComponent_FadeOutRow read it from that clip.
      ObjectAnimComponent_FadeOutRow(c, i, -1.0f);
      c->rowChanged[i] = 1;
      row.clip = nullptr;
      row.animId = 0;
      row.playFlags = 0;
    }
    // A row in the middle of a clip is left alone, so changed tags take effect only when the clip
    // has run out.
    if (row.remaining > 0.0f) return;
  }
  if (ObjAnimResolveRow(c, i, tags) != row.asset) {
    ObjAnimInitRow(c, i, tags);
    return;
  }
  const auto* set = static_cast<const AnimAssetVariationSet*>(row.asset);
  // Without an instance the distance is 1e30, which holds back only sets with a smaller maximum.
  // With no active camera it is 0. Otherwise it is doubled and scaled: 10 units away at scale 1
  // counts as 20.
  float d = 1e30f;
  if (c->instance) {
    Vec3 camera{0, 0, 0};
    float fov = 0.0f, scale = 1.0f;
    d = CameraService_Get()->ActiveCamera(&camera, &fov, &scale)
            ? Vec3_Length(Vec3_Sub(camera, c->instance->position)) * 2.0f * scale
            : 0.0f;
  }
  const float limit = set->hasMaxDistance ? set->maxDistance : 1e30f;
  // The delay stands still while the camera is too far away.
  if (d > limit) return;
  row.delay -= dt;
  if (row.delay >= 0.0f) return;
  row.clip = AnimAsset_SelectClip(row.asset, &row.selection);
  row.remaining = 0.0f;
  if (row.clip) {
    row.animId = AnimClip_ResolveAnimId(row.clip, tags);
    row.playFlags = ObjectAnimComponent_PlayFlags(row.clip, true);
    const Animation* a = row.animId ? Animations_FindById(row.animId) : nullptr;
    if (a) {
      c->rowChanged[i] = 1;
      const float duration = a->timeValue;
      // A clip with a length holds the row for that length, looping or not. Only a looping clip of
      // length 0 goes on to the next tests: loop value 0 holds the row for kAssetForever, a value
      // in seconds for that time, and otherwise remaining stays 0.
      if (duration > 0.0f || !(row.clip->flags & kAssetClipLoops)) row.remaining = duration;
      else if (row.clip->loopValue == 0) row.remaining = kAssetForever;
      else if (row.clip->flags & kAssetClipSeconds) row.remaining = row.clip->LoopSeconds();
    } else {
      row.animId = 0;
      row.playFlags = 0;
    }
  }
  // Drawn now but counted down only after the clip has run out, so it is the pause between clips:
  // a clip of 4 seconds and a delay of 2 put the next draw about 6 seconds away.
  ObjAnimDrawDelay(row);
}

// Messages to the owner, handed straight to its handler.
void ObjAnimSendToOwner(ObjectAnimComponent* c, uint16_t type, const void* payload, uint32_t length) {
  GameObject* o = c->ownerObject;
  if (!o) return;
  NetMessage* m = NetMessage_Alloc(type, length, 0, payload);
  if (!m) return;
  m->destination = o->guid;
  m->target = o->guid;
  m->time = GameClock_Time();
  // The handler runs to its end inside this call and the message is not routed, so it can be freed
  // right after.
  o->HandleMessage(m);
  NetMessage_Free(m);
}

void ObjAnimSendStop(ObjectAnimComponent* c) {
  const MoveRequest r{kAnimTemplateMoveId, 0, 0};
  ObjAnimSendToOwner(c, kMoveMsgStop, &r, sizeof r);
}

void ObjAnimSendStart(ObjectAnimComponent* c) {
  AnimTemplateStartRequest r{};
  r.moveId = kAnimTemplateMoveId;
  r.nodeId = c->nodeId;
  r.assetId = c->active.assetId;
  r.layer = kObjectAnimMainLayer;
  r.clipStart = c->clipStart;
  r.position[0] = c->active.position.x;
  r.position[1] = c->active.position.y;
  r.position[2] = c->active.position.z;
  r.rotation[0] = c->active.rotation.x;
  r.rotation[1] = c->active.rotation.y;
  r.rotation[2] = c->active.rotation.z;
  r.rotation[3] = c->active.rotation.w;
  // The two flag bits travel as separate bytes: flags 5 gives 1 and 1, flags 4 gives 0 and 1.
  r.flagBit0 = uint8_t(c->active.flags & 1);
  r.flagBit2 = uint8_t((c->active.flags >> 2) & 1);
  ObjAnimSendToOwner(c, kMoveMsgStart, &r, sizeof r);
}

// With both target bits the request's transform is the move's external
// target: handed to the move that just started.
void ObjAnimForwardTarget(ObjectAnimComponent* c) {
  if ((c->active.flags & kAnimRequestTargetBits) != kAnimRequestTargetBits) return;
  MoveManager* m = c->ownerObject ? c->ownerObject->moveManager : nullptr;
  // The start message was handled synchronously just before, so the current move is already the
  // new one if the owner accepted it. If another move is current, the target is not forwarded.
  if (!m || !m->current || m->current->moveId != kAnimTemplateMoveId) return;
  Matrix3 rotation;
  Quat_ToMatrix3(c->active.rotation, &rotation);
  MoveManager_ForwardToCurrent(m, c->active.position, rotation);
}

bool ObjAnimMoveActive(const ObjectAnimComponent* c) {
  const GameObject* o = c->ownerObject;
  const MoveManager* m = o ? o->moveManager : nullptr;
  return m && m->current && m->current->moveId == kAnimTemplateMoveId;
}

// Needs c->instance, which ObjAnimPlayback checks before it gets here.
void ObjAnimStopMain(ObjectAnimComponent* c) {
  AnimInstance* a = c->mainInstanceId ? AnimSet_FindInstance(&c->instance->animSet, c->mainInstanceId) : nullptr;
  if (a) {
    float fade = 0.2f;
    // The fade comes from the clip that is current now, not from the instance being stopped; with
    // no current clip it is 0.2 seconds. Blend kind 0 cuts at once.
    if (c->clip) fade = c->clip->blendKind == 0 ? 0.0f : c->clip->fadeOutTime;
    ObjectAnimComponent_FadeOutInstance(a, fade);
  }
  c->mainInstanceId = 0;
}

void ObjAnimMain(ObjectAnimComponent* c, bool* moveActive) {
  // While the move is active, a change of clip alone does not restart anything here; a newly
  // started request does.
  const bool restart = (c->clipChanged && !*moveActive) || c->justStarted;
  c->mainPlayPending = c->animId != 0;
  if (restart) {
    // A running move is stopped before the new start message goes out. Without a move, the old
    // instance is stopped only if nothing follows it and autoStop is set.
    if (*moveActive) ObjAnimSendStop(c);
    else if (c->animId == 0 && c->autoStop) ObjAnimStopMain(c);
    if (c->mainPlayPending && c->clip) {
      // The node is fetched, and made if need be, inside the condition because the start message
      // carries its id in c->nodeId.
      if ((c->active.flags & kAnimRequestThroughMove) && ObjectAnimComponent_GetNode(c, true) && c->ownerObject) {
        ObjAnimSendStart(c);
        ObjAnimForwardTarget(c);
        *moveActive = true;
      } else if (AnimBlendNode* node = ObjectAnimComponent_GetNode(c, true)) {
        BlendLink* link = ObjectAnimComponent_MakeLink(c->clip, 0.0f, false);
        // Starting at c->phase lets a component that joins late pick up the clip part-way.
        c->mainInstanceId = ObjectAnimComponent_PlayOnLayer(c, c->playFlags | 0xD, c->mainLayer, c->animId, link,
                                                            node, c->phase);
        AnimInstance* a = c->mainInstanceId ? AnimSet_FindInstance(&c->instance->animSet, c->mainInstanceId) : nullptr;
        if (a && a->inLink && a->inLink->previous) a->inLink->previous->flags &= ~0x1C00000u;
      }
    }
  }
  c->mainPlayPending = false;
}

void ObjAnimRowPlayback(ObjectAnimComponent* c, uint32_t i) {
  AnimRowState& row = c->rows[i];
  if (!c->rowChanged[i] && !c->justStarted) return;
  // With autoStop off, a row that has nothing new to play keeps what it has.
  if (!row.animId && !c->autoStop) return;
  // The old instance must be faded before its id is overwritten below, or it could no longer be
  // reached through the row.
  ObjectAnimComponent_FadeOutRow(c, i, -1.0f);
  if (!row.animId || !row.clip) return;
  AnimBlendNode* node = ObjectAnimComponent_GetNode(c, true);
  if (!node || !(node->flags & kNodeEnabled)) {
    // The clip cannot play, so the row does not wait out its length and goes back to counting its
    // delay.
    row.remaining = 0.0f;
    return;
  }
  BlendLink* link = ObjectAnimComponent_MakeLink(row.clip, row.clip->blendKind == 0 ? 0.0f : row.clip->fadeOutTime,
                                                 true);
  const auto* set = static_cast<const AnimAssetVariationSet*>(row.asset);
  if (set && set->hasMaxDistance) {
    link->fadeDistance = set->maxDistance;
    const float span = set->maxDistance - set->fadeStartDistance;
    // The inverse of the fade span: a maximum of 50 and a fade start of 30 give 1 / 20 = 0.05. An
    // empty or negative span gets 1e30 instead of a division by zero.
    link->distanceScale = span > 0.0f ? 1.0f / span : 1e30f;
  } else {
    link->fadeDistance = 1e30f;
    link->distanceScale = 1e30f;
  }
  const bool fadesIn = row.clip->blendKind != 0 && row.clip->blendTime != 0.0f;
  // Rows either share one layer or take one each: base 10 and row 2 give layer 12.
  const uint32_t layer = c->sharedRowLayer ? c->rowLayerBase : c->rowLayerBase + i;
  c->rowInstanceIds[i] = ObjectAnimComponent_PlayOnLayer(c, row.playFlags | (fadesIn ? 0x8000Du : 0x8000Fu), layer,
                                                         row.animId, link, node, 0.0f);
}

void ObjAnimPlayback(ObjectAnimComponent* c) {
  if (!c->instance) return;
  bool moveActive = ObjAnimMoveActive(c);
  ObjAnimMain(c, &moveActive);
  bool rowsIdle = true;
  for (uint32_t i = 0; i < c->rowCount; ++i) {
    ObjAnimRowPlayback(c, i);
    if (c->rowInstanceIds[i]) rowsIdle = false;
  }
  // The node is retired only when no move, main instance or row instance is left and both options
  // ask for it. Rows that are still fading already count as idle, since their ids were dropped.
  if (moveActive || c->mainInstanceId || !rowsIdle || !c->autoStop || !c->removeNodeWhenIdle) return;
  AnimBlendNode* node = ObjectAnimComponent_GetNode(c, false);
  if (!node) return;
  node->flags &= ~0x10000u;
  node->flags |= kNodeRemovableByStop;
  // The new link goes to the node, so it is not deleted here.
  auto* out = new FadeOutLink();
  out->fadeTime = 0.2f;
  out->fadeWeight = 1.0f;
  out->startWeight = -1.0f;
  out->trigger = 1;
  out->shape = 0;
  AnimNode_ReplaceInLink(node, out);
  // With the id forgotten, the next ObjectAnimComponent_GetNode looks the node up again or makes
  // one.
  c->nodeId = 0;
}
}  // namespace

// ---- construction -------------------------------------------------------------------------

ObjectAnimComponent::ObjectAnimComponent() { ObjectAnimComponent_Construct(this); }
// Only the row arrays are freed; the asset, clip, instance and owner are not the component's to
// delete.
ObjectAnimComponent::~ObjectAnimComponent() { ObjAnimFreeRows(this); }

void ObjectAnimComponent_Construct(ObjectAnimComponent* c) {
  c->requested = AnimRequest{};
  c->active = AnimRequest{};
  c->asset = nullptr;
  c->clip = nullptr;
  c->instance = nullptr;
  c->ownerObject = nullptr;
}

// Only the start time and the asset id are taken over; position, rotation and flags keep the
// AnimRequest defaults. The owner is adopted once, if none was set before.
void ObjectAnimComponent::Start(const AnimTagQuery& tags, const AnimSequenceRequest& request) {
  if (!ownerObject && owner) ownerObject = static_cast<GameObject*>(owner);
  AnimRequest r;
  r.startTime = request.startTime;
  r.assetId = request.sequenceId;
  ObjectAnimComponent_SetRequest(this, tags, r);
}

void ObjectAnimComponent::Update(const AnimTagQuery& tags) { ObjectAnimComponent_Update(this, tags); }

// ---- requests and the update --------------------------------------------------------------

void ObjectAnimComponent_SetRequest(ObjectAnimComponent* c, const AnimTagQuery& tags, const AnimRequest& request) {
  // A repeat of a request whose time has come is ignored, so callers may send it over and over
  // without restarting the clip. Only time and id are compared; a change of position or flags
  // alone does not count.
  if (request.startTime <= ObjAnimNow() && request.assetId == c->requested.assetId &&
      request.startTime == c->requested.startTime)
    return;
  c->requested = request;
  c->requestPending = true;
  // Updating at once starts a due request within this call; one for the future stays pending while
  // the current asset plays on.
  ObjectAnimComponent_Update(c, tags);
}

void ObjectAnimComponent_Update(ObjectAnimComponent* c, const AnimTagQuery& tags) {
  // A component given only its object's mesh plays on that mesh.
  if (!c->instance && c->model) c->instance = AttachNode_AsModelInstance(c->model);
  // Cleared before anything is selected, so playback below sees only what this update decides.
  c->justStarted = false;
  c->clipChanged = false;
  for (uint32_t i = 0; i < c->rowCount; ++i) c->rowChanged[i] = 0;
  const float now = ObjAnimNow();
  if (c->requestPending && c->requested.startTime <= now) {
    c->requestPending = false;
    c->justStarted = true;
    const AnimAsset* found = AnimAsset_FindById(c->requested.assetId);
    // This has to run while the old asset and its animations are still in place: the asset
    // supplies the exit clip, and an override of CanPlayExitClip may read the markers. It applies
    // only when the new id leads to no asset.
    if (c->asset && c->asset->exitClip && !found && c->CanPlayExitClip()) c->PlayExitClip(tags, c->asset->exitClip);
    // Rows fade out before their state is cleared and the arrays are replaced, since the fade
    // needs both the instance ids and the clips.
    if (c->rowCount && c->autoStop)
      for (uint32_t i = 0; i < c->rowCount; ++i) ObjectAnimComponent_FadeOutRow(c, i, -1.0f);
    c->active.startTime = kAnimRequestNone;
    c->asset = nullptr;
    c->clip = nullptr;
    c->animId = 0;
    c->phase = 0.0f;
    c->clipStart = 0.0f;
    c->playFlags = 0;
    for (uint32_t i = 0; i < c->rowCount; ++i) c->rows[i] = AnimRowState{};
    c->active = c->requested;
    c->active.flags &= kAnimRequestFlagMask;
    c->asset = found;
    // An id without an asset becomes none, the value EntityAnimComponent_IsIdle tests for.
    if (!found) c->active.assetId = kAnimAssetNone;
    // If the row arrays cannot be allocated, rowCount is 0 and the main clip still plays.
    if (found && ObjAnimSizeRows(c, found->rowCount))
      for (uint32_t i = 0; i < c->rowCount; ++i) ObjAnimInitRow(c, i, tags);
    else if (!found)
      ObjAnimFreeRows(c);
  }
  if (c->asset) {
    // Time runs from the requested start, not from the first update that saw it, so a late start
    // lands in the middle of the sequence.
    const float t = now - c->active.startTime;
    float within = 0.0f;
    const AnimAssetClip* clip = AnimAsset_ClipAt(c->asset, t, tags, &within);
    // A time with no clip keeps the last one. The animation id is resolved only on a change of
    // clip, so tags that change during a clip do not switch it.
    if (clip && clip != c->clip) {
      c->clipChanged = true;
      c->clip = clip;
      c->animId = AnimClip_ResolveAnimId(clip, tags);
      c->clipStart = t;
      c->playFlags = ObjectAnimComponent_PlayFlags(clip, false);
    }
    const float duration = ObjAnimClipDuration(c->animId);
    // 3 seconds into a clip of 4 gives phase 0.75. A duration of 0 leaves the phase as it was.
    if (duration > 0.0f) c->phase = within / duration;
    for (uint32_t i = 0; i < c->rowCount; ++i) ObjAnimUpdateRow(c, i, tags);
  }
  ObjAnimPlayback(c);
  c->OnUpdated();
}

// ---- links, layers and fades --------------------------------------------------------------

uint32_t ObjectAnimComponent_PlayFlags(const AnimAssetClip* clip, bool row) {
  if (!clip) return 0;
  // Full-root rows get the same upper bits as the main clip but not the 0x70 group.
  uint32_t f = (clip->flags & kAssetClipFullRoot) ? (row ? 0x1C00000u : 0x1C00070u) : 0u;
  if (clip->flags & kAssetClipLoops) f |= 0x10000;
  if (clip->flags & kAssetClipFlag4) f |= 0x20000;
  if (clip->flags & kAssetClipFlag20) f |= 0x40000;
  return f;
}

// The clip's blend kind selects the link class; a missing clip counts as kind 0, so the kind 3
// branch can read the clip without a test. The caller passes the new link on, normally to
// ObjectAnimComponent_PlayOnLayer.
BlendLink* ObjectAnimComponent_MakeLink(const AnimAssetClip* clip, float fadeOutTime, bool row) {
  const uint32_t kind = clip ? clip->blendKind : 0;
  const float fadeIn = (clip && kind != 0) ? clip->blendTime : 0.0f;
  FadeLink* link = nullptr;
  float scale = 1.0f;
  if (kind == 2) {
    link = new PlayingFadeLink();
  } else if (kind == 1) {
    link = new FadeLink();
    link->stageWord |= kFadePlayOnIn;
  } else if (kind == 3 || row) {
    auto* scaled = new ScaledFadeLink();
    // Kind 3 draws a random weight: limits 0.5 and 1 with a random value of 0.5 give 0.75. A row
    // of kind 0 uses the same link class with weight 1.
    if (kind == 3) scale = clip->weightMin + ObjAnimRandom01() * (clip->weightMax - clip->weightMin);
    scaled->weightScale = scale;
    link = scaled;
  } else {
    link = new FadeLink();
    link->stageWord |= kFadePlayOnIn;
  }
  // Kinds other than 1 to 3 get no fade-in.
  const float in = (kind >= 1 && kind <= 3) ? fadeIn : 0.0f;
  BlendLink_SetFadeTimes(link, in, fadeOutTime);
  if (clip) link->SetShapes(clip->fadeInEase, clip->fadeOutEase);
  // Without a fade-in the link starts at its final weight, which for a row is the weight drawn
  // above.
  if (in == 0.0f || kind == 0) link->fadeWeight = row ? scale : 1.0f;
  return link;
}

void ObjectAnimComponent_FadeOutInstance(AnimInstance* a, float fadeTime) {
  if (!a) return;
  if (fadeTime > 0.0f && a->inLink) {
    // The fade starts from the weight now in effect and its time shrinks with it: at weight 0.5 a
    // fade of 0.4 seconds takes 0.2, so the rate stays the same. The weight is read before the
    // link is replaced.
    const float weight = a->inLink->fadeWeight * a->inLink->distanceWeight;
    auto* out = new FadeOutLink();
    out->fadeWeight = weight;
    out->fadeTime = weight * fadeTime;
    out->startWeight = -1.0f;
    out->trigger = 1;
    out->shape = 0;
    AnimNode_ReplaceInLink(a, out);
    a->flags &= ~0x10002u;
    a->flags |= kNodeRemovableByStop;
    return;
  }
  // With no fade time or no link the instance ends at once: it is marked for removal and told to
  // finish, unless a state beyond kPlayFinished is already pending.
  a->flags &= ~0x10000u;
  a->flags |= kNodeRemoveWhenFinished;
  if (a->PendingState() <= kPlayFinished) a->SetPending(kPlayFinished);
}

void ObjectAnimComponent_FadeOutRow(ObjectAnimComponent* c, uint32_t i, float fadeTime) {
  if (i >= c->rowCount) return;
  AnimInstance* a = (c->instance && c->rowInstanceIds[i])
                        ? AnimSet_FindInstance(&c->instance->animSet, c->rowInstanceIds[i])
                        : nullptr;
  if (a) {
    // A negative time asks for the clip's own fade-out, which is 0 for blend kind 0 or a missing
    // clip.
    if (fadeTime < 0.0f) {
      const AnimAssetClip* clip = c->rows[i].clip;
      fadeTime = (!clip || clip->blendKind == 0) ? 0.0f : clip->fadeOutTime;
    }
    ObjectAnimComponent_FadeOutInstance(a, fadeTime);
  }
  // The id is dropped even while the instance is still fading, so the row is free for its next
  // clip.
  c->rowInstanceIds[i] = 0;
}

// The weight is used as a fade-out time for the row: negative takes the clip's own time, 0 cuts,
// and a positive value fades over that time.
void ObjectAnimComponent::SetLayerWeight(uint32_t row, float weight) { ObjectAnimComponent_FadeOutRow(this, row, weight); }

// Tries the external node, then the remembered id, then the fixed node id, and makes a node last.
// Null means no instance, nothing found with create off, or a failed creation.
AnimBlendNode* ObjectAnimComponent_GetNode(ObjectAnimComponent* c, bool create) {
  ModelInstance* m = c->instance;
  if (!m) return nullptr;
  AnimSet* set = &m->animSet;
  // An external node is only looked up; it is not created here even when create is true.
  if (c->useExternalNode) return c->parentNodeKey == 0 ? set->root : AnimSet_FindBlendNode(set, c->parentNodeKey);
  if (c->nodeId) {
    if (AnimBlendNode* n = AnimSet_FindBlendNode(set, c->nodeId)) return n;
    // The remembered node has gone from the set, so the stale id is dropped before the search by
    // fixed id.
    c->nodeId = 0;
  }
  if (AnimBlendNode* n = AnimSet_FindBlendNode(set, kObjectAnimNodeId)) {
    c->nodeId = n->id;
    return n;
  }
  if (!create) return nullptr;
  AnimBlendNode* parent = c->parentNodeKey ? AnimSet_FindBlendNode(set, c->parentNodeKey) : nullptr;
  uint32_t flags = c->nodeFlagVariant ? 0x40005u : 0x50005u;
  if (c->removeNodeWhenIdle) flags |= 2;
  FadeLink* link;
  // The node either fades in over the current clip's blend time or stands at full weight from the
  // start.
  if (c->fadeInLinkOnNode) {
    link = new PlayingFadeLink();
    const float in = (c->clip && c->clip->blendKind != 0) ? c->clip->blendTime : 0.0f;
    BlendLink_SetFadeTimes(link, in, 0.0f);
    if (in == 0.0f) link->fadeWeight = 1.0f;
  } else {
    auto* scaled = new ScaledFadeLink();
    scaled->weightScale = 1.0f;
    scaled->fadeWeight = 1.0f;
    link = scaled;
  }
  link->flags |= kLinkLayerBlend;
  AnimBlendNode* node = AnimSet_AddBlendNode(set, kObjectAnimNodeId, flags, c->nodeParam, link, parent, m);
  if (!node) return nullptr;
  c->nodeId = node->id;
  // A node that stays while idle gets the default clip beneath it at full weight.
  if (!c->removeNodeWhenIdle) {
    auto* idle = new FadeLink();
    idle->fadeWeight = 1.0f;
    AnimInstance* a = AnimSet_PlayAnim(set, kAnimDefaultClipHash, 5, 0xFFFFFFFFu, kAnimDefaultClipHash, idle, node, m);
    if (a && !a->clip) a->flags |= 0x20000u;
  }
  return node;
}

// Takes over the link whatever happens, so callers do not delete it after a failure. The returned
// id is the one to keep for later lookups; 0 means nothing is playing.
uint32_t ObjectAnimComponent_PlayOnLayer(ObjectAnimComponent* c, uint32_t flags, uint32_t layer, uint32_t animId,
                                         BlendLink* link, AnimBlendNode* parent, float phase) {
  if (!c->instance) {
    delete link;
    return 0;
  }
  const uint32_t hash = animId ? animId : kAnimDefaultClipHash;
  // Frozen fade-ins play their node when the fade completes; the link
  // belongs to the chain once the instance is made.
  const bool frozen = link && link->IsA(kLinkFade);
  AnimSet* set = &c->instance->animSet;
  AnimInstance* a = AnimSet_PlayAnim(set, hash, flags | kNodeFirstFreeId, layer, hash, link, parent, c->instance);
  if (!a) return 0;
  // An instance that got no clip is taken out again, so the caller sees the same 0 as for a failed
  // start.
  if (!a->clip) {
    AnimSet_RemoveById(set, a->id);
    return 0;
  }
  phase = AnimClip_WrapStartPhase(phase);
  // A phase still outside 0 to 1 after wrapping leaves the instance at the time it was created
  // with.
  if (phase >= 0.0f && phase <= 1.0f) {
    a->time = phase;
    AnimInstance_UpdatePhase(a, false);
  }
  if (!frozen) a->HandleCommand(kAnimCmdPlay, nullptr);
  return a->id;
}
