// Typed reads of a definition's bindings for the steering leaves: each
// evaluates the binding through the node and answers false unless the value
// has the wanted type.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct BTParam;
class BTNode;
struct VariantPtr;

bool BTParam_EvaluateFloat(const BTParam* param, BTNode* node, float* out);
// context: the evaluation's context value (null for none).
bool BTParam_EvaluateVec3(const BTParam* param, BTNode* node, Vec3* out, const VariantPtr* context);
// The GUID and class word of an entity reference.
bool BTParam_EvaluateEntity(const BTParam* param, BTNode* node, uint32_t* outGuid, uint32_t* outClass);

class ChunkReader;
// Reads and drops n saved bindings or n words of an older node state; false
// when the stream ran short.
bool BTState_DropParams(ChunkReader* reader, uint32_t n);
bool BTState_DropWords(ChunkReader* reader, uint32_t n);
