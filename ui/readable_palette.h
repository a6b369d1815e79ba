#pragma once

class QWidget;

namespace binx::ui {

// Greyed text in a colour that keeps a contrast of at least 4.5:1 with the window's face,
// where the style's own grey (#bebebe on #efefef) keeps 1.6:1. The controls stay disabled;
// only their text becomes readable. Applies to window and every control in it.
void UseReadableDisabledText(QWidget& window);

}  // namespace binx::ui
