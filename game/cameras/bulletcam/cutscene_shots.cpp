// The cutscene shot and the X-ray organ shot of the impact family.
#include "game/cameras/bulletcam/cutscene_shots.h"

#include <algorithm>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/objects/services/object_model.h"
#include "entity/engine_classes/presentation/cutscene_controller.h"
#include "foundation/containers/string.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "game/cameras/bulletcam/bullet_cam_path.h"
#include "game/cameras/bulletcam/bullet_cam_view.h"
#include "game/cameras/bulletcam/bullet_cam_xray.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/damage/bullet_path.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/models/skinned_model.h"

namespace {
// Objects at namespace scope in one source file are built in the order they are written, so each
// factory exists before the registration that is handed its address. Keep every pair in this
// order.
BulletCamShotFactory<CutsceneShot> g_cutsceneShotFactory;
BulletCamShotRegistration g_cutsceneShotRegistration(kShotCutscene, &g_cutsceneShotFactory);
BulletCamShotFactory<XRayOrganShot> g_xrayOrganShotFactory;
BulletCamShotRegistration g_xrayOrganShotRegistration(kShotXRayOrgan, &g_xrayOrganShotFactory);

constexpr uint32_t kXRayOrganMinKey = 0xf486d62du;
constexpr uint32_t kXRayOrganMaxKey = 0xf486d53fu;
constexpr uint32_t kXRayOrganMaxDistanceKey = 0xd76fdf46u;
constexpr uint32_t kXRayImpactModelKey = 0x0e42d112u;
constexpr uint32_t kXRayImpactBoneKey = 0x8af9f9e7u;
// The delayed game messages of a shot's hit (damage and death) the organ
// shot applies itself.
constexpr uint16_t kXRayDelayedDamage = kGameMsgImpactRaw;
constexpr uint16_t kXRayDelayedDeath = kGameMsgImpactPacked;
// The look target reaches the organ view this long after the hit.
constexpr float kXRayLookBlendSeconds = 4.0f;

struct CutsceneShotKeys {
  uint32_t cutsceneName = NameHash_Compute("CutsceneName");
  uint32_t vignetteMaxRadius = NameHash_Compute("Vignette.MaxRadius");
  uint32_t damageLag = NameHash_Compute("Vignette.DamageLag");
  uint32_t offsetImpact = NameHash_Compute("Camera.Offset.Impact");
  uint32_t fovImpact = NameHash_Compute("Camera.FieldOfView.Impact");
};
// The names are hashed once, on the first call, and shared by the loads of both shots in this
// file.
const CutsceneShotKeys& CutsceneShotKey() {
  static const CutsceneShotKeys keys;
  return keys;
}

float XRayLerp(float a, float b, float t) { return a + (b - a) * t; }

// The value over the shot's two spans: initial toward impact before the
// hit, impact toward final after it.
float XRayTwoSpan(const XRayOrganShot* s, float initial, float impact, float final) {
  const float tau = s->elapsed;
  // A non-negative elapsed time below impactTime means impactTime is above zero, so this division
  // needs no check. With impactTime 2, duration 6 and values 40, 20 and 30, second 1 gives 30 and
  // second 4 gives 25.
  if (tau < s->impactTime) return XRayLerp(initial, impact, tau / s->impactTime);
  const float span = s->duration - s->impactTime;
  // The negated test also catches a NaN or negative span. A shot with practically no time after
  // the hit goes straight to its final value instead of dividing by almost nothing.
  if (!(span > kImpactMinSpan)) return final;
  return XRayLerp(impact, final, std::min((tau - s->impactTime) / span, 1.0f));
}

bool XRayTargetLive(const BulletCamDirector* d) { return d && GameEntityBodyRegistry_Find(d->targetId) != nullptr; }

// Keeps the index into the placed organs beside the distance, so that the name and centre can
// still be found after sorting.
struct XRayCandidate {
  uint32_t index;
  float distance;
};
}  // namespace

// ---- the cutscene shot

void CutsceneShot::Load(const AttribSet* blueprint) { CutsceneShot_Load(this, blueprint); }

void CutsceneShot_Load(CutsceneShot* s, const AttribSet* b) {
  ImpactShot_Load(s, b);
  // A null blueprint leaves the name as it was, while a blueprint without the key sets it to 0.
  if (b) s->cutsceneName = AttribSet_GetHash(b, CutsceneShotKey().cutsceneName, 0);
}

// The path events are ignored, because whether the cutscene can play does not depend on where the
// bullet goes.
bool CutsceneShot::Prepare(const BulletPathEvent* /*events*/, uint32_t /*first*/, uint32_t /*last*/, bool shared) {
  return CutsceneShot_Prepare(this, shared);
}

bool CutsceneShot_Prepare(CutsceneShot* s, bool shared) {
  if (s->duration <= kImpactMinSpan) return false;
  if (ClassObjectTable* table = CutsceneController_Table()) {
    // The walk skips removed and pending entities and yields nothing while
    // the level is being cleared.
    ClassObjectTableWalk walk(table);
    while (Entity* e = walk.Next()) {
      CutsceneController* c = static_cast<CutsceneController*>(e);
      // The first controller whose name hashes to the wanted value decides the result, and later
      // ones are not looked at.
      if (String_NameHash(&c->cutsceneName) != s->cutsceneName) continue;
      s->controllerId = c->guid;
      CutscenePlayer* p = CutsceneRegistry_Find(s->cutsceneName);
      // The shot takes its view from the cutscene, so a cutscene that is not registered, ignores
      // cameras or has none is refused and the shot does not run.
      return p && !(p->cutsceneFlags & kCutsceneIgnoreCameras) && CutscenePlayer_CountCameras(p) != 0;
    }
  }
  // No controller here: a shared shot may still run on a client, where the
  // server's controller plays the cutscene.
  return shared && !GameType_IsServer();
}

void CutsceneShot::Start() {
  elapsed = 0.0f;
  // This is the client case that Prepare lets through: only the clock runs here, and no message is
  // sent.
  if (controllerId == kEntityGuidNone) return;
  NetMessage* m = NetMessage_Alloc(3, 0, 0, nullptr);
  // When no message can be had, the shot still runs for its duration but does not activate the
  // controller.
  if (!m) return;
  // Activate from no sending entity, made on this machine (the pool's
  // sender stays the local machine).
  m->destination = kNetDestSystem;
  m->target = controllerId;
  NetMessage_Route(m, true, true);
}

// Hands back the director's present position and rotation, so this shot adds no camera movement of
// its own.
void CutsceneShot::ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                                 Matrix3* cameraBasis) {
  // Without a director the four outputs are left untouched, so the caller must have given them
  // values beforehand.
  if (!director) return;
  *bulletPosition = director->bulletPosition;
  *bulletDirection = director->segmentDirection;
  *cameraPosition = director->position;
  *cameraBasis = director->rotation;
}

// ---- the X-ray organ shot

void XRayOrganShot::Load(const AttribSet* blueprint) { XRayOrganShot_Load(this, blueprint); }

void XRayOrganShot_Load(XRayOrganShot* s, const AttribSet* b) {
  ImpactShot_Load(s, b);
  if (b) {
    const CutsceneShotKeys& k = CutsceneShotKey();
    s->vignetteMaxRadius = AttribSet_GetFloat(b, k.vignetteMaxRadius, 0.0f);
    s->organMin = uint32_t(AttribSet_GetInt(b, kXRayOrganMinKey, 0));
    s->organMax = uint32_t(AttribSet_GetInt(b, kXRayOrganMaxKey, 0));
    s->organMaxDistance = AttribSet_GetFloat(b, kXRayOrganMaxDistanceKey, 0.0f);
    s->damageLag = AttribSet_GetFloat(b, k.damageLag, 0.0f);
    s->offsetImpact = AttribSet_GetFloat(b, k.offsetImpact, 0.0f);
    // The blueprint holds degrees and the field is in radians. The default is given in degrees
    // too, so both pass through the same conversion.
    s->fovImpact = AttribSet_GetFloat(b, k.fovImpact, kShotDefaultFovDegrees) * kShotDegreesToRadians;
    s->impactModel = AttribSet_GetHash(b, kXRayImpactModelKey, 0);
    s->impactBone = AttribSet_GetHash(b, kXRayImpactBoneKey, 0);
  }
  // Compared unsigned: a negative count from data is a large one.
  s->organMax = std::min(s->organMax, kXRayOrganMaxCount);
  // The maximum is limited first and the minimum then follows it: 12 and 20 both become 10, and a
  // minimum of 5 with a maximum of 3 becomes 3. ChooseOrgans relies on this for its random range
  // and its fixed array.
  s->organMin = std::min(s->organMin, s->organMax);
}

void XRayOrganShot_TakeImpactBone(XRayOrganShot* s, ModelInstance* model, const BulletHitDetail* detail) {
  // Each early return keeps the bone loaded from the blueprint. Only an attachment that is really
  // found replaces it.
  if (!model || !detail) return;
  const int32_t id = detail->subPart != -1 ? detail->subPart : detail->lastWord;
  if (id == -1) return;
  const AttachNode* n = AttachNodeList_FindById(model->nodes, id);
  if (!n) return;
  const int32_t slot = n->skeletonSlot;
  // The slot is checked before it indexes the model's three skeletons. A slot out of range counts
  // as no skeleton, which ends in bone 0.
  const Skeleton* skeleton = slot >= 0 && slot < 3 ? model->skeletons[slot] : nullptr;
  const int32_t bone = n->boneIndex;
  // A 0 here overwrites the blueprint's bone. GetXRayView takes it as no bone and centres the view
  // on the hit point.
  s->impactBone = skeleton && skeleton->boneNameHashes && bone >= 0 && bone < skeleton->boneCount
                      ? skeleton->boneNameHashes[bone]
                      : 0;
}

bool XRayOrganShot::Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool /*shared*/) {
  if (duration <= kImpactMinSpan || !events || last < first || last >= kBulletPathMax) return false;
  const BulletPathEvent* target = nullptr;
  // The search starts after the segment's first event and stops at the first entry into an entity
  // that carries the target bit.
  for (uint32_t i = first + 1; i <= last && !target; ++i)
    if (BulletPathEvent_Kind(events[i]) == kBulletPathEntityEntry && (events[i].flags & kBulletPathTargetBit))
      target = &events[i];
  if (!target) return false;
  GameEntityBody* body = GameEntityBodyRegistry_Find(target->word);
  if (!body) return false;
  XRayOrganShot_TakeImpactBone(this, AttachNode_AsModelInstance(body->GetModelInstance()), target->detail);
  // Without a director, viewDirection keeps the value it already had.
  if (director) BulletCamDirector_GetTargetDirection(director, &viewDirection);
  hitPoint = target->position;
  const Vec3 v = viewDirection;
  Vec3 p1, p2;
  // The camera's line is checked in two legs, from the initial to the impact offset and then on to
  // the final one. If either leg finds no clear view, the whole shot is refused.
  if (!BulletCamShot_ClearView(this, Vec3_Add(hitPoint, Vec3_Scale(v, offsetInitial)),
                               Vec3_Add(hitPoint, Vec3_Scale(v, offsetImpact)), hitPoint, body, &p1, &p2))
    return false;
  // The projection turns the point found back into a signed distance along the view direction, the
  // form ComputeCamera needs. With the hit at the origin, v (0, 0, 1) and p1 (0, 0, 3), the offset
  // becomes 3.
  offsetInitial = Vec3_Dot(Vec3_Sub(p1, hitPoint), v);
  Vec3 q1, q2;
  // The second leg begins at p2, where the first one ended, so the camera does not jump at the
  // impact.
  if (!BulletCamShot_ClearView(this, p2, Vec3_Add(hitPoint, Vec3_Scale(v, offsetFinal)), hitPoint, body, &q1, &q2))
    return false;
  offsetImpact = Vec3_Dot(Vec3_Sub(q1, hitPoint), v);
  offsetFinal = Vec3_Dot(Vec3_Sub(q2, hitPoint), v);
  const Vec3 moved = Vec3_Sub(q1, p2);
  // The limit is a squared length, so a shift of 0.001 or more counts. The first leg was checked
  // only as far as p2. Once the impact point has moved, the camera therefore waits at the new
  // impact offset until the hit instead of crossing an unchecked stretch.
  if (Vec3_Dot(moved, moved) >= 1e-6f) offsetInitial = offsetImpact;
  return true;
}

void XRayOrganShot_ChooseOrgans(XRayOrganShot* s, const XRayOrganPlacement* organs, uint32_t count,
                                bool targetLive) {
  BulletCamDirector* d = s->director;
  if (!d) return;
  // These tests also protect the division by vignetteMaxRadius further down. Without a spreading
  // vignette no organs are chosen and no organ times are set.
  const bool canSpread = s->useVignette && s->duration - s->impactTime > kImpactMinSpan &&
                         s->vignetteMaxRadius > kImpactMinSpan;
  if (canSpread && targetLive) {
    const uint32_t high = std::max(s->organMax, s->organMin);
    // The range includes both ends: with 2 and 5 the remainder runs from 0 to 3, giving 2 to 5
    // organs. Taking high as at least organMin keeps the divisor at 1 or more.
    const uint32_t wanted = s->organMin + (Random_Next() >> 1) % (high - s->organMin + 1);
    XRayCandidate kept[kXRayOrganMaxCount + 1];
    uint32_t keptCount = 0;
    if (organs && count > 0 && wanted > 0) {
      RandomSequence seq;
      seq.n = int32_t(count);
      RandomSequence_Begin(&seq);
      // Organs are tried in random order until enough are kept, so with more in reach than wanted
      // the choice varies between shots and is not simply the nearest ones. A negative index ends
      // the sequence.
      for (int32_t i; keptCount < wanted && (i = RandomSequence_Next(&seq)) >= 0;) {
        if (uint32_t(i) >= count) continue;
        const float distance = Vec3_Length(Vec3_Sub(organs[i].centre, s->hitPoint));
        // Written as a negation so that a NaN distance is dropped as well.
        if (!(distance <= s->organMaxDistance)) continue;
        uint32_t at = keptCount;
        // Insertion sort that keeps the nearest first. With 0.1 and 0.4 kept, a new 0.2 moves 0.4
        // up one place and takes its slot. Equal distances stay in the order they were drawn.
        while (at > 0 && kept[at - 1].distance > distance) {
          kept[at] = kept[at - 1];
          --at;
        }
        kept[at] = XRayCandidate{uint32_t(i), distance};
        ++keptCount;
      }
    }
    const float span = s->duration - s->impactTime;
    for (uint32_t k = 0; k < keptCount && d->organCount < kBulletCamMaxOrgans; ++k) {
      const uint32_t slot = d->organCount++;
      d->organs[slot].nameHash = organs[kept[k].index].nameHash;
      d->organs[slot].position = organs[kept[k].index].centre;
      d->selectingOrgans = 0;
      // The vignette's radius grows evenly from 0 at the impact to its maximum at the end, so this
      // is the moment it has passed the organ by damageLag. With impact 1, span 4, maximum 0.5,
      // distance 0.2 and lag 0.05, the time is 3. A distance plus lag above the maximum falls
      // after the shot's end.
      s->organTimes[slot] = s->impactTime + (kept[k].distance + s->damageLag) / s->vignetteMaxRadius * span;
    }
  } else if (canSpread) {
    // Without a living target nothing can be placed, so the organs already in the director's table
    // are all damaged at the moment of impact.
    for (uint32_t k = 0; k < d->organCount && k < kBulletCamMaxOrgans; ++k) s->organTimes[k] = s->impactTime;
  }
  // Wounds take the impact time in every case, even when the vignette does not spread.
  for (uint32_t k = 0; k < d->woundCount && k < kBulletCamMaxWounds; ++k) s->woundTimes[k] = s->impactTime;
}

uint32_t XRayOrganShot_PlaceOrgans(uint32_t characterId, XRayOrganPlacement* out, uint32_t capacity) {
  uint32_t n = 0;
  BlueprintIterator it;
  for (BlueprintIterator_Begin(&it, kXRayOrganBlueprint); const AttribSet* set = BlueprintIterator_Current(&it);
       BlueprintIterator_Next(&it)) {
    // Leaves the loop instead of returning, so that the iterator is still destroyed below.
    if (n >= capacity) break;
    const bool organ = set->key == kXRayOrganKind || AttribSet_HasId(set, kXRayOrganKind, false);
    // A set from which others derive is a group and not an organ itself, so only the leaves pass.
    if (!organ || Blueprint_CountDerived(kXRayOrganBlueprint, set->key, true) != 0) continue;
    XRayOrganFrame f;
    // An organ whose bone the character lacks is skipped without using up a place in the output.
    if (!XRayOrgan_GetBoneFrame(&f, set, characterId)) continue;
    out[n].nameHash = set->key;
    out[n].centre = f.position;
    ++n;
  }
  BlueprintIterator_Destroy(&it);
  return n;
}

namespace {
// The model of the director's target body (null without one).
ObjectModel* XRayTargetModel(const BulletCamDirector* d) {
  GameEntityBody* body = d && d->targetId != kEntityGuidNone ? GameEntityBodyRegistry_Find(d->targetId) : nullptr;
  return body ? body->GetModelInstance() : nullptr;
}
constexpr uint32_t kXRayPlacedOrgansMax = 64;
}  // namespace

void XRayOrganShot::Start() {
  const bool live = XRayTargetLive(director);
  // Emptied only for a living target, because ChooseOrgans then appends a fresh selection.
  // Otherwise the existing entries must survive, since they are the ones that get their times set.
  if (live) director->organCount = 0;
  ImpactShot_Start(this);
  if (!director) return;
  XRayOrganPlacement placed[kXRayPlacedOrgansMax];
  const uint32_t n = live ? XRayOrganShot_PlaceOrgans(director->targetId, placed, kXRayPlacedOrgansMax) : 0;
  XRayOrganShot_ChooseOrgans(this, placed, n, live);
  DelayedMessages_Drop(kXRayDelayedDamage, director->shotTag, director->segmentEndIndex);
  DelayedMessages_Drop(kXRayDelayedDeath, director->shotTag, director->segmentEndIndex);
}

bool XRayOrganShot::Update(float* step) {
  // The flag is read before the base update and compared afterwards, so the impact model is
  // attached only in the update in which the hit happens.
  const uint8_t before = impactDone;
  const bool running = ImpactShot_Update(this, step);
  if (before || !impactDone || !impactModel) return running;
  ObjectModel* model = XRayTargetModel(director);
  if (!model) return running;
  IdListAttachment* node = new IdListAttachment;
  IdListAttachment_Construct(node, impactModel, IdList{}, director->targetId);
  // A node that could not be attached belongs to nobody and must be deleted here.
  if (!node->AttachTo(model, impactBone, 0)) {
    delete node;
    return running;
  }
  node->ownedByMesh = true;  // it stays on the target after the shot
  // End finds the node again by this id, so both places must use the same one.
  node->SetAttachId(int32_t(kXRayImpactAttachId));
  return running;
}

void XRayOrganShot::End() {
  if (ObjectModel* model = XRayTargetModel(director)) {
    AttachNode* n = AttachNodeList_FindById(model->nodes, int32_t(kXRayImpactAttachId));
    // The kind is checked before the cast, because the lookup by id returns a plain attach node.
    if (n && n->kind == kAttachNodeIdList) {
      IdList finished;
      finished.count = 1;
      finished.ids[0] = kXRayImpactFinishedId;
      IdListAttachment* node = static_cast<IdListAttachment*>(n);
      for (ModelComponent& c : node->components) ModelComponent_SetIdList(&c, finished, node);
    }
  }
  ImpactShot::End();
}

void XRayOrganShot::GetXRayView(Vec3* reference, Vec3* focus, Matrix3* frame, float* strength) {
  // The impact bone on the target's model, else the hit point.
  *reference = *focus = hitPoint;
  ObjectModel* model = XRayTargetModel(director);
  Matrix3 boneRotation;
  Vec3 bone;
  // The bone is looked up on each call, so the centre follows the body as it moves. If the bone is
  // not found, the hit point set above remains.
  if (model && impactBone && model->FindBoneByHash(impactBone, &boneRotation, &bone, 1, -1)) *reference = *focus = bone;
  *frame = director ? director->bulletModelRotation : Matrix3_Identity();
  const float tau = elapsed;
  // The strength is the vignette's radius, and its growth must match the organ times set in
  // ChooseOrgans. With maximum 0.5, impact 1 and duration 5, it is 0.25 at second 3.
  const float span = duration - impactTime;
  if (tau < impactTime)
    *strength = 0.0f;
  else if (!(span > kImpactMinSpan))
    *strength = vignetteMaxRadius;
  else
    *strength = vignetteMaxRadius * std::min((tau - impactTime) / span, 1.0f);
}

float XRayOrganShot::FieldOfView() { return XRayTwoSpan(this, fovInitial, fovImpact, fovFinal); }

void XRayOrganShot::ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                                  Matrix3* cameraBasis) {
  const float tau = elapsed;
  Vec3 bullet = hitPoint;
  if (tau < impactTime && director) {
    // Before the hit the bullet slides along the path and arrives at the segment's end exactly on
    // impact. With a length of 50 and a pathStart of -10 it is at 40 at first, at 45 halfway and
    // at 50 on impact.
    float distance = director->segmentLength;
    if (impactTime > kImpactMinSpan) distance += (1.0f - tau / impactTime) * pathStart;
    BulletCamPath_Sample(&bullet, false, distance);
  }
  *bulletPosition = bullet;
  *bulletDirection = director ? director->segmentDirection : viewDirection;
  const float offset = XRayTwoSpan(this, offsetInitial, offsetImpact, offsetFinal);
  *cameraPosition = Vec3_Add(hitPoint, Vec3_Scale(viewDirection, offset));
  Vec3 look = bullet;
  if (tau >= impactTime) {
    Vec3 reference, focus;
    Matrix3 frame;
    float strength;
    GetXRayView(&reference, &focus, &frame, &strength);
    // From the impact on the bullet stays at the hit point, and the look target moves from there
    // toward the X-ray centre. One second after the hit it has gone a quarter of the way.
    const float t = std::min((tau - impactTime) / kXRayLookBlendSeconds, 1.0f);
    look = Vec3_Add(bullet, Vec3_Scale(Vec3_Sub(reference, bullet), t));
  }
  Matrix3_FromDirection(cameraBasis, Vec3_Sub(look, *cameraPosition));
}
