// The X-ray organs and the bullet model.
#include "game/cameras/bulletcam/bullet_cam_xray.h"

#include <cmath>
#include <cstdint>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "foundation/ids/entity_ids.h"
#include "game/cameras/services/game_entities_x_ray.h"
#include "animation/services/vehicle_service.h"
#include "foundation/math/aabb.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/cameras/bulletcam/impact_shot.h"
#include "game/characters/actor/actor.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "physics/geometry/ray_tests.h"
#include "resources/blueprint.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_module.h"
#include "resources/services/render_effects_particles.h"
#include "resources/services/audio_voices.h"

namespace {
// The pass mask of the bullet model's draw: every model pass.
constexpr uint32_t kBulletModelAllPasses = 0xFFFFFFFFu;
// Half sizes of the organ's box along its bone's axes. A missing value reads as 0.
constexpr uint32_t kOrganHalfX = 0xf1543dd3u, kOrganHalfY = 0x263a7914u, kOrganHalfZ = 0x5b20b455u;
constexpr uint32_t kOrganBone = 0x714f9fb5u;
constexpr uint32_t kOrganPiece = 0xe7814c81u;
// Model part indices, read with -1 as the default, which SetPartFlag ignores. The two hidden parts
// are switched off and the shown part on when the organ's piece is attached.
constexpr uint32_t kOrganHidePartA = 0x0f7091e0u, kOrganHidePartB = 0xf5939fa4u;
constexpr uint32_t kOrganShowPart = 0x6bda574eu;
constexpr uint32_t kOrganStartParts = 0x54c49b67u;
constexpr uint32_t kOrganViewAngle = 0x9c5414f2u;
constexpr uint32_t kOrganReversedView = 0xfd5dd23bu;
constexpr uint32_t kOrganRuleSet = 0x3c3875a6u;  // `BulletCamBlueprint`
constexpr uint32_t kOrganAchievement = 0x35e448cbu;
constexpr uint32_t kOrganHeartA = 0xc5478481u, kOrganHeartB = 0xc5478487u;
constexpr uint32_t kOrganHeartAchievement = 0x003d4d57u;
constexpr uint32_t kOrganHandLeft = 0xb7026c9cu, kOrganHandRight = 0xb7026ca2u;
constexpr uint32_t kOrganHandCallback = 0xd7b659c8u;
constexpr uint32_t kOrganDamageSound = 0xa76dd6b0u;
constexpr uint32_t kPieceAttachIdBase = 0x3fe5c596u;

// Gives null for no id, for an id without a body and for a body without a model, so callers need
// only one test.
ObjectModel* XRayModelOf(uint32_t entityId) {
  GameEntityBody* body = entityId != kEntityGuidNone ? GameEntityBodyRegistry_Find(entityId) : nullptr;
  return body ? body->GetModelInstance() : nullptr;
}

// Binds the character's X-ray model in skeleton slot 2 for the scope.
class XRaySlot {
 public:
  XRaySlot(ObjectModel* model, uint32_t entityId) : model_(model) {
    if (!model_) return;
    // The hash found in slot 2 is kept and put back by the destructor, so a temporary lookup
    // leaves the model as it was. With a null model both ends do nothing.
    saved_ = model_->modelHashes[2];
    model_->SetModel(GameEntitiesXRay_Get()->Character_XRayModel(entityId), 2);
  }
  ~XRaySlot() {
    if (model_) model_->SetModel(saved_, 2);
  }
  // A copy would restore the slot a second time when it is destroyed, possibly over a model set
  // since.
  XRaySlot(const XRaySlot&) = delete;
  XRaySlot& operator=(const XRaySlot&) = delete;

 private:
  ObjectModel* model_;
  uint32_t saved_ = 0;
};

void SetPartFlag(ObjectModel* model, int32_t index, uint8_t on) {
  // The index comes from blueprint data, so it is checked against both the model's part count and
  // the size of the mask array. Negative values mean no part.
  if (index >= 0 && uint32_t(index) < model->partMaskCount && uint32_t(index) < kModelPartMaskBytes)
    model->partMask[index] = on;
}

class StartPartsVisitor : public AttribListVisitor {
 public:
  explicit StartPartsVisitor(ObjectModel* model) : model(model) {}
  bool Item(uint32_t /*index*/, NameHash /*key*/, const AttribValue& value) override {
    if (value.type == kAttribType_Int) SetPartFlag(model, value.i, 1);
    return true;
  }
  ObjectModel* model;
};

IdList OneId(uint32_t id) {
  IdList list;
  list.count = 1;
  list.ids[0] = id;
  return list;
}

void FreePiece(BulletCamOrgan* organ) {
  if (!organ->piece) return;
  // The node is detached before it is deleted, so the model is not left holding a freed
  // attachment. Clearing the pointer makes a second call harmless.
  if (organ->piece->IsAttached()) organ->piece->Detach();
  delete organ->piece;
  organ->piece = nullptr;
}

bool Eligible(const AttribSet* set) {
  // The kind's own set passes as well as those that carry its id; FindOrgansOnLine then drops any
  // set that others derive from.
  return set->key == kXRayOrganKind || AttribSet_HasId(set, kXRayOrganKind, false);
}
}  // namespace

const AttribSet* XRayOrgan_Set(uint32_t organHash) {
  return organHash ? Blueprint_FindProperty(kXRayOrganBlueprint, organHash) : nullptr;
}

// Finds where an organ sits on the character. It fails without a set, bone hash, model or matching
// bone, and then halfSizes is not written. The organ selection calls it inside an XRaySlot scope,
// so that the X-ray model is bound during the lookup.
bool XRayOrgan_GetBoneFrame(XRayOrganFrame* out, const AttribSet* set, uint32_t characterId) {
  const uint32_t bone = set ? AttribSet_GetHash(set, kOrganBone, 0) : 0;
  ObjectModel* model = XRayModelOf(characterId);
  if (!bone || !model || !model->FindBoneByHash(bone, &out->rotation, &out->position, 1, -1)) return false;
  out->halfSizes = Vec3{AttribSet_GetFloat(set, kOrganHalfX, 0.0f), AttribSet_GetFloat(set, kOrganHalfY, 0.0f),
                        AttribSet_GetFloat(set, kOrganHalfZ, 0.0f)};
  return true;
}

// Fills the director's organ list for the current target and returns the camera rules named by the
// first organ. targetId, targetViewDirection and the path must be set beforehand. The result is
// null without a target entry or body, when a record supplied the organs, or when the first organ
// names no rules.
const AttribSet* BulletCamDirector_SelectOrgans(BulletCamDirector* d, const BulletCamShotRecord* record) {
  // This stays 1 when the organs are chosen here and goes to 0 when they come from a record.
  // DamageOrgan reads it later to decide whether to raise achievements.
  d->selectingOrgans = 1;
  // The pieces are owned by raw pointer and the entries are overwritten below, so they must be
  // freed first or they would leak.
  for (uint32_t i = 0; i < d->organCount && i < kBulletCamMaxOrgans; ++i) FreePiece(&d->organs[i]);
  d->organCount = 0;
  d->organListReplaced = 0;
  // 1. The target's entry point.
  int32_t entry = -1;
  for (uint32_t i = 0; i < d->pointCount && entry < 0; ++i)
    if (BulletPathEvent_Kind(d->path[i]) == kBulletPathEntityEntry && (d->path[i].flags & kBulletPathTargetBit) &&
        d->path[i].word == d->targetId)
      entry = int32_t(i);
  GameEntityBody* body = d->targetId != kEntityGuidNone ? GameEntityBodyRegistry_Find(d->targetId) : nullptr;
  if (entry < 0 || !body) return nullptr;
  const BulletPathEvent& point = d->path[entry];
  Actor* character = ActorRegistry_Find(d->targetId);
  if (record) {
    // 2. The sender's organs, placed on this machine's X-ray bones.
    XRaySlot slot(body->GetModelInstance(), d->targetId);
    // The count comes from the record, so it is cut to the size of the local array.
    d->organCount = record->organCount < kBulletCamMaxOrgans ? record->organCount : kBulletCamMaxOrgans;
    for (uint32_t i = 0; i < d->organCount; ++i) {
      d->organs[i] = BulletCamOrgan{};
      d->organs[i].nameHash = record->organs[i];
      XRayOrganFrame frame;
      // An organ whose bone cannot be found here is placed at the entry point, so it always has a
      // usable position.
      d->organs[i].position = XRayOrgan_GetBoneFrame(&frame, XRayOrgan_Set(record->organs[i]), d->targetId)
                                  ? frame.position
                                  : point.position;
    }
    d->selectingOrgans = 0;
  } else if (!character) {
    // 3. A vehicle maps the hit sub-part to one organ.
    const int32_t subPart = point.detail ? point.detail->subPart : -1;
    const uint32_t organ = subPart != -1 ? VehicleService_Get()->VehicleBody_OrganOfSubPart(d->targetId, subPart) : 0;
    if (organ) {
      d->organs[0] = BulletCamOrgan{};
      d->organs[0].nameHash = organ;
      d->organs[0].position = point.position;
      d->organCount = 1;
      d->organListReplaced = 0;
    }
  } else {
    // 4. The organs on the line through the body.
    Vec3 exit;
    // A bullet that stayed in the body has no exit point and so no line to test, which leaves the
    // list empty.
    if (BulletCamDirector_GetExitPoint(d, uint32_t(entry), &exit)) {
      const Vec3 line = Vec3_Sub(exit, point.position);
      const float length = Vec3_Length(line);
      // FindOrgansOnLine needs a unit direction, and entry and exit at one point would otherwise
      // divide by zero.
      if (length > 0.0f) BulletCamDirector_FindOrgansOnLine(d, point.position, Vec3_Scale(line, 1.0f / length));
    }
  }
  // 5. The view directions around the target's horizontal facing.
  Vec3 facing = Matrix3_Column(body->GetOrientation(), 2);
  facing.y = 0.0f;
  // A body facing almost straight up or down has nearly no horizontal part left, so a fixed axis
  // replaces it.
  if (Vec3_LengthSq(facing) < 1e-6f) facing = Vec3{0, 0, 1};
  Matrix3 frame;
  Matrix3_FromDirection(&frame, facing);
  d->organShowsPiece = 0;
  const AttribSet* rules = nullptr;
  for (uint32_t i = 0; i < d->organCount; ++i) {
    BulletCamOrgan& o = d->organs[i];
    const AttribSet* set = XRayOrgan_Set(o.nameHash);
    // This default stands for organs without a set and for those with the reversed-view property.
    o.viewDirection = d->targetViewDirection;
    if (!set) continue;
    // Only the first organ, the one the bullet meets first, may choose the rules, and only when
    // the organs were selected locally.
    if (i == 0 && d->selectingOrgans) {
      const uint32_t key = AttribSet_GetHash(set, kOrganRuleSet, 0);
      rules = key ? Blueprint_FindProperty(BulletCam_RulesBlueprint(), key) : nullptr;
    }
    if (AttribSet_GetBool(set, kXRayShowPieceAtStart, false)) d->organShowsPiece = 1;
    if (!AttribSet_GetBool(set, kOrganReversedView, false)) {
      const float a = AttribSet_GetFloat(set, kOrganViewAngle, 0.0f) * kShotDegreesToRadians;
      // The angle turns in the horizontal plane of the facing frame: 0 degrees gives (0,0,1), the
      // frame's third axis, and 90 degrees gives (1,0,0), its first.
      o.viewDirection = Matrix3_MulVec3(frame, Vec3{std::sin(a), 0.0f, std::cos(a)});
    }
  }
  return rules;
}

// Replaces the organ list with those whose boxes the line crosses, sorted along the flight. The
// direction must have unit length, and organListReplaced must be 0 on entry. Old pieces must
// already be freed, since the entries are overwritten without a look at their pointers.
void BulletCamDirector_FindOrgansOnLine(BulletCamDirector* d, const Vec3& point, const Vec3& direction) {
  const uint32_t character = d->targetId;
  XRaySlot slot(XRayModelOf(character), character);
  // Runs parallel to d->organs, so each shift or removal below has to move both.
  float weights[kXRayLineOrgansMax] = {};
  uint32_t kept = 0;
  BlueprintIterator it;
  for (BlueprintIterator_Begin(&it, kXRayOrganBlueprint); const AttribSet* set = BlueprintIterator_Current(&it);
       BlueprintIterator_Next(&it)) {
    // 2. Leaf organs of the kind whose box the line crosses.
    if (!Eligible(set) || Blueprint_CountDerived(kXRayOrganBlueprint, set->key, true) != 0) continue;
    XRayOrganFrame f;
    if (!XRayOrgan_GetBoneFrame(&f, set, character)) continue;
    OrientedBox box;
    box.halfExtents = Vec4_FromVec3(f.halfSizes);
    box.centre = Vec4_FromVec3(f.position);
    for (int c = 0; c < 3; ++c) box.axes[c] = Vec4_FromVec3(Matrix3_Column(f.rotation, c));
    if (!OrientedBox_RayTest(Vec4_FromVec3(point), Vec4_FromVec3(direction), box)) continue;
    // 3. Exclusive organs replace the ordinary ones.
    if (AttribSet_GetBool(set, kXRayExclusive, false)) {
      // The first exclusive organ throws away all kept so far; from then on ordinary organs are
      // skipped and further exclusive ones are added. The outcome therefore does not depend on
      // which kind the iterator meets first.
      if (!d->organListReplaced) {
        kept = 0;
        d->organListReplaced = 1;
      }
    } else if (d->organListReplaced) {
      continue;
    }
    // 4. The three nearest to the line.
    const Vec3 rel = Vec3_Sub(f.position, point);
    const float along = Vec3_Dot(rel, direction);
    // The squared distance from the organ's centre to the line. With the point at the origin,
    // direction (0,0,1) and an organ at (3,4,10), along is 10 and the weight is 9 + 16 = 25.
    const float weight = Vec3_LengthSq(Vec3_Sub(rel, Vec3_Scale(direction, along)));
    if (kept == kXRayLineOrgansMax) {
      uint32_t far = 0;
      for (uint32_t i = 1; i < kept; ++i)
        if (weights[i] > weights[far]) far = i;
      // When the list is full, the new organ must be strictly nearer than the farthest one kept; a
      // tie keeps the old one.
      if (!(weight < weights[far])) continue;
      // Closing the gap by shifting keeps the remaining organs in flight order, which the
      // insertion below relies on.
      for (uint32_t i = far + 1; i < kept; ++i) {
        d->organs[i - 1] = d->organs[i];
        weights[i - 1] = weights[i];
      }
      --kept;
    }
    // 5. In order along the bullet.
    uint32_t at = 0;
    while (at < kept && Vec3_Dot(Vec3_Sub(d->organs[at].position, f.position), direction) < 0.0f) ++at;
    // Entries from the insertion place on move up one, last first, so none is overwritten before
    // it is copied. With organs at 2 and 8 along the line and a new one at 5, the one at 8 moves
    // to slot 2 and the new one takes slot 1.
    for (uint32_t i = kept; i > at; --i) {
      d->organs[i] = d->organs[i - 1];
      weights[i] = weights[i - 1];
    }
    d->organs[at] = BulletCamOrgan{};
    d->organs[at].nameHash = set->key;
    d->organs[at].position = f.position;
    weights[at] = weight;
    ++kept;
  }
  BlueprintIterator_Destroy(&it);
  // Slots past the count may still hold dropped organs, so readers must go by organCount.
  d->organCount = kept;
}

// Switches the model's parts for an organ and hangs its separate piece on the organ's bone. The
// piece belongs to d->organs[index] and is released through FreePiece.
void BulletCamDirector_AttachOrganPiece(BulletCamDirector* d, uint32_t index, const AttribSet* set,
                                        uint32_t modelOwnerId, uint32_t idListId) {
  ObjectModel* model = XRayModelOf(modelOwnerId);
  if (!model || !set || index >= kBulletCamMaxOrgans) return;
  // The part flags change before the bone and piece are checked, so an organ without a separate
  // piece still gets its parts switched.
  SetPartFlag(model, AttribSet_GetInt(set, kOrganHidePartA, -1), 0);
  SetPartFlag(model, AttribSet_GetInt(set, kOrganHidePartB, -1), 0);
  SetPartFlag(model, AttribSet_GetInt(set, kOrganShowPart, -1), 1);
  const uint32_t bone = AttribSet_GetHash(set, kOrganBone, 0);
  const uint32_t piece = AttribSet_GetHash(set, kOrganPiece, 0);
  if (!bone || !piece) return;
  // Any earlier piece goes first, since storing the new pointer over it would leak it.
  FreePiece(&d->organs[index]);
  IdListAttachment* node = new IdListAttachment;
  IdListAttachment_Construct(node, piece, OneId(idListId), modelOwnerId);
  // A node that could not be attached is deleted at once and the organ's piece stays null, so a
  // later call can try again.
  if (!node->AttachTo(model, bone, 0)) {
    delete node;
    return;
  }
  // The subtraction is unsigned and wraps below zero, then is read as signed: index 0 gives minus
  // the base and index 1 one more, so each organ slot has its own id.
  node->SetAttachId(int32_t(index - kPieceAttachIdBase));
  d->organs[index].piece = node;
}

void BulletCamDirector_OrganPiecePoint(BulletCamDirector* d, uint32_t index, Vec3* out) {
  *out = index < kBulletCamMaxOrgans ? d->organs[index].position : d->bulletPosition;
  Matrix3 rotation;
  // A live piece overrides the stored position, because it moves with the bone while the stored
  // one dates from the selection. Only the position is used; the rotation is dropped.
  if (index < kBulletCamMaxOrgans && d->organs[index].piece) AttachNode_GetWorldTransform(d->organs[index].piece, out, &rotation);
}

// Turns the X-ray view on for one entity. If another entity was showing, it is cleared first, and
// that also empties the organ list, so organs selected before such a switch are not shown.
void BulletCamDirector_ShowXRay(BulletCamDirector* d, uint32_t entityId) {
  // 1.
  if (d->xrayEntityId != kEntityGuidNone && d->xrayEntityId != entityId) BulletCamDirector_ClearXRay(d);
  ObjectModel* model = XRayModelOf(entityId);
  if (!model) return;
  // 2. The body's X-ray render state.
  GameEntitiesXRay* entities = GameEntitiesXRay_Get();
  // Only the render state and its marker depend on this test; the X-ray model and the organ parts
  // below are set for any entity with a model.
  if (entities->Body_XRayCapable(entityId)) {
    RenderEffectsModule_Get()->KillCamMarker_Set(kXRayKillCamMarker);
    entities->XRayState_Enable(entityId, d->bulletPosition, d->organShowsPiece != 0);
  }
  // 3.
  model->SetModel(entities->Character_XRayModel(entityId), 2);
  // 4. Pieces shown from the start and the parts the view shows.
  for (uint32_t i = 0; i < d->organCount && i < kBulletCamMaxOrgans; ++i) {
    const AttribSet* set = XRayOrgan_Set(d->organs[i].nameHash);
    if (!set) continue;
    if (AttribSet_GetBool(set, kXRayShowPieceAtStart, false))
      BulletCamDirector_AttachOrganPiece(d, i, set, entityId, kXRayPieceStartId);
    StartPartsVisitor parts(model);
    AttribSet_ReadNumberedList(set, kOrganStartParts, &parts);
  }
  // 5.
  d->xrayEntityId = entityId;
}

void BulletCamDirector_ClearXRay(BulletCamDirector* d) {
  // The whole array is walked rather than organCount entries, so a piece in a slot beyond the
  // count is freed too. Freeing comes before the reset, which would lose the pointer.
  for (uint32_t i = 0; i < kBulletCamMaxOrgans; ++i) {
    FreePiece(&d->organs[i]);
    d->organs[i] = BulletCamOrgan{};
  }
  d->organCount = 0;
  if (d->xrayEntityId != kEntityGuidNone) {
    GameEntitiesXRay_Get()->XRayState_Clear(d->xrayEntityId);
    if (ObjectModel* model = XRayModelOf(d->xrayEntityId)) {
      // The type id is checked because the cast below is unchecked.
      if (model->ModelTypeId() == ModelInstance::kModelInstanceTypeId)
        ModelInstance_SetStateFlag(static_cast<ModelInstance*>(model), false, true);
      // Slot 2 is emptied rather than restored: ShowXRay does not save what was there, unlike
      // XRaySlot.
      model->SetModel(0, 2);
    }
  }
  d->xrayEntityId = kEntityGuidNone;
}

// Shows an organ as hit, plays its sound and, for locally selected organs, raises the shooter's
// events. Out-of-range indices and organs with no name hash do nothing.
void BulletCamDirector_DamageOrgan(BulletCamDirector* d, uint32_t index) {
  if (index >= d->organCount || index >= kBulletCamMaxOrgans || d->organs[index].nameHash == 0) return;
  BulletCamOrgan& organ = d->organs[index];
  const AttribSet* set = XRayOrgan_Set(organ.nameHash);
  if (organ.piece) {
    // An existing piece is switched to the damaged id in place, on its components and on the
    // node's own list, so the two agree. Without a piece, a new one is attached that starts out
    // damaged.
    for (ModelComponent& c : organ.piece->components) ModelComponent_SetIdList(&c, OneId(kXRayPieceDamagedId), organ.piece);
    organ.piece->list = OneId(kXRayPieceDamagedId);
  } else {
    BulletCamDirector_AttachOrganPiece(d, index, set, d->targetId, kXRayPieceDamagedId);
  }
  // The first organ normally gets the impact sound; later organs, or a first one while that sound
  // is still playing, get the damage sound.
  if (index > 0 || (d->impactVoice != -1 && AudioVoices_Get()->VoicePlaying(d->impactVoice)))
    BulletCamDirector_PlayPhaseSound(d, kOrganDamageSound);
  else
    BulletCamDirector_PlayPhaseImpactSound(d);
  d->hitStarted = 1;
  // May be called for every organ, since only the first call has an effect.
  BulletCamDirector_ShowExitModel(d);
  // The achievements are the shooter's: a replay raises none.
  if (!d->selectingOrgans || !set) return;
  GameMultiplayerStats* mp = GameMultiplayerStats_Get();
  if (const uint32_t event = AttribSet_GetHash(set, kOrganAchievement, 0)) mp->AchievementEvent_Dispatch(event, 0, 0.0f);
  // Sent in addition to the organ's own event, and with the target's id as its value.
  if (organ.nameHash == kOrganHeartA || organ.nameHash == kOrganHeartB)
    mp->AchievementEvent_Dispatch(kOrganHeartAchievement, int32_t(d->targetId), 0.0f);
  if (organ.nameHash == kOrganHandLeft || organ.nameHash == kOrganHandRight)
    GameMultiplayerSetup_Get()->GameCallback_Invoke(kOrganHandCallback);
}

// Finds the point on the skinned body for a wound that has no effect of its own. It returns the
// wound's bone, or -1 with *out equal to the given point, so the output is usable either way.
int32_t BulletCamDirector_GetWoundBonePoint(BulletCamDirector* d, Vec3* out, const Vec3& point, uint32_t wound) {
  *out = point;
  if (wound >= d->woundCount || wound >= kBulletCamMaxWounds) return -1;
  const WoundPoint& w = d->wounds[wound];
  ObjectModel* model = XRayModelOf(d->targetId);
  // Wounds with an effect are spawned in the world by SpawnWoundEffects and need no bone point.
  if (w.effect != -1 || w.bone < 0 || !model) return -1;
  // The transpose of a rotation is its inverse, so this takes the world point into model space.
  // For an unrotated model at (10,0,0), the point (10,1,0) becomes (0,1,0).
  const Vec3 local = Matrix3_MulVec3(Matrix3_Transpose(model->rotation), Vec3_Sub(point, model->position));
  Quat rotation;
  // The failed call may already have written to out, so the input point is put back.
  if (!model->TransformByBone(local, Quat{0, 0, 0, 1}, w.bone, out, &rotation)) {
    *out = point;
    return -1;
  }
  return w.bone;
}

void BulletCamDirector_FreeDetachedPieces(BulletCamDirector* d) {
  // A piece can lose its model while the organ still points to it. Freeing it here also lets
  // DamageOrgan attach a new one.
  for (BulletCamOrgan& organ : d->organs)
    if (organ.piece && !organ.piece->IsAttached()) FreePiece(&organ);
}

// Passes the running shot's view to the X-ray render state. It needs an entity set by ShowXRay
// whose body still exists; otherwise the shot is not asked and AfterXRayView is not called.
void BulletCamDirector_UpdateXRayView(BulletCamDirector* d) {
  if (!BulletCamDirector_Busy(d) || d->xrayEntityId == kEntityGuidNone) return;
  if (!GameEntityBodyRegistry_Find(d->xrayEntityId)) return;
  BulletCamShot* shot = d->shots[d->currentShot];
  GameEntitiesXRay* entities = GameEntitiesXRay_Get();
  Vec3 reference, focus;
  Matrix3 frame;
  float strength;
  shot->GetXRayView(&reference, &focus, &frame, &strength);
  entities->XRayState_SetView(d->xrayEntityId, d->bulletModel, reference, focus, frame, strength);
  if (d->organShowsPiece) {
    Vec3 point;
    float weight;
    // The frame variable is reused, which is fine only because the view above has already been
    // passed on.
    shot->GetXRayPiece(&point, &frame, &weight);
    entities->XRayState_SetPiece(d->xrayEntityId, point, frame, weight);
  }
  shot->AfterXRayView();
}

void BulletCamDirector_EnsureBulletModel(BulletCamDirector* d) {
  // The model is built once and kept between shots; without a key none is made.
  if (!d->bulletModel && d->bulletModelKey) d->bulletModel = ObjectModel_Construct(d->bulletModelKey);
  // A model kept from an earlier shot leaves its exit form.
  if (d->exitNode) {
    d->exitNode->Detach();
    delete d->exitNode;
    d->exitNode = nullptr;
  }
  // ShowExitModel may have put another model in slot 0, so the flight model is set again each
  // time.
  if (d->bulletModel && d->bulletModelKey) d->bulletModel->SetModel(d->bulletModelKey, 0);
}

void BulletCamDirector_UpdateBulletModel(BulletCamDirector* d) {
  if (!BulletCamDirector_Busy(d)) return;
  // 1. Spin about the flight, tumbling after the first hit.
  Matrix3 tumble, facing;
  // Most of the tumble goes about x and the rest about y: an angle of 2.0 gives 1.7 and 0.3. The
  // spin is about z, the axis that is then aligned with the flight.
  Matrix3_FromEuler(Vec3{d->tumbleAngle * 0.85f, d->tumbleAngle * 0.15f, d->spinAngle}, &tumble);
  Matrix3_FromDirection(&facing, d->bulletDirection);
  // The tumble is applied in the bullet's own frame and then turned to the flight direction; in
  // the other order it would turn about the world's axes. The result is stored even when there is
  // no model.
  Matrix3_Mul(facing, &d->bulletModelRotation, tumble);
  ObjectModel* model = d->bulletModel;
  if (!model) return;
  // 2.
  model->SetTransform(d->bulletPosition, d->bulletModelRotation);
  model->Update(-1.0f);
  if (model->ModelTypeId() == ModelInstance::kModelInstanceTypeId) {
    // The draw step runs while the frame's render queue is open: the
    // model's skinning refresh queues its draw in every pass, and moves its
    // attachments with it.
    auto* instance = static_cast<ModelInstance*>(model);
    ModelInstance_ProcessAnimEventsOnce(instance);
    // The pointer argument carries the pass mask as a plain value, not an address, and must not be
    // dereferenced.
    ModelInstance_RefreshPose(instance, 0, reinterpret_cast<void*>(uintptr_t(kBulletModelAllPasses)));
  } else {
    ObjectModel_UpdateNodes(model);
  }
  // 3. The trail rides on the model's tail until the exit.
  Vec3 at;
  Matrix3 bone;
  // If the model lacks the trail bone, the effect is simply not moved in this update.
  if (!d->exitShown && d->trailEffectId && model->FindBoneByHash(kBulletModelTrailBone, &bone, &at, 1, -1))
    RenderEffectsParticles_Get()->SetEffectTransform(d->trailEffectId, at, bone, 0);
}

void BulletCamDirector_ShowExitModel(BulletCamDirector* d) {
  if (d->exitShown) return;
  // Set before the model is checked, so a shot without a model also counts as done and later calls
  // return at once.
  d->exitShown = 1;
  ObjectModel* model = d->bulletModel;
  if (!model) return;
  // Without an exit key the bullet keeps its flight model, but the trail is still switched off.
  if (d->exitModelKey) model->SetModel(d->exitModelKey, 0);
  if (d->trailEffectId) RenderEffectsParticles_Get()->QueueSetActive(d->trailEffectId, false);
  // The node belongs to the director and lives until EnsureBulletModel removes it for the next
  // shot.
  if (d->exitAttachment && !d->exitNode) {
    d->exitNode = new IdListAttachment;
    IdListAttachment_Construct(d->exitNode, d->exitAttachment, IdList{}, kEntityGuidNone);
    d->exitNode->AttachTo(model, kBulletModelTrailBone, 0);
  }
}
