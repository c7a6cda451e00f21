#include "gui/manager/menu_input.h"

#include "app/input/input_context.h"

namespace {

float ActionValue(const InputContext* c, uint32_t action) {
  return action < c->actionCount ? c->values[action] : 0.0f;
}

}  // namespace

uint32_t GUIMenu_ReadInputWord(const InputContext* context) {
  if (!context || !context->values) return 0;
  for (uint32_t a = 0; a < 30; ++a)
    if (ActionValue(context, a) != 0.0f) return 1u << a;
  return 0;
}
