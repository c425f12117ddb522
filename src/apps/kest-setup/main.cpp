// Lays out a new server directory; the database it creates arrives with the
// table-creation layer.

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "kest-setup: creating a server directory needs the table-creation layer, "
                           "which this build does not have yet." << Qt::endl;
    return 2;
}
