// SPDX-License-Identifier: GPL-3.0-or-later
// A small program the desktop tests drive: it holds one
// FreedesktopNotifier and takes commands on standard input, one a line:
//   available | snihost | id | show TITLE<TAB>TEXT | close | quit
// (in TEXT, "\n" written as backslash-n stands for a line break "\r\n").
// It answers on standard output, one line per answer, and prints "clicked"
// when the balloon is clicked.
//
// With --watcher [--host] it is instead a stand-in StatusNotifierWatcher
// that says whether a tray host is registered, and prints "ready".
//
// With --server it is a stand-in notification service that, unlike dunst,
// sends its signals to every client on the bus, as the GNOME and KDE ones
// do. It prints "ready", then "notify REPLACES_ID BODY" (line breaks as
// backslash-n) for every Notify and answers it with the next id; the
// command "invoke ID KEY" sends ActionInvoked(ID, KEY).
#include "platform/notify/freedesktopnotifier.h"
#include "platform/notify/traybuswatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QVariantMap>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

  public:
    explicit Watcher(bool host) : host_(host) {}
    bool hostRegistered() const { return host_; }
    int protocolVersion() const { return 0; }

  private:
    bool host_;
};

class FakeServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public slots:
    QStringList GetCapabilities() { return {"actions", "body"}; }
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);

  signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

  private:
    uint next_ = 100;
};

void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

uint FakeServer::Notify(const QString&, uint replacesId, const QString&, const QString&,
                        const QString& body, const QStringList&, const QVariantMap&, int) {
    QString shown = body;
    shown.replace('\n', QStringLiteral("\\n"));
    say("notify " + QByteArray::number(replacesId) + " " + shown.toUtf8());
    return replacesId != 0 ? replacesId : next_++;
}

void FakeServer::CloseNotification(uint id) {
    emit NotificationClosed(id, 3);
}

// Reads standard input line by line and hands each line to f.
template <class F>
void onInputLines(QObject* context, F f) {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    auto pending = std::make_shared<std::string>();
    QObject::connect(input, &QSocketNotifier::activated, context, [pending, f] {
        char buf[4096];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending->append(buf, static_cast<size_t>(n));
        for (size_t eol; (eol = pending->find('\n')) != std::string::npos;) {
            const QString line = QString::fromStdString(pending->substr(0, eol));
            pending->erase(0, eol + 1);
            f(line);
        }
    });
}

int runServer() {
    auto bus = QDBusConnection::sessionBus();
    FakeServer server;
    if (!bus.registerObject("/org/freedesktop/Notifications", &server,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService("org.freedesktop.Notifications")) {
        say("server failed");
        return 1;
    }
    onInputLines(&server, [&server](const QString& line) {
        const QStringList words = line.split(' ');
        if (words.size() == 3 && words[0] == "invoke") {
            emit server.ActionInvoked(words[1].toUInt(), words[2]);
        } else {
            say("unknown command");
        }
    });
    say("ready");
    return QCoreApplication::exec();
}

int runWatcher(bool host) {
    auto bus = QDBusConnection::sessionBus();
    Watcher watcher(host);
    if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                            QDBusConnection::ExportAllProperties) ||
        !bus.registerService("org.kde.StatusNotifierWatcher")) {
        say("watcher failed");
        return 1;
    }
    say("ready");
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains("--watcher")) return runWatcher(args.contains("--host"));
    if (args.contains("--server")) return runServer();

    velmora::FreedesktopNotifier notifier(QStringLiteral("dialog-information"));
    QObject::connect(&notifier, &velmora::FreedesktopNotifier::clicked, [] { say("clicked"); });

    onInputLines(&notifier, [&notifier](const QString& line) {
        if (line == "available") {
            // A fresh watch reads the bus as it is now.
            say(velmora::TrayBusWatch(QDBusConnection::sessionBus()).serviceUsable()
                    ? "available 1"
                    : "available 0");
        } else if (line == "snihost") {
            say(velmora::TrayBusWatch(QDBusConnection::sessionBus()).statusNotifierHost()
                    ? "snihost 1"
                    : "snihost 0");
        } else if (line == "id") {
            say("id " + QByteArray::number(notifier.currentId()));
        } else if (line.startsWith("show ")) {
            const QString rest = line.mid(5);
            const qsizetype tab = rest.indexOf('\t');
            QString text = rest.mid(tab + 1);
            text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
            notifier.show(rest.left(tab), tab < 0 ? QString() : text);
        } else if (line == "close") {
            notifier.close();
        } else if (line == "quit") {
            QCoreApplication::quit();
        } else {
            say("unknown command");
        }
    });
    return QCoreApplication::exec();
}

#include "notifierprobe.moc"
