#pragma once

class QApplication;

namespace qv {

// Names every control for assistive technology in one place: a button without text (an icon
// button) is named by its tool tip, and a text field without a label by its placeholder, whenever
// they are shown or their tool tip changes (a new language). A name a widget sets itself is kept.
// Qt gives such a button's tool tip only as its description, so screen readers and tests that find
// controls by name would not find it. UI thread; installed once on the application.
void installAccessibleNames(QApplication& application);

}  // namespace qv
