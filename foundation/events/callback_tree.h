// The engine's callback tree: callbacks that a whole machine runs at once
// when told to (the network's "run every callback" system message).
//
//   uint32_t id = CallbackTree_Add(&OnRun, user);
//   CallbackTree_RunAll();          // every live callback, in id order
//   CallbackTree_Remove(id);
//
// A callback may remove itself or another one while the tree runs; one
// added while it runs waits for the next run.
#pragma once
#include <cstdint>

using CallbackTreeFn = void (*)(void* user);

constexpr uint32_t kCallbackTreeCapacity = 64;

// 0 when the tree is full or the function is null.
uint32_t CallbackTree_Add(CallbackTreeFn fn, void* user);
void CallbackTree_Remove(uint32_t id);
void CallbackTree_RunAll();
uint32_t CallbackTree_Count();
