#pragma once
// A MediaWiki site on 127.0.0.1 (a port of its own) for the tests: it answers
// the queries of api.php with canned answers chosen by the query's action
// and word, possibly late or with an HTTP error status, and records every
// query it gets, decoded the way the site's PHP decodes it ("+" is a blank).
// It runs on the test's own event loop.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>
#include <vector>

namespace TestSupport {

class FakeMediaWiki : public QObject {
public:
    struct Query {
        QString path;
        // The items in their order, decoded; an item without "=" has an
        // empty value.
        std::vector<std::pair<QString, QString>> items;

        QString value(QString const& name) const {
            for (auto const& [key, value] : items)
                if (key == name)
                    return value;
            return {};
        }
    };

    struct Answer {
        QByteArray body;
        int delayMs = 0;
        int status = 200;
    };

    FakeMediaWiki() {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, &FakeMediaWiki::accept);
    }

    // The address to configure: the folder that holds api.php.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/w").arg(server.serverPort()); }

    // The answer to the queries of `action` ("query" or "parse") for `word`
    // (their "apfrom" or "page"); without one they get an empty <api/>.
    void answer(QString const& action, QString const& word, Answer const& answer) {
        answers[{action, word}] = answer;
    }

    // The queries received, in the order they arrived.
    std::vector<Query> queries;
    // Connections the client closed before they were answered.
    int abandoned = 0;

private:
    void accept() {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                if (!socket->property("answered").toBool())
                    ++abandoned;
                socket->deleteLater();
            });
        }
    }

    void read(QTcpSocket* socket) {
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        socket->setProperty("buffer", buffer);
        qsizetype const end = buffer.indexOf("\r\n\r\n");
        if (end < 0 || socket->property("seen").toBool())
            return;
        socket->setProperty("seen", true);
        QList<QByteArray> const requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        Query const query = decode(requestLine.value(1));
        queries.push_back(query);
        QString const word = query.value(query.value("action") == "parse" ? "page" : "apfrom");
        Answer const answer =
            answers.value({query.value("action"), word}, Answer{"<?xml version=\"1.0\"?><api />"});
        QTimer::singleShot(answer.delayMs, this, [socket = QPointer<QTcpSocket>(socket), answer] {
            if (!socket)
                return;
            socket->setProperty("answered", true);
            QByteArray const reason = answer.status == 200 ? "OK" : "Internal Server Error";
            socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " " + reason +
                          "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" +
                          answer.body);
            socket->disconnectFromHost();
        });
    }

    static QString decoded(QByteArray text) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(text.replace('+', ' ')));
    }

    static Query decode(QByteArray const& target) {
        Query query;
        qsizetype const question = target.indexOf('?');
        query.path = decoded(target.left(question));
        if (question < 0)
            return query;
        for (QByteArray const& item : target.mid(question + 1).split('&')) {
            qsizetype const equals = item.indexOf('=');
            if (equals < 0)
                query.items.emplace_back(decoded(item), QString());
            else
                query.items.emplace_back(decoded(item.left(equals)), decoded(item.mid(equals + 1)));
        }
        return query;
    }

    QTcpServer server;
    QMap<std::pair<QString, QString>, Answer> answers;
};

} // namespace TestSupport
