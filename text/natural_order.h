// Natural order of names: runs of digits compare by their value ("2" before
// "10"), letters without regard to case, "/" before every other character.
#pragma once

#include <string_view>

bool NaturalLess(std::string_view a, std::string_view b);
