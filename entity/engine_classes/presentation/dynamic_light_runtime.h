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

struct Light;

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
  // ---- the scene light it owns (null: none could be had), its visibility
  // record (-1 none) and the light shaft it drives (999 none).
  Light* light = nullptr;
  int32_t visRecord = -1;
  EntityGuid linkedShaftGuid = kEntityGuidNone;
  // Made from a message while the level runs (or started with the level's
  // runtime objects): an animated light joins the update set.
  void Start() override;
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
void DynamicLightRuntime_OnCreated(DynamicLightRuntime* object);
// Takes the parameters (its own: none copied) and starts from their base
// colour, intensity and radius.
void DynamicLightRuntime_ApplyParams(DynamicLightRuntime* object, const LightParams& params);
// The frame's output colour and scale.
void LightSwitchState_ComputeOutput(LightSwitchState* state, const LightParams& params);

// ---- the scene light (dynamic_light_scene.cpp).
// (Re)builds the scene light for the kind: released while the object is not
// running, none for a kind outside 0..4; then placement, visibility record
// and output.
void DynamicLightRuntime_BuildLight(DynamicLightRuntime* object);
// Motion, attachment to the parent object or bone, and the placement of the
// scene light, the visibility record and the linked shaft.
void DynamicLight_Update(DynamicLightRuntime* object);
// The output colour and scale handed to the scene light and the visibility
// record.
void DynamicLightRuntime_ApplyOutput(DynamicLightRuntime* object);
// Creates, fills or removes the visibility record (params flag bit 9).
void DynamicLightRuntime_UpdateVisRecord(DynamicLightRuntime* object);
// Follows params.lightShaftGuid: gives back the shaft driven so far (or
// lets go of one that has gone), takes the named shaft once it has a render
// record, and places the driven shaft's record at the light.
void DynamicLightRuntime_LinkShaft(DynamicLightRuntime* object);
// Lets the light shafts offer themselves to their dynamic light when they
// refresh their render records.
void DynamicLight_InstallShaftLink();
// Whether the frame pass moves the light: running (or hidden for a missing
// parent) with motion, a parent or a shaft link still to make.
bool DynamicLight_NeedsFramePass(const DynamicLightRuntime* object);
// The entity framework's per-frame pass over the live light runtimes.
void DynamicLights_FramePass();
// Set while a message 153 is applied: a missing parent does not hide the
// light meanwhile.
void DynamicLightRuntime_SetApplyingNetState(bool on);
