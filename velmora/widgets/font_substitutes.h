#pragma once

namespace velmora {

// Velmora's windows name the Windows faces "黑体", "新宋体", "宋体" and "MS Sans Serif".
// Maps them to faces that exist here (Noto Sans Mono CJK, AR PL UMing, the desktop's sans) so
// that the Chinese texts render wherever Velmora runs, Latin characters half as wide as Chinese
// ones as on Windows. Needs a QGuiApplication; call once at start.
void registerFontSubstitutes();

}  // namespace velmora
