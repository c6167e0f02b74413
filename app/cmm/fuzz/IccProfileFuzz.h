#pragma once
// One fuzzing step over the profile reader: loads `size` bytes as an embedded profile and, when
// that succeeds, uses everything a loaded profile offers (tables, matrix shapers, encoders,
// display name). Shared by the libFuzzer target and the always-run mutation test.

#include <cstddef>
#include <cstdint>

int FuzzIccProfileOnce(const uint8_t* data, size_t size);
