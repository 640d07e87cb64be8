// vk_enemy: VK's enemy table.
#pragma once
#include <cstdint>

namespace vk {

// Enemies in use of the type (-1: all); `nearest`, when given, the nearest one's distance.
int32_t enemy_count(int32_t type, float* nearest = nullptr);

}  // namespace vk
