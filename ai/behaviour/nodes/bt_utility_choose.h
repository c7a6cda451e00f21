// The utility choice shared by the choosing nodes: bind the candidate
// source, the considerations and the policy; gather the candidates around
// a point; score each with every weighted consideration, dropping those a
// consideration vetoes (a negative or NaN product); let the policy pick.
//
//   uint32_t chosen;
//   if (BTUtilityChoice_Choose(node, def, &chosen)) write({chosen, source->GetCandidateClass()});
#pragma once
#include <cstdint>

class BTNode;
class BTUtilityChoiceDef;
class AIUtilityCandidateSource;

// The definition's candidate source when it exists and has utility type 8,
// else null.
AIUtilityCandidateSource* BTUtilityChoice_Source(const BTUtilityChoiceDef* def);
// The GUID of the chosen candidate; false when a binding fails, nothing is
// gathered, every candidate is dropped or the policy chooses none.
bool BTUtilityChoice_Choose(BTNode* node, const BTUtilityChoiceDef* def, uint32_t* outGuid);
