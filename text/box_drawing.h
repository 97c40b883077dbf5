// The box-drawing characters of code page 932 (row 84 9F..84 BE, light and
// heavy lines and their corners and joins) as the arms that leave the
// middle of the glyph. A view draws them itself from these, so that lines
// meet exactly at the cells' edges whatever the cell size; fonts draw them
// short of the edges.
#pragma once

#include <cstdint>

enum class Arm : uint8_t { kNone, kLight, kHeavy };

struct BoxArms {
    Arm up, down, left, right;
};

// The arms of a box-drawing character; false for any other character.
constexpr bool BoxDrawingArms(char32_t code, BoxArms* arms) {
    constexpr Arm o = Arm::kNone, l = Arm::kLight, h = Arm::kHeavy;
    struct Entry {
        char32_t code;
        BoxArms arms;  // up, down, left, right
    };
    constexpr Entry kBoxes[] = {
        {0x2500, {o, o, l, l}},  // ─
        {0x2502, {l, l, o, o}},  // │
        {0x250C, {o, l, o, l}},  // ┌
        {0x2510, {o, l, l, o}},  // ┐
        {0x2518, {l, o, l, o}},  // ┘
        {0x2514, {l, o, o, l}},  // └
        {0x251C, {l, l, o, l}},  // ├
        {0x252C, {o, l, l, l}},  // ┬
        {0x2524, {l, l, l, o}},  // ┤
        {0x2534, {l, o, l, l}},  // ┴
        {0x253C, {l, l, l, l}},  // ┼
        {0x2501, {o, o, h, h}},  // ━
        {0x2503, {h, h, o, o}},  // ┃
        {0x250F, {o, h, o, h}},  // ┏
        {0x2513, {o, h, h, o}},  // ┓
        {0x251B, {h, o, h, o}},  // ┛
        {0x2517, {h, o, o, h}},  // ┗
        {0x2523, {h, h, o, h}},  // ┣
        {0x2533, {o, h, h, h}},  // ┳
        {0x252B, {h, h, h, o}},  // ┫
        {0x253B, {h, o, h, h}},  // ┻
        {0x254B, {h, h, h, h}},  // ╋
        {0x2520, {h, h, o, l}},  // ┠
        {0x252F, {o, l, h, h}},  // ┯
        {0x2528, {h, h, l, o}},  // ┨
        {0x2537, {l, o, h, h}},  // ┷
        {0x253F, {l, l, h, h}},  // ┿
        {0x251D, {l, l, o, h}},  // ┝
        {0x2530, {o, h, l, l}},  // ┰
        {0x2525, {l, l, h, o}},  // ┥
        {0x2538, {h, o, l, l}},  // ┸
        {0x2542, {h, h, l, l}},  // ╂
    };
    static_assert(sizeof kBoxes / sizeof kBoxes[0] == 0x84BE - 0x849F + 1);
    for (const Entry& e : kBoxes) {
        if (e.code == code) {
            *arms = e.arms;
            return true;
        }
    }
    return false;
}
