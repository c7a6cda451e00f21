// The IK rig of a character: reset on posture changes, built from the rig
// template, and its legs and arms switched each frame from the owner's state
// and the markers of the animations it plays.
#include "animation/character/char_ik_rig.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/ik/ik_chain_kinds.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/vehicle_service.h"
#include "animation/services/game_weapons_hands.h"
#include "foundation/ik/ik_template.h"

namespace {
// Tested against the word that CharAnimCtrl_UpdateIkRig collects from the model's animation set.
// This bit keeps the legs off, and the next one asks for the left arm while the character is on
// foot.
constexpr uint32_t kIkRigLegsOffMarker = 0x40000000;
constexpr uint32_t kIkRigArmsOnMarker = 0x20000000;
// During either of these two moves the leg chains lose their body offset flag but stay enabled.
constexpr uint32_t kIkRigFlatMoveA = 0x64B71AEE;
constexpr uint32_t kIkRigFlatMoveB = 0xB074560F;

// The id 999 stands for no vehicle, so any other value counts as being in one.
bool IkRigInVehicle(Actor* owner) { return GameCharactersBodyItems_Get()->Actor_VehicleId(owner) != 999; }

// Null when no turret body is registered under the owner's vehicle id. CharAnimCtrl_BuildIkRig
// then keeps the character's own model as the arms' target.
ModelInstance* IkRigVehicleModel(Actor* owner) {
  VehicleService* vs = VehicleService_Get();
  TurretBody* t = vs->TurretBodyRegistry_Find(GameCharactersBodyItems_Get()->Actor_VehicleId(owner));
  return t ? vs->Turret_Model(t) : nullptr;
}

// The cell group and the two side nodes learn whether the arm IK is on.
void IkRigTellCells(CharAnimCtrl* c, bool armsOn) {
  const uint32_t ids[3] = {c->cellGroupId, c->sides[0].nodeId, c->sides[1].nodeId};
  for (uint32_t id : ids) {
    // The ids are looked up on each call because these nodes can leave the tree once they are
    // empty. An id of 0, or one that is no longer found, is skipped.
    AnimBlendNode* n = id ? AnimSet_FindBlendNode(&c->model->animSet, id) : nullptr;
    if (!n) continue;
    if (armsOn) n->userValue |= kCharArmIkUserBit;
    else n->userValue &= ~kCharArmIkUserBit;
  }
}
}  // namespace

// The rig owns its chain set and destroys it here; the model is only pointed to.
CharIkRig::~CharIkRig() {
  if (set) IkChainSet_Destroy(set);
}

void CharIkRig::Apply(ModelInstance*, PoseBuffer* pose) {
  if (set) IkChainSet_Update(set, this, pose);
}

// A product, so CharAnimCtrl::DetachIkRig silences the rig at once by setting the set's weight to
// 0, whatever the fade weight is. Without a set the rig weighs 0.
float CharIkRig::Weight() const { return set ? set->weight * set->fadeWeight : 0.0f; }
Vec3 CharIkRig::BodyOffset() const { return set ? set->bodyOffset : Vec3{0, 0, 0}; }

IkChain* CharIkRig_FindChain(const CharIkRig* rig, uint32_t key) {
  return rig && rig->set ? IkChainSet_FindChain(rig->set, key) : nullptr;
}

bool CharIkRig_EnableChain(CharIkRig* rig, uint32_t key, bool on) {
  if (!rig || !rig->set || !IkChainSet_EnableChain(rig->set, key, on)) return false;
  // The switch above succeeded, so the chain is taken to exist and is used without a null test.
  IkChain* c = IkChainSet_FindChain(rig->set, key);
  if (!on && c->IsA(kIkTypeSolverChain)) static_cast<IkSolverChain*>(c)->currentWeight = 0.0f;
  return true;
}

bool CharIkRig_BindChain(CharIkRig* rig, const CharAnimCtrl* controller, uint32_t key) {
  IkGroundChain* g = IkChain_AsGround(CharIkRig_FindChain(rig, key));
  if (!g || !controller) return false;
  // The probe looks for the ground under the character, never at its body.
  g->ray.ignoreGuid = controller->ownerId;
  g->filter.context = controller->ownerId;
  return true;
}

bool CharIkRig_SetTargetModel(CharIkRig* rig, uint32_t key, ModelInstance* target) {
  IkBoneTargetChain* b = IkChain_AsBoneTarget(CharIkRig_FindChain(rig, key));
  if (!b) return false;
  b->targetModel = target;
  return true;
}

bool CharIkRig_SetTargetBone(CharIkRig* rig, uint32_t key, int32_t bone) {
  IkBoneTargetChain* b = IkChain_AsBoneTarget(CharIkRig_FindChain(rig, key));
  if (!b) return false;
  b->attachSlot = bone;
  return true;
}

bool CharIkRig_NodeArmIkOn(const AnimNode* node) { return node && (node->userValue & kCharArmIkUserBit) != 0; }

bool CharIkRig_ChainEnabled(const CharIkRig* rig, uint32_t key) {
  const IkChain* c = CharIkRig_FindChain(rig, key);
  return c && !(c->state & kIkChainDisabled);
}

// A set may outlive its chains, since CharAnimCtrl_ResetIkRig clears it and keeps it for the next
// build. The head is therefore tested as well as the set.
bool CharIkRig_HasChains(const CharIkRig* rig) { return rig && rig->set && rig->set->head; }

// ---- The controller's side ---------------------------------------------------

// The rig's weight goes with the model: full while attached, 0 off it.
void CharAnimCtrl::AttachIkRig() {
  if (!model || !ikRig) return;
  model->ikController = ikRig;
  if (ikRig->set) ikRig->set->weight = 1.0f;
}

void CharAnimCtrl::DetachIkRig() {
  if (ikRig && ikRig->set) ikRig->set->weight = 0.0f;
  // The model's controller is cleared only if it is this rig, so another controller hung on the
  // model stays in place.
  if (model && model->ikController == ikRig) model->ikController = nullptr;
}

// Compares the new posture with c->posture, so it must run before the caller stores the new one.
// Entering 2, 6 or 8 rebuilds in any case, while 0, 1, 7 and 10 rebuild only when coming from 2, 6
// or 8; other postures need forced. Thus 2 to 0 rebuilds and 0 to 1 does not.
void CharAnimCtrl_ResetIkRig(CharAnimCtrl* c, bool forced) {
  const int32_t q = c->GetPosture();
  const int32_t previous = c->posture;
  const bool fromLow = previous == 2 || previous == 6 || previous == 8;
  bool go = forced;
  if (q == 0 || q == 1 || q == 7 || q == 10) go = go || fromLow;
  else if (q == 2 || q == 6 || q == 8) go = true;
  if (!go || !c->model) return;
  if (CharIkRig_HasChains(c->ikRig)) IkChainSet_Clear(c->ikRig->set);
  c->DetachIkRig();
  // With carry state 1 the reset ends here: the chains are cleared and the rig stays off the model
  // until a later reset.
  if (GameCharactersBodyItems_Get()->Actor_CarryState(c->owner) == 1) return;
  // In stance 1 no chains are built again, yet an existing rig is still updated and attached. If
  // there is no rig at all, both later calls return at once.
  if (GameCharactersBodyState_Get()->Actor_Stance(c->owner) != 1) CharAnimCtrl_BuildIkRig(c);
  CharAnimCtrl_UpdateIkRig(c, true);
  c->AttachIkRig();
}

void CharAnimCtrl_BuildIkRig(CharAnimCtrl* c) {
  if (!c->model) return;
  if (!c->ikRig) c->ikRig = new CharIkRig(c->model);
  CharIkRig* rig = c->ikRig;
  if (const IkTemplate* t = IkTemplates_Find(kCharIkRigTemplate)) {
    // The first build creates the set, and later ones fill the existing set again from the
    // template. Owner ids, targets and flags are then applied below, so a rebuild does not depend
    // on what the earlier chains held.
    if (!rig->set) rig->set = IkChainSet_Create(kCharIkRigTemplate, rig);
    else IkChainSet_Instantiate(t, rig->set, rig);
    ++rig->builds;
  }
  CharIkRig_BindChain(rig, c, kCharIkLeftLeg);
  CharIkRig_BindChain(rig, c, kCharIkRightLeg);
  const bool inVehicle = IkRigInVehicle(c->owner);
  ModelInstance* target = c->model;
  if (inVehicle) {
    if (ModelInstance* vm = IkRigVehicleModel(c->owner)) target = vm;
  } else {
    // On foot the right arm stays off from here on, because CharAnimCtrl_UpdateIkRig switches it
    // on only in a vehicle.
    CharIkRig_EnableChain(rig, kCharIkRightArm, false);
  }
  rig->armTarget[0] = rig->armTarget[1] = target;
  CharIkRig_SetTargetModel(rig, kCharIkLeftArm, target);
  CharIkRig_SetTargetModel(rig, kCharIkRightArm, target);
  if (IkChain* left = CharIkRig_FindChain(rig, kCharIkLeftArm)) {
    if (inVehicle) left->flags |= kIkChainFlag2000;
    else left->flags &= ~kIkChainFlag2000;
  }
  c->ikAttachWeight = 0.5f;
}

// Called with initial set from a reset, right after the build and before the rig is attached. The
// legs are settled first, then the arms, and last the bone that the left hand aims at.
void CharAnimCtrl_UpdateIkRig(CharAnimCtrl* c, bool initial) {
  CharIkRig* rig = c->ikRig;
  if (!rig || !c->model) return;
  Actor* o = c->owner;
  const uint32_t markers = AnimSet_CollectMarkers(&c->model->animSet);
  const bool prone = GameCharactersBodyState_Get()->Actor_Stance(o) == 1;
  const bool inVehicle = IkRigInVehicle(o);
  const bool legsOff = (GameCharactersBodyState_Get()->Actor_FlagBits(o) & (1u << 6)) || prone || inVehicle ||
                       GameCharactersBodyItems_Get()->Actor_CarryState(o) == 1 || (markers & kIkRigLegsOffMarker);
  // Without legsOff both legs are switched on in every call. With it, the initial call switches
  // them off, and a later call leaves both as they are.
  if (initial && legsOff) {
    CharIkRig_EnableChain(rig, kCharIkLeftLeg, false);
    CharIkRig_EnableChain(rig, kCharIkRightLeg, false);
  } else if (!legsOff) {
    const uint32_t move = GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(o)
                              ? GameCharactersBodyMoves_Get()->Actor_CurrentMoveId(o)
                              : 0;
    const bool flat = move == kIkRigFlatMoveA || move == kIkRigFlatMoveB;
    const uint32_t legs[2] = {kCharIkLeftLeg, kCharIkRightLeg};
    for (uint32_t key : legs) {
      CharIkRig_EnableChain(rig, key, true);
      if (IkChain* leg = CharIkRig_FindChain(rig, key)) {
        if (flat) leg->flags &= ~kIkChainBodyOffset;
        else leg->flags |= kIkChainBodyOffset;
      }
    }
  }
  const int32_t moveState = GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(o)
                                ? GameCharactersBodyMoves_Get()->Actor_CurrentMoveState(o)
                                : 0;
  // In a vehicle both arms are switched on, except in move state 21, which leaves them unchanged.
  // The return skips the grip search, so the target bone keeps its value. State 20 goes on to the
  // code for a character on foot, where it forces the left arm off.
  if (inVehicle && moveState != 20) {
    if (moveState != 21) {
      CharIkRig_EnableChain(rig, kCharIkLeftArm, true);
      CharIkRig_EnableChain(rig, kCharIkRightArm, true);
    }
    return;
  }
  bool armsOn = (markers & kIkRigArmsOnMarker) && moveState != 20;
  // The initial call can only switch the left arm off. If the marker asks for it, the arm stays as
  // the build left it, and the cell nodes are not told in this call.
  if (initial) {
    if (!armsOn) CharIkRig_EnableChain(rig, kCharIkLeftArm, false);
  } else {
    GameWeaponsHands* w = GameWeaponsHands_Get();
    // Each of these conditions overrules the marker, and also the cover case below, which is
    // reached only when none of them holds.
    if ((moveState >= 8 && moveState <= 10) || GameCharactersBodyItems_Get()->Actor_IsWeaponBusy(o) ||
        moveState == 20 || GameCharactersBodyItems_Get()->Actor_WeaponStateBlocksIk(o) || w->Item_SuppressesIk(o) ||
        prone) {
      armsOn = false;
    } else {
      // The locomotion layer's in-link fades a new layer in: while in cover
      // the hand stays on the weapon until it is fully in.
      const AnimBlendNode* layer = c->baseChildId ? AnimSet_FindBlendNode(&c->model->animSet, c->baseChildId) : nullptr;
      const BlendLink* link = layer ? layer->inLink : nullptr;
      const bool cover = GameCharactersBodyMoves_Get()->Actor_CoverCode(o) != 0 ||
                         GameCharactersBodyMoves_Get()->Actor_MoveDescriptorState(o) == 14 || moveState == 4 ||
                         moveState == 13;
      // Switches the arm on even without the marker. With cover and a link weight of 0.4 the arm
      // is on; once the weight is 1.0 the marker decides again.
      if (link && cover && link->Weight() != 1.0f) armsOn = true;
    }
    IkRigTellCells(c, armsOn);
    CharIkRig_EnableChain(rig, kCharIkLeftArm, armsOn);
  }
  const uint32_t grip = GameWeaponsHands_Get()->Item_GripBone(o);
  // Stays -1 when the item has no grip, the skeleton has no name hashes or no bone matches. The
  // first matching bone wins.
  int32_t bone = -1;
  const Skeleton* s = c->model->skeletons[0];
  if (grip && s && s->boneNameHashes)
    for (int32_t b = 0; b < s->boneCount; ++b)
      if (s->boneNameHashes[b] == grip) {
        bone = b;
        break;
      }
  rig->leftArmTargetBone = bone;
  CharIkRig_SetTargetBone(rig, kCharIkLeftArm, bone);
}
