// The null defaults of the services animation and game flow call, and the
// installed pointers.
#include "animation/services/weapon_service.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_entity_service.h"
#include "animation/services/net_service.h"
#include "animation/services/game_flow_view.h"
#include "animation/services/vehicle_service.h"

namespace {
WeaponService g_svcDefaultWeaponService;
WeaponService* g_svcWeaponService = &g_svcDefaultWeaponService;
EngineEntityService g_svcDefaultEngineEntityService;
EngineEntityService* g_svcEngineEntityService = &g_svcDefaultEngineEntityService;
GameEntityService g_svcDefaultGameEntityService;
GameEntityService* g_svcGameEntityService = &g_svcDefaultGameEntityService;
NetService g_svcDefaultNetService;
NetService* g_svcNetService = &g_svcDefaultNetService;
GameFlowView g_svcDefaultGameFlowView;
GameFlowView* g_svcGameFlowView = &g_svcDefaultGameFlowView;
VehicleService g_svcDefaultVehicleService;
VehicleService* g_svcVehicleService = &g_svcDefaultVehicleService;
}  // namespace

WeaponService* WeaponService_Get() { return g_svcWeaponService; }
void WeaponService_Install(WeaponService* service) { g_svcWeaponService = service ? service : &g_svcDefaultWeaponService; }
EngineEntityService* EngineEntityService_Get() { return g_svcEngineEntityService; }
void EngineEntityService_Install(EngineEntityService* service) { g_svcEngineEntityService = service ? service : &g_svcDefaultEngineEntityService; }
GameEntityService* GameEntityService_Get() { return g_svcGameEntityService; }
void GameEntityService_Install(GameEntityService* service) { g_svcGameEntityService = service ? service : &g_svcDefaultGameEntityService; }
NetService* NetService_Get() { return g_svcNetService; }
void NetService_Install(NetService* service) { g_svcNetService = service ? service : &g_svcDefaultNetService; }
GameFlowView* GameFlowView_Get() { return g_svcGameFlowView; }
void GameFlowView_Install(GameFlowView* service) { g_svcGameFlowView = service ? service : &g_svcDefaultGameFlowView; }
VehicleService* VehicleService_Get() { return g_svcVehicleService; }
void VehicleService_Install(VehicleService* service) { g_svcVehicleService = service ? service : &g_svcDefaultVehicleService; }
