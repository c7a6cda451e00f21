// The four selection policies and their stream form.
#include "ai/behaviour/utility/utility_policy.h"

#include <cmath>
#include <new>

#include "ai/behaviour/utility/utility_candidate.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"

namespace {

// Highest score first (insertion sort: candidate lists are short).
void UtilitySortByScore(UtilityCandidate* c, uint32_t n) {
  // The strict compare stops at equal scores, so ties keep the order they came in.
  for (uint32_t i = 1; i < n; ++i) {
    const UtilityCandidate v = c[i];
    uint32_t j = i;
    for (; j > 0 && c[j - 1].score < v.score; --j) c[j] = c[j - 1];
    c[j] = v;
  }
}

// The lowest bit of the draw is dropped before the modulo. m must be at least 1, since a modulo by
// zero is undefined.
uint32_t UtilityPick(uint32_t m) { return (Random_Next() >> 1) % m; }

}  // namespace

bool UtilityPolicy::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // An unknown version still counts as success: nothing more is read and the policy keeps its
  // defaults.
  if (version != 0) return true;
  in.U32();
  return in.ok;
}

void UtilityPolicy::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);
}

bool UtilityPolicyBest::Select(UtilityCandidate* c, uint32_t count, uint32_t* index) {
  // Winners are gathered at the front of the array over the records already passed. Scores 3, 7, 7
  // leave the two sevens in c[0] and c[1] with ties = 2, so the index fits the array only as it
  // stands after the call.
  float best = -1.0f;
  uint32_t ties = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (c[i].score > best) {
      best = c[i].score;
      c[0] = c[i];
      ties = 1;
    } else if (c[i].score == best) {
      c[ties++] = c[i];
    }
  }
  if (ties == 0) return false;
  *index = ties == 1 ? 0 : UtilityPick(ties);
  return true;
}

UtilityPolicy* UtilityPolicyBest::Clone() const { return new (std::nothrow) UtilityPolicyBest(); }

UtilityPolicyAmount::UtilityPolicyAmount(uint32_t t) : UtilityPolicy(t) {
  BTParam_Init(&amount);
  amount.kind = kBTParamConstant;
  // The variant kind must match the cast in Bind: an integer for type 1, a float for types 2 and
  // 3.
  if (t == 1) VariantPtr_SetInt(&amount.value, 5);
  else VariantPtr_SetFloat(&amount.value, 10.0f);
}

UtilityPolicyAmount::~UtilityPolicyAmount() { BTParam_Destruct(&amount); }

bool UtilityPolicyAmount::Load(ChunkReader* reader) {
  // The base Load is not called because it also returns true for an unknown version, where the
  // amount must stay unread.
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version != 0) return true;
  in.U32();
  return in.ok && BTParam_Load(&amount, reader);
}

void UtilityPolicyAmount::Save(ChunkWriter* w) {
  UtilityPolicy::Save(w);
  BTParam_Save(&amount, w);
}

bool UtilityPolicyAmount::Bind(BTNode* node) {
  VariantPtr v{nullptr};
  bool ok = BTParam_Evaluate(&amount, node, &v, nullptr);
  if (ok && type == 1) {
    const VariantInt* i = Variant_Cast<VariantInt>(v.value);
    ok = i != nullptr;
    if (ok) boundInt = i->payload;
  } else if (ok) {
    const VariantFloat* f = Variant_Cast<VariantFloat>(v.value);
    ok = f != nullptr;
    if (ok) boundFloat = f->payload;
  }
  // Reached on failure too; the payload has been copied out by now, and a failed bind leaves the
  // earlier bound value in place.
  VariantPtr_Release(&v);
  return ok;
}

bool UtilityPolicyAmount::Select(UtilityCandidate* c, uint32_t count, uint32_t* index) {
  UtilitySortByScore(c, count);
  uint32_t m = 1;
  if (type == 1) {
    const uint32_t n = uint32_t(boundInt);
    m = n < 2 ? 1 : n > count ? count : n;
  } else if (type == 2) {
    const float p = boundFloat < 1.0f ? 1.0f : boundFloat > 100.0f ? 100.0f : boundFloat;
    // 50 percent of 5 candidates is 2.5, which rounds to 2; the next line keeps m between 1 and
    // count.
    const float wanted = std::nearbyint(p * 0.01f * float(count));  // halves to even
    m = wanted < 1.0f ? 1 : wanted > float(count) ? count : uint32_t(wanted);
  } else if (count >= 2) {
    const float p = boundFloat < 0.0f ? 0.0f : boundFloat > 100.0f ? 100.0f : boundFloat;
    // With p = 10 and a best score of 0.8 the threshold is 0.72, so scores 0.8, 0.75, 0.6 give m =
    // 2.
    const float threshold = (100.0f - p) * 0.01f * c[0].score;
    while (m < count && !(c[m].score < threshold)) ++m;
  }
  *index = UtilityPick(m);
  return true;
}

UtilityPolicy* UtilityPolicyAmount::Clone() const {
  UtilityPolicyAmount* copy = new (std::nothrow) UtilityPolicyAmount(type);
  if (!copy) return nullptr;
  BTParam_Copy(&copy->amount, &amount);
  // The bound values travel too, so a clone of a bound policy can select without a new Bind.
  copy->boundInt = boundInt;
  copy->boundFloat = boundFloat;
  return copy;
}

UtilityPolicy* UtilityPolicy_Create(uint32_t type) {
  if (type == 0) return new (std::nothrow) UtilityPolicyBest();
  if (type <= 3) return new (std::nothrow) UtilityPolicyAmount(type);
  return nullptr;
}
