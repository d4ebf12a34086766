#pragma once

class QApplication;

// What the program sets up before it opens its window: names, icon and Qt's
// French texts.
void prepareApplication(QApplication& app);
