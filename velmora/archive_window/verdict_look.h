#pragma once

#include <QString>
#include <QVariant>

namespace velmora {

// How a verdict's cell looks in `role`: a failed test's in dark red on light red, beside the
// text that says so; nothing for any other verdict or role.
QVariant verdictLook(const QString& verdict, int role);

}  // namespace velmora
