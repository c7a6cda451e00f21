// The effects level "SampleFx\SampleFx": the sample level's chunks with two
// placed effects of its own, kept out of every other level so that what
// their emitters draw from the random numbers leaves the other runs alone:
// - 7846 "sample wind drift": pale cyan motes that ride the level's wind
//   (+x) from a place left of the player's first view into it; the
//   emitter's bounds, grown by the wind's extent, reach the view, so it is
//   drawn although its own place lies outside;
// - 7847 "sample far glow": a magenta glow in the camera-relative layer,
//   13 m ahead of the camera and 4 m up, drawn behind the whole scene: the
//   sky shows it, the wall to the player's side hides it;
// - 7848 "sample mannequin": a stone figure lying on the floor ahead and to
//   the left of the player's start, a container body whose skeleton has the
//   characters' 77-bone layout, so each frame that draws it queues its
//   body's obscurance fields (with compute shaders on, they darken it and
//   the floor round it);
// - 7849 "sample net": a pickup whose skinned model is a screen of netting
//   2.5 m up, ahead and a little left of the player's start, facing the sky
//   (the view from below culls it), in the leaves' material, whose
//   transparency map is clear in the right half of each one-metre repeat:
//   its sun shadow falls on the floor 2.5 m further along the sun in
//   stripes, through the skinned alpha-tested casters (the container
//   bodies, the mannequin's kind, cast no sun shadow);
// - a flat stone slab of the instanced scenery lying 5 cm above the floor
//   where the dropped crate's scorch lands, so the scorch's box reaches it
//   and the mark is drawn on the slab as an instance decal (the floor's own
//   mark lies hidden below it).
#pragma once
#include <cstdint>

#include "tools/game_pickup_writer.h"

class ChunkBuilder;

constexpr uint32_t kSampleWindDriftEntity = 7846;
constexpr uint32_t kSampleFarGlowEntity = 7847;
// Where the motes are born (x, height above the floor, z).
constexpr float kSampleWindDriftX = -22.0f, kSampleWindDriftHeight = 1.5f, kSampleWindDriftZ = 12.0f;
// The glow's offset from the camera (x, height, z) and its half-size.
constexpr float kSampleFarGlowX = 3.0f, kSampleFarGlowHeight = 2.0f, kSampleFarGlowZ = 13.0f;
constexpr float kSampleFarGlowSize = 2.5f;

constexpr uint32_t kSampleMannequinEntity = 7848;
constexpr uint32_t kSampleMannequinGroup = 7020, kSampleMannequinBody = 7021;
constexpr uint32_t kSampleMannequinBones = 77;
constexpr const char* kSampleMannequinModel = "sample mannequin";
constexpr const char* kSampleMannequinMaterial = "sample mannequin stone";
// Where it lies (bone 0, its hips, on the floor; the head towards +x).
constexpr float kSampleMannequinX = -2.6f, kSampleMannequinZ = 4.5f;

constexpr uint32_t kSampleNetEntity = 7849;
constexpr const char* kSampleNetModel = "sample net";
// The net's corners (x, z) and height; the body stands at its centre.
constexpr float kSampleNetX0 = -2.0f, kSampleNetX1 = 0.0f, kSampleNetZ0 = 2.5f, kSampleNetZ1 = 4.5f;
constexpr float kSampleNetHeight = 2.5f;
// The slab: its centre (x, height, z) and side; the scorch lands at its
// centre.
constexpr float kSampleSlabX = -4.5f, kSampleSlabHeight = 0.05f, kSampleSlabZ = 2.5f, kSampleSlabSide = 1.6f;

// The net's pickup definition (the pickup category's, beside the level's
// own).
GamePickupWriterDefinition SampleFxLevel_NetDefinition();

// The effects level's instanced scenery: the sample scenery with the slab's
// type and the slab (level data, in place of the sample's "INST" chunk).
void SampleFxLevel_Scenery(ChunkBuilder& b);

// The particle, emitter and template records and the placed effects (level
// data).
void SampleFxLevel_Write(ChunkBuilder& b);
