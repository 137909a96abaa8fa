#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

// A server on the loopback that counts the connections made to it: what a
// page that must reach nothing outside its folder tries to call.
class LoopbackProbe
{
public:
    LoopbackProbe()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->deleteLater();
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};
