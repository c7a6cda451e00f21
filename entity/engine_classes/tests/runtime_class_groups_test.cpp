// The runtime halves of the engine classes join the global runtime set as
// they are made: each must be filed under its own class, so that a lookup by
// class finds it and its removal finds its node there.
#include <functional>
#include <vector>

#include "entity/core/entity_set.h"
#include "entity/engine_classes/misc/console_var.h"
#include "entity/engine_classes/nodes/start_point.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/presentation/effect_volume.h"
#include "entity/engine_classes/presentation/light_shaft.h"
#include "entity/engine_classes/presentation/pfx_effect.h"
#include "entity/engine_classes/presentation/sound_controller.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"

namespace {
class RuntimeClassGroupsTest : public EngineClassTest {};

// Nodes marked removed can still be linked, so they don't count as held. The walk stops at the
// group's last node as well as at null, which keeps nodes linked behind the group out of the
// answer.
bool GroupHolds(EntitySet* set, uint16_t classId, void* member) {
  const ClassGroup* group = EntitySet_FindClassGroup(set, classId);
  if (!group) return false;
  for (SetNode* node = group->first; node; node = node->next) {
    if (node->member == member && !node->removed) return true;
    if (node == group->last) break;
  }
  return false;
}

TEST_F(RuntimeClassGroupsTest, EachRuntimeHalfIsFiledUnderItsOwnClass) {
  struct Case {
    const char* name;
    uint16_t classId;
    // Returns the RuntimeObject base pointer, the same pointer that the set's nodes are compared
    // with.
    std::function<RuntimeObject*(EntityGuid)> make;
  };
  const Case cases[] = {
      {"light shaft", kLightShaftClassId, [](EntityGuid g) { return new LightShaftRuntime(g); }},
      {"particle effect", kPfxEffectClassId, [](EntityGuid g) { return new PfxEffectRuntime(g); }},
      {"sound controller", kSoundControllerClassId, [](EntityGuid g) { return new SoundControllerRuntime(g); }},
      {"effect volume", kEffectVolumeClassId, [](EntityGuid g) { return new EffectVolumeRuntime(g); }},
      {"dynamic light", 71, [](EntityGuid g) { return new DynamicLightRuntime(g); }},
      {"start point", kStartPointClassId, [](EntityGuid g) { return new StartPointRuntime(g); }},
      {"console variable", kConsoleVarClassId, [](EntityGuid g) { return new ConsoleVarBinding(g); }},
  };
  EntitySet* runtime = EntitySets_Runtime();
  EntityGuid guid = 0x7A00;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The set is global and may already hold other members, so the count is compared with its
    // value before this case, not with zero.
    const int32_t before = EntitySet_Count(runtime);
    // The increment comes first: the cases use 0x7A01 to 0x7A07, so no lookup by GUID can find an
    // earlier case's object.
    RuntimeObject* o = c.make(++guid);
    EXPECT_EQ(o->Core()->classId, c.classId);
    EXPECT_EQ(o->Core()->guid, guid);
    EXPECT_TRUE(GroupHolds(runtime, c.classId, o)) << "filed under another class";
    // An object filed while its class id was still 0 would turn up in this group.
    EXPECT_FALSE(GroupHolds(runtime, 0, o));
    EXPECT_EQ(EntitySet_FindRuntimeByGuid(runtime, guid), o);
    // Deleting through the base pointer has to unlink the object by itself; the count and the GUID
    // lookup below show that it did.
    delete o;
    EXPECT_EQ(EntitySet_Count(runtime), before);
    EXPECT_EQ(EntitySet_FindRuntimeByGuid(runtime, guid), nullptr);
  }
}
}  // namespace
