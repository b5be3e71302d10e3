#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace velmora {

// A control of a layout window is a widget that carries a Tag property, nested in frames or
// not; the widgets Qt builds inside a control (a list's scroll bars, for example) carry none.
void enrolControl(QWidget& control);
bool isControl(const QWidget& widget);
QList<QWidget*> controlsOf(const QWidget& window);

QString controlTag(const QWidget& control);
void setControlTag(QWidget& control, const QString& tag);

}  // namespace velmora
