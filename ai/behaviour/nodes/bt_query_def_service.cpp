// The waypoint-query scope's definitions, answered by the navigation: made
// by type id through the navigation service, read and written in their own
// stream form. The older scope bodies (versions 1 and 2) stored the path
// modifiers without section flags; they are read into the definition that a
// type-11 query writes of its current settings.
#include <cstddef>

#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/navigation/waypoint_query_def.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/behaviour/nodes/bt_control_defs.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"

namespace {

constexpr uint32_t kLegacyQueryType = 11;
constexpr uint32_t kQueryBlockBytes = 168;

// The older fields in stored order; version 1 lacks the three weights.
bool ReadLegacyModifiers(PathModifierFields* m, ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  m->exposureEnabled = in.U8() != 0;
  if (version >= 2) m->exposureWeight = in.F32();
  m->exposureWhenHidden = in.U8() != 0;
  if (!in.ok || !BTParam_Load(&m->exposurePoint, reader)) return false;
  m->clearanceEnabled = in.U8() != 0;
  if (version >= 2) m->clearanceWeight = in.F32();
  m->clearanceReference = in.F32();
  m->avoidEnabled = in.U8() != 0;
  if (version >= 2) m->avoidWeight = in.F32();
  return in.ok && BTParam_Load(&m->avoidRadius, reader) && BTParam_Load(&m->avoidPoint, reader);
}

class NavQueryDefService final : public BTQueryDefService {
 public:
  WaypointQueryDef* CreateQueryDef(uint32_t typeId) override { return NavService_CreateQueryDef(typeId); }
  bool ReadQueryDef(WaypointQueryDef* definition, ChunkReader* reader) override {
    return WaypointQueryDef_Read(definition, reader);
  }
  void WriteQueryDef(const WaypointQueryDef* definition, ChunkWriter* writer) override {
    WaypointQueryDef_Write(definition, writer);
  }
  void DestroyQueryDef(WaypointQueryDef* definition) override { delete definition; }

  WaypointQueryDef* ReadLegacyQueryDef(ChunkReader* reader, uint32_t version, uint32_t* typeId, bool* ok) override {
    alignas(std::max_align_t) unsigned char block[kQueryBlockBytes];
    WaypointQueryNode* q = NavService_ConstructQuery(kLegacyQueryType, block);
    if (!q) return nullptr;
    WaypointQueryDef* d = WaypointQueryNode_CreateDef(q);
    WaypointQueryNode_WriteDef(q, d);
    q->~WaypointQueryNode();
    if (!d) return nullptr;
    *typeId = d->typeId;
    if (WaypointQueryDef_IsA(d, 10) && !ReadLegacyModifiers(static_cast<PathModifiersDef*>(d), reader, version))
      *ok = false;
    return d;
  }
};

NavQueryDefService g_navQueryDefs;

}  // namespace

BTQueryDefService* BTQueryDefService_Navigation() { return &g_navQueryDefs; }
