// SPDX-License-Identifier: GPL-3.0-or-later
// The least a later start can do: start Qt, connect to the running copy's socket, and exit.
// The baseline the hand-off is measured against.
#include <QCoreApplication>
#include <QLocalSocket>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(argv[1]));
    return socket.waitForConnected(10000) ? 0 : 1;
}
