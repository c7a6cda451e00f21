// The push a shot gives a container's simulated body part: scaled at
// random between the damage kind's limits, turned within its cone and
// applied between the part's centre and the hit point.
#include <cmath>
#include <new>

#include "game/flow/services/damage_record.h"
#include "entity/containers/blocks/container_block.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/entity/container.h"
#include "foundation/math/angle.h"
#include "foundation/math/cone.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "game/entities/containers/corvane_container.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_handle.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kCorvaneDamageKindBlueprint = 0x9643CB29u;
constexpr uint32_t kCorvaneImpulseMinScale = 0x6694D081u;
constexpr uint32_t kCorvaneImpulseMaxScale = 0x6694CF93u;
constexpr uint32_t kCorvaneImpulseCone = 0x420C6D80u;
constexpr uint32_t kCorvaneImpulseLever = 0x7F0C5435u;
constexpr int32_t kCorvaneSimulatedBody = 2;

struct CorvaneBodyLookup {
  uint32_t code;
  PhysicsHandle* found;
};

// The first body with the wanted code is kept; a later one with the same code does not replace it.
void CorvaneFindBodyByCode(void* context, uint32_t pathCode, PhysicsHandle* body) {
  auto* lookup = static_cast<CorvaneBodyLookup*>(context);
  if (!lookup->found && pathCode == lookup->code) lookup->found = body;
}

// Borrows the damage record by pointer, so the record must outlive the listener;
// CorvaneContainer_ApplyDamage makes and deletes one around a single damage step.
class CorvaneBlockHitListener : public ComponentVisitor {
 public:
  CorvaneBlockHitListener(EntityGuid guid, const DamageRecord* record) : guid_(guid), record_(record) {}
  void Visit(ContainerComponent* component) override;

 private:
  EntityGuid guid_;
  const DamageRecord* record_;
};

void CorvaneBlockHitListener::Visit(ContainerComponent* component) {
  // Only the machine that runs the entity logic pushes bodies.
  if (NetGame_IsNetworked() && !NetGame_IsHost()) return;
  if (!component || !component->definition || component->definition->typeId != kBlockType_Body) return;
  ContainerObjectLink* link = ContainerObjectLink_Get();
  if (!link->Exists(guid_, true)) return;
  const uint32_t key = uint32_t(component->pathId);
  // Bodies are compared by a code whose first used byte sits at the top, so the path id is shifted
  // into that form first.
  CorvaneBodyLookup lookup{CorvaneContainer_ShiftBlockKey(key), nullptr};
  link->VisitBodies(guid_, &CorvaneFindBodyByCode, &lookup);
  PhysicsHandle* body = lookup.found;
  if (!body || body->type != kCorvaneSimulatedBody) return;
  ContainerBlock* block = link->FindBlock(guid_, component->pathId);
  if (!block || block->TypeId() != kBlockType_Body) return;

  float radius = 0.0f;
  Vec3 centre = PhysicsHandle_GetPosition(body);
  // Without a sphere the radius is zero, which switches off the limit on the lever in
  // CorvaneContainer_BlockImpulse.
  if (!block->GetBoundingSphere(&radius, &centre)) radius = 0.0f;
  Vec3 impulse, point;
  CorvaneContainer_BlockImpulse(CorvaneContainer_ImpulseSettings(DamageRecord_DamageType(*record_)),
                                DamageRecord_Direction(*record_), DamageRecord_ImpulseStrength(*record_), centre,
                                radius, DamageRecord_Position(*record_), &impulse, &point);
  // A NaN or infinity in the record can carry through the arithmetic; such a push is dropped
  // before it reaches the physics body.
  if (std::isfinite(impulse.x) && std::isfinite(impulse.y) && std::isfinite(impulse.z) && std::isfinite(point.x) &&
      std::isfinite(point.y) && std::isfinite(point.z))
    PhysicsHandle_AddImpulseAtPoint(body, impulse, point, false);
}

}  // namespace

uint32_t CorvaneContainer_ShiftBlockKey(uint32_t key) {
  // Zero has no byte to move up and would keep the loop below running forever; a key that already
  // uses its top byte is in place. Otherwise 0x12 grows to 0x120000 in the loop and comes out as
  // 0x12000000, and 0x1234 comes out as 0x12340000.
  if (key == 0 || key >= 0x1000000u) return key;
  while ((key & 0x00FF0000u) == 0) key <<= 8;
  return key << 8;
}

CorvaneBlockImpulseSettings CorvaneContainer_ImpulseSettings(uint32_t damageKind) {
  CorvaneBlockImpulseSettings s;
  float coneDegrees = 0.0f;
  if (const AttribSet* kind = Blueprint_FindProperty(kCorvaneDamageKindBlueprint, damageKind)) {
    s.minScale = AttribSet_GetFloat(kind, kCorvaneImpulseMinScale, s.minScale);
    s.maxScale = AttribSet_GetFloat(kind, kCorvaneImpulseMaxScale, s.maxScale);
    coneDegrees = AttribSet_GetFloat(kind, kCorvaneImpulseCone, 0.0f);
    s.lever = AttribSet_GetFloat(kind, kCorvaneImpulseLever, s.lever);
  }
  float cone = coneDegrees * 0.017453292f;
  // The negated test turns NaN into zero as well. The cone ends between zero and a full turn: 90
  // degrees gives about 1.57.
  if (!(cone > 0.0f)) cone = 0.0f;
  if (cone > kTwoPi) cone = kTwoPi;
  s.coneRadians = cone;
  // Held between 0, which pushes at the centre, and 1, which pushes at the hit point; NaN again
  // counts as 0.
  if (!(s.lever > 0.0f)) s.lever = 0.0f;
  if (s.lever > 1.0f) s.lever = 1.0f;
  return s;
}

void CorvaneContainer_BlockImpulse(const CorvaneBlockImpulseSettings& s, const Vec3& direction, float magnitude,
                                   const Vec3& centre, float radius, const Vec3& hit, Vec3* impulse, Vec3* point) {
  float high = s.maxScale > 0.0f ? s.maxScale : 0.0f;
  float low = s.minScale > 0.0f ? s.minScale : 0.0f;
  // When the limits are the wrong way round the maximum wins: 2 and 1 give a scale of 1. Limits of
  // 0.5 and 1.5 with a random value of 0.25 give 0.75.
  if (low > high) low = high;
  const float scale = low + (high - low) * Random_Float01();
  Vec3 dir = direction;
  const float length = Vec3_Length(dir);
  if (length > 0.0f) dir = Vec3_Scale(dir, 1.0f / length);
  Vec3 out = Vec3_Scale(dir, magnitude * scale);
  if (s.coneRadians > 0.0f) {
    // The strength is measured before the turn and multiplied back in afterwards, so the turned
    // vector counts only as a direction.
    const float size = Vec3_Length(out);
    Vec3 turned;
    Vec3_RandomInCone(out, &turned, s.coneRadians * 0.5f);
    out = Vec3_Scale(turned, size);
  }
  const Vec3 arm = Vec3_Sub(hit, centre);
  const float distance = Vec3_Length(arm);
  float g = s.lever;
  // Keeps the push within the bounding sphere: with radius 0.5, a hit 2 away and a lever of 0.8,
  // the factor drops to 0.25 and the point lies 0.5 from the centre. A hit exactly on the centre
  // skips the division.
  if (radius > 0.0f && distance > 0.0f && radius / distance < g) g = radius / distance;
  *impulse = out;
  *point = Vec3_Add(centre, Vec3_Scale(arm, g));
}

ComponentVisitor* CorvaneContainer_NewBlockHitListener(EntityGuid guid, const DamageRecord* record) {
  return new (std::nothrow) CorvaneBlockHitListener(guid, record);
}

void CorvaneContainer_DeleteBlockHitListener(ComponentVisitor* listener) { delete listener; }
