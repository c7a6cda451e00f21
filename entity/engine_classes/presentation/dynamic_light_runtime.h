// DynamicLightRuntime: the runtime object of class 71, made on every machine
// from the light's message 153 under its GUID. It keeps the light's
// parameters and whole switch state, takes the host's switches (5, 10),
// transitions (85) and packed updates (152), and while animated (a running
// transition, an animation bit or the sun) computes the frame's output
// colour and scale from its curves, flicker and random pulses.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/presentation/light_params.h"

class DynamicLightRuntime : public RuntimeObject {
 public:
  explicit DynamicLightRuntime(EntityGuid guid);
  ~DynamicLightRuntime() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool CanReload() override { return true; }
  void EnableUpdates() override;
  void DisableUpdates() override;

  LightSwitchState state;
  LightParams params;
};

struct EntitySet;
// The live light runtimes by GUID.
EntitySet* DynamicLightRuntime_Set();
DynamicLightRuntime* DynamicLightRuntime_FindById(EntityGuid guid);

// The runtime registry's creator for message 153 of class 71.
RuntimeObject* DynamicLightRuntime_CreateFromMessage(NetMessage* message);
bool DynamicLightRuntime_HandleMessage(DynamicLightRuntime* object, NetMessage* message);
void DynamicLightRuntime_Update(DynamicLightRuntime* object);
bool DynamicLightRuntime_IsAnimated(const DynamicLightRuntime* object);
// Takes the parameters (its own: none copied) and starts from their base
// colour, intensity and radius.
void DynamicLightRuntime_ApplyParams(DynamicLightRuntime* object, const LightParams& params);
// The frame's output colour and scale.
void LightSwitchState_ComputeOutput(LightSwitchState* state, const LightParams& params);
