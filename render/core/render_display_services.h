// The renderer's answers to the display settings: the screen aspect, the
// quality switches, brightness, anisotropy and the render scale. Installed
// by the render core at start-up; the front end derives from it to add the
// options pages' answers.
#pragma once
#include "app/settings/display_settings.h"

class RenderDisplayServices : public DisplayServices {
 public:
  void SetScreenAspect(float aspect) override;
  bool Render_Stereo3DAvailable() override;
  void Render_SetTextureBudget(int32_t level) override;
  void Shadows_SetDetail(int32_t level) override;
  void Render_SetBrightness(float brightness) override;
  void Render_SetAnisotropy(int32_t value) override;
  void Render_RebuildSamplers() override;
  void Render_SetRenderScale(float scale) override;
  void Render_SetSwitch(DisplaySwitch which, float value) override;
};
