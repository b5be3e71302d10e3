/*
 * Draws the edit-box frame under a label's text, using margins as wide as the frame so that the
 * text stays inside it.
 */
#include "window/edit_frame_label.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace rescalc {

EditFrameLabel::EditFrameLabel() {
    const int frame = frameWidthOfEditBox();
    // Without these margins, the text and its elision width would run over the painted frame.
    setContentsMargins(frame, frame, frame, frame);
}

int EditFrameLabel::frameWidthOfEditBox() const {
    return style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
}

void EditFrameLabel::paintEvent(QPaintEvent* event) {
    {
        // The options an edit box gives its own frame.
        QStyleOptionFrame option;
        option.initFrom(this);
        option.lineWidth = frameWidthOfEditBox();
        option.midLineWidth = 0;
        // Sunken state matches the frame an edit box draws when it isn't focused.
        option.state |= QStyle::State_Sunken;
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, this);
    }
    // Called after the frame is drawn, so the label's text is painted over it.
    QLabel::paintEvent(event);
}

}  // namespace rescalc
