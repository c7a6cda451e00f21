#include "tools/sample_data/sample_flow.h"

#include "foundation/text/name_hash.h"

BlueprintWriterBlueprint SampleFlow_Spawns() {
  using V = AttribWriterValue;
  BlueprintWriterBlueprint spawns;
  spawns.key = NameHash_Compute("spawns");
  spawns.name = "spawns";
  BlueprintWriterProperty& crate = spawns.properties.emplace_back();
  crate.key = crate.set.key = NameHash_Compute("crate");
  crate.set.name = "crate";
  // The class to make, then the pickup's kind (5, free) and count.
  crate.set.entries = {AttribWriterEntry::Make(0x16CA33E6u, V::Int(92)),
                       AttribWriterEntry::Make(0xC689FBB6u, V::Int(5)),
                       AttribWriterEntry::Make(0xB368648Bu, V::Int(1))};
  return spawns;
}
