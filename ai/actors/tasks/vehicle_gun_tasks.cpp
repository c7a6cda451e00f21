/*
 * Lays and fires an AI vehicle's guns and starts its driving. On each update a gun task reads its
 * bones, picks a point to shoot at (a forced marker first, then the targeting's record), hands the
 * aim to the vehicle service and asks a weapon slot to fire once the bone points closely enough at
 * it. The id 999 stands for no vehicle or no target and ends the work early. The free functions
 * keep no state: the waiting flag and pause live in the task and are passed by pointer, so each
 * task paces its own shots.
 */
#include "ai/actors/tasks/vehicle_gun_tasks.h"

#include <cmath>

#include "ai/actors/brains/ai_actor_trace.h"
#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/brains/ai_vehicle_tasks.h"
#include "ai/actors/movement/tank_move_task.h"
#include "ai/actors/movement/vehicle_move_task.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "ai/behaviour/core/bt_messages.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "animation/services/shoot_at_view.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "entity/core/entity_core.h"
#include "entity/engine_classes/nodes/node.h"
#include "entity/objects/game_object.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "network/base/net_message.h"

namespace {

constexpr uint32_t kCharacterClass = 32769;
// This limit and the next are squared distances between unit vectors, not angles: 0.002 is a chord
// of about 0.045, some 2.6 degrees, and 0.02 a chord of about 0.141, some 8 degrees.
constexpr float kAlignedLimit = 0.002f;
constexpr float kOnTargetLimit = 0.02f;
constexpr float kGunPi = 3.14159265f;
constexpr uint32_t kItemIdle = 3;
// The firing sequence runs from idle through states 4 to 6 (the round
// leaves in 6) to 7, the recovery.
constexpr uint32_t kItemRecovering = 7;

// Rounding can carry the dot product of two unit vectors just past 1, where acos gives NaN; the
// clamp keeps the yaw a number.
float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

// Drops the height before normalizing, so two directions compare by heading alone.
Vec3 Flat(const Vec3& v) { return Vec3_Normalized(Vec3{v.x, 0.0f, v.z}); }

// A bone of the vehicle's model: its position, forward (third column),
// second and first axes.
bool Bone(uint32_t vehicleId, uint32_t bone, Vec3* at, Vec3* forward, Vec3* second, Vec3* first) {
  Matrix3 rotation;
  // On failure the axes are not written, so the caller's earlier ones stay.
  if (!GameObject_GetBoneTransform(GameEntityBodyRegistry_Find(vehicleId), bone, at, &rotation, true)) return false;
  *forward = Matrix3_Column(rotation, 2);
  if (second) *second = Matrix3_Column(rotation, 1);
  if (first) *first = Matrix3_Column(rotation, 0);
  return true;
}

uint32_t VehicleIdOf(AIVehicleBrain* brain) {
  Entity* v = brain ? brain->Vehicle() : nullptr;
  return v ? v->guid : 999u;
}

// An item of the vehicle's slot; idle when its item state and action code
// are both 3.
bool SlotItem(uint32_t vehicleId, uint32_t slot, WeaponHolder** holder, uint32_t* item) {
  *holder = VehicleService_Get()->Vehicle_WeaponHolder(vehicleId);
  *item = *holder ? GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(*holder, slot) : 0;
  // Item 0 covers both a vehicle without a weapon holder and an empty slot; callers may use holder
  // and item only after true.
  return *item != 0;
}

// The state sits in bits 4 to 7 and the action code in bits 17 to 20. A word of 0x60030 gives 3
// for both and counts as idle; 0x60040 has state 4 and does not.
bool ItemIdle(WeaponHolder* holder, uint32_t item) {
  const uint32_t word = GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, item);
  return ((word >> 4) & 0xFu) == kItemIdle && ((word >> 17) & 0xFu) == kItemIdle;
}

void FireSlot(WeaponHolder* holder, uint32_t item) {
  GameWeaponsItemControl_Get()->WeaponItem_RequestAction(holder, item, 3, 0);
}

// No pause applies here: the idle test alone paces this slot, so it may be called every frame.
void FireCoaxial(uint32_t vehicleId) {
  WeaponHolder* holder = nullptr;
  uint32_t item = 0;
  if (SlotItem(vehicleId, kVehicleCoaxialSlot, &holder, &item) && ItemIdle(holder, item)) FireSlot(holder, item);
}

// Where a target entity is for the guns: a character at what the record
// knows (or, for the machine gun, its body target), a tank at its aim
// point, another entity at its position; false (the point kept) without one.
bool TargetPoint(const AIKnownTarget* memory, bool bodyTarget, Vec3* out) {
  if (Character* c = CharacterRegistry_Find(memory->entityId)) {
    if (bodyTarget) Character_GetBodyTargetPosition(c, out, true);
    else *out = memory->knownPos;
    return true;
  }
  GameEntity* e = GameEntityRegistry_Find(memory->entityId);
  if (!e) return false;
  // A tank without an aim point falls through to its plain position.
  if (e->classId == kVehicleClassTank && VehicleService_Get()->Tank_GetAimPoint(e->guid, out)) return true;
  *out = e->GetWorldPosition();
  return true;
}

// Whether the unit vectors of a and b differ by less than the limit.
bool Close(const Vec3& a, const Vec3& b, float limit) { return Vec3_DistanceSq(a, b) < limit; }

}  // namespace

bool VehicleGun_ForcedMarker(uint32_t markerId, Vec3* position) {
  Entity* p = markerId != 999 ? ShootAtRegistry_Find(markerId) : nullptr;
  // The class test has to stay ahead of the cast below, which reads a position that belongs to
  // Node. The caller's position is written only on success.
  if (!p || !p->IsA(kNodeClassId)) return false;
  ShootAtView view;
  GameEntitiesAiMarkup_Get()->ShootAt_Find(markerId, &view);
  if (view.hasTarget || view.targetsPlayer) return false;
  const Node* node = static_cast<Node*>(p);
  *position = Vec3{node->position[0], node->position[1], node->position[2]};
  return true;
}

AIKnownTarget* VehicleGun_CurrentTarget(AIVehicleBrain* brain) {
  AIVehicleTargeting* t = brain ? brain->targeting : nullptr;
  if (!t) return nullptr;
  return t->GetMarkerATarget() ? t->GetMarkerATarget() : t->GetPassengerTarget();
}

AIKnownTarget* VehicleGun_MachineGunTarget(AIVehicleBrain* brain) {
  AIVehicleTargeting* t = brain ? brain->targeting : nullptr;
  return t ? t->GetMarkerBTarget() : nullptr;
}

// The pause runs down only in calls that find the item idle, so a caller that calls only while on
// target also pauses only then. With waiting and pause both at zero, as in a new task, the first
// call on an idle gun fires at once. After a request the pause stays at or below zero, so the
// request repeats until the item leaves idle.
bool VehicleGun_FireMain(AIVehicleBrain* brain, uint32_t vehicleId, uint8_t* waiting, float* pause) {
  WeaponHolder* holder = nullptr;
  uint32_t item = 0;
  if (!SlotItem(vehicleId, kVehicleMainSlot, &holder, &item)) return false;
  if (!ItemIdle(holder, item)) {
    *waiting = 1;
    return false;
  }
  // The pause is drawn once, on the first idle call after a busy one. With limits 1 and 3 and a
  // random value of 0.5 it is 1 + 0.5 * 2 = 2 seconds. Without a brain both limits are 0 and the
  // gun fires as soon as it is idle.
  if (*waiting) {
    const float lo = brain ? brain->minFirePause : 0.0f, hi = brain ? brain->maxFirePause : 0.0f;
    *pause = lo + Random_StepFloat01(Random_Global()) * (hi - lo);
    *waiting = 0;
  }
  *pause -= FrameClock_Get().frameDelta;
  if (*pause > 0.0f) return false;
  FireSlot(holder, item);
  return true;
}

int32_t VehicleGun_MainRounds(uint32_t vehicleId) {
  WeaponHolder* holder = nullptr;
  uint32_t item = 0;
  if (!SlotItem(vehicleId, kVehicleMainSlot, &holder, &item)) return -1;
  return GameWeaponsItemControl_Get()->Firearm_GetLoadedRounds(holder, item);
}

bool VehicleGun_ShellPending(uint32_t vehicleId, int32_t roundsAtRequest) {
  WeaponHolder* holder = nullptr;
  uint32_t item = 0;
  if (!SlotItem(vehicleId, kVehicleMainSlot, &holder, &item)) return false;
  const uint32_t state = (GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, item) >> 4) & 0xFu;
  // Only states 4, 5 and 6 can hold a pending shell. With 5 rounds at the request, state 5 with 5
  // rounds is pending; state 6 with 4 rounds is not.
  if (state <= kItemIdle || state >= kItemRecovering) return false;
  // The round leaves in state 6, which the gun holds for a moment after:
  // once the clip has lost it, the shell is gone.
  return GameWeaponsItemControl_Get()->Firearm_GetLoadedRounds(holder, item) == roundsAtRequest;
}

// ---- the main and second guns ------------------------------------------------------

bool BTVehicleGunNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  const uint32_t bound = in.U32();
  if (!in.ok || version > kVehicleGunStreamVersion || bound != 0) return false;
  if (!BTNode_LoadBound(this, reader)) return false;
  // Older streams end after the bound state, so aimOnly keeps the value it had.
  if (version < 2) return true;
  const uint8_t flag = in.U8();
  if (version == 2) in.U8();
  // Tested before the assignment, so a stream that ends early leaves aimOnly unchanged.
  if (!in.ok) return false;
  aimOnly = flag ? 1 : 0;
  return true;
}

// The order must match Load: version, a zero that Load insists on, the bound state, then the flag.
// A change of layout needs a new version number and a branch in Load.
void BTVehicleGunNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kVehicleGunStreamVersion);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  ChunkWriter_WriteU8(w, aimOnly);
}

// True says only that there is a vehicle; the bone reads are not reported.
bool BTVehicleGunNode::Refresh() {
  vehicleId = VehicleIdOf(brain);
  if (vehicleId == 999) return false;
  Bone(vehicleId, kVehicleBarrelBone, &barrel, &barrelForward, &barrelSecond, nullptr);
  Bone(vehicleId, kVehicleTurretBone, &turret, &turretForward, nullptr, &turretAxis);
  return true;
}

bool BTVehicleGunNode::Start() {
  flags |= kBTNodeActive;
  vehicleId = VehicleIdOf(brain);
  BTDefNode* d = GetDefinition();
  // The definition is cast only when its type matches this node's; otherwise aimOnly keeps its
  // value.
  if (d && d->IsA(type)) aimOnly = static_cast<BTVehicleGunDef*>(d)->flagA;
  hasTarget = announced = 0;
  // The first record aims where the turret already points, so no stale direction is sent before a
  // target is found. Start succeeds without a vehicle too, because Update looks for it again.
  if (vehicleId != 999 && Bone(vehicleId, kVehicleTurretBone, &turret, &turretForward, nullptr, &turretAxis)) {
    record.aimDirection = turretForward;
    WriteRecord();
  }
  return true;
}

bool BTVehicleGunNode::Acquire() {
  if (brain && VehicleGun_ForcedMarker(brain->markerIdA, &target)) {
    // The direction runs from the turret to the target and is not normalized.
    record.aimDirection = Vec3_Sub(target, turret);
    return true;
  }
  const AIKnownTarget* memory = VehicleGun_CurrentTarget(brain);
  if (!memory || memory->entityId == 999 || memory->kind != 1) return false;
  // When the entity is gone, target keeps its last point and the aim goes on there.
  TargetPoint(memory, false, &target);
  record.aimDirection = Vec3_Sub(target, turret);
  return true;
}

// Works out the turn still needed, from 0 with the target straight ahead through 0.5 at a right
// angle to 1 directly behind. acos loses the side, so sideFlag carries it: 1 when the target lies
// on the negative side of turretAxis. Only the yaw fields change; aimDirection stays as Acquire
// left it.
void BTVehicleGunNode::Aim() {
  const Vec3 to = Vec3_Sub(target, turret);
  yawFraction = std::acos(Clamp1(Vec3_Dot(Flat(turretForward), Flat(to)))) / kGunPi;
  record.yawFraction = yawFraction;
  record.sideFlag = Vec3_Dot(turretAxis, turret) - Vec3_Dot(turretAxis, target) > 0.0f ? 1 : 0;
}

void BTVehicleGunNode::AimForward() {
  record.yawFraction = 0.0f;
  record.sideFlag = 1;
  record.aimDirection = turretForward;
}

// Compares headings only, with the wanted one taken from the turret, so a barrel at the wrong
// height can still pass. OnTarget adds the height.
bool BTVehicleGunNode::Aligned() {
  return Close(Flat(barrelForward), Flat(Vec3_Sub(target, turret)), kAlignedLimit);
}

// Tests the full direction from the barrel, first to the target point and then, for a character,
// to the eyes. Either is enough, so a character whose known position is off the line can still be
// shot at.
bool BTVehicleGunNode::OnTarget() {
  const Vec3 forward = Vec3_Normalized(barrelForward);
  if (Close(forward, Vec3_Normalized(Vec3_Sub(target, barrel)), kOnTargetLimit)) return true;
  Vec3 forced;
  // A forced marker has no eyes to try: only its own point counts, whatever the targeting holds.
  if (brain && VehicleGun_ForcedMarker(brain->markerIdA, &forced)) return false;
  const AIKnownTarget* memory = VehicleGun_CurrentTarget(brain);
  if (!memory || memory->kind != 1 || AITargetFilter_Excludes(brain->targeting, memory->entityId)) return false;
  Character* c = CharacterRegistry_Find(memory->entityId);
  if (!c) return false;
  Vec3 eyes;
  Character_GetEyesPosition(c, &eyes, true);
  return Close(forward, Vec3_Normalized(Vec3_Sub(eyes, barrel)), kOnTargetLimit);
}

void BTVehicleGunNode::Fire() {
  if (vehicleId == 999) return;
  FireCoaxial(vehicleId);
  // Read before the request, since VehicleGun_ShellPending later compares the clip with the count
  // from before the shot.
  const int32_t rounds = type == kVehicleMainGunTask ? VehicleGun_MainRounds(vehicleId) : -1;
  // The type test comes first, so the second gun never touches the main slot.
  if (type == kVehicleMainGunTask && VehicleGun_FireMain(brain, vehicleId, &waitingForIdle, &pauseTimer)) {
    shellPending = 1;
    shellRounds = rounds;
    holdTraced = 0;
    AIActorTrace_MainGun(vehicleId, target, false);
  }
}

void BTVehicleGunNode::WriteRecord() {
  if (vehicleId != 999)
    VehicleService_Get()->Vehicle_SetGunRecord(vehicleId, type == kVehicleMainGunTask ? 0 : 1, record);
}

void BTVehicleGunNode::Update(float /*dt*/) {
  AIVehicleTargeting* t = brain ? brain->targeting : nullptr;
  // A changed marker A target may be announced anew; the flag is used up here so that it resets
  // announced once.
  if (announced && t && t->markerATargetChanged) announced = t->markerATargetChanged = 0;
  if (!Refresh()) return;
  // A shell asked for leaves some frames later, when the cannon's firing
  // sequence reaches it: until then the gun stays laid on the point it was
  // asked at, even when the target is lost meanwhile.
  if (shellPending && VehicleGun_ShellPending(vehicleId, shellRounds)) {
    const AIKnownTarget* current = VehicleGun_CurrentTarget(brain);
    const bool lost = !current || current->entityId == 999;
    if (!holdTraced && lost) {
      AIActorTrace_MainGun(vehicleId, target, true);
      holdTraced = 1;
    }
    // The coaxial gun, laid with it, fires whenever it is idle while the
    // target it was laid on is still there.
    if (!lost && OnTarget()) FireCoaxial(vehicleId);
    // Aim runs without Acquire: the target point stays fixed while the yaw is worked out again
    // from the turret as it now stands.
    Aim();
    record.barrelForward = barrelForward;
    WriteRecord();
    return;
  }
  shellPending = 0;
  // In this mode the update lays the gun but does not fire; only a message does.
  if (aimOnly) {
    hasTarget = Acquire() ? 1 : 0;
    if (hasTarget) Aim();
    else AimForward();
  } else {
    const AIKnownTarget* current = VehicleGun_CurrentTarget(brain);
    Vec3 forced;
    const bool marked = brain && VehicleGun_ForcedMarker(brain->markerIdA, &forced);
    if (marked || (current && current->entityId != 999)) {
      hasTarget = Acquire() ? 1 : 0;
      if (hasTarget) {
        Aim();
        // Aligned holds the heading to the tight limit and OnTarget the whole direction to the
        // looser one. Both are needed to fire.
        if (Aligned() && OnTarget()) Fire();
      }
    } else {
      hasTarget = 0;
      AimForward();
    }
  }
  record.barrelForward = barrelForward;
  WriteRecord();
  // Announces once per target. The brain needs no null test here, because Refresh has already
  // returned false without one.
  if (hasTarget && !announced && Aligned() && OnTarget()) {
    if (Entity* v = brain->Vehicle()) Entity_FireEventLinks(v, kVehicleGunAnnounceEvent);
    announced = 1;
    if (t) t->markerATargetChanged = 0;
  }
}

// The order to fire skips the aim tests, but the main gun still keeps its idle and pause rule.
bool BTVehicleGunNode::HandleMessage(NetMessage* m) {
  if (!m || m->type != kVehicleGunFireMessage) return false;
  if (!BTMessage_Accept(m, vehicleId, true, "vehicle gun")) return false;
  // A message can arrive before any update has found the vehicle.
  if (vehicleId == 999) Refresh();
  Fire();
  return true;
}

// ---- the machine gun ------------------------------------------------------------------

bool BTVehicleMachineGunNode::Refresh() {
  vehicleId = VehicleIdOf(brain);
  if (vehicleId == 999) return false;
  Bone(vehicleId, kVehicleMachineGunBone, &gun, &gunForward, &gunSecond, &gunAxis);
  Bone(vehicleId, kVehicleMountBone, &mount, &mountForward, nullptr, &mountAxis);
  return true;
}

bool BTVehicleMachineGunNode::Start() {
  flags |= kBTNodeActive;
  vehicleId = VehicleIdOf(brain);
  // Rests the aim on the mount's own forward, so the gun holds still until a target comes.
  if (vehicleId != 999 && Bone(vehicleId, kVehicleMountBone, &mount, &mountForward, nullptr, &mountAxis))
    VehicleService_Get()->Vehicle_SetMachineGunAim(vehicleId, mountForward);
  return true;
}

bool BTVehicleMachineGunNode::Acquire() {
  if (brain && VehicleGun_ForcedMarker(brain->markerIdB, &target)) return true;
  const AIKnownTarget* memory = VehicleGun_MachineGunTarget(brain);
  if (!memory || memory->kind != 1) return false;
  // Without an entity the gun aims at a point one unit ahead of its mount, which is straight on.
  if (!TargetPoint(memory, true, &target)) target = Vec3_Add(mount, mountForward);
  return true;
}

void BTVehicleMachineGunNode::Update(float /*dt*/) {
  if (!Refresh()) return;
  const AIKnownTarget* memory = VehicleGun_MachineGunTarget(brain);
  if (!memory || memory->entityId == 999) return;
  VehicleService* vehicles = VehicleService_Get();
  // With no marker set, a target that is gone or out of sight sends the gun back to rest and ends
  // the update before any shot.
  if (brain->markerIdB == 999 &&
      (!Entity_FindByGuid(memory->entityId) || !brain->targeting->TargetVisible(memory->entityId))) {
    target = Vec3_Add(gun, gunForward);
    vehicles->Vehicle_SetMachineGunAim(vehicleId, mountForward);
    return;
  }
  if (!Acquire()) return;
  // The aim is measured from the mount, which turns, but the test below from the gun bone, where
  // the line of fire starts.
  vehicles->Vehicle_SetMachineGunAim(vehicleId, Vec3_Sub(target, mount));
  if (Close(Vec3_Normalized(gunForward), Vec3_Normalized(Vec3_Sub(target, gun)), kOnTargetLimit))
    VehicleGun_FireMain(brain, vehicleId, &waitingForIdle, &pauseTimer);
}

// ---- 1018 -------------------------------------------------------------------------------

bool BTVehicleDriveNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  // Without a matching definition the drive flag defaults to 1.
  const uint8_t value = d->IsA(kVehicleDriveTask) ? static_cast<BTVehicleDriveDef*>(d)->flag : 1;
  // A child left from an earlier start is dropped first, so one drive task
  // runs at a time.
  BTNode_RemoveChild(this, kAIVehicleDriveTask);
  // The removed child may have been what these pointed to, so both are cleared before a new one is
  // made.
  tankMove = nullptr;
  vehicleMove = nullptr;
  // The casts below are unchecked: the child's real class has to agree with this answer.
  const bool tank = AIVehicleTasks_DriveKind(brain) == AIVehicleDriveKind::kTank;
  BTNode* child = BTNode_AddChild(this, kAIVehicleDriveTask);
  if (tank) {
    tankMove = static_cast<TankMoveTask*>(child);
    if (!tankMove) return false;
    tankMove->driveFlag = value;
    return true;
  }
  vehicleMove = static_cast<VehicleMoveTask*>(child);
  return vehicleMove != nullptr;
}
