// Box shape definitions: the collision boxes of characters, the player and
// vehicles, taken from the box-shape blueprint (one attribute set per shape
// key with the six bounds and a shape kind) and cached as BoxVolumes, one
// per key and level. The cache owns the shapes: it is emptied at level
// unload, so bodies must not keep a shape past it.
//
//   const BoxShapeEntry* e = BoxShapeBlueprint_Get(0xD1FC336F);
//   if (e && e->shape) body.SetBox(e->shape, e->shapeKind);
//
// Attributes of a definition (defaults: a centred box of 0.2 on each side,
// kind 0): min x 0x47E96FB3, max x 0x47E96EC5, min y 0x47E9E412, max y
// 0x47E9E324, min z 0x47EA5871, max z 0x47EA5783, shape kind 0xED23327C
// (taken only when 0 to 3).
#pragma once
#include <cstdint>

class BoxVolume;

constexpr uint32_t kBoxShapeBlueprintKey = 0x5BCDCA76u;
// The attribute set every box definition derives from (prewarm builds them).
constexpr uint32_t kBoxShapeBaseSet = 0x2E06D1u;
constexpr uint32_t kBoxShapeAttrMinX = 0x47E96FB3u;
constexpr uint32_t kBoxShapeAttrMaxX = 0x47E96EC5u;
constexpr uint32_t kBoxShapeAttrMinY = 0x47E9E412u;
constexpr uint32_t kBoxShapeAttrMaxY = 0x47E9E324u;
constexpr uint32_t kBoxShapeAttrMinZ = 0x47EA5871u;
constexpr uint32_t kBoxShapeAttrMaxZ = 0x47EA5783u;
constexpr uint32_t kBoxShapeAttrKind = 0xED23327Cu;
constexpr float kBoxShapeDefaultHalfSize = 0.1f;
constexpr int32_t kBoxShapeKindCount = 4;  // the body shape kinds 0 to 3

// One cached shape key (owned by the cache).
struct BoxShapeEntry {
  uint32_t key = 0;
  BoxVolume* shape = nullptr;  // owned; null when it could not be allocated
  int32_t shapeKind = 0;
};

// The key's entry, built from the blueprint on first use; a key without a
// definition gets the default box and kind 0. Null only when the entry
// itself cannot be allocated. Valid until the next BoxShapeCache_Clear.
const BoxShapeEntry* BoxShapeBlueprint_Get(uint32_t key);
// At level load: builds the entry of every definition of the blueprint
// whose set is the base set or derives from it, in one walk.
void BoxShapeCache_Prewarm();
// Deletes every entry with its shape; the cache is empty afterwards.
void BoxShapeCache_Clear();
uint32_t BoxShapeCache_Count();
// Key of the cache tree's root (0 when empty): the balance of the tree.
uint32_t BoxShapeCache_RootKey();
// Adds the cache's clear to the level-unload and shutdown sequences. The
// program calls it once before the shell starts.
bool BoxShapeCache_InstallEngineSteps();
