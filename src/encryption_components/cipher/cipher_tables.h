#pragma once

#include <array>
#include <cstdint>

namespace vextrel {

// One byte substitution: entry v is the byte that replaces v.
using SubstitutionTable = std::array<std::uint8_t, 256>;

// The fixed table set, its inverse set (kInverseTableSet[i] undoes kTableSet[i]) and the
// header mask. Derived by tools/gen_cipher_tables.py; part of both formats forever.
extern const std::array<SubstitutionTable, 64> kTableSet;
extern const std::array<SubstitutionTable, 64> kInverseTableSet;

} // namespace vextrel
