#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A plain HTTP proxy on loopback, on the test's own thread: it takes a request in the absolute
// form a proxy is asked in, records its first line, asks the server it names and relays the
// answer back byte for byte.
class LoopbackProxy : public QObject {
public:
    QList<QByteArray> requestLines;

    LoopbackProxy() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection())
                relay(client);
        });
    }

    [[nodiscard]] QByteArray address() const {
        return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort());
    }

private:
    void relay(QTcpSocket* client) {
        client->setParent(this);
        auto* upstream = new QTcpSocket(client);
        auto* head = new QByteArray;
        QObject::connect(client, &QObject::destroyed, [head] { delete head; });
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, upstream, head] {
            if (upstream->state() != QAbstractSocket::UnconnectedState) {
                upstream->write(client->readAll());
                return;
            }
            head->append(client->readAll());
            const qsizetype eol = head->indexOf("\r\n");
            if (eol < 0)
                return;
            const QByteArray line = head->left(eol);
            requestLines << line;
            const QUrl target = QUrl::fromEncoded(line.split(' ').value(1));
            QObject::connect(upstream, &QTcpSocket::connected, client, [upstream, head] { upstream->write(*head); });
            upstream->connectToHost(target.host(), static_cast<quint16>(target.port(80)));
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        QObject::connect(client, &QTcpSocket::disconnected, client, [client] { client->deleteLater(); });
    }

    QTcpServer m_server;
};
