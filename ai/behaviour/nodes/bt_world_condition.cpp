// The framing of the world conditions' bodies and saved states.
#include "ai/behaviour/nodes/bt_world_condition.h"

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"

// The interval parameter hides the member of the same name, hence the explicit this.
BTWorldConditionDef::BTWorldConditionDef(uint32_t typeCode, uint32_t runtimeType, uint32_t n, float interval)
    : BTConditionDef(typeCode, runtimeType), newest(n) {
  BTParam_InitConstFloat(&this->interval, interval);
}

bool BTWorldConditionDef::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // A newer version counts as loaded, not failed: the fields keep their constructed values.
  if (version > newest) return true;
  // The shared block comes first in the stream, so LoadFields runs only once that has loaded.
  return BTConditionDef_LoadBlock(this, reader) && LoadFields(reader, version);
}

void BTWorldConditionDef::Save(ChunkWriter* w) {
  // The newest version is always written, so SaveFields must produce the layout that LoadFields
  // expects for that number.
  ChunkWriter_WriteU32(w, newest);
  BTConditionDef_SaveBlock(this, w);
  SaveFields(w);
}

bool BTWorldConditionNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // For example, a node whose newest is 3 returns true on a stored 4 and leaves its state
  // untouched.
  if (version > newest) return true;
  return BTConditionNode_LoadState(this, reader) && LoadState(reader, version);
}

void BTWorldConditionNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, newest);
  BTConditionNode_SaveState(this, w);
  SaveState(w);
}

uint32_t BTNode_OwnerGuid(BTNode* node) {
  return node->instance && node->instance->owner ? node->instance->owner->GetGuid() : kEntityGuidNone;
}

