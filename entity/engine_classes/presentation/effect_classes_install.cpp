// The registry rows of the particle effect, the light shaft, the effect
// volume and the cutscene controller, with their peer rules.
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_registry.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/presentation/cutscene_controller.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/presentation/effect_volume.h"
#include "entity/engine_classes/presentation/light_shaft.h"
#include "entity/engine_classes/presentation/pfx_effect.h"

void EngineClasses_InstallEffectClasses() {
  EntityRegistry_SetEngineCreator(kPfxEffectClassId, &PfxEffect_Create);
  EntityRegistry_SetEngineRuntimeCreators(kPfxEffectClassId, &PfxEffectRuntime_CreateFromMessage, nullptr);
  EngineClasses_PeerRules(kPfxEffectClassId);
  EntityRegistry_SetEngineCreator(kLightShaftClassId, &LightShaft_Create);
  EntityRegistry_SetEngineRuntimeCreators(kLightShaftClassId, &LightShaftRuntime_CreateFromMessage, nullptr);
  EngineClasses_PeerRules(kLightShaftClassId);
  DynamicLight_InstallShaftLink();
  EntityRegistry_SetEngineCreator(kEffectVolumeClassId, &EffectVolume_Create);
  EntityRegistry_SetEngineRuntimeCreators(kEffectVolumeClassId, &EffectVolumeRuntime_CreateFromMessage, nullptr);
  EngineClasses_PeerRules(kEffectVolumeClassId);
  // The cutscene controller; its runtime half is made by the framework for
  // the orphan start messages 161 and 162.
  EntityRegistry_SetEngineCreator(kCutsceneControllerClassId, &CutsceneController_Create);
  Delivery_SetCutsceneFactory(&CutsceneRuntime_Construct);
  EngineClasses_PeerRules(kCutsceneControllerClassId);
}
