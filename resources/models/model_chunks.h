// Chunk handlers of skinned models and what attaches to them:
//   "HSKN" a skinned model (skeleton, bind pose, bounds, collision meshes),
//   "HSKL" a level of detail sharing a loaded model's skeleton,
//   "HMPT" the model's locators, "HSBB" its per-bone boxes,
//   "IKTM" an IK template (foundation/ik/ik_template.h).
// Every handler checks its counts and indexes against the chunk before it
// allocates or indexes; a refused chunk publishes nothing.
#pragma once
#include <cstdint>

struct ChunkHeader;
class ChunkReader;
struct SkinnedModel;
struct ModelLocator;

// The model built and registered, or null (refused, or a name already
// registered: the later chunk is ignored).
SkinnedModel* SkinnedModelChunk_Load(const ChunkHeader& header, ChunkReader* reader);
bool SkinnedModelLodChunk_Load(const ChunkHeader& header, ChunkReader* reader);
bool LocatorChunk_Load(const ChunkHeader& header, ChunkReader* reader);
bool BoneBoxChunk_Load(const ChunkHeader& header, ChunkReader* reader);
bool IkTemplateChunk_Load(const ChunkHeader& header, ChunkReader* reader);

void Locator_SetName(ModelLocator* locator, const char* name);

// Installs the model, animation, region, query-cache and corona handlers
// with the dispatcher, and the level-reset and shutdown steps.
// The handlers alone (tests and tools).
void ModelResources_InstallHandlers();
void ModelResources_Install();
