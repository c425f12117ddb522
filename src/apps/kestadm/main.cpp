// The administration utility: backup, compact, repair, SQL upload and
// shutdown scheduling arrive with the database layer they work on.

#include "core/startup_state.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "kestadm: the administration tasks need the database layer, "
                           "which this build does not have yet." << Qt::endl;
    return 2;
}
