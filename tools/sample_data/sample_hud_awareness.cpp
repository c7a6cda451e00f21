#include "tools/sample_data/sample_hud_awareness.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"
#include "tools/skin_mesh_writer.h"
#include "tools/table_chunk_writer.h"

void SampleHudAwareness_Model(ChunkBuilder& b) {
  SkinnedModelDesc model;
  model.name = kSampleAwarenessModel;
  model.parents = {-1};
  model.locals.resize(1);
  ModelWriter_Hskn(b, model);
  // Four bars round the player, 4 cm thick, and a tab ahead of the forward
  // bar (+z). The HUD places the model half a metre under a standing body's
  // feet; the ring's plane lies 1.4 m above that (y points down), round the
  // hips, where the view behind the player sees it.
  const float h = kSampleAwarenessHalfSize, w = kSampleAwarenessBar, y = -1.4f, t = 0.02f;
  const uint32_t material = NameHash_Compute(kSampleAwarenessMaterial);
  SkinMeshDesc mesh;
  const float bars[5][6] = {{-h, y - t, h - w, h, y + t, h},
                            {-h, y - t, -h, h, y + t, -h + w},
                            {-h, y - t, -h + w, -h + w, y + t, h - w},
                            {h - w, y - t, -h + w, h, y + t, h - w},
                            {-w, y - t, h, w, y + t, h + 2 * w}};
  for (const float* bar : bars) SkinMeshWriter_AddBox(&mesh, material, bar, bar + 3, 0);
  SkinMeshWriter_Resource(b, kSampleAwarenessModel, mesh);
  MaterialWriterRecord record{material, 0, {}, 0, 0, 0, 0};
  for (int k = 0; k < 3; ++k) record.albedo[k] = kSampleAwarenessAlbedo[k];
  record.albedo[3] = 0.0f;
  TableChunkWriter_Materials(b, 29, {record});
}
