// Parameter bindings: the stream record, evaluation and assignment.
#include "ai/behaviour/core/bt_param.h"

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "entity/core/entity_core.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "resources/blueprint.h"

namespace {

// Loads, saves, evaluates and assigns parameter bindings, which become a value only when a runtime
// node asks for one. The binding's kind picks the source: a variable seen from the node, a
// blueprint attribute, the owner entity or the stored value itself. The path words lead on from
// there, as entity properties for variables and the owner, or as attribute keys paired with link
// keys for references. Assignment walks the same entity path but stops one step early, since the
// last word names the property to set.
uint32_t BTParamRemapClass(uint32_t old) {
  switch (old) {
    case 1: return 78;
    case 2: return 53;
    case 5: return 89;
    case 1000: return 32769;
    case 1001: return 32783;
    default: return 2;
  }
}

uint32_t BTParamOwnerGuid(BTNode* node) {
  return node && node->instance && node->instance->owner ? node->instance->owner->GetGuid() : kEntityGuidNone;
}

// Replaces the result by the property of the entity it names.
bool BTParamFollow(const BTParam* p, VariantPtr* result, const VariantPtr* context) {
  // The walk ends at the first zero word. With path {A, B, 0}, property A must yield an entity
  // reference, and B is then read from that entity.
  for (uint32_t d = 0; d < 3 && p->path[d] != 0; ++d) {
    const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(result->value);
    if (!ref) return false;
    Entity* e = Entity_FindByGuid(ref->payload.guid);
    if (!e) return false;
    // ref points into the result's own value, so the property is fetched into a second variant
    // first. The result is overwritten even when the property was not found; callers must go by
    // the return value.
    VariantPtr next{nullptr};
    const bool found = e->GetProperty(p->path[d], &next, context);
    Variant_Assign(result, &next);
    VariantPtr_Release(&next);
    if (!found) return false;
  }
  return true;
}

// Reads an attribute and, while its entry is a link, goes on to the set it names. At level d the
// next reference is blueprint linkKeys[d], property key the link's hash, attribute path[d]. A link
// met at d = 3, or with a zero link key, fails.
bool BTParamResolve(const BTParam* p, BTInstance* instance, const VariantWords3& ref, VariantPtr* out, uint32_t d) {
  const AttribEntry* entry = nullptr;
  const AttribSet* set = nullptr;
  if (!BTInstance_FindAttribute(instance, ref, &entry, &set)) return false;
  AttribValue v{};
  if (AttribSet_Find(set, ref.c, &v)) AttribValue_ToVariant(&v, out);
  AttribValue_FreeString(&v);
  if (entry->extra != kBTParamLinkFormat) return true;
  const VariantHashPair* pair = Variant_Cast<VariantHashPair>(out->value);
  if (d >= 3 || p->linkKeys[d] == 0 || !pair) return false;
  // Built by value before the recursion, because pair points into out, which the next level
  // overwrites.
  const VariantWords3 next{p->linkKeys[d], pair->payload.hash, p->path[d]};
  return BTParamResolve(p, instance, next, out, d + 1);
}

// With path {A, B, 0}, A is read from the entity guid names and B is set on the entity A refers
// to; with {A, 0, 0}, A is set at once. Callers check that path[0] is not zero.
bool BTParamWriteThrough(const BTParam* p, uint32_t guid, const VariantPtr* value) {
  for (uint32_t d = 0; d < 3; ++d) {
    Entity* e = Entity_FindByGuid(guid);
    if (!e) return false;
    // The test for the last step comes first, so path[3] is never read.
    if (d + 1 == 3 || p->path[d + 1] == 0) return e->SetProperty(p->path[d], value);
    VariantPtr next{nullptr};
    const bool found = e->GetProperty(p->path[d], &next, nullptr);
    const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(next.value);
    // The guid is copied out before the release, as ref points into the value next holds.
    const uint32_t nextGuid = ref ? ref->payload.guid : kEntityGuidNone;
    VariantPtr_Release(&next);
    if (!found || !ref) return false;
    guid = nextGuid;
  }
  return false;
}

}  // namespace

void BTParam_Init(BTParam* p) {
  p->kind = kBTParamVariable;
  VariantPtr_SetType13Default(&p->value);
  for (int i = 0; i < 3; ++i) p->path[i] = p->linkKeys[i] = 0;
}

void BTParam_Destruct(BTParam* p) { VariantPtr_Release(&p->value); }

void BTParam_Copy(BTParam* p, const BTParam* from) {
  if (p == from) return;
  p->kind = from->kind;
  Variant_Assign(&p->value, &from->value);
  for (int i = 0; i < 3; ++i) {
    p->path[i] = from->path[i];
    p->linkKeys[i] = from->linkKeys[i];
  }
}

// Reads everything into locals and touches the binding only after the last check, so each failing
// path has just the local value to release.
bool BTParam_Load(BTParam* p, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 7) return true;
  int32_t kind = int32_t(in.U32());
  if (!in.ok) return false;
  // Older records numbered the kinds above 1 one lower; the largest word
  // names no kind either way and stays as it is.
  if (version <= 1 && kind > 1 && kind < INT32_MAX) kind += 1;
  VariantPtr value{nullptr};
  if (!Variant_Read(&value, reader)) {
    VariantPtr_Release(&value);
    return false;
  }
  // Version 0 has no path, versions 1 and 2 one word, later ones a counted list. Version 7 adds a
  // list of link keys of the same length.
  uint32_t path[3] = {0, 0, 0}, links[3] = {0, 0, 0};
  if (version == 1 || version == 2) {
    path[0] = in.U32();
  } else if (version >= 3) {
    const uint32_t n = in.U32();
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass the check.
    if (!in.Has(uint64_t(n) * (version == 7 ? 8 : 4))) {
      VariantPtr_Release(&value);
      return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t k = in.U32();
      // Words past the third are still read, then dropped, so that the stream stays in step with
      // the record.
      if (i < 3) path[i] = k;
    }
    if (version == 7)
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = in.U32();
        if (i < 3) links[i] = k;
      }
  }
  if (!in.ok) {
    VariantPtr_Release(&value);
    return false;
  }
  // Version 4 numbers Reference and Self the other way round.
  if (version == 4 && (kind == kBTParamReference || kind == kBTParamSelf))
    kind = kind == kBTParamReference ? kBTParamSelf : kBTParamReference;
  // Class words are translated once, for old records only: 1 becomes 78 and an unlisted 7 becomes
  // 2. A second pass would turn 78 into 2.
  if (version <= 5)
    if (VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(value.value))
      ref->payload.second = BTParamRemapClass(ref->payload.second);
  p->kind = kind;
  VariantPtr_Release(&p->value);
  // The binding takes over the local's value, which is why this path does not release it.
  p->value = value;
  for (int i = 0; i < 3; ++i) {
    p->path[i] = path[i];
    p->linkKeys[i] = links[i];
  }
  return true;
}

void BTParam_Save(const BTParam* p, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 7);
  ChunkWriter_WriteI32(w, p->kind);
  Variant_Write(&p->value, w);
  ChunkWriter_WriteU32(w, 3);
  for (uint32_t k : p->path) ChunkWriter_WriteU32(w, k);
  for (uint32_t k : p->linkKeys) ChunkWriter_WriteU32(w, k);
}

bool BTParam_Evaluate(const BTParam* p, BTNode* node, VariantPtr* out, const VariantPtr* context) {
  switch (p->kind) {
    case kBTParamVariable: {
      const VariantValueRef* key = Variant_Cast<VariantValueRef>(p->value.value);
      if (!key || !node) return false;
      if (!BTNode_GetVariable(node, BTVarKey{key->payload.a, key->payload.b}, out)) return false;
      if (const VariantBlueprintAttribRef* r = Variant_Cast<VariantBlueprintAttribRef>(out->value)) {
        // Copied because r points into out, which the attribute read replaces. The path is not
        // followed for such a variable.
        const VariantWords3 ref = r->payload;
        return BTInstance_ReadAttribute(node->instance, ref, out);
      }
      return BTParamFollow(p, out, context);
    }
    case kBTParamReference: {
      const VariantBlueprintAttribRef* r = Variant_Cast<VariantBlueprintAttribRef>(p->value.value);
      if (!r || !node) return false;
      return BTParamResolve(p, node->instance, r->payload, out, 0);
    }
    case kBTParamSelf: {
      const VariantEntityRef* r = Variant_Cast<VariantEntityRef>(p->value.value);
      if (!r) return false;
      // The stored reference gives only its second word; the guid comes from the node's owner at
      // each evaluation.
      VariantPtr_SetEntityRef(out, BTParamOwnerGuid(node), r->payload.second);
      return BTParamFollow(p, out, context);
    }
    default:
      Variant_Assign(out, &p->value);
      return true;
  }
}

// Writes to variables and to properties reached from the owner; attribute references and constants
// answer false. A variable must already be found by the lookup, and one that holds an attribute
// reference is refused.
bool BTParam_Assign(const BTParam* p, BTNode* node, const VariantPtr* value) {
  if (!node) return false;
  if (p->kind == kBTParamVariable) {
    const VariantValueRef* key = Variant_Cast<VariantValueRef>(p->value.value);
    if (!key) return false;
    const BTVarKey k{key->payload.a, key->payload.b};
    VariantPtr current{nullptr};
    const bool found = BTNode_GetVariable(node, k, &current);
    const bool isReference = Variant_Cast<VariantBlueprintAttribRef>(current.value) != nullptr;
    const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(current.value);
    const uint32_t guid = ref ? ref->payload.guid : kEntityGuidNone;
    VariantPtr_Release(&current);
    if (!found || isReference) return false;
    if (p->path[0] == 0) return BTNode_SetVariable(node, k, value);
    return ref && BTParamWriteThrough(p, guid, value);
  }
  if (p->kind == kBTParamSelf && p->path[0] != 0 && Variant_Cast<VariantEntityRef>(p->value.value))
    return BTParamWriteThrough(p, BTParamOwnerGuid(node), value);
  return false;
}

bool BTInstance_FindAttribute(BTInstance* instance, const VariantWords3& ref, const AttribEntry** outEntry,
                              const AttribSet** outSet) {
  uint32_t own[2] = {0, 0};
  if (instance && instance->owner) instance->owner->GetBlueprintRef(own);
  // For the owner's blueprint, its own property key own[1] is tried in place of ref.b. If that set
  // lacks attribute ref.c, the lookup falls through to the set ref.b names.
  if (ref.a == own[0] && instance && instance->owner) {
    if (const AttribSet* set = Blueprint_FindProperty(own[0], own[1]))
      if (const AttribEntry* e = AttribSet_FindEntry(set, ref.c, false)) {
        *outEntry = e;
        *outSet = set;
        return true;
      }
  }
  const AttribSet* set = Blueprint_FindProperty(ref.a, ref.b);
  const AttribEntry* e = set ? AttribSet_FindEntry(set, ref.c, false) : nullptr;
  if (!e) return false;
  *outEntry = e;
  *outSet = set;
  return true;
}

bool BTInstance_ReadAttribute(BTInstance* instance, const VariantWords3& ref, VariantPtr* out) {
  const AttribEntry* entry = nullptr;
  const AttribSet* set = nullptr;
  if (!BTInstance_FindAttribute(instance, ref, &entry, &set)) return false;
  AttribValue v{};
  const bool found = AttribSet_Find(set, ref.c, &v) && AttribValue_ToVariant(&v, out);
  AttribValue_FreeString(&v);
  return found;
}
