#include <QApplication>

#include "form1.h"
#include "startup.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    prepareApplication(app);
    Form1 form;
    form.showMaximized();
    return QApplication::exec();
}
