// Where a member goes under an output folder.
#pragma once

#include <string>

// A relative path made from a member's shown name that stays inside the
// folder it is joined to: "/" between components (a backslash counts as one
// too), no empty, "." or ".." component, no leading "/" or drive letter, no
// NUL or control byte (each becomes "_"), no component longer than 200 bytes.
// Never empty. Two different names can give the same path; callers that
// write several members make the outputs distinct.
std::string SafeOutputPath(const std::string& shownName);
