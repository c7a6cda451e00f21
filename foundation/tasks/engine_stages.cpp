// The engine's stage names, reserved at start-up in run order. Each owner
// binds its function to its key later (StageList_SetFunctor); until then the
// stage is an anchor that runs nothing.
#include "foundation/tasks/stage_list.h"

namespace {

// First list, up to the stages it shares with the second list.
const uint32_t kFirstHead[] = {
    0x9AC55336,  // renderer core
    0x6BEC49F1,  // (empty)
    0x47542848,  // GUI
    0xBFF62F78,  // scene renderer: the three scene targets bound
    0x8E62F095,  // scene renderer: render queues
    0xBF4A3073,  // entity framework: visibility pass
    0x6C4D25CE, 0x4D9A2060, 0xA33CB381, 0xA07F31CA, 0x9E058569, 0xA09DA96C, 0x2093F70A,  // scene renderer
    0xA01BD6AA,  // scene renderer: the colour target bound
    0xB334F497,  // texture streaming
    0x47E5292D, 0x36F2F1D1, 0xF1010A25, 0xB87B10EB, 0x901C57E3, 0x4E73D872,  // scene renderer
};

// In both lists, in the same order.
const uint32_t kShared[] = {
    0xBBA8B0BD,  // scene renderer
    0x352DB996,  // (empty)
    0xC3EFB9E2,  // scene renderer
    0x09C45C2B,  // particles
    0x3E94D4A0,  // AI
    0xCCA7753C,  // (empty)
    0xD3CC7A5A,  // (empty)
    0x169540A3,  // movies
    0x8654D812,  // GUI
    0x3A00F677,  // scene renderer
    0x72AA5A51,  // scene renderer
    0xBCB649A0,  // input
    0xF86FEDF4,  // console
};

const uint32_t kFirstTail[] = {
    0x081DF5E8,  // renderer core
    0x40BA5968,  // texture streaming
};

const uint32_t kUpdate[] = {
    0x4259D1DF,  // input
    0xD607E1BF,  // input
    0x2BCCA8E2,  // materials
    0x8D912A66,  // (empty)
    0xA20316FB,  // network
    0x93D4421F,  // update registries
    0x9BD14B4E,  // movies
    0x0F79535E,  // particles
    0xC4FF27A6,  // entity framework
    0x8B870229,  // animation
    0x71F07148,  // containers
    0x3DB1ED0F,  // timed-action scheduler
    0xFFEC47C6,  // AI
    0x4449CBD3,  // AI
    0xD97B6CC2,  // physics
    0xFFC57530,  // scene renderer
    0x23C87869,  // network replication
    0x607292AA,  // GUI
    0xC26B40D3,  // input
    0xFE24E527,  // console
    0x3BFC9C4E,  // network
    0x46EAEC40,  // camera shake
    0xA9D354A9,  // camera shake
    0xA4F1FB4C,  // scene renderer
    0xB8CC584C,  // scene renderer
    0xA68F2B42,  // particles
    0xD7A9ECA7,  // spatial tree
    0x996FF29B,  // entity framework
    0x5DAC58FA,  // audio
    0xEC8286B7, 0xA8F1AAB4, 0x1F61F48D,  // scene renderer
    0x0580B57C,  // particles
    0x8AE01C39,  // animation
};

template <uint32_t N>
void AppendAll(StageList* list, const uint32_t (&keys)[N]) {
  const FunctionFunctor anchor;
  for (uint32_t k : keys) StageList_Append(list, k, anchor);
}

struct EngineLists {
  StageList lists[3];
};

EngineLists& Lists() {
  static EngineLists lists;
  return lists;
}

}  // namespace

StageList* Engine_StageList(EngineStageListId id) {
  if (uint32_t(id) > kStageListUpdate) return nullptr;
  return &Lists().lists[id];
}

void Engine_RegisterStages() {
  StageList* first = Engine_StageList(kStageListFirst);
  StageList* second = Engine_StageList(kStageListSecond);
  StageList_Clear(first);
  AppendAll(first, kFirstHead);
  AppendAll(first, kShared);
  AppendAll(second, kShared);
  AppendAll(first, kFirstTail);
}

void Engine_RegisterUpdateStages() {
  StageList* update = Engine_StageList(kStageListUpdate);
  StageList_Clear(update);
  AppendAll(update, kUpdate);
}

void Engine_ClearStages() {
  for (uint32_t i = 0; i < 3; i++) StageList_Clear(Engine_StageList(EngineStageListId(i)));
}
