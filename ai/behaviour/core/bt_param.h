// BTParam: a parameter binding of a definition node. A runtime node
// evaluates it when it needs the value: a constant, a variable looked up
// through the node, its ancestors and the instance, an attribute of a
// blueprint (the owner's own first), or the owner entity itself. Variables
// and the owner can be followed through up to three entity properties
// (the position of the owner's target, say); bindings can be written
// through to set a variable or an entity's property.
//
//   BTParam p;
//   BTParam_Init(&p);
//   BTParam_Load(&p, reader);                 // versions 0 to 7
//   VariantPtr v{};
//   if (BTParam_Evaluate(&p, node, &v, nullptr)) use(v);
//   VariantPtr_Release(&v);
//   BTParam_Destruct(&p);
#pragma once
#include <cstdint>

#include "foundation/streams/variant.h"

class BTNode;
class BTInstance;
class ChunkReader;
using ChunkWriter = ChunkReader;
struct AttribEntry;
struct AttribSet;

enum BTParamKind : int32_t {
  kBTParamVariable = 0,
  kBTParamReference = 1,
  kBTParamSelf = 2,
  kBTParamConstant = 3,  // and any other value
};

// The attribute format word of a link to another property set.
constexpr uint32_t kBTParamLinkFormat = 0x7523AA93u;

struct BTParam {
  int32_t kind = kBTParamVariable;
  VariantPtr value{nullptr};
  uint32_t path[3] = {0, 0, 0};
  uint32_t linkKeys[3] = {0, 0, 0};
};

// Kind Variable with an empty variable key, no path.
void BTParam_Init(BTParam* param);
// Releases the value.
void BTParam_Destruct(BTParam* param);
void BTParam_Copy(BTParam* param, const BTParam* from);
// False when the stream ran short (the binding is then left as it was).
bool BTParam_Load(BTParam* param, ChunkReader* reader);
void BTParam_Save(const BTParam* param, ChunkWriter* writer);
bool BTParam_Evaluate(const BTParam* param, BTNode* node, VariantPtr* out, const VariantPtr* context);
bool BTParam_Assign(const BTParam* param, BTNode* node, const VariantPtr* value);

// The attribute entry and set of a blueprint reference (type 8: blueprint
// key, property key, attribute key), the owner's own blueprint first.
bool BTInstance_FindAttribute(BTInstance* instance, const VariantWords3& reference, const AttribEntry** outEntry,
                              const AttribSet** outSet);
bool BTInstance_ReadAttribute(BTInstance* instance, const VariantWords3& reference, VariantPtr* out);
