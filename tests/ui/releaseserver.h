#pragma once
// A release endpoint on 127.0.0.1 for the window's tests: it records the
// request line of every request and answers each with the status and body
// set for it, or holds it unanswered until answerHeld().

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <utility>

namespace WindowTest {

class ReleaseServer : public QObject {
public:
    QList<QByteArray> requests; // "GET /path?query HTTP/1.1"
    int status = 200;
    QByteArray body;
    bool holdAnswers = false;

    ReleaseServer() {
        connect(&server, &QTcpServer::newConnection, this, &ReleaseServer::accept);
    }

    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    QUrl address() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    }

    // Answers the requests held so far with the status and body set now.
    void answerHeld() {
        for (QPointer<QTcpSocket> const& socket : std::exchange(held, {}))
            if (socket)
                answer(socket);
    }

private:
    void accept() {
        while (QTcpSocket* const socket = server.nextPendingConnection()) {
            auto* const received = new QByteArray;
            connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
                delete received;
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket, received] { read(socket, *received); });
        }
    }

    void read(QTcpSocket* socket, QByteArray& received) {
        received += socket->readAll();
        if (!received.contains("\r\n\r\n"))
            return;
        requests << received.left(received.indexOf("\r\n"));
        received.clear();
        if (holdAnswers)
            held << socket;
        else
            answer(socket);
    }

    void answer(QTcpSocket* socket) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Answer\r\n" +
                      "Content-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QList<QPointer<QTcpSocket>> held;
};

} // namespace WindowTest
