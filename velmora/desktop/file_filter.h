#pragma once

#include <QString>

namespace velmora {

// "desc|pattern|desc2|pattern2" (the Windows dialog's form) to "desc (pattern);;desc2 (pattern2)"
// (Qt's form). A description without a pattern stands alone.
QString qtFileFilter(const QString& filter);

}  // namespace velmora
