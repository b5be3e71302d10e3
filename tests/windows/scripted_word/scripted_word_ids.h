#pragma once

#include <guiddef.h>

namespace scripted_word {

// Word.Application and its _Application interface, under which the stand-in is registered.
inline constexpr CLSID wordApplicationClass = {
    0x000209FF, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID wordApplicationInterface = {
    0x00020970, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The class the stand-in takes as WPS Writer (--as-wps): one of ours, since the backend finds WPS's
// classes by their names.
inline constexpr CLSID scriptedWpsClass = {
    0x65132c1d, 0x55e7, 0x4f6d, {0x8e, 0x71, 0xc0, 0x65, 0x0c, 0x74, 0x86, 0x03}};

}  // namespace scripted_word
