#pragma once

class QApplication;
class QString;

// What the program sets up before it opens its window: names, icon and Qt's
// French texts.
void prepareApplication(QApplication& app);

// When the working folder holds no card picture (vqkNN.jpg or vqkNN@2x.jpg)
// and the installed deck's folder exists, makes that folder the working
// folder, so that the program draws from the menu or from any terminal.
// Returns whether it changed the working folder.
bool useInstalledDeckIfNeeded(const QString& installedDeck);
