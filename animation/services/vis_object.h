// The scene renderer's ranged visibility object: a drawn record whose look
// blends between a start and an end parameter set over its range, placed
// at a position with an orientation. Its owner takes one from the scene
// service's pool (SceneService::VisObjectPool_Allocate), fills it and
// returns it; the renderer reads it and asks its tint listener each frame.
// RenderDetail is the detail record such objects carry; the containers'
// ranged render definitions store it.
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class VisTintListener;

struct RenderDetail {
  uint32_t wordA = 0;
  uint32_t wordB = 0;
  String name{""};
  float values[6] = {100.0f, 10.0f, 1500.0f, 500.0f, 0.75f, 1.0f};
  float colour[4] = {1, 1, 1, 1};
  uint32_t count = 1;
  float valuesB[2] = {3.0f, 50.0f};
  float vector[3] = {0, 0, 0};
  uint32_t finalWord = 0;
};

struct VisObject {
  int32_t id = -1;
  Vec3 position{0, 0, 0};
  Vec3 previousPosition{0, 0, 0};  // where it stood before its last move
  Matrix3 orientation = Matrix3_Identity();
  float rangeA[2] = {0, 0};  // start, end
  float rangeB[2] = {0, 0};
  float colourStart[4] = {1, 1, 1, 1};
  float colourEnd[4] = {1, 1, 1, 1};
  int32_t rangeTextureSlots[2] = {-1, -1};
  float rangeD[2] = {0, 0};
  float rangeE[2] = {0, 0};
  float bodyValues[4] = {0, 0, 0, 0};
  int32_t renderTextureSlot = -1;
  float bodyValueE = 0.0f;
  float renderValueA = 0.0f;
  float renderValueB = 0.0f;
  float renderColour[4] = {1, 1, 1, 1};
  float colourMultipliers[4] = {1, 1, 1, 1};
  RenderDetail detail;
  uint8_t visible = 0;
  VisTintListener* tintListener = nullptr;
};
