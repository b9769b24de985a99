// SPDX-License-Identifier: GPL-3.0-or-later
// The sync window against a real CalDAV server (Radicale on 127.0.0.1, plain
// and with a self-signed certificate made by openssl), with no keyring on
// the session bus: find, create «Velmora», choose, save, sync now through
// the sync service, the failures' messages, the certificate's acceptance,
// and the keyboard.
#include "ui/frmsync.h"

#include "fakes.h"
#include "platform/clock.h"
#include "sync/syncservice.h"
#include "sync/syncstore.h"
#include "tasks/nextrun.h"
#include "tasks/taskstore.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <set>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

const QString User = QStringLiteral("anna");
// A string this unusual does not turn up in a file or a message by chance, so finding it there
// means that the password itself was written.
const QString Password = QStringLiteral("Pw-51c9-dialog-secret");

// Port 0 lets the system pick a free port. The listener closes on return, so the number is meant
// for use at once, either for a server or as a port where nobody listens.
quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Runs the event loop until done() holds, for at most 30 s (a server's
// first answer takes a moment).
bool waitUntil(const std::function<bool()>& done) {
    // Replies and results arrive through this thread's event loop, so a plain sleep would never
    // see them. done() is asked before the time limit, so a condition that already holds returns
    // at once without running any events.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 30000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QTest::qWait(20);
    }
    return true;
}

// Radicale with a fresh store and the user's password in its htpasswd
// file; with a certificate and key it speaks HTTPS.
class Radicale {
  public:
    // Writes the htpasswd file first, since the server is pointed at it, then starts the process
    // and tries a new TCP connection until one is accepted, for at most 20 s. A bare connection is
    // enough to see that the server listens, so the same wait serves HTTP and HTTPS. When time
    // runs out the failure is recorded, but the test goes on.
    explicit Radicale(const QString& certificate = {}, const QString& key = {}) {
        QFile users(dir_.filePath(QStringLiteral("users")));
        users.open(QIODevice::WriteOnly);
        users.write((User + QLatin1Char(':') + Password + QLatin1Char('\n')).toUtf8());
        users.close();
        port_ = freePort();
        QStringList args{
            QStringLiteral("-m"),
            QStringLiteral("radicale"),
            QStringLiteral("--config"),
            QString(),
            QStringLiteral("--storage-filesystem-folder=") + dir_.filePath(QStringLiteral("store")),
            QStringLiteral("--server-hosts=127.0.0.1:%1").arg(port_),
            QStringLiteral("--auth-type=htpasswd"),
            QStringLiteral("--auth-htpasswd-filename=") + users.fileName(),
            QStringLiteral("--auth-htpasswd-encryption=plain"),
            QStringLiteral("--logging-level=warning")};
        if (!certificate.isEmpty())
            args << QStringLiteral("--server-ssl=True")
                 << QStringLiteral("--server-certificate=") + certificate
                 << QStringLiteral("--server-key=") + key;
        // The server's warnings go to the test's own error output, where they help to explain a
        // failure.
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(QStringLiteral("/usr/bin/python3"), args);
        url_ = QStringLiteral("%1://127.0.0.1:%2/")
                   .arg(certificate.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
                   .arg(port_);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port_);
            if (s.waitForConnected(200)) return;
            QTest::qWait(50);
        }
        ADD_FAILURE() << "Radicale did not listen";
    }
    // The process must end before its store is deleted. The destructor body runs before the
    // members go, and they go in reverse order, so dir_, declared first, is removed last, after
    // proc_.
    ~Radicale() {
        proc_.terminate();
        proc_.waitForFinished(10000);
    }
    const QString& url() const { return url_; }
    quint16 port() const { return port_; }

  private:
    QTemporaryDir dir_;
    QProcess proc_;
    quint16 port_ = 0;
    QString url_;
};

class SyncWindow : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite, and holds for the whole process; a bus
    // connection opened earlier would keep its old address.
    static void SetUpTestSuite() {
        // No keyring answers on this bus: the window keeps the password in
        // memory for the run.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
    }

    // Each object is built on the ones before it: the store on the database folder, the service on
    // the store, the window on both. The members are declared in the same order, so they are also
    // destroyed from the window back to the database.
    void SetUp() override {
        store = std::make_unique<TaskStore>(db.directory(), clock);
        service = std::make_unique<SyncService>(
            *store, db.directory(), [this] { return firstMinuteOfNewStart(clock.now()); }, [] {});
        form = std::make_unique<frmSync>(*store, db.directory(), *service, boxes);
        form->show();
    }
    // The window goes first because it was built on the service. A sync may still be running when
    // a test ends, so the service is given time to finish while the store and the folder still
    // exist.
    void TearDown() override {
        form.reset();
        waitUntil([this] { return !service->running(); });
    }

    // Widgets are found by object name, so the names in the tests must match those set in the
    // window. A wrong one is reported here by name, and the caller then gets null.
    template <typename T>
    T* child(const char* name) const {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void fill(const QString& server, const QString& password) {
        child<QLineEdit>("txtServer")->setText(server);
        child<QLineEdit>("txtUser")->setText(User);
        child<QLineEdit>("txtPassword")->setText(password);
    }
    // For the steps that the window itself reports through busy(): the click is delivered at once,
    // then the event loop runs until the step is over. An ASSERT here leaves only this helper, not
    // the calling test. cmdSyncNow is not clicked through it, as the service does that work and
    // the tests wait for the button instead.
    void click(const char* button) {
        QPushButton* b = child<QPushButton>(button);
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return !form->busy(); })) << button;
    }
    // The calendar's address is the item's data, not its visible text, and it is what the account
    // stores.
    QStringList calendars() const {
        QStringList out;
        const QComboBox* c = child<QComboBox>("cboCalendar");
        for (int i = 0; i < c->count(); ++i) out << c->itemData(i).toString();
        return out;
    }
    // Every file of the folder that holds the password.
    QStringList filesWithPassword() const {
        QStringList out;
        QDirIterator it(db.directory(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(Password.toUtf8()))
                out << f.fileName();
        }
        return out;
    }

    TempDatabase db;
    ManualClock clock{DateTime::fromParts(2030, 1, 7, 9, 0, 0)};
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TaskStore> store;
    std::unique_ptr<SyncService> service;
    std::unique_ptr<frmSync> form;
};

TEST_F(SyncWindow, FindsCreatesChoosesSavesAndSyncsThroughTheService) {
    Radicale server;
    // Written straight into the database before the sync. This one task, due in December 2030 and
    // so after the clock's January, is the single change on the server and the single item counted
    // below.
    db.exec(
        testing::insertRow(QStringLiteral("1, 0, '24.12.2030', '09:00', 1, 0, 0, "
                                          "'Из окна синхронизации', ''")));
    fill(server.url(), Password);
    click("cmdFind");
    EXPECT_TRUE(calendars().isEmpty());
    EXPECT_TRUE(form->state().contains(QStringLiteral("Календарей нет")));

    click("cmdCreate");
    ASSERT_EQ(calendars().size(), 1) << form->state().toStdString();
    const QString calendar = calendars().front();
    EXPECT_TRUE(calendar.startsWith(server.url()));
    // Found again, the made calendar is the one chosen.
    click("cmdFind");
    EXPECT_EQ(calendars(), QStringList{calendar});
    EXPECT_EQ(child<QComboBox>("cboCalendar")->currentData().toString(), calendar);

    click("cmdSave");
    // A new SyncStore reads the account back from the store, so these checks see what was saved
    // and not what the window's fields hold.
    const std::optional<SyncAccount> account = SyncStore(*store).account();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->calendar, calendar);
    EXPECT_EQ(account->user, User);
    EXPECT_TRUE(account->passwordFile.isEmpty());
    EXPECT_TRUE(form->state().contains(QStringLiteral("Связка ключей не ответила")))
        << form->state().toStdString();
    EXPECT_TRUE(form->state().contains(QStringLiteral("только в памяти")));
    EXPECT_TRUE(service->hasPasswordForThisRun());

    // The sync runs in the service, so its end is seen by cmdSyncNow being enabled again, not by
    // busy().
    QTest::mouseClick(child<QPushButton>("cmdSyncNow"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return child<QPushButton>("cmdSyncNow")->isEnabled(); }));
    EXPECT_EQ(form->state(), QStringLiteral("Синхронизировано: изменено задач здесь 0, на "
                                            "сервере 1"));
    EXPECT_EQ(SyncStore(*store).items().size(), 1u);
    EXPECT_EQ(filesWithPassword(), QStringList{});
    EXPECT_FALSE(form->state().contains(Password));

    // Forgotten as --sync-off forgets it, after the question.
    click("cmdForget");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_FALSE(SyncStore(*store).account());
    EXPECT_FALSE(service->hasPasswordForThisRun());
    // Without an account there is nothing to sync, so a request returns no value.
    EXPECT_EQ(service->request(), std::nullopt);
}

// The next start without a keyring: the account is there, its password is
// not; the window says so and takes it again, for this run.
TEST_F(SyncWindow, AfterAStartWithoutAKeyringThePasswordIsAskedAgain) {
    Radicale server;
    fill(server.url(), Password);
    click("cmdFind");
    click("cmdCreate");
    click("cmdSave");
    // As after a new start: a new service and window, no password in memory.
    form.reset();
    // The store stays, and the saved account with it; the password was only in the old service's
    // memory and is gone. The request below therefore starts a sync that fails, and the new window
    // is made only after its result is in, to show it from the start.
    service = std::make_unique<SyncService>(
        *store, db.directory(), [this] { return firstMinuteOfNewStart(clock.now()); }, [] {});
    ASSERT_TRUE(service->request());
    ASSERT_TRUE(waitUntil([this] { return service->lastResult().has_value(); }));
    form = std::make_unique<frmSync>(*store, db.directory(), *service, boxes);
    EXPECT_TRUE(form->state().contains(
        QStringLiteral("Последняя синхронизация не удалась: связка ключей не ответила")))
        << form->state().toStdString();
    EXPECT_TRUE(form->state().contains(QStringLiteral("Введите пароль и сохраните")));
    EXPECT_EQ(child<QLineEdit>("txtServer")->text(), server.url());
    child<QLineEdit>("txtPassword")->setText(Password);
    // No new find is needed: the server and the calendar come from the saved account, so the
    // password alone completes it.
    click("cmdSave");
    QTest::mouseClick(child<QPushButton>("cmdSyncNow"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return child<QPushButton>("cmdSyncNow")->isEnabled(); }));
    EXPECT_TRUE(form->state().startsWith(QStringLiteral("Синхронизировано")))
        << form->state().toStdString();
}

TEST_F(SyncWindow, APasswordFileIsReadAtEachSyncAndAWideOneRefused) {
    Radicale server;
    const QString file = db.directory() + QStringLiteral("/password");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file ends with a newline, so the finds and syncs below succeed only if the line end is
    // not taken as part of the password.
    f.write(Password.toUtf8() + "\n");
    f.close();
    ::chmod(file.toLocal8Bit().constData(), 0644);
    // The password field stays empty, so the file is the only source. With mode 0644 others may
    // read it and the find is refused before any calendar is listed; with 0600 the same file is
    // accepted.
    fill(server.url(), QString());
    child<QLineEdit>("txtPasswordFile")->setText(file);
    click("cmdFind");
    EXPECT_TRUE(form->state().contains(QStringLiteral("chmod 600"))) << form->state().toStdString();
    EXPECT_TRUE(calendars().isEmpty());

    ::chmod(file.toLocal8Bit().constData(), 0600);
    click("cmdFind");
    click("cmdCreate");
    click("cmdSave");
    const std::optional<SyncAccount> account = SyncStore(*store).account();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->passwordFile, file);
    // The account keeps the file's path, and the service holds no password of its own.
    EXPECT_FALSE(service->hasPasswordForThisRun());
    QTest::mouseClick(child<QPushButton>("cmdSyncNow"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return child<QPushButton>("cmdSyncNow")->isEnabled(); }));
    EXPECT_TRUE(form->state().startsWith(QStringLiteral("Синхронизировано")))
        << form->state().toStdString();
}

// Each failure of a step shows its reason, in the words of --sync-setup.
TEST_F(SyncWindow, EachFailureSaysWhy) {
    Radicale server;
    // One window runs through all the rows, so each message must replace the one before it. The
    // running server is needed for the wrong password; freePort() gives a port that is closed
    // again. The last row clears the field, since fill() overwrites the password left by the row
    // before.
    struct Case {
        const char* name;
        QString address;
        QString password;
        QString says;
    } cases[] = {
        {"plain http to another machine", QStringLiteral("http://192.0.2.7/dav/"), Password,
         QStringLiteral("незащищённый адрес http:// допустим только для этого компьютера")},
        {"not http at all", QStringLiteral("ftp://127.0.0.1/"), Password,
         QStringLiteral("адрес сервера должен начинаться с https://")},
        {"wrong password", server.url(), QStringLiteral("wrong"),
         QStringLiteral("Календарь не найден: ")},
        {"nobody listens", QStringLiteral("http://127.0.0.1:%1/").arg(freePort()), Password,
         QStringLiteral("Календарь не найден: сервер не принимает соединения")},
        {"no password", server.url(), QString(), QStringLiteral("пароль не введён")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.address, c.password);
        click("cmdFind");
        EXPECT_TRUE(form->state().startsWith(c.says)) << form->state().toStdString();
        EXPECT_TRUE(calendars().isEmpty());
        EXPECT_FALSE(child<QPushButton>("cmdCreate")->isEnabled());
        EXPECT_FALSE(form->state().contains(Password));
    }
    // Nothing chosen: nothing saved.
    click("cmdSave");
    EXPECT_FALSE(SyncStore(*store).account());
}

// A certificate the system does not trust is shown and taken only when the
// user accepts exactly it; the fingerprint stays with the account.
TEST_F(SyncWindow, AnUntrustedCertificateIsShownAndTakenWhenAccepted) {
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("c.pem"));
    const QString key = dir.filePath(QStringLiteral("c.key"));
    QProcess made;
    // Self-signed, so the subject and the issuer are the same name, which is why both lines of the
    // window show it. The alternative name covers the loopback address the server is reached by,
    // so only the missing trust is at fault. -nodes leaves the key without a passphrase, so the
    // server can start unattended.
    made.start(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                QStringLiteral("30"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                QStringLiteral("-subj"), QStringLiteral("/CN=Velmora dialog test"),
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    ASSERT_TRUE(made.waitForFinished());
    ASSERT_EQ(made.exitCode(), 0);
    QProcess fp;
    fp.start(QStringLiteral("openssl"),
             {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
              QStringLiteral("-sha256"), QStringLiteral("-in"), cert});
    ASSERT_TRUE(fp.waitForFinished());
    // Computed by openssl and not by the program, as an independent value; the part after the
    // equals sign is the fingerprint.
    const QString fingerprint =
        QString::fromLatin1(fp.readAllStandardOutput()).trimmed().section(QLatin1Char('='), 1);
    // SHA-256 has 32 bytes: 64 hex digits and 31 colons make 95 characters.
    ASSERT_EQ(fingerprint.size(), 95);

    Radicale server(cert, key);
    fill(server.url(), Password);
    click("cmdFind");
    EXPECT_TRUE(
        form->state().startsWith(QStringLiteral("Календарь не найден: сертификат "
                                                "сервера не принят")))
        << form->state().toStdString();
    QGroupBox* frame = child<QGroupBox>("fraCertificate");
    ASSERT_TRUE(frame->isVisible());
    const QString shown = child<QLabel>("lblCertificate")->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Отпечаток SHA-256: ") + fingerprint))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Кому выдан: Velmora dialog test")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Кем выдан: Velmora dialog test")));

    // Accepting also repeats the find: the answer that there are no calendars comes without
    // another click on cmdFind.
    click("cmdAcceptCertificate");
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(form->state().contains(QStringLiteral("Календарей нет")))
        << form->state().toStdString();
    click("cmdCreate");
    click("cmdSave");
    const std::optional<SyncAccount> account = SyncStore(*store).account();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->certificate, fingerprint);
    QTest::mouseClick(child<QPushButton>("cmdSyncNow"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return child<QPushButton>("cmdSyncNow")->isEnabled(); }));
    EXPECT_TRUE(form->state().startsWith(QStringLiteral("Синхронизировано")))
        << form->state().toStdString();

    // Another server of the same name does not get the accepted certificate.
    fill(QStringLiteral("https://localhost:%1/").arg(server.port()), Password);
    click("cmdFind");
    EXPECT_TRUE(form->state().contains(QStringLiteral("сертификат сервера не принят")))
        << form->state().toStdString();
}

// Without a mouse: Tab reaches every control, and no two share a mnemonic.
TEST_F(SyncWindow, EveryControlIsReachedByTabWithItsOwnMnemonic) {
    // The Tab chain from the first field, as Tab walks it: each widget that
    // takes focus by Tab, is shown and enabled.
    std::set<QString> reached;
    QWidget* first = child<QLineEdit>("txtServer");
    QWidget* w = first;
    // The focus chain is a ring, so the walk ends when it is back at the first field; the
    // condition stands at the end because the walk also begins there. The chain holds widgets that
    // Tab skips, hence the checks of focus policy, visibility and state.
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
            w->window() == form.get())
            reached.insert(w->objectName());
        w = w->nextInFocusChain();
    } while (w != first);
    // These must be reachable in a window just opened, with no account saved and nothing typed.
    for (const char* name : {"txtServer", "txtUser", "txtPassword", "txtPasswordFile", "cmdFind",
                             "cboCalendar", "cmdSave", "cmdSyncNow", "cmdForget", "cmdClose"})
        EXPECT_TRUE(reached.count(QString::fromLatin1(name))) << name;

    QStringList texts;
    for (const QLabel* l : form->findChildren<QLabel*>())
        if (l->buddy()) texts << l->text();
    for (const QPushButton* b : form->findChildren<QPushButton*>()) texts << b->text();
    std::set<QChar> keys;
    for (const QString& t : texts) {
        // Unlike the labels, which count only with a buddy, every push button must have a
        // mnemonic. The assertion also keeps at(amp + 1) from taking the first letter of a caption
        // without &.
        const qsizetype amp = t.indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << t.toStdString();
        // Lower case makes a capital and a small letter the same key; insert() returns false in
        // second when the letter is already taken.
        EXPECT_TRUE(keys.insert(t.at(amp + 1).toLower()).second) << t.toStdString();
    }
}

}  // namespace
}  // namespace velmora
