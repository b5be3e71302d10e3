#pragma once

#include <QList>
#include <QString>

#include "widgets/twips.h"

class QWidget;

namespace velmora {

// A control of a layout window is a widget that carries a Tag property, nested in frames or
// not; the widgets Qt builds inside a control (a list's scroll bars, for example) carry none.
void enrolControl(QWidget& control);
bool isControl(const QWidget& widget);
// Puts a control at its design geometry (twips, relative to its container) and enrols it.
void placeControl(QWidget& control, const TwipsRect& design);
QList<QWidget*> controlsOf(const QWidget& window);

QString controlTag(const QWidget& control);
void setControlTag(QWidget& control, const QString& tag);

}  // namespace velmora
