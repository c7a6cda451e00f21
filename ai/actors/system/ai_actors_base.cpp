#include "ai/actors/system/ai_actors_base.h"

#include <cstring>
#include <new>

#include "ai/actors/navigation/nav_install.h"
#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/system/ai_system.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "animation/assets/anim_asset.h"
#include "animation/assets/anim_tag_query.h"
#include "ai/behaviour/core/bt_registry.h"
#include "app/engine.h"
#include "entity/manager/entity_saved_state.h"
#include "entity/objects/physical/bt_owner.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/math/quat.h"
#include "foundation/tasks/stage_list.h"
#include "resources/saves/saved_state_services.h"

namespace {

class AIBaseCoreServices : public BTCoreServices {
 public:
  void Instances_Link(BTInstance* instance) override { AIInstanceList_NewNode(instance); }
  void Instances_Unlink(BTInstance* instance) override { AIInstanceList_Remove(instance); }
  TimerList* TreeTimers() override { return AISystem_Get() ? AISystem_Get()->treeTimers : nullptr; }

  // The instance commands' waypoint queries and animation assets.
  WaypointQueryNode* Queries_Create(uint32_t type) override { return NavService_NewQuery(type); }
  void Queries_Destroy(WaypointQueryNode* query) override { NavService_DestroyQuery(query); }
  bool Animation_Exists(uint32_t id) override { return AnimAsset_FindById(id) != nullptr; }
  float Animation_Length(uint32_t id, BTOwner* owner) override {
    const AnimAsset* asset = AnimAsset_FindById(id);
    if (!asset) return 0.0f;
    AnimTagQuery tags;
    OwnerTags(owner, &tags);
    return AnimAsset_TotalDuration(asset, tags);
  }
  bool Animation_EndTransform(uint32_t id, BTOwner* owner, Vec3* offset, float* quat4) override {
    const AnimAsset* asset = AnimAsset_FindById(id);
    if (!asset) return false;
    AnimTagQuery tags;
    OwnerTags(owner, &tags);
    Quat rotation = Quat_Identity();
    if (!AnimAsset_RootMotion(asset, AnimAsset_TotalDuration(asset, tags), tags, offset, &rotation)) return false;
    std::memcpy(quat4, &rotation, sizeof rotation);
    return true;
  }

 private:
  // The owner's animation parameters: count 0 and sixteen {0, 4} entries,
  // then what the owner fills in.
  static void OwnerTags(BTOwner* owner, AnimTagQuery* tags) {
    AnimTagQuery_Clear(tags);
    if (owner) owner->FillAnimLayers(tags);
  }
};
AIBaseCoreServices g_aiBaseCore;

// Physical objects run plain instances on their owner.
class AIBaseTreeFactory : public BehaviourTreeFactory {
 public:
  BTInstance* Create(PhysicalObjectBTOwner* owner) override { return new (std::nothrow) BTInstance(owner); }
};
AIBaseTreeFactory g_aiBaseTrees;

// The checkpoint restore's level reset of the AI system.
class AIBaseSavedState : public EntitySavedStateServices {
 public:
  void ResetAISystem() override { AISystem_LevelReset(); }
};
AIBaseSavedState g_aiBaseSavedState;

AIActorsBaseService g_aiBaseService;

void AIBaseInitStep() {
  AISystem_InitStep();
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kAISystemUpdateStage, FunctionFunctor(&AISystem_Forward2));
  StageList_SetFunctor(Engine_StageList(kStageListFirst), kAISystemAfterStage, FunctionFunctor(&AISystem_Forward3));
  StageList_SetFunctor(Engine_StageList(kStageListSecond), kAISystemAfterStage, FunctionFunctor(&AISystem_Forward3));
}

}  // namespace

void AIActorsBaseService::BTInstance_PostEvent(BTInstance* brain, NetMessage* message) {
  ::BTInstance_PostEvent(brain, message);
}

void AIActorsBaseService::BTInstance_SetStartTree(BTInstance* brain, uint32_t tree) {
  if (brain) brain->defaultTreeId = tree;
}

void AIActorsBaseService::BTInstance_Start(BTInstance* brain) {
  if (brain) brain->Init();
}

void AIActorsBaseService::BTInstance_ResetToTree(BTInstance* brain, uint32_t tree) {
  if (!brain) return;
  BTInstance_PopAll(brain);
  BTInstance_PushTree(brain, tree, false);
}

AIActorsBaseService* AIActorsBase_Service() { return &g_aiBaseService; }

void AIActorsBase_InstallServices() {
  BTLibraryChunks_Install();
  BTCoreServices_Install(&g_aiBaseCore);
  BehaviourTrees_SetFactory(&g_aiBaseTrees);
  AiService_Install(&g_aiBaseService);
  SavedStateServices_Install(&g_aiBaseSavedState);
}

void AIActorsBase_Install() {
  AIActorsBase_InstallServices();
  // Level objects block and unblock waypoint links through the graph.
  WaypointGraph_InstallLinkService();
  // The navigation service starts, clears and stops with the engine and
  // updates every frame before the AI module.
  NavService_Install();
  Engine_AddStep(kEnginePhaseInitSecond, 0, "AISystem_Init", &AIBaseInitStep);
  Engine_AddStep(kEnginePhaseShutdown, 0, "AISystem_Shutdown", &AISystem_ShutdownStep);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "AISystem_LevelReset", &AISystem_LevelReset);
  // The level's library trees go with it (after its entities, at 4000), so
  // the next level, or this one started again, loads its own.
  Engine_AddStep(kEnginePhaseUnloadLevel, 8025, "BTLibrary_DropLevelTrees", &BTDefinitionRegistry_DropLibraryTrees);
}
