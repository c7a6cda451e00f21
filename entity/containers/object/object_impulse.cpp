#include <cmath>

#include "app/console.h"
#include "entity/containers/blocks/body_block.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/object/object_attachments.h"
#include "entity/core/explosion_definition.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_handle.h"

namespace {
bool ContainerImpulseUsable(float v) { return std::isfinite(v) && v >= 0.0f; }

class ContainerImpulseVisitor : public BlockVisitor {
 public:
  void GetFilter(BlockFilter* out) override { *out = BlockFilter{0, 1u << kBlockType_Body, 2}; }
  void Visit(ContainerBlock* block) override {
    if (block->TypeId() != kBlockType_Body) return;
    auto* b = static_cast<BodyBlock*>(block);
    if (!b->body || b->body->type != kPhysicsBodyDynamic) return;
    if (targetBody != -1 && b->body->bodyId != targetBody) return;
    const Vec3 at = PhysicsHandle_GetPosition(b->body);
    Vec3 push = direction;
    if (push.x == 0.0f && push.y == 0.0f && push.z == 0.0f) push = Vec3{at.x - origin.x, at.y - origin.y, at.z - origin.z};
    const float d = std::sqrt(push.x * push.x + push.y * push.y + push.z * push.z);
    if (d > info->outerRadius) return;
    const float w = ExplosionDefinition_Push(info, d);
    if (w == 0.0f) return;
    const Vec3 impulse = d == 0.0f ? Vec3{0.0f, w, 0.0f} : Vec3{push.x / d * w, push.y / d * w, push.z / d * w};
    const Vec3 point{at.x + offset.x, at.y + offset.y, at.z + offset.z};
    b->AddImpulse(impulse, point, info->flag != 0);
  }
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 0};
  Vec3 offset{0, 0, 0};
  const ExplosionDefinition* info = nullptr;
  int32_t targetBody = -1;
};
}  // namespace

void ContainerObject_ApplyImpulse(ContainerObject* o, const Vec3& origin, const Vec3& direction,
                                  const ContainerHitPayload* payload, const ExplosionDefinition* info,
                                  int32_t targetBody) {
  if (!o || !o->root || !info || !NetGame_IsRunning()) return;
  if (!ContainerImpulseUsable(info->innerRadius) || !ContainerImpulseUsable(info->outerRadius) ||
      !ContainerImpulseUsable(info->pushInner) || !ContainerImpulseUsable(info->pushOuter)) {
    Console_PrintfNarrow("Container %u: the explosion's radii or pushes are negative or not finite; nothing pushed",
                         o->guid);
    return;
  }
  if (!ContainerObject_Finite(origin) || !ContainerObject_Finite(direction)) return;
  ContainerImpulseVisitor visitor;
  visitor.origin = origin;
  visitor.direction = direction;
  if (payload && ContainerObject_Finite(payload->offset[0]) && ContainerObject_Finite(payload->offset[1]) &&
      ContainerObject_Finite(payload->offset[2]))
    visitor.offset = Vec3{payload->offset[0], payload->offset[1], payload->offset[2]};
  visitor.info = info;
  visitor.targetBody = targetBody;
  BlockFilter filter;
  visitor.GetFilter(&filter);
  o->root->Walk(&visitor, &filter);
}
