// The sample level's drawn yard: its environment geometry over the
// collision, the material rows of the light passes and the default
// material. The colours are the albedo of each surface (red, green, blue
// bytes), for the picture's probes.
#pragma once
#include <cstdint>

class ChunkBuilder;
struct SkinnedModelDesc;

struct SampleFrameColours {
  uint8_t floor[3], wall[3], box[3], farWall[3];
};
extern const SampleFrameColours kSampleFrameColours;
// The rose glass pane's vertex colour and alpha (red, green, blue, alpha bytes).
extern const uint8_t kSampleFrameGlass[4];

// "VTEX", the environment geometry, the material rows and the light probes;
// `lattice` adds the effects level's masked lattice (its striped shadow).
void SampleFrame_RenderData(ChunkBuilder& b, bool lattice = false);
// The instanced trees' leaves, whose transparency map is clear in the right
// half of each repeat (the lattice's material too).
constexpr uint32_t kSampleFrameLatticeMaterial = 0x11110002u;
// "GISN": the yard's light probes.
void SampleFrame_LightProbes(ChunkBuilder& b);
// The default material (id 0x5C13D641), opaque, and the models' materials
// with their albedo colours.
void SampleFrame_Materials(ChunkBuilder& b);
// The skin meshes of the models (resource items under the model's name):
// a character's body and head, a vehicle's hull. Model space has up as -y,
// the feet or wheels at y = 0.
// `helmet` adds the glass levels' bubble helmet round the head: a third
// submesh in kSampleFrameHelmetMaterial, wider and taller than the head, so
// the scene behind shows through it round the head.
void SampleFrame_CharacterMesh(ChunkBuilder& b, const char* model, bool helmet = false);
// The helmet's glass: alpha-blended (blend mode 2), its albedo modifier a
// amber with the opacity kSampleFrameHelmetAlbedo[3]. The glass levels
// write its material table after the level's own (SampleFrame_HelmetMaterial).
extern const char* const kSampleFrameHelmetMaterial;
extern const float kSampleFrameHelmetAlbedo[4];
void SampleFrame_HelmetMaterial(ChunkBuilder& b);
// A character's X-ray model (kSampleFrameXRayModel): the character's
// skeleton under its own name, its skull, spine and ribs in the bone colour.
extern const char* const kSampleFrameXRayModel;
// The material the wounds' blood decals draw with (dark red).
extern const char* const kSampleFrameBloodMaterial;
// The static decals' scorch mark: its render material and albedo.
extern const char* const kSampleFrameScorchMaterial;
extern const float kSampleFrameScorchAlbedo[3];
void SampleFrame_XRayModel(ChunkBuilder& b, SkinnedModelDesc skeleton);
void SampleFrame_VehicleMesh(ChunkBuilder& b, const char* model, const float lo[3], const float hi[3]);
// The albedo of the soldiers' clothes and of the vehicles (linear).
extern const float kSampleFrameClothAlbedo[3];
extern const float kSampleFrameVehicleAlbedo[3];
extern const float kSampleFrameBoneAlbedo[3];
