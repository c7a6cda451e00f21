// The null services of physical objects.
#include "entity/objects/physical/physical_services.h"

#include "network/base/net_message.h"

namespace {
// Each service pointer starts at a null object and returns to it when null is installed, so the
// forwarding functions below call through without a test.
BehaviourTreeFactory g_physSvcNullTrees;
BehaviourTreeFactory* g_physSvcTrees = &g_physSvcNullTrees;
NavLinkService g_physSvcNullNav;
NavLinkService* g_physSvcNav = &g_physSvcNullNav;
SpawnerService g_physSvcNullSpawners;
SpawnerService* g_physSvcSpawners = &g_physSvcNullSpawners;
ModelTableService g_physSvcNullModels;
ModelTableService* g_physSvcModels = &g_physSvcNullModels;
// Unlike the services, this has no null object: it can be null, and whoever fetches it must test
// before calling.
GameShapeProviderFn g_physSvcShapeProvider = nullptr;
}  // namespace

// The factory is kept as a bare pointer and never deleted here, so it must outlive its
// installation; installing null detaches it. The other install functions work the same way.
void BehaviourTrees_SetFactory(BehaviourTreeFactory* factory) {
  g_physSvcTrees = factory ? factory : &g_physSvcNullTrees;
}
BehaviourTreeFactory* BehaviourTrees_Factory() { return g_physSvcTrees; }

void NavLinkService_Install(NavLinkService* service) { g_physSvcNav = service ? service : &g_physSvcNullNav; }
NavLinkService* NavLinkService_Get() { return g_physSvcNav; }
void Waypoint_SetLinkBlocked(uint16_t node, uint16_t link, bool blocked) {
  g_physSvcNav->SetLinkBlocked(node, link, blocked);
}

void SpawnerService_Install(SpawnerService* service) {
  g_physSvcSpawners = service ? service : &g_physSvcNullSpawners;
}
SpawnerService* SpawnerService_Get() { return g_physSvcSpawners; }
// Without an installed service this answers false, meaning that no spawn point claimed the object.
bool SpawnPoints_NotifyObjectRemoved(EntityGuid guid, bool killed) {
  return g_physSvcSpawners->SpawnPointsNotifyRemoved(guid, killed);
}
void SpawnControllers_NotifyObjectRemoved(EntityGuid guid, bool killed) {
  g_physSvcSpawners->SpawnControllersNotifyRemoved(guid, killed);
}

void Game_SetShapeProvider(GameShapeProviderFn provider) { g_physSvcShapeProvider = provider; }
GameShapeProviderFn Game_ShapeProvider() { return g_physSvcShapeProvider; }

void ModelTableService_Install(ModelTableService* service) {
  g_physSvcModels = service ? service : &g_physSvcNullModels;
}
ModelTableService* ModelTableService_Get() { return g_physSvcModels; }


