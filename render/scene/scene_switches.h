// The bytes of RenderSwitches that the scene renderer's optional steps read
// (all 1 after start-up; a step whose byte is 0 returns at once).
#pragma once
#include <cstdint>

enum SceneRenderSwitch : uint32_t {
  kSwitchEnvironment = 0,
  kSwitchTransparent = 1,
  kSwitchWater = 2,
  kSwitchPointLights = 3,
  kSwitchProjectors = 4,
  kSwitchDynamicShadows = 5,
  kSwitchOcclusion = 6,
  kSwitchFog = 7,
  kSwitchCoronas = 8,
  kSwitchLightShafts = 9,
  // the render world's stages
  kSwitchSky = 19,
  kSwitchStaticDecals = 20,
  kSwitchWeather = 21,
  kSwitchSunGlare = 22,
  kSwitchFxaa = 23,
  kSwitchModelDecals = 24,
};
