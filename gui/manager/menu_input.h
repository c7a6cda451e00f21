// The menu input word: the GUI's menu input context folded into 32 bits
// once a frame (bit i is action i, i < 30).
#pragma once
#include <cstdint>

class InputContext;

// The first rule that gives a non-zero word wins: the directions (actions 0
// to 3, in this order), then actions 4 to 29 in order. 0 without a context
// or values; an action the context lacks reads 0.
uint32_t GUIMenu_ReadInputWord(const InputContext* context);
