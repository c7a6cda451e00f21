// Writes the event bindings of container group definitions for tests, fuzz
// seeds and the sample data, independently of the engine's readers: the
// list header, each binding's version word and its two references in the
// written form (version 2, type, byte size, data).
//
//   ChunkBuilder b;
//   BindingWriter_List(b, 1);
//   b.U32(1);                                           // binding version
//   BindingWriter_EventSource(b, 7002);                 // condition
//   BindingWriter_SetState(b, {kOpen}, true);           // action
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tools/chunk_builder.h"

namespace binding_types {
constexpr uint32_t kGroupState = 0x54D9BA0Cu;
constexpr uint32_t kParentState = 0x8CD41EB6u;
constexpr uint32_t kChildState = 0xC0E2404Cu;
constexpr uint32_t kEventSource = 0x4E114120u;
constexpr uint32_t kFireEventLinks = 0xCA7B34BCu;
constexpr uint32_t kSetState = 0x89F594DAu;
constexpr uint32_t kDamageChildren = 0x2DBEE9E7u;
constexpr uint32_t kInstanceEffect = 0xFFA9F5BEu;
constexpr uint32_t kDamageSelf = 0x6DABF855u;
constexpr uint32_t kDamageParent = 0xA3353973u;
}  // namespace binding_types

// List version 1 and the count (the bindings follow).
ChunkBuilder& BindingWriter_List(ChunkBuilder& b, uint32_t count);
// A version 2 reference: type, the data's size, the data.
ChunkBuilder& BindingWriter_Ref(ChunkBuilder& b, uint32_t type, const std::vector<uint8_t>& data);
ChunkBuilder& BindingWriter_NullRef(ChunkBuilder& b);

// Whole references of each class in its written version.
ChunkBuilder& BindingWriter_StateCondition(ChunkBuilder& b, uint32_t type, uint32_t word0, uint32_t word1);
ChunkBuilder& BindingWriter_EventSource(ChunkBuilder& b, uint32_t sourceId);
ChunkBuilder& BindingWriter_FireEventLinks(ChunkBuilder& b, uint32_t eventKey);
ChunkBuilder& BindingWriter_SetState(ChunkBuilder& b, std::initializer_list<uint32_t> states, bool replicate);
ChunkBuilder& BindingWriter_DamageChildren(ChunkBuilder& b, std::initializer_list<uint32_t> ids, float minimum,
                                           float maximum);
ChunkBuilder& BindingWriter_InstanceEffect(ChunkBuilder& b, uint32_t instanceId, uint32_t effectId, bool aimDown);
ChunkBuilder& BindingWriter_DamageSelf(ChunkBuilder& b, float minimum, float maximum);
ChunkBuilder& BindingWriter_DamageParent(ChunkBuilder& b, float minimum, float maximum);

// A list holding one binding of every class (the round-trip sample).
std::vector<uint8_t> BindingWriter_EveryClass();
// Seeds of the binding list fuzz target.
std::vector<std::vector<uint8_t>> BindingWriter_FuzzSeeds();
