#pragma once

namespace velmora {

// Velmora's windows name the Windows faces "黑体", "新宋体", "宋体" and "MS Sans Serif".
// Maps them to faces that exist here (the Noto CJK families, the desktop's sans) so that the
// Chinese texts render wherever Velmora runs. Needs a QGuiApplication; call once at start.
void registerFontSubstitutes();

}  // namespace velmora
