// Sample expression trees in their stream form (seeds of the expression-tree
// fuzz target): one of every node type, nested, with every leaf kind.
#pragma once
#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> ExprTreeWriter_FuzzSeeds();
