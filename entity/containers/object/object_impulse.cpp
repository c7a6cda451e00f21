/*
 * Turns hits on a container object into impulses on its body blocks. ContainerObject_ApplyImpulse
 * walks the tree with a visitor that works out a push for each dynamic body from a distance, while
 * ContainerObject_TriggerBody resolves one path to one body and passes the given impulse on
 * unchanged. Both do nothing without a root, a running network game or finite vectors, and both
 * end in BodyBlock::AddImpulse.
 */
#include <cmath>

#include "app/console.h"
#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_types.h"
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
    // A given direction also sets the distance: (0, 3, 4) counts as 5 for all bodies, wherever
    // they are. With a zero direction, push runs from the origin to the body and d is the real
    // distance.
    const float d = std::sqrt(push.x * push.x + push.y * push.y + push.z * push.z);
    if (d > info->outerRadius) return;
    const float w = ExplosionDefinition_Push(info, d);
    if (w == 0.0f) return;
    // The push is scaled to length w: (3, 0, 4) with w 10 gives (6, 0, 8). A body exactly at the
    // origin has no direction and would divide by zero, so it goes along +y.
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
  // An offset that isn't finite doesn't cancel the push; it stays zero and the impulse acts at the
  // body's position.
  if (payload && ContainerObject_Finite(payload->offset[0]) && ContainerObject_Finite(payload->offset[1]) &&
      ContainerObject_Finite(payload->offset[2]))
    visitor.offset = Vec3{payload->offset[0], payload->offset[1], payload->offset[2]};
  visitor.info = info;
  visitor.targetBody = targetBody;
  BlockFilter filter;
  visitor.GetFilter(&filter);
  o->root->Walk(&visitor, &filter);
}

namespace {
ContainerBlock* ContainerTriggerChildAt(ContainerBlock* parent, uint32_t index) {
  if (!parent || parent->TypeId() != kBlockType_Group) return nullptr;
  auto* g = static_cast<GroupBlock*>(parent);
  return index < g->children.count ? g->children.data[index] : nullptr;
}

// The body a frozen block hands a trigger on to: through an instance to its
// child (or, for an instance of flag bit 1, the group's driving body), else
// up to the parent, while the block reached is frozen.
ContainerBlock* ContainerTriggerFollow(ContainerBlock* block) {
  // The step limit ends the walk even if the links between blocks lead in a circle; the block
  // reached by then is returned as it is.
  for (uint32_t step = 0; block && (block->flags & kBlockCarried) && step < 4 * kBlockTreeMaxDepth; ++step) {
    ContainerBlock* parent = block->parent;
    if (!parent) return nullptr;
    // The low byte of a path is the child index plus 1: 0x203 is index 2. A low byte of 0 wraps to
    // 0xFFFFFFFF, which ContainerTriggerChildAt rejects as past the end.
    const uint32_t index = (uint32_t(block->path) & 0xFFu) - 1u;
    ContainerBlock* slot = ContainerTriggerChildAt(parent, index);
    if (slot && slot->TypeId() == kBlockType_Instance) {
      auto* instance = static_cast<InstanceBlock*>(slot);
      const InstanceDefinition* d = instance->Definition();
      // The driver is returned at once, without a look at its own carried flag.
      if (d && (d->instanceFlags & 2u)) return GroupBlock_GetDriver(static_cast<GroupBlock*>(parent));
      // The instance's own child leads nowhere further inside: up instead.
      block = instance->child == block ? parent : instance->child;
    } else {
      block = parent;
    }
  }
  return block;
}
}  // namespace

void ContainerObject_TriggerBody(ContainerObject* o, const Vec3& argument, const Vec3& position, int32_t pathId) {
  if (!o || !o->root || !NetGame_IsRunning() || pathId == -1) return;
  if (!ContainerObject_Finite(argument) || !ContainerObject_Finite(position)) return;
  ContainerBlock* block = ContainerObject_FindBlock(o, pathId);
  if (block) {
    block = ContainerTriggerFollow(block);
  } else if (pathId != 0) {
    // Nothing at the path: the group above resolves the child through its
    // definition; a driven child hands the trigger to the group's driver.
    ContainerBlock* group = ContainerObject_FindBlock(o, PathId_Parent(pathId));
    // A carried group isn't followed here; block stays null and the impulse is dropped.
    if (group && group->TypeId() == kBlockType_Group && !(group->flags & kBlockCarried)) {
      BlockDefinition* instance = nullptr;
      BlockDefinition* body = nullptr;
      const uint32_t index = (uint32_t(pathId) & 0xFFu) - 1u;
      GroupDefinition_ResolveChildBody(static_cast<const GroupDefinition*>(group->definition), index, &instance,
                                       &body);
      bool driven = false;
      // The instance's flag decides when there is one; the body's own flags count just for a child
      // without an instance. Such a body is driven when it is dynamic and has neither
      // kBodyDefNoBody nor kBodyDefKeepPath.
      if (instance) {
        driven = (static_cast<InstanceDefinition*>(instance)->instanceFlags & 2u) != 0;
      } else if (body) {
        const uint32_t f = static_cast<BodyDefinition*>(body)->bodyFlags;
        driven = (f & kBodyDefDynamic) && !(f & (kBodyDefNoBody | kBodyDefKeepPath));
      }
      if (driven) block = GroupBlock_GetDriver(static_cast<GroupBlock*>(group));
    }
  }
  // Following may end at a group or at null, so the type is tested before the cast.
  if (block && block->TypeId() == kBlockType_Body) static_cast<BodyBlock*>(block)->AddImpulse(argument, position, false);
}
