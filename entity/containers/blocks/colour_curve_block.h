// ColourCurveBlock (type 11): the colour and flicker a group hands its
// lights, render records and models through the colour query. The colour
// curve runs over the definition's period from a random phase; the
// intensity curve sets how far a random flicker may pull the intensity
// down. Each frame's answer is computed once and kept; every colour block
// of a group multiplies its answer into the record it is asked with.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"

struct Curve;

// Curve flag bits of the definition.
constexpr uint32_t kColourCurveFlicker = 0x1;
constexpr uint32_t kColourCurveColour = 0x2;
constexpr uint32_t kColourCurveAlpha = 0x4;
constexpr uint32_t kColourCurveLoop = 0x8;

class ColourCurveBlock : public ContainerBlock {
 public:
  ColourCurveBlock(BlockDefinition* definition, BlockOwner* owner);
  bool GetColourRange(uint32_t key, TintRecord* low, TintRecord* high, bool endOnly) override;
  bool GetColour(TintRecord* out) override;

  float phaseOffset;
  float startTime;
  int32_t cachedFrame = -1;
  TintRecord cached;
};

ContainerBlock* ColourCurveBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
// The curve time of the current game time: the phase offset, or with a
// positive period the elapsed periods plus the offset wrapped to [0, 1)
// (loop) or the elapsed periods clamped to [0, 1].
float ColourCurveBlock_CurveTime(const ColourCurveBlock* block);
// The largest of the samples up to position t of the table, and below t = 1
// the curve's value at t when that is larger; 0 for a curve without samples.
float FloatCurve_MaxUpTo(const Curve* curve, float t);
