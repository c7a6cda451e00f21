// Installation of the model, animation, IK, region, query-cache and corona
// chunk handlers and of their level-reset and shutdown steps.
#include "app/engine.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/ik/ik_template.h"
#include "foundation/tags/tag_set_index.h"
#include "resources/animation/animation.h"
#include "resources/animation/animation_chunks.h"
#include "resources/chunk_dispatcher.h"
#include "resources/models/model_chunks.h"
#include "resources/models/model_services.h"
#include "resources/models/skinned_model.h"
#include "resources/regions/corona_chunk.h"
#include "resources/regions/query_cache.h"
#include "resources/regions/region_table.h"

namespace {
using ModelHandlerFn = bool (*)(const ChunkHeader&, ChunkReader*);

// Adapts a plain load function to the dispatcher's handler interface. It holds nothing but the
// function pointer, so one object can serve any number of chunks of its tag.
class ModelChunkHandler : public ChunkHandler {
 public:
  explicit ModelChunkHandler(ModelHandlerFn fn) : fn_(fn) {}
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override { return fn_(h, s); }

 private:
  // Called without a null test, so a handler must be built with a real function.
  ModelHandlerFn fn_;
};

// Reduces the model pointer to success or failure; a duplicate name therefore counts as not
// handled.
bool ModelInstallSkinned(const ChunkHeader& h, ChunkReader* s) { return SkinnedModelChunk_Load(h, s) != nullptr; }
// Versions other than 1 are refused before the loader touches the stream.
bool ModelInstallChoiceCache(const ChunkHeader& h, ChunkReader* s) {
  return h.Version() == 1 && QueryCacheChunk_Load(ChoiceQueryCache_Get(), s);
}
// Same loader and version rule as the choice cache; only the target cache differs.
bool ModelInstallAnimCache(const ChunkHeader& h, ChunkReader* s) {
  return h.Version() == 1 && QueryCacheChunk_Load(AnimQueryCache_Get(), s);
}

// Objects at namespace scope, because the dispatcher is given their addresses and they must
// outlive the installation.
ModelChunkHandler g_hskn(&ModelInstallSkinned), g_hskl(&SkinnedModelLodChunk_Load), g_hmpt(&LocatorChunk_Load),
    g_hsbb(&BoneBoxChunk_Load), g_iktm(&IkTemplateChunk_Load), g_hanm(&AnimationChunk_Load),
    g_hcan(&CompressedAnimationChunk_Load), g_hsnd(&AnimSoundChunk_Load), g_atrt(&RegionTableChunk_Load),
    g_qcca(&ModelInstallChoiceCache), g_qcha(&ModelInstallAnimCache), g_crna(&CoronaChunk_Load);

// Every animation read is indexed by its tag set in the animation index of
// the tag-set indexes, where the animation tag queries look for clips.
class TagSetAnimationIndex final : public AnimationTagIndex {
 public:
  // Indexed by tags and id, but removed by id and pointer, so the id must not change while the
  // animation is indexed.
  void AddAnimation(Animation* a) override { TagSetIndex_AddAnimation(TagSetIndex_Animations(), a, a->tags, a->id); }
  void RemoveAnimation(Animation* a) override { TagSetIndex_Remove(TagSetIndex_Animations(), a->id, a); }
};
TagSetAnimationIndex g_tagSetAnimationIndex;

// Handlers beside the other resource handlers of the first phase; the
// remaining tables are freed after the texture tables at shutdown.
constexpr uint32_t kOrderModelResources = 10044;
constexpr uint32_t kOrderModelResourcesStop = 12061;

// The bone remap is set up before the handlers go in, so no chunk can reach them ahead of it.
void ModelResourcesInitFirst() {
  BoneRemap_Init();
  ModelResources_InstallHandlers();
}

// Registered as a create step, but the work is a clear: the region table starts out empty.
void ModelResourcesInitSecond() { RegionTable_Clear(); }

// Drops only the bone remaps; the region table, query caches and coronas are cleared in the
// shutdown step instead.
void ModelResourcesResetLevel() { BoneRemap_Clear(); }

void ModelResourcesShutdown() {
  RegionTable_Clear();
  QueryCache_Clear(ChoiceQueryCache_Get());
  QueryCache_Clear(AnimQueryCache_Get());
  Coronas_Clear();
}
}  // namespace

// Installs handlers only. A caller that skips ModelResources_Install gets no bone remap set-up, no
// clearing steps and no animation tag index from here.
void ModelResources_InstallHandlers() {
  ChunkDispatcher_Install(ChunkTag("HSKN"), &g_hskn);
  ChunkDispatcher_Install(ChunkTag("HSKL"), &g_hskl);
  ChunkDispatcher_Install(ChunkTag("HMPT"), &g_hmpt);
  ChunkDispatcher_Install(ChunkTag("HSBB"), &g_hsbb);
  ChunkDispatcher_Install(ChunkTag("IKTM"), &g_iktm);
  ChunkDispatcher_Install(ChunkTag("HANM"), &g_hanm);
  ChunkDispatcher_Install(ChunkTag("HCAN"), &g_hcan);
  ChunkDispatcher_Install(ChunkTag("HSND"), &g_hsnd);
  ChunkDispatcher_Install(ChunkTag("ATRT"), &g_atrt);
  ChunkDispatcher_Install(ChunkTag("QCCA"), &g_qcca);
  ChunkDispatcher_Install(ChunkTag("QCHA"), &g_qcha);
  ChunkDispatcher_Install(ChunkTag("CRNA"), &g_crna);
}

void ModelResources_Install() {
  // Set at once, not in a step, so the index is in place before the first phase installs the
  // animation handlers.
  ModelServices_SetAnimationTagIndex(&g_tagSetAnimationIndex);
  Engine_AddStep(kEnginePhaseInitFirst, kOrderModelResources, "Model resources", &ModelResourcesInitFirst);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "RegionTable_Create", &ModelResourcesInitSecond);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "BoneRemap_Clear", &ModelResourcesResetLevel);
  // The bone remap is cleared at level unload and again here, so the clear has to work on a table
  // that is already empty.
  Engine_AddStep(kEnginePhaseShutdown, 0, "BoneRemap_Clear", &BoneRemap_Clear);
  Engine_AddStep(kEnginePhaseShutdown, 0, "IkTemplates_Clear", &IkTemplates_Clear);
  Engine_AddStep(kEnginePhaseShutdown, kOrderModelResourcesStop, "Model resources", &ModelResourcesShutdown);
}
