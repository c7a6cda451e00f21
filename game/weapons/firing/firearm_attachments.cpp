// A firearm's models on its owner body beyond the weapon's own attachment:
// the presentation made when it joins a body's slot, the clip, round and
// scope attachments, the drop record kept when the model comes off, the
// clip moving between the weapon and the hand during a reload, and the
// clips and spent cases handed to the weapon's ejectors.
#include <cmath>

#include "animation/model/model_instance.h"
#include "entity/objects/child_object_table.h"
#include "foundation/math/cone.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/weapons/firing/casing_ejector.h"
#include "game/weapons/firing/firearm_handling.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_def.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kFirearmAttachLoaded = 3551;  // told to a new attachment, as for the weapon's own
constexpr uint32_t kFirearmThrownType = 5;
constexpr uint32_t kFirearmPresentationDrawn = 2;
// About 20 degrees in radians, the angle given for the cone in which a spent case's direction is
// picked around the case bone's first axis.
constexpr float kFirearmCaseCone = 0.34906584f;
// Serves three purposes: the fixed speed of a spent case, the upper limit on a dropped clip's
// speed, and the upward speed of a clip whose motion can't be measured.
constexpr float kFirearmEjectSpeed = 2.0f;

ChildObjectTable* FirearmTable(const Firearm* f) { return WeaponItem_AttachmentTable(f); }
bool FirearmHasBody(const Firearm* f) { return f->slot && f->slot->holder && f->slot->holder->ownerBody; }

// Takes a child out of view, as for the round of an empty weapon. A key of 0 means the weapon has
// no such attachment and is skipped, so callers pass their keys unchecked.
void FirearmChildOp3(ChildObjectTable* t, uint32_t key) {
  if (key) ChildObjectTable_Invoke(t, key);
}
void FirearmChildAttach(ChildObjectTable* t, uint32_t key) {
  if (key) ChildObjectTable_Reattach(t, key);
}

// The key that travels to the hand: a thrown weapon's round, else the clip.
uint32_t FirearmHandKey(const Firearm* f) {
  return f->weaponType == int32_t(kFirearmThrownType) ? f->props.roundAttachment : f->props.clipAttachment;
}

// A bone of 0 fails here without asking the host and leaves both outputs as they were. The flag
// picks the model searched: the weapon's own, or null for the bones of the owner, such as the
// hand.
bool FirearmBone(Firearm* f, bool weaponModel, uint32_t bone, Vec3* pos, Matrix3* rot) {
  return bone && WeaponFxHost_Get()->BoneTransform(f, weaponModel ? f->GetWeaponModel() : nullptr, bone, pos, rot);
}
}  // namespace

// ---- joining and leaving the body -----------------------------------------------------

void Firearm::OnAddedToSlot() {
  WeaponBase::OnAddedToSlot();
  // Tested after the base call, so a firearm that joins a slot whose holder has no body gets no
  // presentation.
  if (!FirearmHasBody(this)) return;
  CreateFx();
  if (fx) WeaponFx_OnEvent(static_cast<WeaponFx*>(fx), kFirearmPresentationDrawn);
}

// Null at the first link that is missing: attachment key, table, child or mesh. The type id is
// compared before the cast because static_cast itself checks nothing at run time.
void* Firearm::GetWeaponModel() {
  ChildObjectTable* t = attachment ? FirearmTable(this) : nullptr;
  ChildObject* c = t ? ChildObjectTable_Find(t, attachment) : nullptr;
  ObjectModel* m = c ? c->mesh : nullptr;
  return m && m->ModelTypeId() == ModelInstance::kModelInstanceTypeId ? static_cast<ModelInstance*>(m) : nullptr;
}

void Firearm::AttachModel(uint32_t bpClass) {
  WeaponBase::AttachModel(bpClass);
  ChildObjectTable* t = FirearmTable(this);
  if (!t) return;
  // The order matters below, where index 1 has to be the round.
  const uint32_t keys[3] = {props.clipAttachment, props.roundAttachment, props.scopeAttachment};
  for (uint32_t k = 0; k < 3; ++k) {
    const AttribSet* entry = keys[k] ? Blueprint_FindProperty(bpClass, keys[k]) : nullptr;
    // A zero key, a blueprint without that property or a refused AddChild skips just this
    // attachment; the others are still tried.
    if (!entry || t->AddChild(entry, keys[k], 0, 0) == 0) continue;
    ChildObjectTable_SetValue(t, keys[k], kFirearmAttachLoaded);
    // An empty weapon shows no round.
    if (k == 1 && clipRounds == 0) FirearmChildOp3(t, keys[k]);
  }
  // Done while the blueprint class is at hand, since the clip ejector takes its model from the
  // clip's entry there.
  Firearm_BuildEjectors(this, bpClass);
  // The presentation learns the weapon's model.
  if (fx) static_cast<WeaponFx*>(fx)->model = GetWeaponModel();
}

uint32_t Firearm_CaseEjectorCapacity(const Firearm* f) {
  const WeaponHolder* h = f->slot ? f->slot->holder : nullptr;
  // This kind of owner gets a fixed capacity; neither clip size nor rate of fire is looked at.
  if (h && WeaponHolder_OwnerQueryB(h)) return kFirearmOwnerBCases;
  // min(10, the clip, the whole part of 5 x the rate of fire); a rate of 0
  // (or none a number) gives no case ejector at all.
  const float byRate = kFirearmCasesPerRate * f->props.rateOfFire;
  // The limit is compared as a float before the cast, because converting a value too large for
  // uint32_t is undefined. Example: a rate of 1.5 gives 7.5 and so 7 cases, and a clip of 6 then
  // lowers that to 6.
  uint32_t n = byRate >= float(kFirearmMaxCases) ? kFirearmMaxCases : (byRate > 0.0f ? uint32_t(byRate) : 0u);
  if (f->clipCapacity < int32_t(n)) n = f->clipCapacity > 0 ? uint32_t(f->clipCapacity) : 0u;
  return n;
}

// Each ejector is built only while its pointer is null, so a repeated call keeps the existing
// ones. Without an owner body neither is made.
void Firearm_BuildEjectors(Firearm* f, uint32_t bpClass) {
  WeaponHolder* h = f->slot ? f->slot->holder : nullptr;
  if (!h || !h->ownerBody) return;
  if (!f->caseEjector && h->definitions) {
    if (const WeaponDef* def = WeaponDefTable_Find(h->definitions, f->AmmunitionKey())) {
      const uint32_t model = def->caseModel ? def->caseModel : kFirearmDefaultCaseModel;
      f->caseEjector = CasingEjector_Create(model, Firearm_CaseEjectorCapacity(f), h->ownerId, true);
      if (f->caseEjector) f->caseEjector->impactSound = kFirearmCaseSound;
    }
  }
  // The clip ejector holds a single object, modelled on the "Skin" hash of the clip's blueprint
  // entry. A clip without that entry or hash gets no ejector, and EjectObject then answers false
  // for it.
  if (!f->clipEjector && f->props.clipAttachment) {
    const AttribSet* clip = Blueprint_FindProperty(bpClass, f->props.clipAttachment);
    static const uint32_t kSkin = NameHash_Compute("Skin");
    if (const uint32_t skin = clip ? AttribSet_GetHash(clip, kSkin, 0) : 0) {
      f->clipEjector = CasingEjector_Create(skin, 1, h->ownerId, false);
      f->clipEjector->lifetime = kFirearmClipLifetime;
    }
  }
}

// The firearm owns both ejectors. Deleting null does nothing, and clearing the pointers lets
// IsEjecting answer false and Firearm_BuildEjectors make new ones later.
void Firearm_DeleteEjectors(Firearm* f) {
  delete f->caseEjector;
  delete f->clipEjector;
  f->caseEjector = f->clipEjector = nullptr;
}

bool Firearm::IsEjecting() {
  return (caseEjector && caseEjector->anyAlive) || (clipEjector && clipEjector->anyAlive);
}

void Firearm::UpdateEjectors() {
  const float dt = WeaponItems_FrameDelta();
  CasingEjector_Update(caseEjector, dt);
  CasingEjector_Update(clipEjector, dt);
}

// The presentation host's throw: into the firearm's own ejector of the kind.
bool WeaponFxHost::EjectObject(Firearm* weapon, uint32_t kind, const Vec3& position, const Matrix3& rot,
                               const Vec3& velocity) {
  // Any kind other than the clip goes to the case ejector. True means only that an ejector existed
  // and was asked to spawn.
  CasingEjector* e = !weapon ? nullptr : (kind == kFirearmEjectClip ? weapon->clipEjector : weapon->caseEjector);
  if (!e) return false;
  CasingEjector_Spawn(e, position, rot, velocity);
  return true;
}

// The order counts: the drop record needs the attachment table to name the bone, so it is taken
// before the children are deleted and before the base class detaches the weapon's own model.
void Firearm::DetachModel() {
  WeaponHolder* h = slot ? slot->holder : nullptr;
  ChildObjectTable* t = FirearmTable(this);
  if (h && h->ownerBody && t) {
    // The drop record: where the weapon's attach bone is and how it moves,
    // read when the weapon is turned into a pickup.
    const uint32_t bone = attachment ? ChildObjectTable_GetBone(t, attachment) : 0;
    Vec3 pos{0, 0, 0}, velocity{0, 0, 0};
    Matrix3 rot = Matrix3_Identity();
    // Without an attach bone, or when it isn't found, the holder keeps whatever record it had. The
    // velocity starts at zero because the result of BoneVelocity isn't checked.
    if (FirearmBone(this, false, bone, &pos, &rot)) {
      WeaponFxHost_Get()->BoneVelocity(this, nullptr, bone, &velocity);
      h->checkpointWord = id;
      h->pointA = pos;
      h->pointB = velocity;
      h->basis = rot;
    }
  }
  if (t) {
    const uint32_t keys[3] = {props.clipAttachment, props.roundAttachment, props.scopeAttachment};
    for (uint32_t key : keys)
      if (key) ChildObjectTable_Delete(t, key);
  }
  Firearm_DeleteEjectors(this);
  if (WeaponFx* p = static_cast<WeaponFx*>(fx)) {
    // The presentation lets go of the weapon's model before it is destroyed, and the pointer is
    // cleared so that later tests of fx see none.
    p->model = nullptr;
    WeaponFx_Destroy(p);
    fx = nullptr;
  }
  reloadFlags &= ~kFirearmClipInHand;
  WeaponBase::DetachModel();
}

void Firearm::Detach() {
  if (ChildObjectTable* t = FirearmTable(this)) {
    ChildObject* clip = props.clipAttachment ? ChildObjectTable_Find(t, props.clipAttachment) : nullptr;
    // A clip sitting on the hand bone means the weapon comes off in the middle of a reload. The
    // attached clip is removed and a thrown one starts from the hand in its place.
    if (clip && clip->IsActive() && clip->boneHash == kFirearmHandBone) {
      clip->Detach();
      Firearm_EjectClip(this, true);
    }
    ChildObject* round = props.roundAttachment ? ChildObjectTable_Find(t, props.roundAttachment) : nullptr;
    if (round && round->IsActive()) round->Detach();
  }
  WeaponItem::Detach();
}

void Firearm::ShowAttachments(bool visible) {
  ChildObjectTable* t = FirearmTable(this);
  // Only the call to show does work here; hiding returns at once.
  if (!visible || !t) return;
  // Back at the marker point (nothing when it sits there already); a clip
  // that refuses the move is hidden.
  if (props.clipAttachment && clipMarkerBone && ChildObjectTable_Find(t, props.clipAttachment) &&
      !ChildObjectTable_MoveChildToBone(t, props.clipAttachment, clipMarkerBone))
    FirearmChildOp3(t, props.clipAttachment);
  // A thrown weapon's round goes back to the bone saved when it moved to the hand, and is then
  // hidden there.
  if (weaponType == int32_t(kFirearmThrownType) && props.roundAttachment && roundSavedBone) {
    ChildObjectTable_MoveChildToBone(t, props.roundAttachment, roundSavedBone);
    FirearmChildOp3(t, props.roundAttachment);
  }
}

// ---- the clip and the cases ----------------------------------------------------------

Vec3 Firearm_ClipLaunchVelocity(const Vec3& bone, const Vec3& sample, float dt) {
  // The bone's movement since the last sample, divided by the frame time and capped in length.
  // Moving 0.05 in 0.02 s gives 2.5, scaled by 0.8 to 2; moving 0.01 gives 0.5 and is kept.
  const Vec3 moved = Vec3_Sub(bone, sample);
  // The negated comparison also catches a NaN length. A jump of 1 or more is taken as no usable
  // sample, and the clip then goes straight up.
  if (dt == 0.0f || !std::isfinite(dt) || !(Vec3_Length(moved) < 1.0f)) return Vec3{0, kFirearmEjectSpeed, 0};
  Vec3 v = Vec3_Scale(moved, 1.0f / dt);
  const float speed = Vec3_Length(v);
  if (speed > kFirearmEjectSpeed) v = Vec3_Scale(v, kFirearmEjectSpeed / speed);
  return v;
}

void Firearm_EjectClip(Firearm* f, bool fromHand) {
  WeaponHolder* h = f->slot ? f->slot->holder : nullptr;
  if (!h || !h->actor) return;
  Vec3 pos{0, 0, 0};
  Matrix3 rot = Matrix3_Identity();
  const bool found = fromHand ? FirearmBone(f, false, kFirearmHandBone, &pos, &rot)
                              : FirearmBone(f, true, f->clipMarkerBone, &pos, &rot);
  if (!found) return;
  // Records that the clip left from the hand, so that the next clip-to-hand event puts the
  // attachments back instead of moving them. Set only once the hand bone has been found.
  if (fromHand) f->reloadFlags |= kFirearmClipInHand;
  const Vec3 velocity =
      Firearm_ClipLaunchVelocity(pos, fromHand ? f->handSample : f->markerSample, WeaponItems_FrameDelta());
  WeaponFxHost_Get()->EjectObject(f, kFirearmEjectClip, pos, rot, velocity);
}

// Handles the reload's animation events in a fixed order: clip out, clip to hand, clip back.
// Several arriving in one frame therefore still run in that sequence.
void Firearm_UpdateReloadClip(Firearm* f, float dt) {
  ChildObjectTable* t = FirearmTable(f);
  if (!f->fx || !t) return;
  uint32_t words[2] = {0, 0};
  WeaponFxHost_Get()->ModelAnimEvents(f, f->GetWeaponModel(), words);
  const uint32_t events = words[0] | words[1];
  if (events & kFirearmEventClipOut) {
    FirearmChildOp3(t, f->props.clipAttachment);
    FirearmChildOp3(t, f->props.roundAttachment);
    // The first event word means the clip leaves from the hand; an event in the second word alone
    // means it leaves from the weapon's marker bone.
    Firearm_EjectClip(f, (words[0] & kFirearmEventClipOut) != 0);
  }
  // Sampled after the ejection above, which therefore measures against the previous frame's
  // positions. Sampling earlier would make the movement zero. A frame of no length keeps the old
  // samples.
  if (dt != 0.0f) {
    Vec3 p;
    Matrix3 r;
    if (FirearmBone(f, false, kFirearmHandBone, &p, &r)) f->handSample = p;
    if (FirearmBone(f, true, f->clipMarkerBone, &p, &r)) f->markerSample = p;
  }
  const bool thrown = f->weaponType == int32_t(kFirearmThrownType);
  if (events & kFirearmEventClipToHand) {
    if (f->reloadFlags & kFirearmClipInHand) {
      FirearmChildAttach(t, f->props.clipAttachment);
      FirearmChildAttach(t, f->props.roundAttachment);
    } else if (thrown) {
      if (f->props.roundAttachment) {
        // The bone has to be read before the move, as it is the place that the clip-back event and
        // ShowAttachments return the round to.
        f->roundSavedBone = ChildObjectTable_GetBone(t, f->props.roundAttachment);
        ChildObjectTable_MoveChildToBone(t, f->props.roundAttachment, kFirearmHandBone);
        FirearmChildAttach(t, f->props.roundAttachment);
      }
    } else if (f->props.clipAttachment) {
      ChildObjectTable_MoveChildToBone(t, f->props.clipAttachment, kFirearmHandBone);
    }
  }
  if (events & kFirearmEventClipBack) {
    const uint32_t key = FirearmHandKey(f);
    const uint32_t bone = thrown ? f->roundSavedBone : f->clipMarkerBone;
    if (key && bone) ChildObjectTable_MoveChildToBone(t, key, bone);
    // Cleared even when nothing could be moved, so the next reload starts without the mark.
    f->reloadFlags &= ~kFirearmClipInHand;
  }
}

// Returns true when a case event was taken, even if no case could be thrown for want of a body or
// bone. A weapon that isn't full auto needs the pending flag, which the event clears; a full auto
// one reacts to each event.
bool Firearm_UpdateSpentCases(Firearm* f) {
  if (!f->fx || !((f->reloadFlags & kFirearmCasesPending) || Weapon_IsFullAuto(f))) return false;
  uint32_t words[2] = {0, 0};
  WeaponFxHost_Get()->ModelAnimEvents(f, f->GetWeaponModel(), words);
  if (!(words[0] & kFirearmEventCase)) return false;
  f->reloadFlags &= ~kFirearmCasesPending;
  Vec3 pos;
  Matrix3 rot;
  if (!FirearmHasBody(f) || !FirearmBone(f, true, kFirearmCaseBone, &pos, &rot)) return true;
  Vec3 direction{1, 0, 0};
  // The bone's first column is the throwing axis. The random direction varies around it while the
  // speed stays fixed.
  Vec3_RandomInCone(Vec3_Normalized(Matrix3_Column(rot, 0)), &direction, kFirearmCaseCone);
  WeaponFxHost_Get()->EjectObject(f, kFirearmEjectCase, pos, rot, Vec3_Scale(direction, kFirearmEjectSpeed));
  return true;
}
