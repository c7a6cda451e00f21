#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "render/effects/decals/decal_defs.h"
#include "render/effects/decals/decal_mesh.h"
#include "render/effects/decals/decal_place.h"
#include "render/effects/decals/decal_programs.h"
#include "render/effects/decals/model_decal_programs.h"
#include "resources/assets/decal_chunks.h"

namespace {

// A new "DCAL" chunk rebuilds the runtime tables (and drops the static
// decals).
class DecalTableBuilder final : public DecalServices {
 public:
  void RebuildTables() override {
    DecalDefs_Build();
    if (!*Decals_TraceSwitch()) return;
    uint32_t variants = 0;
    DecalDefs_Variants(&variants);
    Console_PrintfNarrow("Decals: %u materials, %u sets, %u variants", Decals_Types()->count, Decals_Sets()->count,
                         variants ? variants - 1 : 0u);
  }
};
DecalTableBuilder g_tableBuilder;

// The decals start, stop and clear with the render world (through the
// effect service); their trace switch is registered here.
void DecalsVariables() {
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.Decals.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(Decals_TraceSwitch()));
}

}  // namespace

void RenderEffectsDecals_Install() {
  DecalServices_Install(&g_tableBuilder);
  Engine_AddStep(kEnginePhaseInitSecond, 6061, "Decals variables", &DecalsVariables);
  ModelDecalPrograms_Register();
  StaticDecalPrograms_Register();
}
