#include "tools/sample_data/sample_idle.h"

#include "foundation/text/name_hash.h"
#include "tools/anim_asset_writer.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

void SampleIdle_Assets(ChunkBuilder& b) {
  AxatAssetSpec idle;
  idle.id = uint32_t(kSampleIdleSet);
  idle.name = "sample idle set";
  // One clip: the standing clip, played twice through, fading in and out
  // over a fifth of a second.
  AxatClipSpec clip;
  clip.flags = 0x40 | 0x80;  // a fixed animation, the whole root
  clip.fixedAnimId = NameHash_Compute("sample idle");
  clip.loopValue = 2;
  clip.blendKind = 2;
  clip.blendTime = 0.2f;
  idle.clips.push_back(clip);
  AnimAssetWriter_Chunk(b, {idle});
}

void SampleIdle_AddToBody(AttribWriterSet* set) {
  set->entries.push_back(AttribWriterEntry::Make(NameHash_Compute("IdleSet"), AttribWriterValue::Int(kSampleIdleSet)));
}
