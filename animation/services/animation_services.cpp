// The null defaults of the services animation and game flow call, and the
// installed pointers.
#include "animation/services/engine_entity_service.h"
#include "animation/services/net_link_service.h"
#include "animation/services/net_service.h"
#include "animation/services/game_flow_view.h"
#include "animation/services/vehicle_service.h"

namespace {
EngineEntityService g_svcDefaultEngineEntityService;
// Initialised with a constant address, so it is set before any dynamic initialiser runs, and
// EngineEntityService_Get never answers null.
EngineEntityService* g_svcEngineEntityService = &g_svcDefaultEngineEntityService;
NetService g_svcDefaultNetService;
NetService* g_svcNetService = &g_svcDefaultNetService;
// The link answers' slot: the null default and the installed one.
struct NetLinkSlot {
  NetLinkService fallback;
  // Points into its own slot: a copied slot would still refer to the first one's fallback, so
  // LinkSlot must keep returning a reference.
  NetLinkService* current = &fallback;
};
NetLinkSlot& LinkSlot() {
  // Built on the first call, so an install or lookup from another file's static initialiser still
  // finds a constructed fallback.
  static NetLinkSlot slot;
  return slot;
}
GameFlowView g_svcDefaultGameFlowView;
GameFlowView* g_svcGameFlowView = &g_svcDefaultGameFlowView;
VehicleService g_svcDefaultVehicleService;
VehicleService* g_svcVehicleService = &g_svcDefaultVehicleService;
}  // namespace

EngineEntityService* EngineEntityService_Get() { return g_svcEngineEntityService; }
void EngineEntityService_Install(EngineEntityService* service) {
  // Only the pointer is stored and the previous service is not deleted; the caller must keep the
  // object alive until another install replaces it.
  g_svcEngineEntityService = service ? service : &g_svcDefaultEngineEntityService;
}
NetService* NetService_Get() { return g_svcNetService; }
void NetService_Install(NetService* service) { g_svcNetService = service ? service : &g_svcDefaultNetService; }
NetLinkService* NetLinkService_Get() { return LinkSlot().current; }
void NetLinkService_Install(NetLinkService* service) {
  LinkSlot().current = service ? service : &LinkSlot().fallback;
}
GameFlowView* GameFlowView_Get() { return g_svcGameFlowView; }
void GameFlowView_Install(GameFlowView* service) { g_svcGameFlowView = service ? service : &g_svcDefaultGameFlowView; }
VehicleService* VehicleService_Get() { return g_svcVehicleService; }
// Callers that kept a pointer from VehicleService_Get go on using the old service after this.
void VehicleService_Install(VehicleService* service) { g_svcVehicleService = service ? service : &g_svcDefaultVehicleService; }
