// TintListener: what a render or light block leaves with the object it
// hands the renderer (a visibility record or object, or a light as its
// owner). Once a frame the renderer calls it with the object; it finds its
// block again by owner id and path and, when that block is still there and
// of its kind, runs the kind's tint routine. A block that has gone leaves
// the object as it is.
//
//   auto* l = new (std::nothrow) TintListener(block, &RenderBlock_ApplyTint);
//   record->tintListener = l;     // deleted by the block's Destroy
#pragma once
#include <cstdint>

#include "animation/services/camera_service.h"
#include "render/scene/lights/light.h"

class ContainerBlock;
struct TintRecord;

using BlockTintFn = void (*)(ContainerBlock* block, void* target);

class TintListener : public VisTintListener, public LightOwner {
 public:
  TintListener(const ContainerBlock* block, BlockTintFn apply);
  void ApplyTint(void* target) override;
  void UpdateLight(Light* light) override { ApplyTint(light); }

  uint32_t ownerId;
  int32_t path;
  uint32_t type;  // the definition type the block must still have
  BlockTintFn apply;
};

// The block a listener names, or null when it is gone or of another type.
ContainerBlock* TintListener_FindBlock(const TintListener* listener);

// The parent rule of every tint routine: the parent group's colour with
// block flag bit 3 set (true); no answer while bit 3 was set clears it and
// gives the defaults (true); no answer otherwise leaves the object as it
// is (false).
bool BlockTint_Ask(ContainerBlock* block, TintRecord* out);

// The falloff scale of the light kinds: 100 from 0.99 up, else 1 / (1 - v).
float BlockLight_FalloffScale(float value);
