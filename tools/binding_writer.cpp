/*
 * Serialises event-binding lists as word records on a ChunkBuilder. Each class writer fills a
 * scratch builder with that class's version word and fields, then hands the bytes to
 * BindingWriter_Ref, which puts the type and the measured size in front, so sizes are never worked
 * out by hand. The list count and each binding's version word are the caller's job, followed by
 * exactly two references, condition before action. The last two functions combine these pieces
 * into a sample list and the fuzz seeds.
 */
#include "tools/binding_writer.h"

using namespace binding_types;

// The count is stored unchecked; the caller must append that many bindings.
ChunkBuilder& BindingWriter_List(ChunkBuilder& b, uint32_t count) { return b.U32(1).U32(count); }

ChunkBuilder& BindingWriter_Ref(ChunkBuilder& b, uint32_t type, const std::vector<uint8_t>& data) {
  // A state condition has three data words, so it is stored as 2, type, 12 and those 12 bytes: 24
  // in all.
  b.U32(2).U32(type).U32(uint32_t(data.size()));
  if (!data.empty()) b.Bytes(data.data(), uint32_t(data.size()));
  return b;
}

// Type 0 ends the reference here. A typed reference without data still stores a size word of 0.
ChunkBuilder& BindingWriter_NullRef(ChunkBuilder& b) { return b.U32(2).U32(0); }

ChunkBuilder& BindingWriter_StateCondition(ChunkBuilder& b, uint32_t type, uint32_t word0, uint32_t word1) {
  ChunkBuilder d;
  d.U32(1).U32(word0).U32(word1);
  return BindingWriter_Ref(b, type, d.Take());
}

ChunkBuilder& BindingWriter_EventSource(ChunkBuilder& b, uint32_t sourceId) {
  ChunkBuilder d;
  d.U32(1).U32(sourceId);
  return BindingWriter_Ref(b, kEventSource, d.Take());
}

ChunkBuilder& BindingWriter_FireEventLinks(ChunkBuilder& b, uint32_t eventKey) {
  ChunkBuilder d;
  d.U32(1).U32(eventKey);
  return BindingWriter_Ref(b, kFireEventLinks, d.Take());
}

ChunkBuilder& BindingWriter_SetState(ChunkBuilder& b, std::initializer_list<uint32_t> states, bool replicate) {
  ChunkBuilder d;
  // States {0x11, 0x22} without replication give the words 2, 2, 0x11, 0x22, 0, which is 20 bytes.
  d.U32(2).U32(uint32_t(states.size()));
  for (uint32_t s : states) d.U32(s);
  d.U32(replicate ? 1 : 0);
  return BindingWriter_Ref(b, kSetState, d.Take());
}

ChunkBuilder& BindingWriter_DamageChildren(ChunkBuilder& b, std::initializer_list<uint32_t> ids, float minimum,
                                           float maximum) {
  ChunkBuilder d;
  // The id count is the third word, after the version and a fixed 1.
  d.U32(2).U32(1).U32(uint32_t(ids.size()));
  for (uint32_t id : ids) d.U32(id);
  d.F32(minimum).F32(maximum);
  return BindingWriter_Ref(b, kDamageChildren, d.Take());
}

ChunkBuilder& BindingWriter_InstanceEffect(ChunkBuilder& b, uint32_t instanceId, uint32_t effectId, bool aimDown) {
  ChunkBuilder d;
  d.U32(1).U32(instanceId).U32(effectId).Bool(aimDown);
  return BindingWriter_Ref(b, kInstanceEffect, d.Take());
}

ChunkBuilder& BindingWriter_DamageSelf(ChunkBuilder& b, float minimum, float maximum) {
  ChunkBuilder d;
  d.U32(1).U32(0).F32(minimum).F32(maximum);
  return BindingWriter_Ref(b, kDamageSelf, d.Take());
}

ChunkBuilder& BindingWriter_DamageParent(ChunkBuilder& b, float minimum, float maximum) {
  ChunkBuilder d;
  d.U32(1).F32(minimum).F32(maximum);
  return BindingWriter_Ref(b, kDamageParent, d.Take());
}

std::vector<uint8_t> BindingWriter_EveryClass() {
  ChunkBuilder b;
  // Must equal the number of bindings below, each opened by its own version word 1.
  BindingWriter_List(b, 6);
  b.U32(1);
  BindingWriter_StateCondition(b, kGroupState, 0, 0x1234);
  BindingWriter_FireEventLinks(b, 15);
  b.U32(1);
  BindingWriter_StateCondition(b, kParentState, 0x2345, 0);
  BindingWriter_SetState(b, {0x11, 0x22}, false);
  b.U32(1);
  BindingWriter_StateCondition(b, kChildState, 7002, 0x3456);
  BindingWriter_DamageChildren(b, {7003, 7004}, 20.0f, 80.0f);
  b.U32(1);
  BindingWriter_EventSource(b, 7005);
  BindingWriter_InstanceEffect(b, 7006, 0x4567, true);
  b.U32(1);
  BindingWriter_NullRef(b);
  BindingWriter_DamageSelf(b, 5.0f, 10.0f);
  b.U32(1);
  BindingWriter_EventSource(b, 7007);
  BindingWriter_DamageParent(b, 1.0f, 2.0f);
  return b.Take();
}

std::vector<std::vector<uint8_t>> BindingWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(BindingWriter_EveryClass());
  ChunkBuilder empty;
  BindingWriter_List(empty, 0);
  seeds.push_back(empty.Take());
  // Old forms: a version 1 reference and the first action versions.
  ChunkBuilder old;
  BindingWriter_List(old, 2);
  // A version 1 reference has no size word: the data follows the type at once, so nothing in the
  // bytes tells where it ends.
  old.U32(1).U32(1).U32(kEventSource).U32(1).U32(9);
  old.U32(1).U32(kSetState).U32(1).U32(1).U32(0x55);
  old.U32(1);
  BindingWriter_NullRef(old);
  // Version 1 of this action holds a single id, 9, without the fixed word and the count that
  // version 2 puts before its ids.
  old.U32(1).U32(kDamageChildren).U32(1).U32(9).F32(20.0f).F32(80.0f);
  seeds.push_back(old.Take());
  return seeds;
}
