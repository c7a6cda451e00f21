/*
 * Keeps running totals that grow by rate times elapsed time, in a chained hash table with one heap
 * record per key. Step advances every record: a rate of 2 over a dt of 0.5 adds 1.
 */
#include "foundation/values/accumulating_values.h"

#include <new>

namespace {
AccumulatingValue* g_accumBuckets[kAccumulatingValueBuckets] = {};
uint32_t g_accumCount = 0;

// The mask picks a valid bucket for each key only if kAccumulatingValueBuckets is a power of two.
AccumulatingValue** AccumBucket(uint32_t key) { return &g_accumBuckets[key & (kAccumulatingValueBuckets - 1)]; }
}  // namespace

AccumulatingValue* AccumulatingValues_Find(uint32_t key) {
  for (AccumulatingValue* v = *AccumBucket(key); v; v = v->next)
    if (v->key == key) return v;
  return nullptr;
}

AccumulatingValue* AccumulatingValues_Add(uint32_t key, float rate) {
  AccumulatingValue* v = AccumulatingValues_Find(key);
  if (!v) {
    v = new (std::nothrow) AccumulatingValue;
    if (!v) return nullptr;
    AccumulatingValue** bucket = AccumBucket(key);
    v->key = key;
    v->next = *bucket;
    *bucket = v;
    ++g_accumCount;
  }
  // For an existing key only the rate changes; its total carries on.
  v->rate = rate;
  return v;
}

bool AccumulatingValues_Remove(uint32_t key) {
  // Walking the links rather than the records lets the head and later records be unlinked alike.
  for (AccumulatingValue** link = AccumBucket(key); *link; link = &(*link)->next) {
    AccumulatingValue* v = *link;
    if (v->key != key) continue;
    *link = v->next;
    delete v;
    --g_accumCount;
    return true;
  }
  return false;
}

void AccumulatingValues_Step(float dt) {
  for (AccumulatingValue* head : g_accumBuckets)
    for (AccumulatingValue* v = head; v; v = v->next) v->total += dt * v->rate;
}

uint32_t AccumulatingValues_Count() { return g_accumCount; }

void AccumulatingValues_Clear() {
  for (AccumulatingValue*& head : g_accumBuckets) {
    while (AccumulatingValue* v = head) {
      head = v->next;
      delete v;
    }
  }
  g_accumCount = 0;
}
