// The table of accumulating values: named totals that grow at their own
// rate, stepped once a frame by the render world's update stage. Entries
// live in 1024 buckets by key (key & 1023), each a singly linked chain.
//
//   AccumulatingValue* v = AccumulatingValues_Add(key, 0.5f);  // 0.5 a second
//   ...each frame: AccumulatingValues_Step(dt);                // total += dt x rate
//   float t = AccumulatingValues_Find(key)->total;
//   AccumulatingValues_Remove(key);
// Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kAccumulatingValueBuckets = 1024;

struct AccumulatingValue {
  uint32_t key = 0;
  float total = 0.0f;
  float rate = 0.0f;
  AccumulatingValue* next = nullptr;
};

// The entry of the key, made with total 0 when absent; its rate is set in
// either case. Null when memory runs out.
AccumulatingValue* AccumulatingValues_Add(uint32_t key, float rate);
AccumulatingValue* AccumulatingValues_Find(uint32_t key);
// False when the key has no entry.
bool AccumulatingValues_Remove(uint32_t key);
// Every entry's total += dt x rate.
void AccumulatingValues_Step(float dt);
uint32_t AccumulatingValues_Count();
void AccumulatingValues_Clear();
