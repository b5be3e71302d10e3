#pragma once

#include <guiddef.h>

namespace scripted_word {

// Word.Application and its _Application interface, under which the stand-in is registered.
inline constexpr CLSID wordApplicationClass = {
    0x000209FF, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID wordApplicationInterface = {
    0x00020970, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace scripted_word
